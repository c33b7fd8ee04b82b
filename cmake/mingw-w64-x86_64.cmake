# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread): g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Tests run under Wine when CMAKE_CROSSCOMPILING_EMULATOR names it (test.sh does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WRML_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${WRML_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WRML_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WRML_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross sysroot only; programs run here.
set(CMAKE_FIND_ROOT_PATH /usr/${WRML_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The window's libraries for Windows (Qt, QScintilla, ...), cross-built into a
# prefix of their own (tools/windows-sdk.sh): -DWRML_WINDOWS_SDK=DIR or the
# environment variable. Qt's host tools (moc, rcc, uic) are Debian's.
if(NOT WRML_WINDOWS_SDK AND DEFINED ENV{WRML_WINDOWS_SDK})
  set(WRML_WINDOWS_SDK "$ENV{WRML_WINDOWS_SDK}" CACHE PATH "Prefix of Qt and the other libraries built for Windows")
endif()
if(WRML_WINDOWS_SDK)
  # With the package mode ONLY above, a prefix outside the roots is not searched.
  list(PREPEND CMAKE_FIND_ROOT_PATH "${WRML_WINDOWS_SDK}")
  set(QT_HOST_PATH /usr)
  # Debian keeps Qt's CMake files here, not in /usr/lib/cmake.
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
