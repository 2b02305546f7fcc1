#!/bin/sh
# Sample Terminate script: it only records that it ran.
. ./Scripts/log.inc.sh
log_run Terminate
