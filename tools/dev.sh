#!/usr/bin/env bash
# Set-up and everyday commands for a Debian 12 machine.
#   tools/dev.sh run    install what is needed, build, open the window on the built-in sample site
#   tools/dev.sh test   install what is needed, build, run the test suite
#   tools/dev.sh deps   only install the Debian packages
#   tools/dev.sh build  only configure and build (into build/)
#   tools/dev.sh windows  install the cross tools, build the Windows programs and their libraries
#                       (into build-windows/), run the Windows tests under Wine, write the zip
#                       and the installer into build-windows/packages/. BRENVIK_DEPS_DIR names a
#                       folder of the libraries' source archives; without it they are cloned.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${BRENVIK_BUILD_DIR:-$top/build}
jobs=$(nproc)

packages=(
  cmake ninja-build g++ pkg-config file python3
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libicu-dev libpcre2-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev nlohmann-json3-dev
  fontconfig fonts-arphic-gkai00mp fonts-wqy-microhei
  xvfb xauth xdotool
  dbus at-spi2-core python3-pyatspi
  dpkg-dev desktop-file-utils appstream help2man lintian
  gettext
)

# The Windows build's tools, on top of the packages above (their googletest and nlohmann-json
# sources serve it too).
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip git
)

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

deps() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build" -j "$jobs"
}

run_tests() {
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
}

start() {
  # --demo runs the sample site inside the program on a free loopback port; it stops when the
  # window closes.
  export FONTCONFIG_FILE=${FONTCONFIG_FILE:-$top/app/fonts/brenvik-fonts.conf}
  if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found: starting the window under xvfb-run." >&2
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/app/brenvik" --demo
  else
    "$build/app/brenvik" --demo
  fi
}

# The cross build: cmake/windows/mingw-w64-x86_64.cmake, the libraries built once into
# build-windows/deps, the tests under Wine in a prefix of the build folder's own.
windows() {
  local wbuild=${BRENVIK_WINDOWS_BUILD_DIR:-$top/build-windows}
  if [[ -n ${BRENVIK_DEPS_DIR:-} ]]; then
    BRENVIK_DEPS_DIR=$(cd "$BRENVIK_DEPS_DIR" && pwd)  # relative to where the command runs
    export BRENVIK_DEPS_DIR
  fi
  # The Linux programs the Windows one is compared with, byte for byte.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$jobs" --target brenvik-lookup brenvik-sample-site
  cmake -S "$top" -B "$wbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/windows/mingw-w64-x86_64.cmake" -DBRENVIK_LINUX_BUILD="$build" "$@"
  cmake --build "$wbuild" -j "$jobs"
  # A fresh prefix for the tests, and no wineserver of an earlier run (or display) left in it.
  export WINEPREFIX=$wbuild/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  local status=0
  ctest --test-dir "$wbuild" --output-on-failure -j "$jobs" --timeout 600 || status=$?
  wineserver -k 2>/dev/null || true
  ((status == 0)) || return "$status"
  cmake --build "$wbuild" --target windows-packages
  ls -l "$wbuild"/packages/
}

case ${1:-} in
  deps) deps ;;
  build) shift; deps; build "$@" ;;
  test) shift; deps; build "$@"; run_tests ;;
  run) shift; deps; build "$@"; start ;;
  windows) shift; deps "${windows_packages[@]}"; windows "$@" ;;
  *) echo "usage: tools/dev.sh run|test|deps|build|windows" >&2; exit 2 ;;
esac
