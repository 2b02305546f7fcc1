// Input record codes and the mouse record shared by the whole shell.
#pragma once

#include "OBTypes.h"

// The key and mouse codes of this build's numbering, from its half: OBUi/posix/
// or windows/OBUi/.
#include "ob_input_codes_edition.h"

// Modifier byte of key records.
enum {
    EInputModifier_Control = 1,
    EInputModifier_Alt = 2,
    EInputModifier_Shift = 4,
};

// The 28-byte little-endian mouse record; also the layout remote clients send.
typedef struct _tagSOBIPMouseEvent {
    uint8_t type;  // EInputCode_MouseMove .. EInputCode_DoubleClick
    uint8_t padding0[3];
    int32_t button;        // 0 left, 1 right, 2 middle
    uint32_t buttonFlags;  // held buttons: 1 left, 2 right, 4 middle
    int32_t wheel;
    int32_t x;
    int32_t y;
    uint8_t terminator;
    uint8_t padding1[3];
} SOBIPMouseEvent;

static_assert(sizeof(SOBIPMouseEvent) == 28, "mouse record layout");

// No record is longer than this (the input area of a command message):
// readers of records that come from outside never look further.
#define OB_INPUT_RECORD_MAX_SIZE 256

// Mouse records travel down the consumer stack; everything else goes to the
// focus. (The Windows input provider says itself which of its records are.)
inline bool OBIsMouseRecord(const char* record) {
    const uint8_t code = (uint8_t)record[0];
    return code >= EInputCode_MouseMove && code <= EInputCode_DoubleClick;
}
