// Console part, input thread, console box and the line input provider,
// driven through the real input manager.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "OBInput.h"
#include "ob_console.h"
#include "stub_input_consumer.h"
#include "wait_until.h"

namespace {

class CRecordingConsumer final : public CStubInputConsumer {
public:
    HRESULT Process(const char* record) override {
        records += record;
        return S_OK;
    }
    HRESULT OnFocus() override {
        ++focusCount;
        return S_OK;
    }

    int focusCount = 0;
    std::string records;
};

// A provider whose every round fails at once, counting the rounds.
class CFailingProvider final : public IOBInputProvider {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open(IOBInputManager*) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT ProcessInput() override {
        ++rounds;
        return E_FAIL;
    }
    BOOL IsBusy() override { return FALSE; }

    std::atomic<int> rounds{0};

private:
    LONG m_nRef = 0;
};

// A provider that hands "x" to the manager in its first round and then takes
// a while to return, as a provider does that dispatches several records.
class CSlowLeavingProvider final : public IOBInputProvider {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open(IOBInputManager* mgr) override {
        m_mgr = mgr;
        return S_OK;
    }
    HRESULT Close() override { return S_OK; }
    HRESULT ProcessInput() override {
        OBDispatchInputRecord(m_mgr, "x\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        returned = true;
        return S_OK;
    }
    BOOL IsBusy() override { return FALSE; }

    std::atomic<bool> returned{false};

private:
    LONG m_nRef = 0;
    IOBInputManager* m_mgr = nullptr;
};

// The stream's text as the console sees standard input.
struct SInputText {
    explicit SInputText(const char* text) : buffer(text), stream(fmemopen(buffer.data(), buffer.size(), "r")) {}
    ~SInputText() { fclose(stream); }
    std::string buffer;
    FILE* stream;
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OBCreateInputManager(&mgr), S_OK); }
    void TearDown() override {
        mgr->Close();
        mgr->Release();
    }

    // A line provider on `input`, opened on the manager.
    CComPtr<IOBInputProvider> LineProvider(SInputText& input) {
        CComPtr<IOBInputProvider> provider(new COBKeyboardInputProvider(input.stream));
        provider->Open(mgr);
        return provider;
    }

    IOBInputManager* mgr = nullptr;
};

bool WaitUntil(const std::function<bool()>& condition) { return test_support::WaitUntil(condition, 60); }

}  // namespace

TEST_F(ConsoleTest, UnattachedConsoleIsClosedAndItsThreadEndsAtOnce) {
    CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
    EXPECT_TRUE(console->IsClosed());
    EXPECT_EQ(console->Start(), S_OK);
    EXPECT_EQ(console->JoinInputThread(), S_OK);
    EXPECT_FALSE(console->HasInputThread());
}

TEST_F(ConsoleTest, AttachOpensAndXLeavesGivingFocusToTheConsumerBelow) {
    CComPtr<CRecordingConsumer> below(new CRecordingConsumer());
    mgr->AddConsumer(below, nullptr);
    int focusBefore = below->focusCount;

    CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
    testing::internal::CaptureStdout();
    console->AttachInputManager(mgr);
    EXPECT_FALSE(console->IsClosed());
    console->Process("?\n");  // any other key shows the menu again
    std::string menu = testing::internal::GetCapturedStdout();
    EXPECT_NE(menu.find("Ostrel Menu commands:\n\033[33;1m[x]\033[0mExit Ostrel Menu\n===> "), std::string::npos);

    console->Process("x\n");
    EXPECT_TRUE(console->IsClosed());
    CComPtr<IOBInputConsumer> focused;
    ASSERT_EQ(mgr->GetFocusedConsumer(&focused), S_OK);
    EXPECT_EQ(focused.p, static_cast<IOBInputConsumer*>(below));
    EXPECT_EQ(below->focusCount, focusBefore + 1);
}

TEST_F(ConsoleTest, InputThreadDispatchesLinesAndEndsWhenTheConsoleLeaves) {
    SInputText input("hello\nx\nnever read\n");
    CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
    console->SetInputProvider(LineProvider(input));
    testing::internal::CaptureStdout();
    console->AttachInputManager(mgr);
    console->Start();
    ASSERT_TRUE(WaitUntil([&] { return console->IsClosed() != FALSE; }));
    EXPECT_EQ(console->JoinInputThread(), S_OK);
    std::string out = testing::internal::GetCapturedStdout();
    // Shown once on attach and once more for "hello".
    size_t first = out.find("Ostrel Menu commands:");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find("Ostrel Menu commands:", first + 1), std::string::npos);
    char rest[64] = {};
    EXPECT_NE(fgets(rest, sizeof rest, input.stream), nullptr);
    EXPECT_STREQ(rest, "never read\n");
}

