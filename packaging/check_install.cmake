# Installs the build in BUILD under a fresh prefix in WORK and checks that everything lands where
# a Linux desktop looks for it, and that the installed korvat finds its bundled bank there.
#   cmake -DBUILD=<build dir> -DSTORE=<bank/store> -DVERSION=<x.y.z> -DWORK=<scratch dir>
#         -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected bin/korvat bin/korvat-bank bin/korvat-drive bin/korvat-server
    share/korvat/simulated_scores.csv share/applications/korvat.desktop
    share/icons/hicolor/scalable/apps/korvat.svg)
file(GLOB store_files RELATIVE "${STORE}" "${STORE}/*")
foreach(name IN LISTS store_files)
  list(APPEND expected "share/korvat/bank/${name}")
  file(SHA256 "${STORE}/${name}" want)
  file(SHA256 "${prefix}/share/korvat/bank/${name}" got)
  if(NOT want STREQUAL got)
    message(FATAL_ERROR "the installed bank file ${name} differs from bank/store")
  endif()
endforeach()
foreach(path IN LISTS expected)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# The library of charts and network, where the installed korvat looks for it (lib/korvat).
file(GLOB_RECURSE extras "${prefix}/*/korvat/korvat-extras.so")
if(NOT extras)
  message(FATAL_ERROR "not installed: lib/korvat/korvat-extras.so")
endif()

file(STRINGS "${prefix}/share/applications/korvat.desktop" entry)
foreach(line "Exec=korvat" "Icon=korvat" "Type=Application")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# Each installed program reports the project's version.
foreach(program korvat korvat-bank korvat-drive korvat-server)
  execute_process(COMMAND "${prefix}/bin/${program}" --version OUTPUT_VARIABLE version
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT version STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version printed '${version}' (${result})")
  endif()
endforeach()

# From a fresh home, the installed korvat names the per-user folder a first start fills.
set(home "${WORK}/home")
file(MAKE_DIRECTORY "${home}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_DATA_HOME "HOME=${home}"
                        "${prefix}/bin/korvat" --help
                OUTPUT_VARIABLE help RESULT_VARIABLE result)
string(FIND "${help}" "${home}/.local/share/" at)
if(NOT result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "korvat --help does not name the per-user folder under ${home}:\n${help}")
endif()
file(REMOVE_RECURSE "${WORK}")
