// The screen size of a test program that has no main of its own.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;
