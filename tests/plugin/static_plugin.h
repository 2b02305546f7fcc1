// The entry points of the plug-in host linked into the test itself, for
// npharness_core to drive in-process.
#pragma once

#include "npharness_core.h"
#include "npapi/npp_module.h"

inline npharness::PluginEntries staticPluginEntries() {
  npharness::PluginEntries entries;
  entries.getMIMEDescription = NP_GetMIMEDescription;
  entries.getPluginVersion = NP_GetPluginVersion;
  entries.getValue = NP_GetValue;
  entries.initialize = NP_Initialize;
  entries.shutdown = NP_Shutdown;
  return entries;
}
