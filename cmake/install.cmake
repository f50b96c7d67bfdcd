# install.cmake -- make install (cmake --install with PREFIX and DESTDIR) and make
# package (a .deb through CPack) of what a user of kovpack needs:
#
#   PREFIX/bin/kovpack
#   PREFIX/lib/kovpack/      kovsfxv, kovsfx (Linux), KOVSFXV.EXE, KOVSFX.EXE (DOS),
#                            KOVCRYPT.COM (the encryption module)
#   PREFIX/share/man/man1/kovpack.1.gz
#   PREFIX/share/doc/kovpack/README.md, copyright
#
# The folders are written out, not taken from GNUInstallDirs: on Debian that would
# put the stubs in a multiarch folder where kovpack does not look for them.
set(KOV_STUB_DIR lib/kovpack)
# Installing builds nothing (make install builds first): a package made while the
# tests run must not start a build in their tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS kovpack RUNTIME DESTINATION bin)
install(PROGRAMS ${HOST_OUTPUT_DIR}/kovsfxv ${HOST_OUTPUT_DIR}/kovsfx DESTINATION ${KOV_STUB_DIR})
if(KOV_BUILD_DOS)
  install(FILES ${DOS_OUTPUT_DIR}/KOVSFXV.EXE ${DOS_OUTPUT_DIR}/KOVSFX.EXE DESTINATION ${KOV_STUB_DIR})
endif()
if(TARGET kovcrypt)
  install(FILES ${KOVCRYPT_COM} DESTINATION ${KOV_STUB_DIR})
endif()

# The manual page compressed as Debian keeps them (no name, no time in the gzip
# header, so the same page gives the same bytes).
set(man_page ${CMAKE_SOURCE_DIR}/man/kovpack.1)
set(man_page_gz ${CMAKE_BINARY_DIR}/man/kovpack.1.gz)
add_custom_command(OUTPUT ${man_page_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${man_page} ${man_page_gz}
  DEPENDS ${man_page}
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${man_page_gz})
install(FILES ${man_page_gz} DESTINATION share/man/man1)

# What make install and make package build: the installed files alone, no tests.
add_custom_target(installed_files)
add_dependencies(installed_files kovpack kovsfxv kovsfx man_page)
foreach(optional dos_programs kovcrypt)
  if(TARGET ${optional})
    add_dependencies(installed_files ${optional})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/kovpack)

# The package (the summary is the first line of the description). The Linux stubs are
# static and the DOS files are no programs of this system, so kovpack alone gives
# the dependencies, computed by dpkg-shlibdeps where dpkg-dev is installed.
set(KOV_PACKAGE_MAINTAINER "KOV Software <kovpack@kov-software.invalid>" CACHE STRING "maintainer of the kovpack package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovpack)
set(CPACK_PACKAGE_VERSION ${KOV_PACKAGE_VERSION})
set(CPACK_PACKAGE_CONTACT ${KOV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes self-extracting archives for MS-DOS and Linux")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kovpack packs files and folders into archives in the KOV format and joins\n\
them to a self-extractor: KOVSFXV (full) or KOVSFX (compact) for MS-DOS on\n\
a 386 or later, or the same two as static programs that run on any x86-64\n\
Linux. The stubs and the KOVCRYPT.COM encryption module are installed in\n\
/usr/lib/kovpack.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(KOV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KOV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
