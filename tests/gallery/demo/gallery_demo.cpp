// A window of our own that shows a folder of pictures as the wall:
//   gallery_demo --dir DIR [--size WxH] [--rows N] [--pictures DIR] [--messages FILE]
// The icons come from the plug-in's picture folder that the build draws.
// Commands on standard input run on the render thread: next, previous,
// transition N, rows N, shot FILE (PNG of the frame), mark TEXT (prints
// "mark TEXT" between two frames), player RRGGBB (a
// thread lends the selected tile's drawable, fills it with the colour and
// gives it back) and quit; the menus' commands search-open, search-close,
// search-tree FILE, wait TEXT PROGRESS LOOK and wait-hide (DemoMenus.h).
// The side menu browses the folder. It prints the window ids, the
// listener's events, the keys that reach the top-level window, each call
// of the menus on their models and, at the end, the frame rate.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DemoMenus.h"
#include "FakeResourceSource.h"
#include "GlTestContext.h"
#include "PictureFolder.h"
#include "console/GalleryConsole.h"
#include "folder/FileDirectoryMediaSource.h"
#include "glx/GlxContext.h"
#include "gui/UserGui.h"
#include "interfaces/GalleryEventListener.h"
#include "wall/GlWallComposer.h"
#include "gl_driver_pin.h"

using namespace orbilan::gallery;

namespace {

// Resource ids of the icons: kFirstIconId + icon number.
constexpr unsigned int kFirstIconId = 1000;
// The side menu's title picture and its hover picture, the next id.
constexpr unsigned int kFolderIconId = 2000;

std::mutex g_print;

void say(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_print);
    std::cout << line << std::endl;
}

class PrintingListener : public GalleryEventListener {
public:
    void windowXEventDispatched(const _XEvent&) override {}
    void mediaSourceActivated(const MediaSource*, const MediaSource* current) override {
        say(std::string("mediaSourceActivated ") + (current ? "folder" : "none"));
    }
    void backgroundImageLoadFailed(MediaInformation*) override { say("backgroundImageLoadFailed"); }
    void propertyChanged(const std::string& key, const std::string& value) override {
        say("propertyChanged " + key + " " + value);
    }
    void slideShowModeChanged(unsigned char mode) override {
        say("slideShowModeChanged " + std::to_string(mode));
    }
};

// The player threads: each fills a drawable lent by a tile, as a media
// player would, and gives it back.
class Players {
public:
    explicit Players(Display* display) : m_display(display) {}
    ~Players() { finish(); }
    void play(GlWallComposer* wall, unsigned int id, unsigned long colour) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_finished) return;
        m_threads.emplace_back([this, wall, id, colour] { fill(wall, id, colour); });
    }

    // Waits for the players; later commands start none.
    void finish() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
            running.swap(m_threads);
        }
        for (std::thread& player : running) player.join();
    }

private:
    void fill(GlWallComposer* wall, unsigned int id, unsigned long colour) {
        // The tile has one drawable out at a time: wait for it to come back.
        void* drawable = nullptr;
        for (int tries = 0; tries < 500 && !drawable; ++tries) {
            drawable = wall->getDrawable(id, kWidth, kHeight);
            if (!drawable) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!drawable) {
            say("player: no drawable for " + std::to_string(id));
            return;
        }
        {
            XLockDisplay(m_display);
            const Pixmap pixmap = reinterpret_cast<unsigned long>(drawable);
            GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
            XSetForeground(m_display, gc, colour);
            XFillRectangle(m_display, pixmap, gc, 0, 0, kWidth, kHeight);
            XFreeGC(m_display, gc);
            XSync(m_display, False);
            XUnlockDisplay(m_display);
        }
        wall->returnDrawable(id, drawable);
        say("player " + std::to_string(id) + " painted");
    }
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 96;
    Display* m_display;
    std::mutex m_lock;
    bool m_finished = false;
    std::vector<std::thread> m_threads;
};

