#!/bin/sh
# Sample CheckOrblDataReady script: it only records that it ran.
. ./Scripts/log.inc.sh
log_run CheckOrblDataReady
