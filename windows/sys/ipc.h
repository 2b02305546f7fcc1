// The System V IPC names of the Windows builds' message-queue emulation.
#pragma once

typedef int key_t;

#define IPC_CREAT 1
#define IPC_RMID 0
#define IPC_NOWAIT 04000
