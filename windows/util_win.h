// Running commands on Windows.
#pragma once

#include <string>

// Runs the UTF-8 command line as a process without a window (no shell in
// front: the first word names the program) and waits for it to end. The
// process's exit code, unchanged (a crashed process gives a negative
// value), or -1 when nothing could be started.
int RunCommand(const char* commandLine);

// The text as one argument of a command line: quoted so that, by the rules
// CommandLineToArgvW and the C runtime read it with, no character of it ends
// that argument or starts another.
std::string OBQuoteArgument(const std::string& text);
