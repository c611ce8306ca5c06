#!/usr/bin/env bash
# One line on what a ctest run left untested: the tests CTest reports as not
# run (a test program whose every case was skipped ends with the skip status,
# tests/support/test_status.h), and the cases skipped in test programs that
# otherwise ran ("[  SKIPPED ]" in their output, which CTest keeps in
# Testing/Temporary/LastTest.log).
#   ctest-skipped.sh BUILD_DIR CTEST_OUTPUT
# prints "skipped: none", or e.g.
#   skipped: 1 test (e2e_soak_test); 2 cases in tests that ran
#   (panel_interface_test: NetTest.Up; statuspanel_vorel_wifi_test: VorelWifi.Status)
set -euo pipefail
[ $# = 2 ] || { echo "usage: ctest-skipped.sh BUILD_DIR CTEST_OUTPUT" >&2; exit 2; }
build=$1 output=$2

# "The following tests did not run:" then lines like "	  7 - name (Skipped)"
mapfile -t not_run < <(awk '/^The following tests did not run:/ { on = 1; next }
                            on && /^\t *[0-9]+ - / { sub(/^\t *[0-9]+ - /, ""); sub(/ \(Skipped\)$/, ""); print; next }
                            { on = 0 }' "$output")

# The per-case lines of GoogleTest, "[  SKIPPED ] Suite.Case (0 ms)", by test;
# a test that did not run at all is named above.
mapfile -t cases < <(awk -v skip="$(printf '%s\n' "${not_run[@]}")" '
  BEGIN { n = split(skip, s, "\n"); for (i = 1; i <= n; i++) whole[s[i]] = 1 }
  /^[0-9]+\/[0-9]+ Testing: / { test = $3; next }
  /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ && !(test in whole) { print test "\t" $4 }
' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true)

line=""
if [ ${#not_run[@]} -gt 0 ]; then
  [ ${#not_run[@]} = 1 ] && word="test" || word="tests"
  line="${#not_run[@]} $word ($(printf '%s, ' "${not_run[@]}" | sed 's/, $//'))"
fi
if [ ${#cases[@]} -gt 0 ]; then
  [ ${#cases[@]} = 1 ] && word="case" || word="cases"
  named=$(printf '%s\n' "${cases[@]}" | awk -F'\t' '
    $1 != last { printf "%s%s: %s", (NR > 1 ? "; " : ""), $1, $2; last = $1; next }
    { printf ", %s", $2 }')
  line="${line:+$line; }${#cases[@]} $word in tests that ran ($named)"
fi
echo "skipped: ${line:-none}"
