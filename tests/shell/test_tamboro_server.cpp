// The command server on queue 90931, driven by the test queue client: input
// reaches the DirectFB provider (dummy system), settings are read and
// written in the real settings service, and malformed or unwanted messages
// do no harm.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBGraphic.h"
#include "OBGuids.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "MenuManager/ob_domain_registry.h"
#include "private_ipc.h"
#include "queue_client.h"
#include "server_environment.h"
#include "shell_support.h"
#include "TavletCore.h"
#include "tamboro_server.h"

// The screen size the shell's libraries read.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

constexpr int kReplyMs = 5000;
constexpr int kNoReplyMs = 500;

// Keeps the records the provider dispatches.
class CRecorder final : public IOBInputConsumer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IOBInputConsumer) return OBAnswerInterface<IOBInputConsumer>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&m_nRef); }
    HRESULT AttachInputManager(IOBInputManager* mgr) override { return mgr->AddConsumer(this, nullptr); }
    HRESULT ReleaseInputManager() override { return S_OK; }
    HRESULT Process(const char* record) override {
        records.emplace_back(record, 2);
        return S_OK;
    }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }

    std::vector<std::string> records;
    LONG m_nRef = 0;
};

class TamboroServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_IPC();
        char folder[] = "/tmp/tamboro-server-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        setenv("HOME", folder, 1);

        ASSERT_EQ(nullptr, world.Open());
        recorder.AttachInputManager(world.input);
    }

    void TearDown() override {
        if (!HasPrivateIpc()) return;
        server.Close();
        world.Close();
        if (!home.empty()) system(("rm -rf '" + home + "'").c_str());
    }

    void Start() {
        ASSERT_EQ(server.Open(&world.env), S_OK);
        ASSERT_TRUE(server.QueueReady(kReplyMs));
        ASSERT_GE(client.WaitForServer(kReplyMs), 0);
    }

    std::string Ask(const char* name) {
        std::string reply = "(no reply)";
        // Earlier writes may still fill the small queue: wait for room.
        EXPECT_TRUE(shell_test::WaitFor([&] { return client.AskSetting(name); }, kReplyMs));
        EXPECT_TRUE(client.WaitReply(kReplyMs, &reply)) << name;
        return reply;
    }

    std::string home;
    CServerWorld world;
    CRecorder recorder;
    CTamboroServer server;
    CQueueClient client;
};

TEST_F(TamboroServerTest, ReadsSettingsCutToTheirField) {
    const std::string longValue(200, 'v');
    const std::string longName(49, 'n');
    world.settings->SetString("Colour", "blue");
    world.settings->SetString("Long", longValue.c_str());
    world.settings->SetString(longName.c_str(), "found");
    Start();

    struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"Colour", "blue"},
        {"Missing", ""},
        {"Long", longValue.substr(0, 180)},
        {"a<b", ""},    // not a setting name
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.name.c_str()), c.expected) << c.name;

    // A name that fills its field without a terminator is cut to 49 bytes.
    STamboroMsgData data = client.Request(nullptr, nullptr);
    memset(data.config.name, 'n', sizeof data.config.name);
    ASSERT_TRUE(client.Send(ETamboroMsg_GetSetting, &data, sizeof data));
    std::string reply;
    ASSERT_TRUE(client.WaitReply(kReplyMs, &reply));
    EXPECT_EQ(reply, "found");
}

TEST_F(TamboroServerTest, WritesSettingsWithValidNamesOnly) {
    Start();
    ASSERT_TRUE(client.SetSetting("Wallpaper", "solvane/background.png"));
    ASSERT_TRUE(client.SetSetting("bad<name", "x"));
    // The value field is cut to 179 bytes even without a terminator.
    STamboroMsgData data = client.Request("Filled", nullptr);
    memset(data.config.value, 'f', sizeof data.config.value);
    ASSERT_TRUE(client.Send(ETamboroMsg_SetSetting, &data, sizeof data));

    // Requests are handled in order: once this answer is back, so are the writes.
    EXPECT_EQ(Ask("Wallpaper"), "solvane/background.png");
    EXPECT_STREQ(world.settings->GetString("Filled", "absent"), std::string(179, 'f').c_str());
    EXPECT_STREQ(world.settings->GetString("bad<name", "absent"), "absent");
}

TEST_F(TamboroServerTest, AddsOnlySoManyNewSettings) {
    world.settings->SetString("Known", "before");
    Start();
    auto set = [&](const std::string& name, const char* value) {
        // The queue holds few messages: wait while it is full.
        return shell_test::WaitFor([&] { return client.SetSetting(name.c_str(), value); }, kReplyMs);
    };
    for (int i = 0; i < CTamboroServer::kMaxAddedSettings; ++i) ASSERT_TRUE(set("New" + std::to_string(i), "v"));
    ASSERT_TRUE(set("OneTooMany", "v"));
    // Settings that exist may still change, also past the limit.
    ASSERT_TRUE(set("Known", "after"));
    ASSERT_TRUE(set("New0", "changed"));

    EXPECT_EQ(Ask("OneTooMany"), "");
    EXPECT_STREQ(world.settings->GetString("OneTooMany", "absent"), "absent");
    EXPECT_EQ(Ask("Known"), "after");
    EXPECT_EQ(Ask("New0"), "changed");
    const std::string last = "New" + std::to_string(CTamboroServer::kMaxAddedSettings - 1);
    EXPECT_EQ(Ask(last.c_str()), "v");
}

