// The screen size of the widget operation tests' own program.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;