TEST_F(ConsoleTest, InputThreadBacksOffWhileTheProviderKeepsFailing) {
    CComPtr<CFailingProvider> provider(new CFailingProvider());
    CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
    console->SetInputProvider(provider);
    console->AttachInputManager(mgr);
    console->Start();
    // The thread may be slow to start on a loaded machine; a second of its
    // rounds follows the first.
    ASSERT_TRUE(WaitUntil([&] { return provider->rounds.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    console->LeaveInputManager();
    EXPECT_EQ(console->JoinInputThread(), S_OK);
    // A spinning loop makes millions of rounds in a second; with the pause
    // it makes about five.
    EXPECT_LE(provider->rounds.load(), 50);
}

TEST_F(ConsoleTest, ConsoleBoxAnswers) {
    struct {
        const char* line;
        OBMB_RESULT result;
    } cases[] = {{"y\n", OBMB_YES}, {"n\n", OBMB_NO}, {"\n", OBMB_OTHERS}, {"maybe\n", OBMB_OTHERS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SInputText input(c.line);
        CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
        console->SetInputProvider(LineProvider(input));
        testing::internal::CaptureStdout();
        console->AttachInputManager(mgr);
        EXPECT_EQ(console->OBConsoleMessageBox("Title", "Proceed?", OBMBT_YESNO), c.result);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("\nTitle\nProceed?\n\033[33;1m[y]\033[0mYes, \033[33;1m[n]\033[0mNo\n===> "),
                  std::string::npos);
        // The box left the stack: the console has the focus again.
        CComPtr<IOBInputConsumer> focused;
        ASSERT_EQ(mgr->GetFocusedConsumer(&focused), S_OK);
        EXPECT_EQ(focused.p, static_cast<IOBInputConsumer*>(console.p));
        console->LeaveInputManager();
    }
}

TEST_F(ConsoleTest, PoppingTheStackStopsAtAnOpenBox) {
    CComPtr<CRecordingConsumer> bottom(new CRecordingConsumer());
    mgr->AddConsumer(bottom, nullptr);
    CComPtr<COBMessageBox> box(new COBMessageBox("T", "M", OBMBT_OK));
    testing::internal::CaptureStdout();
    box->AttachInputManager(mgr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mgr->PopConsumerTo(bottom), S_OK);
    CComPtr<IOBInputConsumer> focused;
    ASSERT_EQ(mgr->GetFocusedConsumer(&focused), S_OK);
    EXPECT_EQ(focused.p, static_cast<IOBInputConsumer*>(box.p));
    EXPECT_FALSE(box->IsClosed());
    box->Process("y\n");
    EXPECT_TRUE(box->IsClosed());
    EXPECT_EQ(box->GetResult(), OBMB_YES);
}

TEST_F(ConsoleTest, LineProviderGivesWholeLinesToTheFocusedConsumerAndFailsAtTheEnd) {
    std::string longLine(300, 'a');
    SInputText input(("k\n" + longLine + "\n").c_str());
    CComPtr<CRecordingConsumer> consumer(new CRecordingConsumer());
    mgr->AddConsumer(consumer, nullptr);
    CComPtr<IOBInputProvider> provider = LineProvider(input);

    EXPECT_EQ(provider->ProcessInput(), S_OK);
    EXPECT_EQ(consumer->records, "k\n");
    EXPECT_FALSE(provider->IsBusy());
    // At most 255 bytes a round.
    consumer->records.clear();
    EXPECT_EQ(provider->ProcessInput(), S_OK);
    EXPECT_EQ(consumer->records, std::string(255, 'a'));
    EXPECT_EQ(provider->ProcessInput(), S_OK);
    EXPECT_EQ(provider->ProcessInput(), E_FAIL);
    EXPECT_EQ(consumer->records, longLine + "\n");
    provider->Close();
}

TEST_F(ConsoleTest, JoiningTheInputThreadWaitsForTheRoundThatLeftTheStack) {
    // What the shell's shut-down relies on: the console may read as closed
    // while the round that left the input stack is still inside the input
    // manager; joining the input thread waits until that round has returned.
    CComPtr<CSlowLeavingProvider> provider(new CSlowLeavingProvider());
    provider->Open(mgr);
    CComPtr<COBConsoleMainInterface> console(new COBConsoleMainInterface());
    console->SetInputProvider(provider);
    testing::internal::CaptureStdout();
    console->AttachInputManager(mgr);
    console->Start();
    ASSERT_TRUE(WaitUntil([&] { return console->IsClosed() != FALSE; }));
    EXPECT_EQ(console->JoinInputThread(), S_OK);
    EXPECT_TRUE(provider->returned);
    ULONG count = 1;
    mgr->GetConsumerCount(&count);
    EXPECT_EQ(0u, count);
    testing::internal::GetCapturedStdout();
}
