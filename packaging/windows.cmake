# The Windows zip tarvolin-VERSION-win64.zip, made by CPack: tarvolin.exe,
# the README, the licence and the manual page as plain text with CR LF line
# ends, and the example. scripts/package-windows.sh builds it.

# The texts are made when CMake runs, and again when a source changes.
set(windowsText ${CMAKE_BINARY_DIR}/windows-text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md LICENSE doc/tarvolin.1)

find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is missing: it turns the manual page into text (Debian: groff-base)")
endif()
# -Tascii with overstriking off (-c, then -b, -o, -u): plain characters only;
# no hyphenation (-rHY=0), so that every word can be searched for.
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u -rHY=0 ${PROJECT_SOURCE_DIR}/doc/tarvolin.1
  OUTPUT_VARIABLE manual
  RESULT_VARIABLE groffFailed)
if(groffFailed)
  message(FATAL_ERROR "groff could not format doc/tarvolin.1")
endif()
file(READ README.md readme)
file(READ LICENSE licence)
foreach(pair "manual;tarvolin.txt" "readme;README.txt" "licence;LICENSE.txt")
  list(GET pair 0 text)
  list(GET pair 1 name)
  string(REPLACE "\r\n" "\n" ${text} "${${text}}")
  string(REPLACE "\n" "\r\n" ${text} "${${text}}")
  file(WRITE ${windowsText}/${name} "${${text}}")
endforeach()

install(TARGETS tarvolin RUNTIME DESTINATION .)
install(FILES ${windowsText}/README.txt ${windowsText}/LICENSE.txt ${windowsText}/tarvolin.txt
        DESTINATION .)
install(DIRECTORY examples/ DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tarvolin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tarvolin-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
