// The input provider on DirectFB's x11 system under a private Xvfb: keys
// typed and a mouse click made with xdotool arrive as input records.
// Run through tests/support/with-xvfb.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "input_support.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "xdotool.h"

using namespace input_test;
using test_support::Xdotool;

namespace {

// Input is pumped on the test's own thread: the provider takes it in and hands it through the
// manager to the consumer, whose records the test then searches.
class X11InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here returns from SetUp at once; the test body is then skipped but
        // TearDown still runs.
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb.sh";
        ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
        universe->SetOption("System", "x11");
        ASSERT_EQ(universe->Open(1024, 600, 255), S_OK);
        universe->SetCycleTime(20000);
        universe->Start();
        ASSERT_EQ(OBCreateInputManager(&mgr), S_OK);
        mgr->Open();
        consumer = new CRecordingConsumer;
        consumer->AddRef();
        consumer->AttachInputManager(mgr);
        ASSERT_EQ(OBCreateGraphicInputProvider(universe, &provider), S_OK);
        provider->Open(mgr);
        provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe));
    }
    // Any pointer can still be null if SetUp stopped early, hence the checks. The provider closes
    // before the manager it was opened with, and the universe goes last.
    void TearDown() override {
        if (pipe) pipe->Release();
        if (provider) {
            provider->Close();
            provider->Release();
        }
        if (mgr) {
            mgr->Close();
            mgr->Release();
        }
        if (consumer) consumer->Release();
        if (universe) {
            universe->Stop();
            universe->Close();
            universe->Release();
        }
    }

    // Reads input until `done` holds for the records seen or time runs out.
    template <class Done>
    void ReadUntil(Done done, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tried before the clock, so records already present end the wait at
        // once. Running out of time is not reported; the caller has to check the records itself.
        while (!done(consumer->records) && std::chrono::steady_clock::now() < deadline) {
            if (pipe->HasInput())
                provider->ProcessInput();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static bool Has(const std::vector<std::string>& records, const std::string& record) {
        return std::find(records.begin(), records.end(), record) != records.end();
    }
    // The result points into the vector, so it is valid only until the records are cleared or
    // grow.
    static const std::string* Find(const std::vector<std::string>& records, int code) {
        for (const std::string& r : records)
            if (Code(r) == code) return &r;
        return nullptr;
    }

    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* mgr = nullptr;
    CRecordingConsumer* consumer = nullptr;
    IOBInputProvider* provider = nullptr;
    IOBInputPipe* pipe = nullptr;
};

TEST_F(X11InputTest, TypedKeysAndAClickArriveAsRecords) {
    // Keyboard focus follows the pointer: put it over the shell's window.
    ASSERT_TRUE(Xdotool({"mousemove", "200", "150"}));
    ASSERT_TRUE(Xdotool({"key", "--delay", "50", "a", "shift+Tab", "F3", "Left"}));
    // Four key presses give five records, since the plain letter arrives in two forms. The second
    // press has the Tab code 9 with the shift flag beside it.
    const std::vector<std::string> keys = {
        Bytes({'a', 0, 0}),
        Bytes({255, 'a', 0, 0}),
        Bytes({9, EInputModifier_Shift, 0}),
        Bytes({EInputCode_F3, 0, 0}),
        Bytes({EInputCode_Left, 0, 0}),
    };
    // Neither order nor extra records matter here, only that each expected one turns up.
    ReadUntil([&](const std::vector<std::string>& records) {
        return std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return Has(records, k); });
    });
    for (const std::string& k : keys) EXPECT_TRUE(Has(consumer->records, k)) << "key record " << Code(k);

    // On a busy machine a synthetic click now and then never reaches the
    // window: click again, a few times at the most.
    for (int attempt = 0; attempt < 3 && !Find(consumer->records, EInputCode_Click); ++attempt) {
        // Dropping the records of a failed attempt makes the press, release and click found below
        // come from one and the same attempt.
        consumer->records.clear();
        ASSERT_TRUE(Xdotool({"mousemove", "300", "250"}));
        ASSERT_TRUE(Xdotool({"click", "1"}));
        ReadUntil([](const std::vector<std::string>& records) { return Find(records, EInputCode_Click) != nullptr; },
                  10);
    }
    // Taken only after the last read, because further records could move the strings these point
    // to.
    const std::string* down = Find(consumer->records, EInputCode_MouseDown);
    const std::string* up = Find(consumer->records, EInputCode_MouseUp);
    const std::string* click = Find(consumer->records, EInputCode_Click);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(Mouse(*down).button, 0);
    // The flags show the buttons held after the event: 1 while button 0 is down, 0 once it is
    // released.
    EXPECT_EQ(Mouse(*down).buttonFlags, 1u);
    EXPECT_EQ(Mouse(*up).buttonFlags, 0u);
    // The same numbers as given to mousemove, so the window's origin must lie at the display's
    // origin.
    EXPECT_EQ(Mouse(*click).x, 300);
    EXPECT_EQ(Mouse(*click).y, 250);
}

}  // namespace
