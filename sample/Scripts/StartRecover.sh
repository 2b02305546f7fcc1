#!/bin/sh
# Sample recovery: records that it ran and starts the simulated progress
# that RecoveryUpdate.sh reports. TAMBORO_RECOVERY_TIME seconds (default 1)
# stand for the work.
. ./Scripts/log.inc.sh
log_run StartRecover
echo 0 > "${TAMBORO_RECOVERY_STATE:-./recovery.state}"
sleep "${TAMBORO_RECOVERY_TIME:-1}"
log_run StartRecover.end
