// The Windows command server on the mailslot queue 90931, driven by the
// test queue client: input reaches the real input provider, settings live in
// the real settings service, a message box is a process of its own (a
// stand-in program that logs its arguments and ends with a chosen code),
// named events reach the handler service, the screen's callback runs
// functions, real widgets receive broadcasts, and malformed or unwanted
// messages do no harm.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "gdi_keyboard_input_provider.h"
#include "MenuManager/ob_domain_registry.h"
#include "queue_client.h"
#include "stub_input_consumer.h"
#include "sys/msg.h"
#include "tamboro_server.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "widget_fixture_win.h"
#include "win_test_paths.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

constexpr int kReplyMs = 60000;
constexpr int kNoReplyMs = 1000;

// The messages a callback receives, by kind.
class CRecordingCallback final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&m_nRef); }  // lives with the test
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR param1, DWORD_PTR) override {
        if (msg != ETavletMessage_SystemEvent && msg != ETavletMessage_RunFunction) return S_FALSE;
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts.emplace_back((msg == ETavletMessage_SystemEvent ? "event " : "run ") +
                             std::string(reinterpret_cast<const char*>(param1)));
        return S_OK;
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }

private:
    LONG m_nRef = 0;
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

// The menu manager's side of the server: the registry, and the screen's
// callback as one of its interfaces.
class CScreenEnvironment final : public IOBAppEnvironment {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBAppEnvironment) return OBAnswerInterface<IOBAppEnvironment>(this, out);
        if (iid == IID_ITavletCallback) return OBAnswerInterface<ITavletCallback>(&screen, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&m_nRef); }
    HRESULT CreateComponent(REFGUID, DWORD, IUnknown*, REFIID, void**) override { return E_FAIL; }
    HRESULT Register(REFGUID domain, IUnknown* object) override { return registry.Register(domain, object); }
    HRESULT Unregister(REFGUID domain) override { return registry.Unregister(domain); }
    HRESULT Lookup(REFGUID domain, REFIID iid, void** out) override { return registry.Lookup(domain, iid, out); }

    COBDomainRegistry registry;
    CRecordingCallback screen;
    LONG m_nRef = 0;
};

// The named events of type 5.
class CEventHandler final : public ISystemEventHandler {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ISystemEventHandler) return OBAnswerInterface<ISystemEventHandler>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&m_nRef); }
    HRESULT OnSystemEvent(const char* name, const char* value) override {
        std::lock_guard<std::mutex> lock(m_lock);
        events.push_back(std::string(name) + "=" + value);
        return S_OK;
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_lock);
        return events;
    }

private:
    LONG m_nRef = 0;
    std::mutex m_lock;
    std::vector<std::string> events;
};

// Keeps the first byte of every record the provider dispatches, and the
// last mouse record whole.
class CRecorder final : public CStubInputConsumer {
public:
    HRESULT Process(const char* record) override {
        codes.push_back((unsigned char)record[0]);
        if (OBIsMouseRecord(record)) memcpy(&mouse, record, sizeof mouse);
        return S_OK;
    }
    std::vector<int> codes;
    SOBIPMouseEvent mouse = {};
};

