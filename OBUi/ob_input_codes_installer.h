// The key and mouse codes of the Windows installer (the later Windows
// build): most key codes one higher than the shell's, the mouse codes two
// higher and the pointer controls one lower.
#pragma once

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
