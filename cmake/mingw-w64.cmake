# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (posix threads model, so
# std::thread and std::mutex work). The runtime libraries are linked in statically: the
# programs and tests run under Wine, or are copied to a Windows machine, without DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVAT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVAT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVAT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVAT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVAT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and build steps run the programs through Wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(KORVAT_WINE wine)
  if(KORVAT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVAT_WINE})
  endif()
endif()
