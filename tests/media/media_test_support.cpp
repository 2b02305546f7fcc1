/*
 * Gives the media tests a host, a player client, reference sound and a loopback web server.
 * CTestEnvironment creates navigators through the media factories and keeps the registered
 * domains, while CTestPlayer stores the events it receives under a lock and wakes waiting tests.
 * PlayToEnd registers the player before it opens a navigator and frees that domain after closing
 * it. For sound checks, UseCaptureDevice has to come before the render opens its device; ReadPcm
 * then loads samples that ComparePcm can hold against an ffmpeg decode.
 */
#include "media_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Navigator/OBMediaComponents.h"

// ---- Environment -------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTestEnvironment::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBMediaEnvironment>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTestEnvironment::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }
// Reaching 0 deletes nothing, because the test owns the object. The count exists so that PlayToEnd
// can see it return to 1.
ULONG STDMETHODCALLTYPE CTestEnvironment::Release() { return (ULONG)InterlockedDecrement(&m_nRef); }

HRESULT CTestEnvironment::CreateComponent(REFGUID role, DWORD type, IUnknown*, REFIID iid, void** out) {
    return OBCreateMediaComponent(role, type, iid, out);
}

HRESULT CTestEnvironment::Register(REFGUID domain, IUnknown* object) { return m_registry.Register(domain, object); }
HRESULT CTestEnvironment::Unregister(REFGUID domain) { return m_registry.Unregister(domain); }
HRESULT CTestEnvironment::Lookup(REFGUID domain, REFIID iid, void** out) { return m_registry.Lookup(domain, iid, out); }

bool CTestEnvironment::IsRegistered(REFGUID domain) { return Registered(domain) != nullptr; }

// The reference from Lookup is given back at once, so the pointer is good only while something
// else, such as the registration, keeps the object alive. An unknown domain gives null.
IUnknown* CTestEnvironment::Registered(REFGUID domain) {
    IUnknown* object = nullptr;
    if (FAILED(m_registry.Lookup(domain, IID_IUnknown, (void**)&object)) || !object) return nullptr;
    object->Release();  // the registry keeps its own reference
    return object;
}

// ---- Player ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CTestPlayer::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IOBPlayerResponse) return OBAnswerInterface<IOBPlayerResponse>(this, out);
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CTestPlayer::AddRef() { return (ULONG)InterlockedIncrement(&m_nRef); }
ULONG STDMETHODCALLTYPE CTestPlayer::Release() { return (ULONG)InterlockedDecrement(&m_nRef); }

HRESULT CTestPlayer::OnPlayerEvent(ULONG event, ULONG, LONG value1, LONG value2) {
    if (std::getenv("MEDIA_TEST_VERBOSE"))
        std::printf("%s: event 0x%04x %ld %ld\n", m_name.c_str(), (unsigned)event, (long)value1, (long)value2);
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.push_back(SPlayerEvent{event, value1, value2, std::chrono::steady_clock::now()});
    m_changed.notify_all();
    return S_OK;
}

// Returns a copy, so a test can walk the events while new ones arrive.
std::vector<SPlayerEvent> CTestPlayer::Events() {
    std::lock_guard<std::mutex> lk(m_lock);
    return m_events;
}

// Each wake-up scans the whole record from its start, so an event that came before the call also
// counts; call Clear first to wait for a new one. `match` runs with m_lock held and must not call
// Events or Clear on the same player, which would lock the mutex twice.
bool CTestPlayer::WaitFor(const std::function<bool(const SPlayerEvent&)>& match, int timeoutMs) {
    std::unique_lock<std::mutex> lk(m_lock);
    return m_changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        for (const SPlayerEvent& e : m_events)
            if (match(e)) return true;
        return false;
    });
}

void CTestPlayer::Clear() {
    std::lock_guard<std::mutex> lk(m_lock);
    m_events.clear();
}

std::vector<std::pair<ULONG, LONG>> WithoutTimes(const std::vector<SPlayerEvent>& events) {
    std::vector<std::pair<ULONG, LONG>> out;
    for (const SPlayerEvent& e : events)
        if (e.code != PlayerEvent_Time) out.emplace_back(e.code, e.value1);
    return out;
}

// ---- Media ---------------------------------------------------------------------

bool RunFfmpeg(const std::string& args) {
    // The text goes through the shell, so callers quote their own paths. -nostdin keeps ffmpeg off
    // the test's input, and -y lets it overwrite without asking.
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
    return std::system(command.c_str()) == 0;
}

