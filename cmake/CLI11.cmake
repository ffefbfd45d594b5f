# CLI11::CLI11, the command line's parser: Debian's libcli11-dev, headers only.
if(NOT EMSCRIPTEN)
  find_package(CLI11 2.1 CONFIG REQUIRED)
  return()
endif()
# Emscripten looks in its own system root only, and the package's target names /usr/include,
# which would put the host's C library before emscripten's. Its headers are found outside that
# root and reached through a folder of their own holding one link, CLI, to the headers' folder.
find_path(VELDRANE_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(cli11_headers ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${cli11_headers})
file(CREATE_LINK ${VELDRANE_CLI11_INCLUDE}/CLI ${cli11_headers}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_headers})
