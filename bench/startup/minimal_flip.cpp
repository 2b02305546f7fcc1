// The least a DirectFB program does to show the shell's screen: the same
// DirectFB options, a full-screen double-buffered ARGB window on the primary
// layer, one cleared frame flipped and made visible. It then writes the
// steady-clock time (nanoseconds) to OB_FIRST_FRAME_FILE, as the shell's
// graphic universe does at its first frame, and ends; with --wait it keeps
// its screen until SIGTERM, so that its resident memory can be read.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plain_screen.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 600;

}  // namespace

int main(int argc, char** argv) {
    const bool wait = argc > 1 && std::strcmp(argv[1], "--wait") == 0;
    // Blocked before DirectFB starts its threads, which inherit the mask:
    // only sigwait() below takes it.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (wait) pthread_sigmask(SIG_BLOCK, &term, nullptr);
    SPlainScreen screen;
    if (!screen.Open(kWidth, kHeight)) return 1;
    IDirectFBSurface* surface = screen.surface;
    surface->Clear(surface, 0x20, 0x40, 0x80, 0xff);
    surface->Flip(surface, nullptr, DSFLIP_BLIT);
    screen.window->SetOpacity(screen.window, 255);

    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    if (const char* path = std::getenv("OB_FIRST_FRAME_FILE")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld\n", (long long)std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
            std::fclose(f);
        }
    }
    if (wait) {
        int signal = 0;
        sigwait(&term, &signal);
    }
    screen.Close();
    return 0;
}