std::string ToneInput(double seconds, int rate, int channels) {
    // Rising sweeps: no two stretches look alike, so the alignment is unique.
    char text[256];
    // The phase 2*PI*(200+300*t)*t means a pitch of 200+600*t Hz: 200 at the start and 800 after
    // one second. The right channel climbs from 700 by 300 a second, so swapped channels differ as
    // well.
    const char* left = "0.5*sin(2*PI*(200+300*t)*t)";
    const char* right = "0.4*sin(2*PI*(700+150*t)*t)";
    std::snprintf(text, sizeof text, "-f lavfi -i \"aevalsrc=%s%s%s:s=%d:d=%g\"", left, channels == 2 ? "|" : "",
                  channels == 2 ? right : "", rate, seconds);
    return text;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

std::vector<int16_t> ReadPcm(const std::string& path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    // An odd last byte is dropped: 5 bytes give 2 samples. The bytes are copied as they are, so
    // the file has to be in the machine's own byte order.
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> FfmpegDecode(const std::string& file, int rate, int sourceChannels) {
    // The raw output lies beside the source for a moment, so that folder must be writable.
    std::string raw = file + ".ref.raw";
    if (!RunFfmpeg("-i '" + file + "' -f s16le -acodec pcm_s16le -ar " + std::to_string(rate) + " -ac " +
                   std::to_string(sourceChannels) + " '" + raw + "'"))
        return {};
    std::vector<int16_t> pcm = ReadPcm(raw);
    std::remove(raw.c_str());
    if (sourceChannels == 2) return pcm;
    std::vector<int16_t> stereo(pcm.size() * 2);
    // Mono sample i goes to places 2i and 2i+1, giving the frame layout that ComparePcm expects.
    for (size_t i = 0; i < pcm.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = pcm[i];
    return stereo;
}

SPcmMatch ComparePcm(const std::vector<int16_t>& played, const std::vector<int16_t>& reference, long maxLag) {
    // A ratio of -1000 tells the caller that no alignment could be tried.
    SPcmMatch best = {0, -1000.0};
    long playedFrames = (long)played.size() / 2, refFrames = (long)reference.size() / 2;
    // Align on a window from the first second of the reference.
    const long window = 4096;
    // A reference longer than 12288 frames is aligned on frames 4096 to 8191, which leaves room
    // for negative lags; a shorter one is aligned from its first frame. Below 4096 frames there is
    // no comparison.
    long start = refFrames > 3 * window ? window : 0;
    if (refFrames < start + window) return best;
    double bestError = -1;
    for (long lag = -maxLag; lag <= maxLag; ++lag) {
        // Skips lags that would put the window outside the played sound. With start at 4096, a lag
        // of -4096 is the lowest that can be tried.
        if (start + lag < 0 || start + lag + window > playedFrames) continue;
        double error = 0;
        for (long i = 0; i < 2 * window; ++i) {
            double d = (double)played[2 * (start + lag) + i] - reference[2 * start + i];
            error += d * d;
        }
        // The negative start value marks that no lag has been tried yet. Among equal errors the
        // lowest lag wins, since only a smaller error replaces it.
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best.lag = lag;
        }
    }
    if (bestError < 0) return best;
    double signal = 0, error = 0;
    // The ratio covers the whole overlap, not just the window. Reference frames with no played
    // partner are left out, so a missing tail does not lower the result.
    for (long f = 0; f < refFrames; ++f) {
        long p = f + best.lag;
        if (p < 0 || p >= playedFrames) continue;
        for (int c = 0; c < 2; ++c) {
            double r = reference[2 * f + c], d = (double)played[2 * p + c] - r;
            signal += r * r;
            error += d * d;
        }
    }
    // An exact match would divide by zero, so it gets a fixed 200 dB. Otherwise a signal sum one
    // million times the error sum gives 60 dB.
    best.snrDb = error == 0 ? 200.0 : 10.0 * std::log10(signal / error);
    return best;
}

void UseCaptureDevice(const std::string& captureFile, bool paced) {
    // These settings apply to the whole process and last until the next call replaces them.
    setenv("MEDIA_CAPTURE_FILE", captureFile.c_str(), 1);
    setenv("TAMBORO_ALSA_PCM", paced ? "media_paced" : "media_capture", 1);
    setenv("TAMBORO_ALSA_CTL", "tamboro_plain", 1);
}

HRESULT OpenNavigator(CTestEnvironment& env, DWORD type, const std::string& path, IOBAdvNavigator** navigator) {
    *navigator = nullptr;
    HRESULT hr = env.CreateComponent(OBRoleID_Navigator, type, nullptr, IID_IOBAdvNavigator,
                                     reinterpret_cast<void**>(navigator));
    if (FAILED(hr)) return hr;
    hr = (*navigator)->Open(&env, path.c_str(), nullptr, nullptr, 0, 0, 0, nullptr);
    // A failed Open leaves the caller with a null pointer and nothing to release.
    if (FAILED(hr)) {
        (*navigator)->Release();
        *navigator = nullptr;
    }
    return hr;
}

// The order matters to the caller: the media reference goes first, then the navigator is closed
// and released, and the player stays registered until that is done. Both pointers are nulled
// through their references.
void CloseNavigator(CTestEnvironment& env, IOBAdvNavigator*& navigator, IOBMediaControl*& media) {
    if (media) media->Release();
    media = nullptr;
    if (navigator) {
        navigator->Close();
        navigator->Release();
    }
    navigator = nullptr;
    env.Unregister(Domain_Player);
}

// ---- HTTP server ---------------------------------------------------------------

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

// Starts the server in a child process and learns its port from what it prints. On failure Port()
// stays 0, which is what a test should check.
CLoopbackHttpServer::CLoopbackHttpServer(const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
        // The port comes on standard output; the request log would go to a closed pipe.
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(out[0]);
        // http.server serves its current folder. _exit ends a failed child without running the
        // exit handlers it inherited from the test.
        if (chdir(folder.c_str()) != 0) _exit(127);
        // Port 0 lets the system pick a free one, and -u sends the line naming it without
        // buffering, as a pipe would otherwise hold it back.
        execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", (char*)nullptr);
        _exit(127);
    }
    // With the parent's writing end closed, a child that dies makes the read below return 0
    // instead of leaving the loop to run out its time.
    close(out[1]);
    m_pid = pid;
    // "Serving HTTP on 127.0.0.1 port N (...)"
    std::string text;
    for (int waited = 0; m_port == 0 && waited < 60000; waited += 100) {
        pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, (size_t)n);
        size_t at = text.find(" port ");
        // Waiting for the bracket after the number avoids a port cut in half between two reads,
        // such as "80" from "8080". The 6 skips the length of " port ".
        if (at != std::string::npos && text.find('(', at) != std::string::npos) m_port = std::atoi(text.c_str() + at + 6);
    }
    // The pipe stays open while the server runs: it may still write to it.
    m_output = out[0];
    if (m_port && !WarmUp()) {
        std::fprintf(stderr, "http.server on port %d does not answer\n", m_port);
        m_port = 0;
    }
}

