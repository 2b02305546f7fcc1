// Puts the pointer at X Y as wine knows it: a window that appears is sent a
// mouse move at wine's own idea of the pointer (the middle of the screen
// until a wine program moves it), wherever the X pointer rests.
//   pointer_at X Y
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pointer_at X Y\n");
        return 2;
    }
    return SetCursorPos(std::atoi(argv[1]), std::atoi(argv[2])) ? 0 : 1;
}
