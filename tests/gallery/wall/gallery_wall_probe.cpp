// Runs the wall's threads over the local folder source, without drawing:
//   gallery_wall_probe --dir DIR [--rows N] [--pending IDS] [--moves R,R,L]
//                      [--switch DIR2] [--property KEY=VALUE] [--seconds S]
// Every 100 ms it does what a frame does besides drawing: it wants the
// pictures of the pending ids (default: the item window) and releases tiles.
// It prints each listener event as it comes and each source call with the
// thread it came on (the per-pass polls are counted at the end), and, after
// the moves, before a switch and at the end, the media count, the target id,
// the tiles held with their picture sizes and the pending and requested ids.
// Needs an X display (GL); run it under tests/support/with-xvfb.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GlTestContext.h"
#include "RecordingDrawableHandler.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "folder/FileDirectoryMediaSource.h"
#include "model/IconSet.h"
#include "model/MediaInputStream.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

using namespace orbilan::gallery;

namespace {

// Names the threads as they first call: the probe's own two, then the
// wall's request thread (its polls) and event thread (everything else).
class ThreadNames {
public:
    // Registers the constructing thread as "render", so the object has to be made on the thread
    // that runs the frames.
    ThreadNames() { m_names[std::this_thread::get_id()] = "render"; }
    void nameThis(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_lock);
        // Assigns instead of inserting because the system may reuse the id of a finished thread. A
        // new host thread then replaces the old entry.
        m_names[std::this_thread::get_id()] = name;
    }
    // The flag counts only for a thread's first call. A thread that first polls is named "request"
    // and keeps that name when it later makes another kind of call. The name is returned as a
    // copy, so it can be used after the lock is released.
    std::string of(bool poll) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_names.find(std::this_thread::get_id());
        if (found != m_names.end()) return found->second;
        return m_names[std::this_thread::get_id()] = poll ? "request" : "event";
    }

private:
    std::mutex m_lock;
    std::map<std::thread::id, std::string> m_names;
};

// Passes every call on to the folder source and tells of it.
class ProbedSource : public MediaSource {
public:
    // Keeps references to the source and the thread names, so both have to outlive this object.
    // main declares them first.
    ProbedSource(FileDirectoryMediaSource& source, ThreadNames& threads, const std::string& name)
        : m_source(source), m_threads(threads), m_name(name) {}

