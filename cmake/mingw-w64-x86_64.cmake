# Cross-compiles for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64): only the emulated inpoutx64.dll, for 64-bit
# programs, is built so (VELDRIN_PORT_LIBRARIES_ONLY, scripts/build-windows).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
