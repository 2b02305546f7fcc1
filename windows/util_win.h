// Running commands on Windows.
#pragma once

// Runs the UTF-8 command line as a process without a window (no shell in
// front: the first word names the program) and waits for it to end. The
// process's exit code, unchanged (a crashed process gives a negative
// value), or -1 when nothing could be started.
int RunCommand(const char* commandLine);
