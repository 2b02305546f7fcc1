// Every test program of the shell that touches queue 90931 runs in its own
// IPC namespace (the programs it starts inherit it), so parallel tests and
// a shell on this machine never share the queue.
#include <sched.h>

#include "private_ipc.h"

namespace {
const bool g_bPrivate = unshare(CLONE_NEWIPC) == 0;
}

bool HasPrivateIpc() { return g_bPrivate; }
