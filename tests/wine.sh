#!/usr/bin/env bash
# Starts or stops the Wine server that the Windows tests run under. A persistent server, started
# with no pipes of the tests attached, makes each run of a Windows program quick and keeps Wine's
# background services from holding a test's output open. WINEPREFIX and WINEDEBUG come from the
# test preset.
set -eu
case $1 in
  start)
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
