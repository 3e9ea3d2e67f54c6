# Cross build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DHARMOVIK_GUI=OFF -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF \
#         -DHARMOVIK_PACKAGING=OFF
#
# builds the core and the Windows sound output (scripts/checks/30-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HARMOVIK_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: the clip phrase player's std::thread and its locks
# (GCC 12's win32 model has neither).
set(CMAKE_C_COMPILER ${HARMOVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HARMOVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${HARMOVIK_MINGW_PREFIX}-windres)

# Libraries and headers come from the cross tree only; programs (code
# generators and the like) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HARMOVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
