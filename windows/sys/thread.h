// A thread of the Windows builds kept as the record {id, handle}. The
// POSIX calls come from winpthreads; this record serves code that needs the
// system's thread handle.
#pragma once

#include "OBWindows.h"

struct SOBThread {
    DWORD id;
    HANDLE handle;  // null when the thread could not be created
};

// Starts routine(argument) on a new thread; the record always comes back.
SOBThread* OBStartThread(void* (*routine)(void*), void* argument);
// Waits for the thread, unless it is the calling thread itself (which cannot
// wait for its own end), closes its handle and frees the record.
void OBJoinThread(SOBThread* thread);
