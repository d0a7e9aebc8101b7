#!/bin/sh
# run-on-display.sh PREFIX PROGRAM [ARGUMENT...]: runs a Windows window program under Wine in
# the prefix PREFIX (made on first use) on a virtual X display of its own, with its exit code.
#
# The prefix maps 黑体 to WenQuanYi Micro Hei: Wine draws Chinese only with fonts of the
# GB2312 character set, and without the mapping 黑体 falls back to the Kai font. It also links
# WenQuanYi Micro Hei to Tahoma, the face of Wine's menus and captions, as Windows links its
# Chinese faces to its menu font, so that a menu entry or a dialog's title in Chinese shows. Its windows
# are not left to a window manager (there is none on the virtual display): Wine then draws
# their frames itself and does not wait, two seconds each time, for a window manager to
# acknowledge that a window was hidden. A wineserver
# left from an earlier display would make window creation fail without a word, so the
# prefix's wineserver is ended before and after.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d}"
wine=wine
if [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
wineserver -k 2>/dev/null || true
status=0
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  set -e
  wine=$1
  shift
  if [ ! -f "$WINEPREFIX/.brenvik-fonts-2" ]; then
    wineboot -i >/dev/null 2>&1 || true
    "$wine" reg add "HKCU\\Software\\Wine\\Fonts\\Replacements" /v "黑体" /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
    "$wine" reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    for face in Tahoma "Tahoma Bold"; do
      "$wine" reg add "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink" /v "$face" \
        /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.brenvik-fonts-2"
  fi
  exec "$wine" "$@"
' sh "$wine" "$@" || status=$?
wineserver -k 2>/dev/null || true
exit $status