void SetEnv(const char* name, const std::string& value) {
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

// Any bytes as one mailslot message to the server's queue.
bool SendRaw(const std::string& bytes) {
    HANDLE slot = CreateFileA("\\\\.\\mailslot\\orbilan\\90931", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (slot == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(slot, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(slot);
    return ok && written == bytes.size();
}

// A queue of this test read as the bare mailslot: each message exactly as
// the sender wrote it.
class CRawQueue {
public:
    explicit CRawQueue(int key) {
        const std::string name = "\\\\.\\mailslot\\orbilan\\" + std::to_string(key);
        m_slot = CreateMailslotA(name.c_str(), 0, kReplyMs, nullptr);
    }
    ~CRawQueue() {
        if (m_slot != INVALID_HANDLE_VALUE) CloseHandle(m_slot);
    }
    bool Ok() const { return m_slot != INVALID_HANDLE_VALUE; }
    // The next message's bytes; "" when none came within the read time-out.
    std::string Next() {
        std::string bytes(2 * kOBQueueMaxMessage, '\0');
        DWORD got = 0;
        if (!ReadFile(m_slot, &bytes[0], (DWORD)bytes.size(), &got, nullptr)) return "";
        bytes.resize(got);
        return bytes;
    }

private:
    HANDLE m_slot = INVALID_HANDLE_VALUE;
};

class WinServer : public test_support::WidgetFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, OBCreateInputManager(&input));
        input->Open();
        provider.p = new CGDIKeyboardInputProvider(nullptr);
        provider.p->AddRef();
        provider->Open(input);
        recorder = new CRecorder;
        input->AddConsumer(recorder, nullptr);
        env.Register(Domain_InputProvider, provider);
        ASSERT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings)));
        settings->SetString("__DontSaveConfig", "1");
        env.Register(Domain_GlobalService, settings);

        boxLog = box.File("box.log");
        hold = box.File("hold");
        SetEnv("OB_MBOX_LOG", boxLog);
        server = new CTamboroServer;
        server->AddRef();
        server->SetMessageBoxProgram(WinePath(OB_MBOX_STANDIN));
        ASSERT_EQ(S_OK, server->Open(&env));
        ASSERT_TRUE(server->QueueReady(kReplyMs));
        ASSERT_GE(client.WaitForServer(kReplyMs), 0);
    }

    void TearDown() override {
        DeleteFileA(hold.c_str());
        if (server) {
            server->Close();
            server->Release();
        }
        SetEnv("OB_MBOX_LOG", "");
        SetEnv("OB_MBOX_HOLD", "");
        SetEnv("OB_MBOX_EXIT", "");
        env.registry.Clear();
        if (settings) settings->Release();
        provider->Close();
        input->Close();
    }

    // The next reply's text; "(none)" when none came in time.
    std::string Reply(int ms = kReplyMs) {
        std::string text;
        return client.WaitReply(ms, &text) ? text : "(none)";
    }

    std::string Setting(const char* name) {
        EXPECT_TRUE(client.AskSetting(name));
        return Reply();
    }

    test_support::TempDir box;
    std::string boxLog, hold;
    CEventHandler handler;
    CComPtr<IOBInputManager> input;
    CComPtr<IOBInputProvider> provider;
    CComPtr<CRecorder> recorder;
    IOBAppSettingsEx* settings = nullptr;
    CScreenEnvironment env;
    CTamboroServer* server = nullptr;
    CQueueClient client;
};

