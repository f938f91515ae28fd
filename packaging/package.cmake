# The Debian package tarvolin_VERSION-1_amd64.deb, built by CPack from the
# install rules: the program in /usr/bin, its manual page gzipped in section
# 1, the README, the example, the copyright and the changelog under
# /usr/share/doc/tarvolin, and lintian's override of the one tag that does
# not apply to a package built outside Debian. scripts/package.sh
# configures, builds and checks it.

set(packageDoc ${CMAKE_INSTALL_DATADIR}/doc/tarvolin)

# Debian wants the manual page and the changelog compressed with gzip -9,
# without a timestamp, so that the same sources give the same package.
set(gzipped)
foreach(pair "doc/tarvolin.1;tarvolin.1.gz" "packaging/changelog;changelog.Debian.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${target}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/${target}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/${target})
endforeach()
add_custom_target(package_files ALL DEPENDS ${gzipped})

install(FILES ${CMAKE_BINARY_DIR}/tarvolin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${packageDoc})
install(DIRECTORY examples/ DESTINATION ${packageDoc}/examples)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tarvolin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Tarvolin developers <developers@tarvolin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "write a message-area control file from a mail tool's echo areas")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarvolin reads the echo-area definitions of a mail tool's configuration\n\
(;Group and ;EchoSpec comment lines and Echoarea statements) and writes a\n\
complete message-area control file for a bulletin-board host, the areas\n\
grouped into message divisions.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends on the C and C++ libraries as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
