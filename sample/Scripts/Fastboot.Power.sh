#!/bin/sh
# Sample Fastboot.Power script: it only records that it ran.
. ./Scripts/log.inc.sh
log_run Fastboot.Power