// One request answered in full, so that the server's first-request start-up
// is behind it before a test's own request meets the source's time-outs.
bool CLoopbackHttpServer::WarmUp() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout = {30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    bool answered = false;
    if (connect(fd, (sockaddr*)&address, sizeof address) == 0) {
        // The size less 1 leaves out the terminating zero. Under HTTP/1.0 the server closes the
        // connection after its answer, which ends the receive loop.
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the server into an error result, where SIGPIPE
        // would end the test process.
        if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) > 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answered = true;
        }
    }
    close(fd);
    return answered;
}

CLoopbackHttpServer::~CLoopbackHttpServer() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Waiting collects the child so that no zombie remains, and keeps the pipe open until the
        // server has ended.
        waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) close(m_output);
}

::testing::AssertionResult PlayToEnd(CTestEnvironment& env, CTestPlayer& player, DWORD type, const std::string& path,
                                     SOBPlaybackStatus* status) {
    if (env.Register(Domain_Player, &player) != S_OK) return ::testing::AssertionFailure() << "player domain taken";
    IOBAdvNavigator* navigator = nullptr;
    HRESULT hr = OpenNavigator(env, type, path, &navigator);
    if (hr != S_OK) {
        env.Unregister(Domain_Player);
        return ::testing::AssertionFailure() << "Open: 0x" << std::hex << (uint32_t)hr;
    }
    // Noted while the navigator is open but judged only after the clean-up below, so that a
    // failure here does not skip it.
    bool registered = env.IsRegistered(Domain_Navigator) && env.IsRegistered(Domain_MainPathDecoder);
    if (status) navigator->GetPlaybackStatus(status);
    hr = navigator->Play();
    // The wait also accepts an end event recorded earlier, so a player used for a second run needs
    // Clear first.
    bool ended = hr == S_OK && player.WaitForEvent(PlayerEvent_PlaybackEnded, 30000);
    navigator->Close();
    navigator->Release();
    env.Unregister(Domain_Player);
    if (hr != S_OK) return ::testing::AssertionFailure() << "Play: 0x" << std::hex << (uint32_t)hr;
    if (!ended) return ::testing::AssertionFailure() << "playback did not end";
    if (!registered) return ::testing::AssertionFailure() << "navigator and decoder were not registered";
    if (env.IsRegistered(Domain_Navigator) || env.IsRegistered(Domain_MainPathDecoder))
        return ::testing::AssertionFailure() << "still registered after Close";
    // Both objects start with the test's own single reference, so any other count means that one
    // was kept or released too often.
    if (env.References() != 1 || player.References() != 1)
        return ::testing::AssertionFailure() << "references left: environment " << env.References() << ", player "
                                             << player.References();
    return ::testing::AssertionSuccess();
}
