// The component environment as the media components see it: they create
// each other by role and type and meet through the registry of domains
// (CreateComponent, Register, Unregister, Lookup).
#pragma once

#include "OBAppEnvironment.h"
