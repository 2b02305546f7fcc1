// The Windows input provider with the real input manager: records posted
// through its pipe and the window messages, delivered one per ProcessInput
// with the clicks the releases make. Built in the installer's numbering
// and in the earlier build's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gdi_keyboard_input_provider.h"

namespace {

// Writes down the code of every record and passes it on (or takes it).
class RecordingConsumer : public IOBInputConsumer {
public:
    explicit RecordingConsumer(HRESULT answer = S_FALSE) : m_answer(answer) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputConsumer || iid == IID_IUnknown) return OBAnswerInterface<IOBInputConsumer>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT AttachInputManager(IOBInputManager*) override { return S_OK; }
    HRESULT ReleaseInputManager() override { return S_OK; }
    HRESULT Process(const char* record) override {
        codes.push_back((uint8_t)record[0]);
        if ((uint8_t)record[0] == EInputCode_Release) codes.push_back((uint8_t)record[1]);
        return (uint8_t)record[0] == m_declined ? (HRESULT)0x20010001 : m_answer;
    }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }

    std::vector<int> codes;
    int m_declined = -1;  // a code answered as not taken by a mouse consumer

private:
    HRESULT m_answer;
};

// Holds the dispatch of a press until a second call has come in (the
// provider is busy then), and a while longer for a record that call would
// dispatch at once; writes down when each dispatch begins and ends.
class HoldingConsumer : public RecordingConsumer {
public:
    explicit HoldingConsumer(IOBInputProvider* provider) : m_provider(provider) {}
    HRESULT Process(const char* record) override {
        const std::string what = record[0] == (char)EInputCode_Release ? "release" : "press";
        std::unique_lock<std::mutex> lock(m_mutex);
        events.push_back(what + " in");
        m_changed.notify_all();
        if (what == "press") {
            for (int i = 0; i < 6000 && !m_provider->IsBusy() && events.size() == 1; ++i)
                m_changed.wait_for(lock, std::chrono::milliseconds(10));
            m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return events.size() > 1; });
        }
        events.push_back(what + " out");
        return S_OK;
    }
    void WaitForEvents(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return events.size() >= count; });
    }
    std::vector<std::string> events;

private:
    IOBInputProvider* m_provider;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class GdiInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, OBCreateInputManager(&manager));
        manager->Open();
        provider.p = new CGDIKeyboardInputProvider(nullptr);
        provider.p->AddRef();
        ASSERT_EQ(S_OK, provider->QueryInterface(IID_IOBInputPipe, (void**)&pipe));
        provider->Open(manager);
    }
    void TearDown() override {
        provider->Close();
        if (manager) manager->Close();
    }
    // Posts the window message and hands out every record it queued.
    void Message(UINT message, WPARAM wParam, LPARAM lParam) {
        ASSERT_TRUE(OBPostWindowInput(pipe, message, wParam, lParam));
    }
    void Mouse(uint8_t code, int x, int y) {
        SOBIPMouseEvent event = OBMouseRecord(code, (uint32_t)(y << 16 | x));
        char record[OB_INPUT_RECORD_MAX_SIZE] = {};
        std::memcpy(record, &event, sizeof event);
        pipe->PostInput(record);
    }
    void Deliver(int records) {
        for (int i = 0; i < records; ++i) ASSERT_EQ(S_OK, provider->ProcessInput());
    }

    CComPtr<IOBInputManager> manager;
    CComPtr<IOBInputProvider> provider;
    CComPtr<IOBInputPipe> pipe;
};

}  // namespace

TEST_F(GdiInput, QuickClicksAtOneSpotMakeAClickAndADoubleClick) {
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    Mouse(EInputCode_MouseMove, 50, 60);
    Mouse(EInputCode_MouseDown, 50, 60);
    Mouse(EInputCode_MouseUp, 50, 60);
    Mouse(EInputCode_MouseDown, 51, 60);
    Mouse(EInputCode_MouseUp, 51, 60);
    Deliver(5);
    const int move = EInputCode_MouseMove, down = EInputCode_MouseDown, up = EInputCode_MouseUp,
              click = EInputCode_Click, dbl = EInputCode_DoubleClick;
    EXPECT_EQ((std::vector<int>{move, down, up, click, down, up, click, dbl}), consumer.codes);
#if defined(_WIN32) && !defined(WELKARA)
    EXPECT_EQ((std::vector<int>{185, 186, 187, 188, 186, 187, 188, 190}), consumer.codes);
#else
    EXPECT_EQ((std::vector<int>{183, 184, 185, 186, 184, 185, 186, 188}), consumer.codes);
#endif
    manager->RemoveConsumer(&consumer);
}

TEST_F(GdiInput, ASlowReleaseOrADeclinedOneMakesNoClick) {
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    Mouse(EInputCode_MouseMove, 10, 10);
    Mouse(EInputCode_MouseDown, 10, 10);
    Deliver(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Mouse(EInputCode_MouseUp, 10, 10);
    Deliver(1);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseMove, EInputCode_MouseDown, EInputCode_MouseUp}), consumer.codes);

    consumer.codes.clear();
    consumer.m_declined = EInputCode_MouseUp;
    Mouse(EInputCode_MouseDown, 10, 10);
    Mouse(EInputCode_MouseUp, 10, 10);
    Deliver(2);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp}), consumer.codes);
    manager->RemoveConsumer(&consumer);
}

