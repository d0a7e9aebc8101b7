# Running the Windows tests on the Linux build machine: every test program goes through
# cmake/windows/wine-run.sh, which runs it under Wine in a prefix of its own inside the build
# folder (<build>/wine). tools/dev.sh windows makes the prefix before the tests and stops its
# wineserver after them.
if(CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(BRENVIK_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The Wine prefix the tests run in")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${BRENVIK_WINEPREFIX}")
endif()
