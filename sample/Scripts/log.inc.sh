# Shared by the sample scripts: log_run NAME appends one line with the
# script's name to the log file (TAMBORO_SCRIPT_LOG, else ./scripts.log).
log_run() {
    echo "$1" >> "${TAMBORO_SCRIPT_LOG:-./scripts.log}"
}
