# Cross-builds the Windows program (64-bit) from Debian with MinGW-w64, posix thread flavour:
# the win32 flavour's libstdc++ lacks std::thread and std::mutex.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# Debian: g++-mingw-w64-x86-64-posix (and wine to run the tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELMORAND_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELMORAND_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELMORAND_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELMORAND_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW sysroot only; programs (wine, zip) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PELMORAND_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config finds the Windows stand-ins of cmake/mingw-compat, never the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_CURRENT_LIST_DIR}/../mingw-compat/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest runs the cross-built test programs through Wine.
find_program(PELMORAND_WINE NAMES wine wine64)
if(PELMORAND_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELMORAND_WINE})
endif()
