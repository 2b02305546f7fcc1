// Result codes: negative is failure, zero and positive are success.
#pragma once

#include "OBTypes.h"

#define OB_RESULT(v) ((HRESULT)(uint32_t)(v))

#define S_NOT_CONSUMED OB_RESULT(0x20010001u)
#ifndef E_NOT_SET
#define E_NOT_SET OB_RESULT(0x80070490u)
#endif

#ifdef _WIN32
// S_OK, S_FALSE, the E_ codes, SUCCEEDED and FAILED are the system's.
#elif defined(OB_WINDOWS_RESULT_CODES)
#define S_OK OB_RESULT(0)
#define S_FALSE OB_RESULT(1)
#define E_NOTIMPL OB_RESULT(0x80004001u)
#define E_NOINTERFACE OB_RESULT(0x80004002u)
#define E_FAIL OB_RESULT(0x80004005u)
#define E_INVALIDARG OB_RESULT(0x80070057u)
#else
#define S_OK OB_RESULT(0)
#define S_FALSE OB_RESULT(1)
#define E_NOTIMPL OB_RESULT(0x80000001u)
#define E_INVALIDARG OB_RESULT(0x80000003u)
#define E_NOINTERFACE OB_RESULT(0x80000004u)
#define E_FAIL OB_RESULT(0x80000008u)
#endif

#ifndef SUCCEEDED
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

// Holds a result code and throws it (as a LONG) when a failure is assigned.
// Used inside methods that chain calls; nothing is thrown across an interface.
class HRESULTX {
public:
    HRESULTX() : m_hr(0) {}
    HRESULTX(LONG hr) : m_hr(hr) {}
    operator LONG() const { return m_hr; }
    LONG operator=(LONG hr) {
        m_hr = hr;
        Test();
        return m_hr;
    }
    void Test() const {
        if (m_hr < 0) throw (LONG)m_hr;
    }

private:
    LONG m_hr;
};
