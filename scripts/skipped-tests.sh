#!/usr/bin/env bash
# Prints the tests that the last CTest run in a build directory skipped, each
# with the reason it gave, so that a skip is never silent:
#
#   scripts/skipped-tests.sh build/dev
#
# GoogleTest writes a skip as "FILE:LINE: Skipped", the reason, and then
# "[  SKIPPED ] TEST"; CTest keeps every test's output in LastTest.log.
set -euo pipefail
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  { sub(/\r$/, "") }
  /:[0-9]+: Skipped$/ { inSkip = 1; why = ""; next }
  inSkip && /^\[  SKIPPED \] / {
    if (!count++) print "Skipped tests, and why:"
    print "  " $4 ": " (why == "" ? "(no reason given)" : why)
    inSkip = 0
    next
  }
  inSkip && NF { why = why (why == "" ? "" : " ") $0 }
' "$log"