// One command line, run on the render thread.
class Command : public Runnable {
public:
    Command(GalleryConsole& console, Players& players, gallery_demo::DemoMenus& menus,
            const std::string& line)
        : m_console(console), m_players(players), m_menus(menus), m_line(line) {}
    void run() override {
        std::istringstream words(m_line);
        std::string name, argument, rest;
        words >> name >> argument;
        const size_t restAt = m_line.find_first_not_of(' ', m_line.find(name) + name.size());
        if (restAt != std::string::npos) rest = m_line.substr(restAt);
        GlWallComposer* wall = m_console.getWall();
        if (m_menus.run(name, rest)) {
        } else if (name == "next") {
            wall->selectNextMedia();
        } else if (name == "previous") {
            wall->selectPreviousMedia();
        } else if (name == "transition") {
            wall->setSlideShowTransitionEffectIndex(std::atoi(argument.c_str()));
        } else if (name == "rows") {
            wall->putProperty(GlWallComposer::kRowsProperty, argument);
            say("rows " + std::to_string(m_console.setImageWallRows(std::atoi(argument.c_str()))));
        } else if (name == "shot") {
            shot(argument);
        } else if (name == "mark") {
            say("mark " + rest);
        } else if (name == "player") {
            const int id = wall->getSelectedMediaId();
            if (id < 0 || argument.size() != 6) {
                say("player: no selected tile or no RRGGBB colour");
            } else {
                wall->startPlay(static_cast<unsigned int>(id));
                m_players.play(wall, static_cast<unsigned int>(id), std::strtoul(argument.c_str(), nullptr, 16));
            }
        } else {
            say("unknown command: " + name);
        }
        wall->repaint();
    }
    bool isAutoDelete() override { return true; }

private:
    void shot(const std::string& file) {
        int viewport[4];
        const CameraParameters& camera = m_console.getWall()->getCamera();
        viewport[2] = static_cast<int>(camera.width);
        viewport[3] = static_cast<int>(camera.height);
        std::vector<unsigned char> pixels(static_cast<size_t>(viewport[2]) * viewport[3] * 4);
        std::vector<unsigned char> rows(pixels.size());
        // What was swapped out is gone: draw the frame again, the wall above
        // the bottom bar and the panels over it, and read it.
        UserGui* gui = m_console.getGlxContext()->getUserGui();
        const int bottom = static_cast<int>(gui->getBottomBarHeight());
        glViewport(0, bottom, viewport[2], viewport[3] - bottom);
        m_console.getWall()->gltDisplay(0.0);
        glViewport(0, 0, viewport[2], viewport[3]);
        gui->gltDisplay(0.0, "");
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, viewport[2], viewport[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const size_t stride = static_cast<size_t>(viewport[2]) * 4;
        for (int y = 0; y < viewport[3]; ++y)
            std::memcpy(&rows[y * stride], &pixels[(viewport[3] - 1 - y) * stride], stride);
        GdkPixbuf* picture = gdk_pixbuf_new_from_data(rows.data(), GDK_COLORSPACE_RGB, TRUE, 8, viewport[2],
                                                      viewport[3], static_cast<int>(stride), nullptr, nullptr);
        GError* error = nullptr;
        if (gdk_pixbuf_save(picture, file.c_str(), "png", &error, nullptr)) {
            say("shot " + file);
        } else {
            say("shot failed: " + std::string(error ? error->message : "?"));
            if (error) g_error_free(error);
        }
        g_object_unref(picture);
    }
    GalleryConsole& m_console;
    Players& m_players;
    gallery_demo::DemoMenus& m_menus;
    std::string m_line;
};

// Translations of the panels' texts, one "key=translation" a line.
GlWallComposer::StringMap readMessages(const std::string& file) {
    GlWallComposer::StringMap messages;
    std::ifstream in(file);
    if (!in) std::cerr << "gallery_demo: cannot read " << file << "\n";
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) messages[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return messages;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, pictures = GALLERY_PICTURE_DIR, messages;
    int width = 1024, height = 600;
    unsigned rows = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--dir") dir = argv[i + 1];
        else if (option == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
        else if (option == "--rows") rows = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (option == "--pictures") pictures = argv[i + 1];
        else if (option == "--messages") messages = argv[i + 1];
    }
    if (dir.empty() || width < 1 || height < 1) {
        std::cerr << "usage: gallery_demo --dir DIR [--size WxH] [--rows N] [--pictures DIR] [--messages FILE]\n";
        return 2;
    }
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "gallery_demo: no X display\n";
        return 1;
    }
    int status = 0;
    {
        PrintingListener listener;
        Players players(display);
        gallery_test::FakeResourceSource resources(pictures);
        GalleryConsole console;
        console.addGalleryEventListener(&listener);
        gallery_test::servePictureFolder(resources, console.getIconSet(), kFirstIconId);
        console.setGlobalResourceSource(&resources);
        GlxContext* context = console.getGlxContext();
        XVisualInfo* visual = context->initVisualInfo(display);
        const Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        attributes.event_mask = KeyPressMask;
        const Window top = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                         visual->visual, CWColormap | CWEventMask, &attributes);
        attributes.event_mask = GlxContext::kEventMask;
        const Window gallery = XCreateWindow(display, top, 0, 0, width, height, 0, visual->depth, InputOutput,
                                             visual->visual, CWColormap | CWEventMask, &attributes);
        XStoreName(display, top, "gallery_demo");
        XMapWindow(display, top);
        context->initContext(display, visual, gallery, false);
        char ids[64];
        std::snprintf(ids, sizeof(ids), "windows top=0x%lx gallery=0x%lx", top, gallery);
        say(ids);

