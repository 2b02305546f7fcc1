// Work done ahead of the frames that need it: on another core than the one
// waiting, and on the pages of fresh pixel memory.
#pragma once

#include <cstddef>

// Starts the calling thread on another core than `cpu`, where the thread
// that made it works on: a new thread may be queued behind its maker while
// a core it may use is idle. Afterwards it may go anywhere it could before.
void OBStartAwayFrom(int cpu);

// Makes the whole pages of a block that is about to be written all over
// present in one call, instead of one fault for each fresh page on the
// first write. Advice only: where the kernel cannot, the writes fault. The
// kernel holds the process's memory map meanwhile: another thread's mapping
// (an allocation, a thread, a library) waits for it.
void OBPopulateForWriting(void* pixels, size_t bytes);
