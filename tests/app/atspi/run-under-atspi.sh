#!/bin/sh
# run-under-atspi.sh PROGRAM [ARGUMENT...]: runs a Python test of the window's accessible tree
# with what a screen reader has: a D-Bus session of its own (the accessibility bus and its
# registry start from it on demand) and a Python that has pyatspi (Debian's, when the first
# python3 on PATH is another). The test starts its own virtual X display.
set -eu
python=
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
if [ -z "$python" ]; then
  echo "run-under-atspi.sh: no python3 with pyatspi (Debian: python3-pyatspi)" >&2
  exit 1
fi
unset DISPLAY WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- "$python" "$@"
