/*
 * Starts threads through CreateThread and pairs each with a heap record that OBJoinThread frees,
 * so a record must not be used after joining.
 */
#include "sys/thread.h"

namespace {

struct StartRecord {
    void* (*routine)(void*);
    void* argument;
};

DWORD WINAPI Run(LPVOID parameter) {
    // Copied and freed before the routine runs, so a routine that ends its thread early leaks no
    // start record.
    StartRecord start = *static_cast<StartRecord*>(parameter);
    delete static_cast<StartRecord*>(parameter);
    start.routine(start.argument);
    return 0;
}

}  // namespace

SOBThread* OBStartThread(void* (*routine)(void*), void* argument) {
    SOBThread* thread = new SOBThread{0, nullptr};
    StartRecord* start = new StartRecord{routine, argument};
    thread->handle = CreateThread(nullptr, 0, Run, start, 0, &thread->id);
    // Run never started, so the start record is still owned here.
    if (!thread->handle) delete start;
    return thread;
}

void OBJoinThread(SOBThread* thread) {
    if (!thread) return;
    if (thread->handle) {
        if (thread->id != GetCurrentThreadId()) WaitForSingleObject(thread->handle, INFINITE);
        CloseHandle(thread->handle);
    }
    delete thread;
}
