#!/bin/sh
# Sample progress report: each run moves the percentage kept in the state
# file (TAMBORO_RECOVERY_STATE, else ./recovery.state) on by
# TAMBORO_RECOVERY_STEP (default 20) and prints it; at 100 it prints "done".
# With TAMBORO_RECOVERY_FAIL set, or a file Scripts/recovery.fail present,
# the run that would pass half way prints "failed" instead.
state=${TAMBORO_RECOVERY_STATE:-./recovery.state}
step=${TAMBORO_RECOVERY_STEP:-20}
percent=$(cat "$state" 2>/dev/null || echo 0)
case $percent in
    ''|*[!0-9]*) percent=0 ;;
esac
if [ "$percent" -ge 100 ]; then
    echo done
    exit 0
fi
percent=$((percent + step))
[ "$percent" -gt 100 ] && percent=100
if [ "$percent" -ge 50 ] && { [ -n "${TAMBORO_RECOVERY_FAIL:-}" ] || [ -e Scripts/recovery.fail ]; }; then
    echo failed
    exit 0
fi
echo "$percent" > "$state"
echo "$percent"
