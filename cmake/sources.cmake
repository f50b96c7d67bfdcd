# sources.cmake -- the source lists of the core and of the programs, gathered from
# the sources.cmake of each folder of src/ and shared by the host build, the
# real-mode DOS build (src/dos/dos16) and the tests. Paths are absolute.

# Adds files of the calling folder (names relative to it) to the lists by role:
#   CORE          the core, the same on both targets        KOV_CORE_SOURCES
#   HOST          the core's Linux parts                    KOV_CORE_HOST_SOURCES
#   DOS           the core's real-mode parts                KOV_CORE_DOS_SOURCES
#   DOS_FULL      real-mode parts in KOVSFXV's faster form  KOV_CORE_DOS_FULL_SOURCES
#   DOS_COMPACT   the same parts in KOVSFX's smaller form   KOV_CORE_DOS_COMPACT_SOURCES
#   FULL          modules of KOVSFXV alone                  KOV_FULL_SOURCES
#   FULL_PROGRAM  KOVSFXV's entry and fatal path            KOV_FULL_PROGRAM_SOURCES
#   COMPACT       KOVSFX, its entry and fatal path too      KOV_COMPACT_SOURCES
# A core file includes nothing of full/ or compact/ (tools/core_alone checks it).
function(kov_sources)
  set(roles CORE HOST DOS DOS_FULL DOS_COMPACT FULL FULL_PROGRAM COMPACT)
  set(lists CORE CORE_HOST CORE_DOS CORE_DOS_FULL CORE_DOS_COMPACT FULL FULL_PROGRAM COMPACT)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "${roles}")
  foreach(role list IN ZIP_LISTS roles lists)
    set(files ${arg_${role}})
    list(TRANSFORM files PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
    set(KOV_${list}_SOURCES ${KOV_${list}_SOURCES} ${files} PARENT_SCOPE)
  endforeach()
endfunction()

foreach(folder archive compact console crypt decode dos dos/dos16 dos/host extract full run)
  include(${CMAKE_SOURCE_DIR}/src/${folder}/sources.cmake)
endforeach()

# Every source file of src/ has its role: a file in no list would silently not be built.
file(GLOB_RECURSE kov_all_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
set(kov_listed_sources ${KOV_CORE_SOURCES} ${KOV_CORE_HOST_SOURCES} ${KOV_CORE_DOS_SOURCES}
    ${KOV_CORE_DOS_FULL_SOURCES} ${KOV_CORE_DOS_COMPACT_SOURCES}
    ${KOV_FULL_SOURCES} ${KOV_FULL_PROGRAM_SOURCES} ${KOV_COMPACT_SOURCES} ${KOV_HOST_OTHER_SOURCES}
    ${KOV_DOS_OTHER_SOURCES})
list(REMOVE_ITEM kov_all_sources ${kov_listed_sources})
if(kov_all_sources)
  message(FATAL_ERROR "in no list of their folder's sources.cmake: ${kov_all_sources}")
endif()
