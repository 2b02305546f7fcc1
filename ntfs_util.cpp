/*
 * Reads a file's attribute word by opening the file and sending a control request through a
 * replaceable function pointer.
 */
#include "ntfs_util.h"

#include <atomic>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int DriverControl(int fd, unsigned long request, ufsd_ioctl_params* params) { return ioctl(fd, request, params); }

// Atomic, so that the call can be swapped while another thread reads attributes.
std::atomic<OBNtfsControlCall> g_control{&DriverControl};

}  // namespace

OBNtfsControlCall OBSetNtfsControlCall(OBNtfsControlCall call) {
    // Null becomes the default, so the pointer is never null and its user needs no test.
    return g_control.exchange(call ? call : &DriverControl);
}

DWORD GetFileAttributes(const char* path) {
    if (!path) return 0xFFFFFFFF;
    // Non-blocking, so that a named pipe in a listed folder cannot hang the caller.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0xFFFFFFFF;
    UFSD_HANDLE handle = {0, 0};
    DWORD word = 0;
    DWORD returned = 0;
    ufsd_ioctl_params params;
    params.IoControlCode = UFSD_CODE_GET_ATTRIBUTES;
    params.InputBuffer = &handle;
    params.InputBufferSize = sizeof handle;
    params.OutputBuffer = &word;
    params.OutputBufferSize = sizeof word;
    params.BytesReturned = &returned;
    DWORD result = 0;
    // A failed call or a count short of a full word leaves the result 0.
    if (g_control.load()(fd, UFSD_IOCTL_REQUEST, &params) >= 0 && returned >= sizeof word) result = word;
    close(fd);
    return result;
}
