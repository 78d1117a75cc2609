#!/usr/bin/env bash
# Runs a Windows test program under Wine on a virtual X display of its own, for tests that
# show real windows.
#
# Window tests use a Wine prefix of their own, one test at a time, and end its wineserver when
# the display goes away: Wine's desktop process stays tied to the display of the program that
# started it, so a window test sharing a server with another test's (by then closed) display
# could not create its windows.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
base=${OV_WINEPREFIX:-$here/../../build/win32/wineprefix}
export OV_WINEPREFIX="$base-window"
mkdir -p "$(dirname "$OV_WINEPREFIX")"
exec 8>"$OV_WINEPREFIX.display.lock"
flock 8
end_server() { WINEPREFIX=$OV_WINEPREFIX wineserver -k >/dev/null 2>&1 || true; }
end_server
trap end_server EXIT
# The lock stays with this script: nothing started below (the wineserver above all) inherits it.
xvfb-run -a -s "-screen 0 1024x768x24" "$here/../../cmake/wine-run.sh" "$@" 8>&-
