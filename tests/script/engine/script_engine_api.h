// What the script engine plug-in of the console tests shows of itself.
#pragma once

#include "OBUnknown.h"

// While initialized, the engine is registered under this domain of the
// manager it was given.
OB_DEFINE_GUID(Domain_TestScriptEngine, 0x3C5E2A70, 0x41B8, 0x4C2D, 0x9E, 0x17, 0x6B, 0x20, 0x88, 0x0D, 0x51, 0x01);

// The engine takes scripts whose name ends in this suffix.
constexpr char kEngineScriptSuffix[] = ".engine";
// Its callbacks answer every message with this result.
constexpr long kEngineAnswer = 42;
