# check_includes.cmake -- the includes point down: no core source and no header
# outside full/ and compact/ names a header of full/ or compact/; no file of
# decode/ names one of archive/; and no file of the platform (dos/, both backends
# included) names one of a folder above it.
#   cmake -DSOURCE_DIR=<top> "-DCORE_SOURCES=<list>" -P check_includes.cmake
set(offenders "")
# Adds to offenders each include in files that names a header below one of folders.
function(refuse_includes folders)
  list(JOIN folders "|" alternatives)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${alternatives})/")
    foreach(line IN LISTS includes)
      list(APPEND offenders "${file}: ${line}")
    endforeach()
  endforeach()
  set(offenders ${offenders} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE headers ${SOURCE_DIR}/src/*.h)
list(FILTER headers EXCLUDE REGEX "/src/(full|compact)/")
refuse_includes("full;compact" ${CORE_SOURCES} ${headers})
file(GLOB decode_files ${SOURCE_DIR}/src/decode/*.h ${SOURCE_DIR}/src/decode/*.cpp)
refuse_includes("archive;full;compact" ${decode_files})
file(GLOB_RECURSE platform_files ${SOURCE_DIR}/src/dos/*.h ${SOURCE_DIR}/src/dos/*.cpp)
refuse_includes("archive;decode;crypt;extract;console;full;compact" ${platform_files})
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "an include across a boundary (core to program, decoder to archive, platform upward):\n${text}")
endif()
