# The Windows build, cross-compiled with cmake/mingw-w64-x86_64.cmake (the
# `windows` preset): the Windows platform layer, the program, GoogleTest
# built from Debian's sources, the tests under Wine, and the zip.

add_library(tarvolin_platform STATIC
  src/platform/console_win32.cpp
  src/platform/files_win32.cpp
)
target_include_directories(tarvolin_platform PUBLIC src)

# The program needs the portable core, which reaches files only through
# FileSystem.
if(TARGET tarvolin_core)
  add_executable(tarvolin src/platform/main_win32.cpp)
  target_link_libraries(tarvolin PRIVATE tarvolin_core tarvolin_platform)
  # The program starts at wmain, which receives the arguments in UTF-16.
  target_link_options(tarvolin PRIVATE -municode)
endif()

include(packaging/windows.cmake)

if(TARVOLIN_TESTS)
  enable_testing()

  # GoogleTest for Windows, compiled from Debian's googletest source package
  # with the same compiler. Its targets have the names that find_package
  # gives on the build machine: GTest::gtest, GTest::gtest_main and so on.
  set(TARVOLIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TARVOLIN_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

  add_executable(windows_tests tests/windows/files_win32_test.cpp)
  target_link_libraries(windows_tests PRIVATE tarvolin_platform GTest::gtest)

  # Discovery runs the test program under Wine when CTest starts, not while
  # building, so that a build needs no Wine.
  include(GoogleTest)
  gtest_discover_tests(windows_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endif()
