// Symbol visibility of the plug-in library: only what the browser and the
// diagnostics read is exported.
#pragma once

#define NP_EXPORT __attribute__((visibility("default")))
