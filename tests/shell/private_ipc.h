#pragma once

// True when this process has an IPC namespace of its own (needs root).
bool HasPrivateIpc();

#define REQUIRE_PRIVATE_IPC() \
    if (!HasPrivateIpc()) GTEST_SKIP() << "needs a private IPC namespace (run as root)"
