// Helpers of the input provider tests: a consumer that keeps every record it
// is offered, and the pieces of a mouse record.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OBInput.h"
#include "OBInputCodes.h"
#include "stub_input_consumer.h"

namespace input_test {

// Length of a record as the provider lays it out.
inline size_t RecordLength(const char* record) {
    if (OBIsMouseRecord(record)) return sizeof(SOBIPMouseEvent);
    switch ((uint8_t)record[0]) {
    case EInputCode_MainMenu:
    case EInputCode_Notify:
    case EInputCode_Power:
        return 2;
    case EInputCode_UserEvent:
        return 3;
    }
    const char* p = record;
    if ((uint8_t)*p == EInputCode_Release) ++p;
    if ((uint8_t)*p == EInputCode_Unicode) {
        ++p;
        while (*p) ++p;  // UTF-8 bytes up to their 0
        return (size_t)(p - record) + 3;
    }
    return (size_t)(p - record) + 3;  // code, modifiers, 0
}

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += (char)b;
    return s;
}

inline SOBIPMouseEvent Mouse(const std::string& record) {
    SOBIPMouseEvent m;
    memset(&m, 0, sizeof(m));
    memcpy(&m, record.data(), std::min(record.size(), sizeof(m)));
    return m;
}

inline int Code(const std::string& record) { return (uint8_t)record[0]; }

inline std::vector<int> Codes(const std::vector<std::string>& records) {
    std::vector<int> codes;
    for (const std::string& r : records) codes.push_back(Code(r));
    return codes;
}

// Keeps what it is offered; answers S_OK unless told otherwise per code.
class CRecordingConsumer final : public CStubInputConsumer {
public:
    HRESULT AttachInputManager(IOBInputManager* mgr) override { return mgr->AddConsumer(this, nullptr); }
    HRESULT Process(const char* record) override {
        records.emplace_back(record, RecordLength(record));
        if (onRecord) onRecord(records.back());
        const int code = (uint8_t)record[0];
        return code == declineCode ? declineAnswer : S_OK;
    }

    std::vector<std::string> records;
    // Runs inside the dispatch of each record, after it is kept.
    std::function<void(const std::string&)> onRecord;
    int declineCode = -1;
    HRESULT declineAnswer = S_NOT_CONSUMED;
};

}  // namespace input_test