TEST_F(WinServer, InputAndSettingsTravelThroughTheQueue) {
    // Type 1: the record reaches the consumer through the provider.
    auto dispatched = std::async(std::launch::async, [&] { return provider->ProcessInput(); });
    const char record[] = {(char)EInputCode_Ok, 0, 0, 0};
    ASSERT_TRUE(client.PostInput(record, sizeof record));
    ASSERT_EQ(dispatched.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(dispatched.get(), S_OK);
    EXPECT_EQ(recorder->codes, std::vector<int>{EInputCode_Ok});

    // Types 3 and 2: written, read back; a missing one is empty.
    ASSERT_TRUE(client.SetSetting("Colour", "teal"));
    EXPECT_EQ(Setting("Colour"), "teal");
    EXPECT_EQ(Setting("NoSuchSetting"), "");
    // A longer value is answered with its first 180 bytes.
    const std::string longValue(200, 'v');
    settings->SetString("Long", longValue.c_str());
    EXPECT_EQ(Setting("Long"), longValue.substr(0, 180));
}

TEST_F(WinServer, AMessageBoxIsThisProgramInMessageBoxModeAndItsExitCodeTheAnswer) {
    SetEnv("OB_MBOX_EXIT", "7");
    const std::string title = "say \"hi\" to C:\\dir\\";
    const std::string message = "a\\\\\"b\" \\";
    struct {
        DWORD param1;
        const char* style;  // null: no style option
    } cases[] = {{1, "okcancel"}, {15, "custom"}, {0x101, nullptr}, {9, nullptr}};
    SCREEN_WIDTH = 800;
    SCREEN_HEIGHT = 480;
    for (const auto& c : cases) {
        DeleteFileA(boxLog.c_str());
        ASSERT_TRUE(client.AskMessageBox(title.c_str(), message.c_str(), c.param1));
        EXPECT_EQ(Reply(), "7") << c.param1;
        std::vector<std::string> expected = {"run", "--mode", "message_box", "--mb_title", title, "--mb_message", message};
        if (c.style) {
            expected.push_back("--mb_style");
            expected.push_back(c.style);
        }
        expected.push_back("--resolution");
        expected.push_back("800x480");
        EXPECT_EQ(ReadLines(boxLog), expected) << c.param1;
    }
}

TEST_F(WinServer, TwoBoxesAtOnceAndCloseDoesNotWaitForThem) {
    ASSERT_TRUE(CloseHandle(CreateFileA(hold.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
    SetEnv("OB_MBOX_HOLD", hold);
    SetEnv("OB_MBOX_EXIT", "3");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(client.AskMessageBox("T", "M", 0));
    auto runs = [&] {
        int n = 0;
        for (const auto& line : ReadLines(boxLog)) n += line == "run";
        return n;
    };
    ASSERT_TRUE(test_support::WaitUntil([&] { return runs() == 2; }));
    // A third while two are open is refused at once.
    ASSERT_TRUE(client.AskMessageBox("T", "M", 0));
    EXPECT_EQ(Reply(), "-1");

    // Close returns with both boxes still open; they answer when they end.
    server->Close();
    server->Release();
    server = nullptr;
    ASSERT_TRUE(DeleteFileA(hold.c_str()));
    EXPECT_EQ(Reply(), "3");
    EXPECT_EQ(Reply(), "3");
}

TEST_F(WinServer, EventsFunctionsAndBroadcasts) {
    env.Register(Domain_SystemEventHandler, &handler);
    STamboroMsgData event = client.Request("Lid", "closed");
    ASSERT_TRUE(client.Send(ETamboroMsg_SystemEvent, &event, sizeof event));

    // Type 6: the name from byte 4 goes to the screen's callback.
    STamboroMsgData run = client.Request("onRefresh", nullptr);
    ASSERT_TRUE(client.Send(ETamboroMsg_RunFunction, &run, sizeof run));

    // Type 7: every registration of a widget gets the text from byte 0, and
    // one unregistration takes one of them away.
    CComPtr<ISystemEventConsole> console;
    ASSERT_EQ(S_OK, env.Lookup(Domain_SystemEventConsole, IID_ISystemEventConsole, reinterpret_cast<void**>(&console)));
    // Outlives the widget, which the fixture destroys last.
    static CRecordingCallback widgetOwner;
    ITavlet* widget = Make(ETavletClass_PopUp, 0, nullptr, 0, 0, 100, 50, nullptr, 0, &widgetOwner);
    ASSERT_NE(widget, nullptr);
    console->RegisterTavlet(widget);
    console->RegisterTavlet(widget);
    STamboroMsgData text;
    memset(&text, 0xAB, sizeof text);  // no terminator of its own
    memcpy(text.mtext, "battery low", 12);
    ASSERT_TRUE(client.Send(ETamboroMsg_Broadcast, &text, sizeof text));
    ASSERT_TRUE(test_support::WaitUntil([&] { return widgetOwner.Texts().size() >= 2; }));
    console->UnregisterTavlet(widget);
    memset(&text, 'x', sizeof text);  // the whole field, cut to end within it
    ASSERT_TRUE(client.Send(ETamboroMsg_Broadcast, &text, sizeof text));
    ASSERT_TRUE(test_support::WaitUntil([&] { return widgetOwner.Texts().size() >= 3; }));
    console->UnregisterTavlet(widget);
    console->UnregisterTavlet(widget);  // no longer registered: no error

    // The messages are handled in order: a reply after them means all are done.
    EXPECT_EQ(Setting("NoSuchSetting"), "");
    EXPECT_EQ(handler.Events(), std::vector<std::string>{"Lid=closed"});
    EXPECT_EQ(env.screen.Texts(), std::vector<std::string>{"run onRefresh"});
    EXPECT_EQ(widgetOwner.Texts(), (std::vector<std::string>{"event battery low", "event battery low",
                                                             "event " + std::string(255, 'x')}));
}

TEST_F(WinServer, UnknownMalformedAndMisaddressedMessagesDoNoHarm) {
    // Types 0 and 8 are dropped without an answer.
    for (long type : {0L, 8L}) {
        STamboroMsgData data = client.Request("Colour", nullptr);
        ASSERT_TRUE(client.Send(type, &data, sizeof data));
    }
    EXPECT_EQ(Reply(kNoReplyMs), "(none)");
    // No answer to a negative queue or to the server's own.
    for (int queue : {-5, (int)CTamboroServer::kQueueKey}) {
        STamboroMsgData data = client.Request("Colour", nullptr);
        data.config.returnId = queue;
        ASSERT_TRUE(client.Send(ETamboroMsg_GetSetting, &data, sizeof data));
    }
    EXPECT_EQ(Reply(kNoReplyMs), "(none)");
    // A 3-byte message is dropped; a 300-byte one is read as its first 260.
    ASSERT_TRUE(SendRaw("\x02\x00\x00"));
    settings->SetString("Kept", "yes");
    STamboroMsgData data = client.Request("Kept", nullptr);
    std::string big(300, 'z');
    const int32_t type = ETamboroMsg_GetSetting;
    memcpy(&big[0], &type, 4);
    memcpy(&big[4], &data, sizeof data);
    ASSERT_TRUE(SendRaw(big));
    EXPECT_EQ(Reply(), "yes");
    // And the server answers on.
    EXPECT_EQ(Setting("Kept"), "yes");
}

// The recorded records name this reply queue.
constexpr int kRecordedReplyKey = 2000001;

std::string Record(const STamboroMsg& msg) { return std::string(reinterpret_cast<const char*>(&msg), sizeof msg); }

// The queue's records are the same bytes from the 64-bit and the 32-bit
// build: both are checked against one recording (made from the layout, not
// by either build). Requests as this build lays them out, the server's reading
// of the recorded ones, and its replies.
TEST_F(WinServer, QueueRecordsAreTheRecordedBytesOnEveryWidth) {
    const std::string requests = ReadWholeFile(WinePath(OB_WIRE_DIR "/requests.bin"));
    const std::string replies = ReadWholeFile(WinePath(OB_WIRE_DIR "/replies.bin"));
    ASSERT_EQ(requests.size(), 4 * kOBQueueMessageSize);
    ASSERT_EQ(replies.size(), 2 * kOBQueueMessageSize);
    auto recorded = [](const std::string& file, int i) {
        return file.substr(i * kOBQueueMessageSize, kOBQueueMessageSize);
    };

    STamboroMsg click = {};
    click.mtype = ETamboroMsg_Input;
    SOBIPMouseEvent mouse = {};
    mouse.type = EInputCode_Click;
    mouse.button = 1;
    mouse.buttonFlags = 2;
    mouse.x = 321;
    mouse.y = 123;
    memcpy(click.data.input, &mouse, sizeof mouse);
    STamboroMsg set = {};
    set.mtype = ETamboroMsg_SetSetting;
    set.data = client.Request("Colour", "teal");
    set.data.config.returnId = kRecordedReplyKey;
    STamboroMsg get = {};
    get.mtype = ETamboroMsg_GetSetting;
    get.data = client.Request("Colour", nullptr);
    get.data.config.returnId = kRecordedReplyKey;
    STamboroMsg box = {};
    box.mtype = ETamboroMsg_MessageBox;
    box.data = client.Request("Title", "Message", 1);
    box.data.config.returnId = kRecordedReplyKey;
    const STamboroMsg* built[] = {&click, &set, &get, &box};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Record(*built[i]), recorded(requests, i)) << "request " << i;

    CRawQueue reply(kRecordedReplyKey);
    ASSERT_TRUE(reply.Ok());
    SetEnv("OB_MBOX_EXIT", "7");
    auto dispatched = std::async(std::launch::async, [&] { return provider->ProcessInput(); });
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(SendRaw(recorded(requests, i))) << i;
    ASSERT_EQ(dispatched.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(memcmp(&recorder->mouse, &mouse, sizeof mouse), 0);
    EXPECT_EQ(reply.Next(), recorded(replies, 0));
    EXPECT_EQ(reply.Next(), recorded(replies, 1));
    EXPECT_STREQ(settings->GetString("Colour", nullptr), "teal");
    EXPECT_EQ(ReadLines(boxLog), (std::vector<std::string>{"run", "--mode", "message_box", "--mb_title", "Title",
                                                           "--mb_message", "Message", "--mb_style", "okcancel",
                                                           "--resolution", std::to_string(SCREEN_WIDTH) + "x" +
                                                                               std::to_string(SCREEN_HEIGHT)}));
}

}  // namespace
