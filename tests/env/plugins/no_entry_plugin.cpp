// A shared library without the plug-in entry point.
extern "C" int TestLibraryWithoutEntry() { return 42; }
