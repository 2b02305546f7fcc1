// Placeholder until tavlet_process.cpp is in place: no record is taken.
#include "tavlet.h"

HRESULT CTavlet::Process(const char*) { return S_FALSE; }
