// What the recovery and installer screens share of following an update: the
// status, the progress script read on a thread of its own so that the render
// clock never waits for it, and the bar and label that show a progress line.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "OBXmlElement.h"
#include "Tavlet.h"
#include "main_command.h"
#include "Recovery/ob_progress_line.h"

enum EOBUpdateStatus {
    EOBUpdateStatus_None = 0,
    EOBUpdateStatus_Processing = 1,
    EOBUpdateStatus_Done = 2,
    EOBUpdateStatus_Failed = 3,
};

// Render clocks between two readings of the progress script.
constexpr int kOBUpdateInterval = 15;

// Runs the script when asked and keeps the first line it printed until the
// clock takes it. No output at all gives no line.
class COBProgressReader {
public:
    explicit COBProgressReader(const char* command) : m_command(command) {}
    ~COBProgressReader() { Stop(); }
    COBProgressReader(const COBProgressReader&) = delete;
    COBProgressReader& operator=(const COBProgressReader&) = delete;

    void Start();
    // A run, unless one is running or its line has not been taken yet.
    void Request();
    // The line of the last run, once.
    bool TakeLine(std::string* line);
    // Ends a running script and the thread; for good.
    void Stop();

private:
    void Thread();

    const char* m_command;
    COBCommandRunner m_script;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bRequested = false;
    bool m_bLineReady = false;
    bool m_bStop = false;
    std::string m_line;
};

// Shows what the line says: a percentage and "done" move the bar and set the
// label, "failed" leaves both. The status the line gives, or `status` for a
// line that says nothing.
EOBUpdateStatus OBShowProgressLine(const SOBProgressLine& read, ITavletScroll* bar, ITavlet* label,
                                   EOBUpdateStatus status);

// Walks an update list: each child element of the root, whatever its name, in
// document order (the count asked again after each), has its "cmd" run and
// then its "progress" reported. The first value that finishes or fails ends
// the walk, so nothing after it runs. An entry without "cmd" runs nothing,
// one without "progress" reports nothing. E_FAIL when an entry cannot be
// fetched, else S_OK.
HRESULT OBWalkUpdateList(IXmlElement* root, const std::function<void(const char* command)>& run,
                         const std::function<void(const SOBProgressLine& read)>& report);
