# check_includes.cmake -- the core includes nothing of the programs: no core source
# and no header outside full/ and compact/ names a header of full/ or compact/; and
# the decoder stands below the archive: no file of decode/ names one of archive/.
#   cmake -DSOURCE_DIR=<top> "-DCORE_SOURCES=<list>" -P check_includes.cmake
file(GLOB_RECURSE headers ${SOURCE_DIR}/src/*.h)
list(FILTER headers EXCLUDE REGEX "/src/(full|compact)/")
set(offenders "")
foreach(file IN LISTS CORE_SOURCES headers)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(full|compact)/")
  foreach(line IN LISTS includes)
    list(APPEND offenders "${file}: ${line}")
  endforeach()
endforeach()
file(GLOB decode_files ${SOURCE_DIR}/src/decode/*.h ${SOURCE_DIR}/src/decode/*.cpp)
foreach(file IN LISTS decode_files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(archive|full|compact)/")
  foreach(line IN LISTS includes)
    list(APPEND offenders "${file}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "an include across a boundary (core to program, decoder to archive):\n${text}")
endif()