    void iltThreadSafeUpdate() override {
        poll("iltThreadSafeUpdate");
        m_source.iltThreadSafeUpdate();
    }
    timespec getLastUpdateTime() override {
        poll("getLastUpdateTime");
        return m_source.getLastUpdateTime();
    }
    void requestMedia(unsigned id, unsigned char preview, REQUEST_MEDIA_STATE state) override {
        // Printed before the call is passed on, so the line is there even if the source blocks or
        // fails. to_string turns the unsigned char into a number, where printing it directly would
        // give a character.
        tell("requestMedia " + std::to_string(id) + " preview=" + std::to_string(preview) +
             " state=" + std::to_string(state));
        m_source.requestMedia(id, preview, state);
    }
    unsigned getCurrentMediaCount() override {
        poll("getCurrentMediaCount");
        return m_source.getCurrentMediaCount();
    }
    void getReadyMediaList(std::list<MediaInputStream*>& ready) override {
        // Passed on first because the result decides how the call is reported. An empty list is
        // counted as a poll, while a filled one is printed with its ids, such as
        // "getReadyMediaList 0 3".
        m_source.getReadyMediaList(ready);
        if (ready.empty()) {
            poll("getReadyMediaList");
            return;
        }
        std::string ids;
        for (MediaInputStream* stream : ready) ids += " " + std::to_string(stream->getId());
        tell("getReadyMediaList" + ids);
    }
    void cancelMedia(unsigned id) override {
        tell("cancelMedia " + std::to_string(id));
        m_source.cancelMedia(id);
    }
    void cancelAll() override {
        tell("cancelAll");
        m_source.cancelAll();
    }
    void stop() override {
        tell("stop");
        m_source.stop();
    }
    // Answers with the probe's own name and not the folder source's id, so whoever asks for the id
    // gets the name that the call lines carry.
    std::string getId() override { return m_name; }
    void mediaSelected(MediaInformation* information, unsigned id, int width, int height,
                       MediaDrawableObject* drawable) override {
        tell("mediaSelected " + std::to_string(id) + " " + std::to_string(width) + "x" +
             std::to_string(height));
        m_source.mediaSelected(information, id, width, height, drawable);
    }
    void mediaDeselected(MediaInformation* information, unsigned id) override {
        tell("mediaDeselected " + std::to_string(id));
        m_source.mediaDeselected(information, id);
    }
    void mediaXEventDispatched(int id, const _XEvent& event) override {
        tell("mediaXEventDispatched " + std::to_string(id));
        m_source.mediaXEventDispatched(id, event);
    }
    void postHyperLink(unsigned id, MediaInformation* information, HyperLink* link) override {
        tell("postHyperLink " + std::to_string(id));
        m_source.postHyperLink(id, information, link);
    }
    void selectedMediaRectUpdated(double x0, double y0, double x1, double y1, double x2,
                                  double y2) override {
        tell("selectedMediaRectUpdated");
        m_source.selectedMediaRectUpdated(x0, y0, x1, y1, x2, y2);
    }
    bool requestMoreMedias() override {
        // The answer is part of the printed line, so the source is asked before the line is
        // written.
        bool more = m_source.requestMoreMedias();
        tell(std::string("requestMoreMedias ") + (more ? "more" : "none"));
        return more;
    }
    bool ugtUpdate() override { return m_source.ugtUpdate(); }
    double getSelectMediaDownloadProgress() override {
        poll("getSelectMediaDownloadProgress");
        return m_source.getSelectMediaDownloadProgress();
    }
    bool isForceResizePreviewMedia() override {
        poll("isForceResizePreviewMedia");
        return m_source.isForceResizePreviewMedia();
    }
    // From here to requestResource and getReadyResourceList the calls go through without being
    // printed or counted.
    bool getSelectDescriptor(LabelItem** descriptor) override { return m_source.getSelectDescriptor(descriptor); }
    void setSelectIndex(int row) override { m_source.setSelectIndex(row); }
    bool isSelectedAt(int row) override { return m_source.isSelectedAt(row); }
    unsigned getNumberOfElements() override { return m_source.getNumberOfElements(); }
    LabelItem* getElementAt(unsigned row) override { return m_source.getElementAt(row); }
    int getLevelAt(unsigned row) override { return m_source.getLevelAt(row); }
    LabelItem* getTitle() override { return m_source.getTitle(); }
    void requestResource(unsigned id) override { m_source.requestResource(id); }
    void getReadyResourceList(std::list<UUID*>& ready) override { m_source.getReadyResourceList(ready); }

    void printPolls() {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& entry : m_polls)
            std::printf("polled %s: %s x%u\n", m_name.c_str(), entry.first.c_str(), entry.second);
    }

private:
    // Goes through of(false), so a thread seen here for the first time is named "event". The line
    // is written by one printf and flushed at once, which keeps lines from different threads whole
    // and leaves them in the output if the process dies.
    void tell(const std::string& call) {
        std::printf("call %s.%s on %s\n", m_name.c_str(), call.c_str(), m_threads.of(false).c_str());
        std::fflush(stdout);
    }
    void poll(const std::string& call) {
        // The key, such as "getCurrentMediaCount on request", is built before m_lock is taken.
        // of() has its own lock, and this way the two are not held together.
        std::string key = call + " on " + m_threads.of(true);
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_polls[key];
    }

    FileDirectoryMediaSource& m_source;
    ThreadNames& m_threads;
    std::string m_name;
    // Guards m_polls, which several wall threads count into.
    std::mutex m_lock;
    std::map<std::string, unsigned> m_polls;
};

struct Options {
    std::string dir, switchDir;
    // -1 stands for "not given". main passes on values from 0 up, so --rows 0 does reach the wall.
    int rows = -1;
    std::vector<unsigned> pending;
    // Tells an empty list of ids from a missing option. With the option present, seedPending asks
    // for the listed ids and leaves the item window alone.
    bool pendingGiven = false;
    std::string moves;
    std::map<std::string, std::string> properties;
    double seconds = 2.0;
};