        // Keys the gallery passes on are sent to the top-level window with an
        // empty event mask, so they reach only the connection that created it:
        // this one. The gallery's loop takes only its own window's events, and
        // the top-level window's wait in the queue until they are picked here.
        std::atomic<bool> watching{true};
        std::thread keys([&] {
            while (watching) {
                XEvent event;
                while (XCheckTypedWindowEvent(display, top, KeyPress, &event))
                    say("key on top-level " + std::to_string(XLookupKeysym(&event.xkey, 0)));
                // The render thread reads the same connection: what it queued
                // is looked at again a tenth of a second later at the latest.
                pollfd connection{ConnectionNumber(display), POLLIN, 0};
                poll(&connection, 1, 100);
            }
        });

        std::vector<Vectormath::Aos::Point3> path;
        for (int i = 0; i <= 64; ++i) path.push_back(Vectormath::Aos::Point3(1.0f * i, 0.0f, 0.0f));
        console.setWallPath(path);
        console.setPropertiesMap({{GlWallComposer::kRowsProperty, std::to_string(rows)}});
        if (!messages.empty()) console.setMessageMap(readMessages(messages));
        console.setImageWallRows(rows);
        console.setTargetFrameRate(60.0);
        // The site's host leaves this space between the tiles, so that each
        // picture stands on its own.
        console.getWall()->setGap(0.2, 0.2);
        // The source's own default title is a fixed text of one language: the
        // menu's heading is named here and translated as the panels' other texts.
        FileDirectoryMediaSource folder(console.getWall()->getLocalizedMessage("My Computer"));
        folder.setCurrentDirectory(dir);
        // The side menu's title: the folder picture, hovered as it is; its
        // rows' small pictures.
        resources.setFile(kFolderIconId, "folder.png");
        resources.setFile(kFolderIconId + 1, "folder.png");
        folder.setMyComputerIconId(kFolderIconId);
        folder.backIconId = kFirstIconId + IconSet::SEARCH_MENU_BACK_NORMAL;
        folder.folderIconId = kFirstIconId + IconSet::SEARCH_MENU_MORE;
        gallery_demo::DemoMenus menus(folder, say);
        menus.attach(*context->getUserGui());
        console.activeMediaSource(&folder, 0);
        console.start();

        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") break;
            if (!line.empty()) context->post(new Command(console, players, menus, line));
        }
        players.finish();
        console.activeMediaSource(nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char rate[64];
        std::snprintf(rate, sizeof(rate), "frame rate %.0f after %llu frames", console.getFrameRate(),
                      static_cast<unsigned long long>(console.getFrameCount()));
        say(rate);
        // The leak check of the sanitizer build tells Mesa's own memory by its module name.
        test_support::PinGlDriver();
        console.dispose();
        watching = false;
        keys.join();
        XDestroyWindow(display, top);
        XFreeColormap(display, attributes.colormap);
    }
    XCloseDisplay(display);
    return status;
}
