// Running commands on Windows.
#pragma once

#include <string>

// Runs the UTF-8 command line as a process without a window (no shell in
// front: the first word names the program) and waits for it to end. The
// process's exit code, unchanged (a crashed process gives a negative
// value), or -1 when nothing could be started.
int RunCommand(const char* commandLine);
// RunCommand for a process that must not outlive this one: it ends when
// this process ends, even when this one is killed.
int RunTiedCommand(const char* commandLine);
// RunCommand with the program file named apart from its command line: the
// file is started as named and never searched for.
int RunProgram(const char* program, const char* commandLine);
// Starts as RunProgram does without waiting: the process, the caller's to
// close, or null when nothing could be started.
void* OBStartHidden(const char* program, const char* commandLine);

// Starts the UTF-8 command line as a process without a window (no shell in
// front) whose standard input (childReads) or output is one end of a new
// pipe; the process and the other end are the caller's to close. Standard
// error, and the other standard stream, stay this process's own.
bool OBStartPiped(const char* commandLine, bool childReads, void** process, void** pipe);

// The text as one argument of a command line: quoted so that, by the rules
// CommandLineToArgvW and the C runtime read it with, no character of it ends
// that argument or starts another.
std::string OBQuoteArgument(const std::string& text);
