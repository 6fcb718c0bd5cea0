# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix), the
# build's programs and tests run under Wine (cmake/wine-run.sh) in a prefix inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SELKA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SELKA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SELKA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SELKA_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${SELKA_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${SELKA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in (the C++ runtime, libgcc and winpthreads): the programs import only
# Windows' own DLLs and run from any folder without companions.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs built here run under Wine, through a script that the top-level CMakeLists.txt writes
# into the build tree (from cmake/wine-run.sh.in) with the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
