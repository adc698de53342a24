# Libraries for a cross build. The build machine's packages cannot be used as they are: their
# CMake files point at /usr/include, which also holds the build machine's own C library. The
# header-only ones (nlohmann JSON, CLI11) are copied into the build folder and offered under
# their usual package names; GoogleTest is compiled from the sources Debian ships.

set(KORVAT_HOST_INCLUDE_DIR /usr/include CACHE PATH
  "Where the build machine keeps the header-only libraries a cross build copies")
set(KORVAT_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH
  "GoogleTest sources a cross build compiles (Debian package googletest)")

set(_korvat_headers ${CMAKE_BINARY_DIR}/host-headers)

# Offers the headers under KORVAT_HOST_INCLUDE_DIR/<folder> as package <package>, target <target>.
function(korvat_host_headers package target folder)
  set(source ${KORVAT_HOST_INCLUDE_DIR}/${folder})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${package}: ${source} is missing (scripts/install-deps.sh installs it)")
  endif()
  file(COPY ${source} DESTINATION ${_korvat_headers}/include)
  file(WRITE ${_korvat_headers}/${package}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES ${_korvat_headers}/include)\n"
    "endif()\n")
  set(${package}_DIR ${_korvat_headers}/${package} CACHE PATH "" FORCE)
endfunction()

korvat_host_headers(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
korvat_host_headers(CLI11 CLI11::CLI11 CLI)

if(KORVAT_BUILD_TESTS)
  if(NOT EXISTS ${KORVAT_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
      "GoogleTest sources not found in ${KORVAT_GTEST_SOURCE_DIR} (package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its own CMake file names the targets GTest::gtest and GTest::gtest_main, as the package does.
  add_subdirectory(${KORVAT_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
    SYSTEM)
endif()