int usage() {
    std::fprintf(stderr,
                 "usage: gallery_wall_probe --dir DIR [--rows N] [--pending IDS] [--moves R,R,L]\n"
                 "                          [--switch DIR2] [--property KEY=VALUE] [--seconds S]\n");
    // Becomes the exit status, so a wrong command line (2) can be told from a missing GL context
    // (1).
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each option takes a value, so a last argument without one is an error. The test comes
        // before the ++i below, which would otherwise reach the null pointer at argv[argc].
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--dir") {
            options.dir = value;
        } else if (arg == "--switch") {
            options.switchDir = value;
        } else if (arg == "--rows") {
            options.rows = std::atoi(value.c_str());
        } else if (arg == "--pending") {
            options.pendingGiven = true;
            // "1,4,7" appends three ids, and a repeated --pending adds to the list where a
            // repeated --dir replaces the value. Text without digits reads as 0.
            std::stringstream list(value);
            std::string id;
            while (std::getline(list, id, ',')) options.pending.push_back((unsigned)std::strtoul(id.c_str(), nullptr, 10));
        } else if (arg == "--moves") {
            options.moves = value;
        } else if (arg == "--property") {
            // Splits at the first equals sign, so the value may contain more of them: "a=b=c"
            // stores "b=c" under "a".
            const size_t equals = value.find('=');
            if (equals == std::string::npos) return false;
            options.properties[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (arg == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else {
            return false;
        }
    }
    return !options.dir.empty();
}

void printState(GlWallComposer& wall, const char* when) {
    std::printf("-- %s\n", when);
    std::printf("media count %d\n", wall.getMediaCount());
    std::printf("rows %u window start %d cursor %d column %d row %d\n", wall.getWallHeight(),
                wall.getWindowStart(), wall.getCursorMediaId(), wall.getColumn(), wall.getRow());
    std::printf("target id %u\n", wall.getTargetMediaId());
    // The tile pointers below are valid for use while this lock is held. Ids and tiles are read
    // under the same lock, so an id from the list still has its tile when it is looked up.
    wall.lockMediaItems();
    const std::vector<unsigned> ids = wall.getMediaItemIds();
    std::printf("tiles %zu:", ids.size());
    for (unsigned id : ids) {
        GltMediaItem* tile = wall.findMediaItem(id);
        // Prints, for example, " 3=64x32" for a tile with id 3 and a 64 by 32 picture.
        std::printf(" %u=%.0fx%.0f", id, tile->getMediaSize().getX(), tile->getMediaSize().getY());
    }
    wall.unLockMediaItems();
    std::printf("\npending:");
    for (auto& entry : wall.getPendingRequests()) std::printf(" %u", entry.first);
    std::printf("\nrequested:");
    for (unsigned id : wall.getRequestedIds()) std::printf(" %u", id);
    std::printf("\n");
    std::fflush(stdout);
}

// What the wall drawing asks for: the given ids, or the item window.
void seedPending(GlWallComposer& wall, const Options& options) {
    // Ids given on the command line are asked for again on each frame, even when their tiles are
    // already held. The window branch below skips held tiles.
    if (options.pendingGiven) {
        for (unsigned id : options.pending) wall.setPendingRequest(id, 1);
        return;
    }
    const int count = wall.getMediaCount();
    // The window is cut off at the media count. With start 4, size 3 and 6 media, ids 4 and 5 are
    // asked for, and with a count of 0 none are.
    for (int id = wall.getWindowStart(); id < count && id < wall.getWindowStart() + (int)wall.getWindowSize(); ++id) {
        // Locked for one lookup at a time so the wall's other threads can get in between. The
        // pointer is compared with null and not kept, so the lock can go before the request is
        // set.
        wall.lockMediaItems();
        const bool held = wall.findMediaItem((unsigned)id) != nullptr;
        wall.unLockMediaItems();
        if (!held) wall.setPendingRequest((unsigned)id, 1);
    }
}

void applyMoves(GlWallComposer& wall, const std::string& moves) {
    std::stringstream list(moves);
    std::string move;
    // The moves follow one another with no frame in between. An unknown one is reported on stderr
    // and skipped, and the rest still run.
    while (std::getline(list, move, ',')) {
        if (move == "R") wall.goRight();
        else if (move == "L") wall.goLeft();
        else if (move == "U") wall.goUp();
        else if (move == "D") wall.goDown();
        else std::fprintf(stderr, "unknown move %s (R, L, U or D)\n", move.c_str());
    }
}

// Frames for the given time: want pictures, release tiles.
void runFrames(GlWallComposer& wall, const Options& options, double seconds) {
    // The steady clock doesn't jump when the system time is changed. With 0 or negative seconds no
    // frame runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        // A clear that is waiting goes first, so seedPending looks at the tiles left after it. The
        // other way round, an id could be skipped for a tile that is about to go.
        if (wall.isCleanAllPending()) wall.gltCleanAllMediaSourceResources();
        seedPending(wall, options);
        wall.gltCleanUnusedResources();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The host switches sources from its own thread.
void switchTo(GlWallComposer& wall, MediaSource* source, ThreadNames& threads) {
    std::thread host([&] {
        // Named before the switch, so that a source call made on this thread prints "host" and not
        // a guessed name.
        threads.nameThis("host");
        wall.setMediaSource(source);
    });
    // The lambda refers to this function's parameters, so the join has to come before the return.
    // It also means that setMediaSource has returned when the caller goes on.
    host.join();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    // Made before the wall and destroyed after it, so a current context exists for the wall's GL
    // calls.
    gallery_test::GlTestContext gl(320, 240);
    if (!gl.ok()) {
        std::fprintf(stderr, "gallery_wall_probe: %s\n", gl.error().c_str());
        return 1;
    }
    // Made on the main thread, which is the one that runs the frames and gets the name "render".
    ThreadNames threads;
    IconSet icons;
    gallery_test::RecordingGalleryEventListener events(&std::cout);
    gallery_test::RecordingRendererListener listener(events);
    gallery_test::RecordingDrawableHandler drawables;
    FileDirectoryMediaSource folder, other;
    folder.setCurrentDirectory(options.dir);
    ProbedSource first(folder, threads, "folder");
    ProbedSource second(other, threads, "switched");
    {
        // The inner block destroys the wall before the poll counts are printed, while the sources,
        // listeners and icons declared outside are still alive.
        GlWallComposer wall(&icons);
        wall.setRenderEventListener(&listener);
        wall.setDrawableHandler(&drawables);
        GlWallComposer::StringMap properties = options.properties;
        wall.setPropertiesMap(&properties);
        if (options.rows >= 0) wall.setWallHeight((unsigned)options.rows);
        // This starts the request thread, which from then on makes the request passes by itself,
        // so runFrames has no pass to call.
        wall.gltInitOpenGL();
        wall.reshape(0, 0, gl.width(), gl.height(), 0);

        switchTo(wall, &first, threads);
        // With --seconds 4 and no switch, 2 seconds run before the moves and 2 after. With a
        // switch it is 1 and 1 for the first folder and then 2 for the second.
        const double part = options.switchDir.empty() ? options.seconds : options.seconds / 2;
        runFrames(wall, options, part / 2);
        if (!options.moves.empty()) {
            applyMoves(wall, options.moves);
            printState(wall, "after the moves");
        }
        runFrames(wall, options, part / 2);
        if (!options.switchDir.empty()) {
            printState(wall, "before the switch");
            // The second folder is set just before its source becomes active, so the first part of
            // the run works with one folder.
            other.setCurrentDirectory(options.switchDir);
            switchTo(wall, &second, threads);
            runFrames(wall, options, part);
        }
        printState(wall, "at the end");
        // Switching to no source makes the wall let go of the last one while its threads and the
        // GL context still exist. gltDisposeGL then ends the request thread.
        switchTo(wall, nullptr, threads);
        wall.gltDisposeGL();
    }
    first.printPolls();
    // Without --switch the second source is never made active, so there is nothing to print for
    // it.
    second.printPolls();
    return 0;
}
