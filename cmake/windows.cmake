# The Windows tests, cross-compiled with cmake/mingw-w64-x86_64.cmake (the
# `windows` preset) and run under Wine: GoogleTest built from Debian's
# sources with the same compiler, and the tests of the Windows files.

# GoogleTest's targets get the names that find_package gives on the build
# machine: GTest::gtest, GTest::gtest_main and so on.
set(TARVOLIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TARVOLIN_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

# The Windows files and the real console, tested directly.
add_executable(windows_tests src/platform/files_win32_test.cpp)
target_link_libraries(windows_tests PRIVATE tarvolin_platform GTest::gtest)

# Discovery runs the test program under Wine when CTest starts, not while
# building, so that a build needs no Wine.
gtest_discover_tests(windows_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# tarvolin.exe itself, started as a user starts it: the usage text, the
# worked example and the fixture cases, and the runs that fail.
add_executable(windows_end_to_end_tests tests/end_to_end_win32_test.cpp)
target_link_libraries(windows_end_to_end_tests PRIVATE test_support GTest::gtest_main)
target_compile_definitions(windows_end_to_end_tests PRIVATE
  TARVOLIN_PROGRAM="$<TARGET_FILE_NAME:tarvolin>")
add_dependencies(windows_end_to_end_tests tarvolin)
gtest_discover_tests(windows_end_to_end_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
