#!/bin/sh
# Stands in for the power-off script: leaves a mark where the test asks.
echo power >> "${TAMBORO_POWER_MARKER:?}"
