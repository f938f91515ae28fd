# Cross-builds the program for 64-bit Windows with Debian's MinGW-w64
# (g++-mingw-w64-x86-64-posix) and runs what it builds under Wine
# (wine64), through cmake/wine-run.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTarget x86_64-w64-mingw32)
# The posix flavour of the compiler: its C++ runtime has std::thread and
# std::mutex, which GoogleTest and the standard library need.
set(CMAKE_C_COMPILER ${mingwTarget}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTarget}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTarget}-windres)
set(CMAKE_STRIP ${mingwTarget}-strip)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTarget})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C++ and GCC runtimes: an executable needs no DLL beside it. The
# program's wmain needs -municode, which the program's target adds itself:
# the test programs start at main.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# CTest, test discovery and custom commands run the Windows programs under
# Wine, with a Wine prefix of the build directory's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
