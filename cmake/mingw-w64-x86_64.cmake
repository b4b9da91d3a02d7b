# Cross-building the Windows programs with Debian's mingw-w64 (the posix thread model, so that
# std::thread and friends work), with the runtime linked in: the .exe need no DLL of the toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FILL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FILL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FILL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FILL_MINGW_TRIPLET}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries come from the mingw sysroot (zlib) and from the prefixes given in CMAKE_PREFIX_PATH
# (libzip, pugixml and GoogleTest built for mingw), never from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${FILL_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
