#!/bin/sh
# Sample Fastboot.PostStartup script: it only records that it ran.
. ./Scripts/log.inc.sh
log_run Fastboot.PostStartup
