// The success and failure codes where the system has none (OB_RESULT is
// OBResult.h's).
#pragma once

#define S_OK OB_RESULT(0)
#define S_FALSE OB_RESULT(1)
#define E_NOTIMPL OB_RESULT(0x80000001u)
#define E_INVALIDARG OB_RESULT(0x80000003u)
#define E_NOINTERFACE OB_RESULT(0x80000004u)
#define E_FAIL OB_RESULT(0x80000008u)
