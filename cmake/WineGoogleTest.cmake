# GoogleTest for the Windows build: built for the target from Debian's source
# package (googletest, in /usr/src/googletest), its programs run under Wine.
# Threads are left out: the tests run on one thread, and Windows then needs
# no pthread emulation at all.
set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest without threads" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(VELDRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VELDRIN_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are missing from ${VELDRIN_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest package (scripts/install-dependencies)")
endif()
add_subdirectory(${VELDRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own code is not ours to keep free of warnings.
foreach(library gtest gtest_main gmock gmock_main)
  target_compile_options(${library} PRIVATE -w)
endforeach()
# GoogleTest's own build names its targets GTest::gtest and so on, as its
# installed package does.

# Test programs start through Wine, a prefix for each locale (see wine-run).
find_program(WINE_PROGRAM wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/wine/wine-run)
