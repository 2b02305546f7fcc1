#!/bin/sh
# Sample Fastboot.Startup script: it only records that it ran.
. ./Scripts/log.inc.sh
log_run Fastboot.Startup
