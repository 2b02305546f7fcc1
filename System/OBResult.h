// Result codes: negative is failure, zero and positive are success.
#pragma once

#include "OBTypes.h"

#define OB_RESULT(v) ((HRESULT)(uint32_t)(v))

#define S_NOT_CONSUMED OB_RESULT(0x20010001u)
#ifndef E_NOT_SET
#define E_NOT_SET OB_RESULT(0x80070490u)
#endif

// S_OK, S_FALSE and the E_ codes: the system's on Windows, the platform
// half ob_system_results.h's elsewhere.
#include "ob_system_results.h"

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
