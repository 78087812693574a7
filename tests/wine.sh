#!/usr/bin/env bash
# Starts or stops the Wine server that the Windows tests run under. A persistent server, started
# with no pipes of the tests attached, makes each run of a Windows program quick and keeps Wine's
# background services from holding a test's output open. WINEPREFIX and WINEDEBUG come from the
# tests' environment (tests/CMakeLists.txt).
#
#   wine.sh start|stop LOADER
#
# LOADER is the Wine program loader the tests run through; Debian's wine64 package puts it and
# wineserver in /usr/lib/wine, off PATH (the `wine` wrapper package is not needed).
set -eu
loader=$2
wineserver=$(dirname "$loader")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
case $1 in
  start)
    mkdir -p "$WINEPREFIX"
    "$wineserver" -p </dev/null >/dev/null 2>&1 || true
    "$loader" wineboot </dev/null >/dev/null 2>&1
    "$wineserver" -p </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
