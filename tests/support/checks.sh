# Checks of the whole-program test scripts; sourced by them.
#   check NAME EXPECTED ACTUAL   counts a pass, or prints the failure
#   checks_summary               prints the counts; fails when one failed
failures=0 passes=0
check() {
  if [[ $2 == "$3" ]]; then
    passes=$((passes + 1))
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
checks_summary() {
  echo "$passes passed, $failures failed"
  [[ $failures -eq 0 ]]
}
