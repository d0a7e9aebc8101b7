# The Windows build's libraries: built from source into <build>/deps/install the first time a
# build folder is configured (cmake/windows/deps), then found there as the targets the Linux
# build gets from Debian's packages.
#
# BRENVIK_DEPS_DIR (cache or environment): a folder of the pinned source archives. A relative
# folder is taken from the source tree's top (as CI gives it), else from the current folder.
# Without it, the sources are cloned from the upstream tags.

set(BRENVIK_DEPS_DIR "$ENV{BRENVIK_DEPS_DIR}" CACHE PATH "Folder of the dependencies' source archives")
set(deps_dir "${BRENVIK_DEPS_DIR}")
if(deps_dir AND NOT IS_ABSOLUTE "${deps_dir}")
  if(EXISTS "${PROJECT_SOURCE_DIR}/${deps_dir}")
    get_filename_component(deps_dir "${deps_dir}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  else()
    get_filename_component(deps_dir "${deps_dir}" ABSOLUTE BASE_DIR "$ENV{PWD}")
  endif()
endif()

set(BRENVIK_DEPS_PREFIX "${CMAKE_BINARY_DIR}/deps/install")
set(deps_build "${CMAKE_BINARY_DIR}/deps")
set(deps_done "${BRENVIK_DEPS_PREFIX}/.complete")
if(NOT EXISTS "${deps_done}")
  message(STATUS "Building the Windows dependencies into ${deps_build} (once per build folder)")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/deps -B ${deps_build} -G Ninja
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DBRENVIK_DEPS_DIR=${deps_dir}
      -DBRENVIK_DEPS_PREFIX=${BRENVIK_DEPS_PREFIX}
    RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${deps_build} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "The Windows dependencies did not build; see the output above (${deps_build})")
  endif()
  file(WRITE "${deps_done}" "${deps_dir}\n")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH "${BRENVIK_DEPS_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${BRENVIK_DEPS_PREFIX}")

# PCRE2, 16-bit code units, static, under the name the pkg-config module gives on Linux.
find_library(BRENVIK_PCRE2_16 NAMES pcre2-16 pcre2-16-static REQUIRED)
add_library(PkgConfig::PCRE2 STATIC IMPORTED)
set_target_properties(PkgConfig::PCRE2 PROPERTIES
  IMPORTED_LOCATION "${BRENVIK_PCRE2_16}"
  INTERFACE_INCLUDE_DIRECTORIES "${BRENVIK_DEPS_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

# libcurl with Schannel; its package file brings the Windows libraries it needs.
find_package(CURL REQUIRED CONFIG)

# The sample site's HTTP server, header-only, on Winsock.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${BRENVIK_DEPS_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "ws2_32")

find_package(nlohmann_json 3 QUIET)
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${BRENVIK_DEPS_PREFIX}/include")
endif()

# GoogleTest from the build machine's sources (Debian's googletest), compiled for Windows here.
set(BRENVIK_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's source tree")
