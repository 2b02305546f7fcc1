// The Windows attribute word of a file on an NTFS volume mounted through the
// UFSD driver, read with the driver's file-system control request.
#pragma once

#include "OBTypes.h"

// Attribute bits the menu items look at.
const DWORD OB_FILE_ATTRIBUTE_HIDDEN = 0x2;
const DWORD OB_FILE_ATTRIBUTE_SYSTEM = 0x4;

// The word, or 0 when the driver does not answer (any other file system), or
// 0xFFFFFFFF when `path` cannot be opened.
DWORD GetFileAttributes(const char* path);

// Driver request record.
struct UFSD_HANDLE {
    DWORD Type;
    DWORD Handle;
};

struct ufsd_ioctl_params {
    DWORD IoControlCode;
    void* InputBuffer;
    DWORD InputBufferSize;
    void* OutputBuffer;
    DWORD OutputBufferSize;
    DWORD* BytesReturned;
};

// The ioctl request number and the control code that asks for the word.
const unsigned long UFSD_IOCTL_REQUEST = 0x362C;
const DWORD UFSD_CODE_GET_ATTRIBUTES = 95;

// The call that reaches the driver: ioctl(fd, request, params) by default.
typedef int (*OBNtfsControlCall)(int fd, unsigned long request, ufsd_ioctl_params* params);

// Replaces the driver call (for tests); null puts the real ioctl back.
// Returns the call that was in place.
OBNtfsControlCall OBSetNtfsControlCall(OBNtfsControlCall call);
