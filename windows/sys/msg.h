// System V message queues over Windows mailslots: a queue is the mailslot
// "\\.\mailslot\orbilan\KEY", read by the process that created it; any
// process of the same user that knows the key can send to it. A message on
// the wire is its 32-bit type followed by the text, always kOBQueueMessageSize
// bytes from the sender.
#pragma once

#include <cstddef>

#include "sys/ipc.h"

// The size of the shell's queue message: type and 256 bytes of text.
const size_t kOBQueueMessageSize = 260;
// The largest mailslot message; a bigger one fails at the sender.
const unsigned kOBQueueMaxMessage = 1024;
// How long one mailslot read waits before the receiver checks that its
// queue still exists.
const unsigned kOBQueueReadTimeoutMs = 100;

struct msqid_ds {
    int unused;
};

// With IPC_CREAT: creates the queue (permission bits 0600 grant the
// creating user only) and returns the key; -1 when it exists or cannot be
// made. Without: the key when the queue exists, else -1.
int msgget(key_t key, int flags);
// Sends the first kOBQueueMessageSize bytes of `message` (type then text);
// size and flags are not looked at. 0, or -1 when no such queue exists.
int msgsnd(int id, const void* message, size_t size, int flags);
// A receive always cuts a longer text to its buffer; the flag is accepted
// for the callers that ask for that.
#define MSG_NOERROR 010000

// Waits for the next message of a queue this process created, whatever its
// type; stores the type and at most `size` text bytes and returns their
// number. -1 for a queue this process did not create, and for a waiting
// receive when the queue is removed. Messages under 4 bytes are dropped.
// With IPC_NOWAIT it waits one read time-out at most: -1 with errno ENOMSG
// when nothing came.
long msgrcv(int id, void* message, size_t size, long type, int flags);
// IPC_RMID removes a queue this process created: 0, else -1. A receive that
// waits on the queue ends first, within one read time-out.
int msgctl(int id, int command, struct msqid_ds* buffer);
