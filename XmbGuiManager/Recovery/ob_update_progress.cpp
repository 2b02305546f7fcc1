/*
 * Reads an update script's progress on a thread of its own and turns it into bar, label and
 * status. Request and TakeLine serve the clock; two flags under one lock carry the request to the
 * thread and the line back, so there is at most one run or one untaken line at a time. The list
 * walk stands apart: it takes commands and progress values from XML and leaves running and showing
 * to its callbacks.
 */
#include "Recovery/ob_update_progress.h"

void COBProgressReader::Start() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bStop || m_thread.joinable()) return;
    m_thread = std::thread(&COBProgressReader::Thread, this);
}

void COBProgressReader::Request() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A slow script is not stacked up.
        if (m_bRequested || m_bLineReady || m_bStop) return;
        m_bRequested = true;
    }
    m_wake.notify_all();
}

bool COBProgressReader::TakeLine(std::string* line) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_bLineReady) return false;
    line->swap(m_line);
    m_line.clear();
    m_bLineReady = false;
    return true;
}

void COBProgressReader::Stop() {
    // Moved out under the lock, so a second Stop finds nothing to join. The join itself runs
    // unlocked, because the thread needs m_lock to see m_bStop and return.
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = true;
        thread.swap(m_thread);
    }
    m_wake.notify_all();
    m_script.Stop();
    if (thread.joinable()) thread.join();
}

void COBProgressReader::Thread() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [&] { return m_bRequested || m_bStop; });
            if (m_bStop) return;
        }
        char buffer[256];
        // Runs without the lock: the clock's calls to Request and TakeLine do not wait for the
        // script.
        const int n = m_script.ReadFirstLine(m_command, buffer, sizeof buffer);
        std::lock_guard<std::mutex> lock(m_lock);
        // Cleared under the same lock that hands over the line, so no Request gets in between. A
        // run without output only clears the flag, and the next Request runs the script again.
        m_bRequested = false;
        if (n > 0 && !m_bStop) {
            m_line.assign(buffer, (size_t)n);
            m_bLineReady = true;
        }
    }
}

EOBUpdateStatus OBShowProgressLine(const SOBProgressLine& read, ITavletScroll* bar, ITavlet* label,
                                   EOBUpdateStatus status) {
    switch (read.kind) {
    case SOBProgressLine::Nothing:
        return status;
    case SOBProgressLine::Failed:
        return EOBUpdateStatus_Failed;
    case SOBProgressLine::Done:
    case SOBProgressLine::Percentage:
        if (bar) bar->SetScrollPos(read.percent, TRUE);
        if (label) label->SetName(read.label.c_str());
        break;
    }
    return read.kind == SOBProgressLine::Done ? EOBUpdateStatus_Done : EOBUpdateStatus_Processing;
}

HRESULT OBWalkUpdateList(IXmlElement* root, const std::function<void(const char* command)>& run,
                         const std::function<void(const SOBProgressLine& read)>& report) {
    if (!root) return E_FAIL;
    for (UINT i = 0; i < root->GetChildCount(); ++i) {
        IXmlElement* entry = nullptr;
        if (FAILED(root->GetChildElement(i, &entry)) || !entry) return E_FAIL;
        const char* command = nullptr;
        const char* progress = nullptr;
        if (FAILED(entry->GetAttribute("cmd", &command))) command = nullptr;
        if (FAILED(entry->GetAttribute("progress", &progress))) progress = nullptr;
        // The texts stay the entry's: it is released once they are used.
        if (command) run(command);
        SOBProgressLine read;
        if (progress) read = OBReadProgressLine(progress, SOBProgressLine::Installer);
        entry->Release();
        if (read.kind == SOBProgressLine::Nothing) continue;
        report(read);
        if (read.kind != SOBProgressLine::Percentage) break;
    }
    return S_OK;
}
