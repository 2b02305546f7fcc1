// Input record codes and the mouse record shared by the whole shell.
#pragma once

#include "OBTypes.h"

#if defined(_WIN32) && !defined(WELKARA)
// The Windows installer's numbering: most key codes one higher than the
// shell's, the mouse codes two higher and the pointer controls one lower.
enum EInputCode {
    EInputCode_Control = 128,
    EInputCode_Alt = 129,
    EInputCode_Shift = 130,
    // Moves the focus to the next control (Shift: the previous one); posted
    // through the command server, the keyboard provider makes none.
    EInputCode_NextControl = 131,
    EInputCode_CapsLock = 132,
    EInputCode_Backspace = 133,
    EInputCode_Delete = 134,
    EInputCode_F1 = 135,
    EInputCode_F2, EInputCode_F3, EInputCode_F4, EInputCode_F5, EInputCode_F6,
    EInputCode_F7, EInputCode_F8, EInputCode_F9, EInputCode_F10, EInputCode_F11,
    EInputCode_F12 = 146,
    EInputCode_Left = 147,
    EInputCode_Right = 148,
    EInputCode_Up = 149,
    EInputCode_Down = 150,
    EInputCode_PageUp = 151,
    EInputCode_PageDown = 152,
    EInputCode_MainMenu = 153,
    EInputCode_Escape = 154,
    EInputCode_Back = 155,
    EInputCode_Ok = 156,
    EInputCode_Power = 157,
    EInputCode_Next = 158,
    EInputCode_PlayPause = 159,
    EInputCode_Play = 160,
    EInputCode_Pause = 161,
    EInputCode_Previous = 162,
    EInputCode_Stop = 163,
    EInputCode_FastForward = 164,
    EInputCode_Rewind = 165,
    EInputCode_VolumeUp = 166,
    EInputCode_VolumeDown = 167,
    EInputCode_Mute = 168,
    EInputCode_Notify = 176,
    EInputCode_Super = 177,
    EInputCode_Custom8 = 178,  // show the pointer
    EInputCode_Custom9 = 179,  // hide the pointer
    EInputCode_UserEvent = 180,
    EInputCode_MouseMove = 185,
    EInputCode_MouseDown = 186,
    EInputCode_MouseUp = 187,
    EInputCode_Click = 188,
    EInputCode_Wheel = 189,
    EInputCode_DoubleClick = 190,
    // UTF-8 bytes of a character follow; posted through the command server,
    // the keyboard provider makes none.
    EInputCode_Unicode = 201,
    EInputCode_Release = 255,
};
#else
enum EInputCode {
    EInputCode_Control = 128,
    EInputCode_Alt = 129,
    EInputCode_Shift = 130,
    EInputCode_CapsLock = 131,
    EInputCode_Backspace = 132,
    EInputCode_Delete = 133,
    EInputCode_F1 = 134,
    EInputCode_F2, EInputCode_F3, EInputCode_F4, EInputCode_F5, EInputCode_F6,
    EInputCode_F7, EInputCode_F8, EInputCode_F9, EInputCode_F10, EInputCode_F11,
    EInputCode_F12 = 145,
    EInputCode_Left = 146,
    EInputCode_Right = 147,
    EInputCode_Up = 148,
    EInputCode_Down = 149,
    EInputCode_PageUp = 150,
    EInputCode_PageDown = 151,
    EInputCode_MainMenu = 152,
    EInputCode_Escape = 153,
    EInputCode_Back = 154,
    EInputCode_Ok = 155,
    EInputCode_Power = 156,
    EInputCode_Next = 157,
    EInputCode_PlayPause = 158,
    EInputCode_Play = 159,
    EInputCode_Pause = 160,
    EInputCode_Previous = 161,
    EInputCode_Stop = 162,
    EInputCode_FastForward = 163,
    EInputCode_Rewind = 164,
    EInputCode_VolumeUp = 165,
    EInputCode_VolumeDown = 166,
    EInputCode_Mute = 167,
    EInputCode_Custom0 = 168,
    EInputCode_Custom1, EInputCode_Custom2, EInputCode_Custom3, EInputCode_Custom4,
    EInputCode_Custom5, EInputCode_Custom6,
    EInputCode_Custom7 = 175,
    EInputCode_Super = 176,
    EInputCode_Notify = 177,
    EInputCode_UserEvent = 178,
    EInputCode_Custom8 = 179,
    EInputCode_Custom9, EInputCode_Custom10,
    EInputCode_Custom11 = 182,
    EInputCode_MouseMove = 183,
    EInputCode_MouseDown = 184,
    EInputCode_MouseUp = 185,
    EInputCode_Click = 186,
    EInputCode_Wheel = 187,
    EInputCode_DoubleClick = 188,
    EInputCode_Custom20 = 189,
    EInputCode_Custom21, EInputCode_Custom22, EInputCode_Custom23, EInputCode_Custom24,
    EInputCode_Custom25, EInputCode_Custom26, EInputCode_Custom27, EInputCode_Custom28,
    EInputCode_Custom29 = 198,
    EInputCode_Unicode = 199,
    EInputCode_Custom12 = 200,
    EInputCode_Release = 255,
};
#endif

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
