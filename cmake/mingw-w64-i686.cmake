# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
# 32-bit, because the port libraries (io.dll, inpout32.dll) are 32-bit DLLs that
# a 64-bit process cannot load. The -posix compilers, because the default
# -win32 ones have no std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# SSE2 arithmetic, as on x86-64: the busy wait's target in ticks is then the
# same double as on Linux, not an x87 80-bit value rounded twice. Every PC that
# runs Windows 8 or later has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The tests run through Wine: cmake/WineGoogleTest.cmake, tests/wine/wine-run.