TEST_F(TamboroServerTest, PostsInputToTheProvider) {
    Start();
    const char record[] = {'A', 0};
    ASSERT_TRUE(client.PostInput(record, sizeof record));
    // ProcessInput waits for the event that the server posted.
    ASSERT_EQ(world.provider->ProcessInput(), S_OK);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0][0], 'A');
}

TEST_F(TamboroServerTest, IgnoresUnknownTypesAndSurvivesOversizedMessages) {
    Start();
    STamboroMsgData data = client.Request("Colour", nullptr);
    ASSERT_TRUE(client.Send(5, &data, sizeof data));
    std::string reply;
    EXPECT_FALSE(client.WaitReply(kNoReplyMs, &reply)) << "type 5 was answered: " << reply;

    // 300 bytes: the server takes the first 256 and goes on.
    world.settings->SetString("Colour", "green");
    std::string big(300, 'x');
    memcpy(&big[0], &data, sizeof data);
    ASSERT_TRUE(client.Send(ETamboroMsg_GetSetting, big.data(), big.size()));
    ASSERT_TRUE(client.WaitReply(kReplyMs, &reply));
    EXPECT_EQ(reply, "green");
    // An empty message is skipped.
    ASSERT_TRUE(client.Send(ETamboroMsg_GetSetting, &data, 0));
    EXPECT_EQ(Ask("Colour"), "green");
}

TEST_F(TamboroServerTest, RefusesUnknownBoxStylesAndBoxesWithoutScreen) {
    Start();
    for (DWORD style : {6u, 0xFu, 0x100u /* Ok has no second button */, (DWORD)(0x300u | ETMBStyle_YesNo), 0x10000u}) {
        ASSERT_TRUE(client.AskMessageBox("Title", "Message", style));
        std::string reply;
        ASSERT_TRUE(client.WaitReply(kReplyMs, &reply)) << style;
        EXPECT_EQ(reply, "-1") << style;
    }
    // A valid style, but this environment has no screen to show it on.
    ASSERT_TRUE(client.AskMessageBox("Title", "Message", ETMBStyle_OkCancel));
    std::string reply;
    ASSERT_TRUE(client.WaitReply(kReplyMs, &reply));
    EXPECT_EQ(reply, "-1");
}

TEST_F(TamboroServerTest, AnswersOnlyQueuesOfItsUser) {
    Start();
    int foreign = msgget(IPC_PRIVATE, IPC_CREAT | 0666);
    ASSERT_GE(foreign, 0);
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(foreign, IPC_STAT, &ds), 0);
    ds.msg_perm.uid = geteuid() + 4242;
    ASSERT_EQ(msgctl(foreign, IPC_SET, &ds), 0);

    STamboroMsgData data = client.Request("Colour", nullptr);
    data.config.returnId = foreign;
    ASSERT_TRUE(client.Send(ETamboroMsg_GetSetting, &data, sizeof data));
    EXPECT_EQ(Ask("Colour"), "");  // handled after the first request
    ASSERT_EQ(msgctl(foreign, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_qnum, 0u);
    msgctl(foreign, IPC_RMID, nullptr);
}

TEST_F(TamboroServerTest, CreatesItsQueuePrivateAndRemovesItOnClose) {
    Start();
    int id = msgget(CTamboroServer::kQueueKey, 0);
    ASSERT_GE(id, 0);
    struct msqid_ds ds;
    ASSERT_EQ(msgctl(id, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.msg_perm.mode & 0777, 0600u);
    EXPECT_EQ(ds.msg_perm.uid, geteuid());

    // Close while the receive thread waits on the empty queue.
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(server.Close(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_LT(msgget(CTamboroServer::kQueueKey, 0), 0);
}

TEST_F(TamboroServerTest, RefusesAQueueOthersCanReach) {
    int shared = msgget(CTamboroServer::kQueueKey, IPC_CREAT | IPC_EXCL | 0660);
    ASSERT_GE(shared, 0);
    ASSERT_EQ(server.Open(&world.env), S_OK);
    EXPECT_FALSE(server.QueueReady(kReplyMs));
    server.Close();
    // The queue that was not ours is left alone.
    EXPECT_EQ(msgget(CTamboroServer::kQueueKey, 0), shared);
    msgctl(shared, IPC_RMID, nullptr);
}

TEST_F(TamboroServerTest, UsesAnEarlierPrivateQueueOfItsUser) {
    int earlier = msgget(CTamboroServer::kQueueKey, IPC_CREAT | IPC_EXCL | 0600);
    ASSERT_GE(earlier, 0);
    world.settings->SetString("Colour", "red");
    Start();
    EXPECT_EQ(Ask("Colour"), "red");
}

TEST_F(TamboroServerTest, EndsQuietlyWhenTheQueueIsRemoved) {
    Start();
    testing::internal::CaptureStdout();
    ASSERT_EQ(msgctl(msgget(CTamboroServer::kQueueKey, 0), IPC_RMID, nullptr), 0);
    usleep(300000);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(server.Close(), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("read failed"), std::string::npos) << out;
}

}  // namespace