TEST_F(GdiInput, AClickWithNoMoveBeforeItIsAClick) {
    // A window opened under a pointer that stays put gets no move first.
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    Mouse(EInputCode_MouseDown, 100, 100);
    Mouse(EInputCode_MouseUp, 100, 100);
    Deliver(2);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}), consumer.codes);

    // A release far from its press is no click.
    consumer.codes.clear();
    Mouse(EInputCode_MouseDown, 100, 100);
    Mouse(EInputCode_MouseUp, 300, 100);
    Deliver(2);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp}), consumer.codes);
    manager->RemoveConsumer(&consumer);
}

TEST_F(GdiInput, AQuickClickTakenLateByABusyReaderIsStillAClick) {
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    Mouse(EInputCode_MouseMove, 30, 30);
    Mouse(EInputCode_MouseDown, 30, 30);
    Mouse(EInputCode_MouseUp, 30, 30);
    Deliver(2);
    // The reader is held up before it takes the release that came at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Deliver(1);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseMove, EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}),
              consumer.codes);
    manager->RemoveConsumer(&consumer);
}

TEST_F(GdiInput, MouseRecordsPassEveryConsumerKeysOnlyTheFocusedOne) {
    RecordingConsumer bottom, top;
    manager->AddConsumer(&bottom, nullptr);
    manager->AddConsumer(&top, nullptr);  // focused
    Mouse(EInputCode_MouseMove, 1, 1);
    char key[OB_INPUT_RECORD_MAX_SIZE] = {'k', 0, 0};
    pipe->PostInput(key);
    // A posted click code is no mouse record for the provider.
    char posted[OB_INPUT_RECORD_MAX_SIZE] = {(char)EInputCode_Click};
    pipe->PostInput(posted);
    Deliver(3);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseMove, 'k', EInputCode_Click}), top.codes);
    EXPECT_EQ((std::vector<int>{EInputCode_MouseMove}), bottom.codes);
    manager->RemoveConsumer(&top);
    manager->RemoveConsumer(&bottom);
}

TEST_F(GdiInput, WindowMessagesBecomeRecords) {
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    Message(WM_KEYDOWN, VK_SHIFT, 0);
    Message(WM_SYSKEYDOWN, VK_F10, 0);
    Message(WM_KEYDOWN, VK_SPACE, 0);  // no record
    Message(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));
    Message(WM_KEYUP, 'Q', 0);
    EXPECT_FALSE(OBPostWindowInput(pipe, WM_RBUTTONDOWN, 0, 0));
    Deliver(4);
    EXPECT_EQ((std::vector<int>{EInputCode_Shift, EInputCode_F10, EInputCode_MouseDown, EInputCode_Release, 'q'}),
              consumer.codes);
    manager->RemoveConsumer(&consumer);
}

TEST_F(GdiInput, CloseEndsAWaitingCallAndRefusesLaterOnes) {
    std::atomic<HRESULT> waited{E_PENDING};
    std::thread waiter([&] { waited = provider->ProcessInput(); });
    // Up to a minute: the thread may be slow to start under wine on a loaded machine.
    for (int i = 0; i < 6000 && !provider->IsBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(provider->IsBusy());
#ifndef WELKARA
    // A second caller is kept out while the first waits.
    EXPECT_EQ(E_FAIL, provider->ProcessInput());
#endif
    provider->Close();
    waiter.join();
    EXPECT_EQ(S_FALSE, waited.load());
    EXPECT_FALSE(provider->IsBusy());
    EXPECT_EQ(E_FAIL, provider->ProcessInput());
}


// A box's modal loop reads beside the input thread. While one reader is
// still dispatching a key's press, the other must not dispatch its release:
// a button that saw the release first would stay pressed for good.
TEST_F(GdiInput, AReleaseWaitsWhileItsPressIsBeingDispatched) {
    HoldingConsumer consumer(provider);
    manager->AddConsumer(&consumer, nullptr);
    Message(WM_KEYDOWN, VK_RETURN, 0);
    Message(WM_KEYUP, VK_RETURN, 0);
    std::thread input([&] { EXPECT_EQ(S_OK, provider->ProcessInput()); });
    consumer.WaitForEvents(1);
    std::thread box([&] { EXPECT_EQ(S_OK, provider->ProcessInput()); });
    input.join();
    box.join();
    EXPECT_EQ((std::vector<std::string>{"press in", "press out", "release in", "release out"}), consumer.events);
    manager->RemoveConsumer(&consumer);
}

// The box's loop waits in the provider while the input thread dispatches
// the key that closes the box: its call ends once that dispatch is over,
// so the loop sees the box gone without waiting for another key.
TEST_F(GdiInput, AWaitingCallEndsOnceAnotherCallsRecordIsDispatched) {
    HoldingConsumer consumer(provider);
    manager->AddConsumer(&consumer, nullptr);
    Message(WM_KEYDOWN, VK_RETURN, 0);
    std::thread input([&] { EXPECT_EQ(S_OK, provider->ProcessInput()); });
    consumer.WaitForEvents(1);
    std::atomic<HRESULT> waited{E_PENDING};
    std::thread box([&] { waited = provider->ProcessInput(); });
    input.join();
    for (int i = 0; i < 6000 && waited == E_PENDING; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(S_FALSE, waited.load());
    if (waited == E_PENDING) Message(WM_KEYUP, 'Q', 0);  // lets the call go
    box.join();
    EXPECT_EQ((std::vector<std::string>{"press in", "press out"}), consumer.events);
    manager->RemoveConsumer(&consumer);
}
