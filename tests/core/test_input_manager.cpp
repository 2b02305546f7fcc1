/*
 * Checks the input manager's stack of consumers and the way OBDispatchInputRecord takes a record
 * through the filter and the stack. Recording consumers and a recording filter append their calls
 * to g_log, so a test can compare the exact order, while reference counts show what the stack
 * still holds. The fixture makes a fresh manager and three consumers that pass records on; tests
 * change their answers to steer a run. The threaded test counts with atomics instead, since g_log
 * has no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "OBInput.h"
#include "OBInputCodes.h"
#include "stub_input_consumer.h"

namespace {

std::vector<std::string> g_log;

class CTestConsumer final : public CStubInputConsumer {
public:
    CTestConsumer(const char* name, HRESULT answer) : m_name(name), m_answer(answer) {}
    HRESULT AttachInputManager(IOBInputManager* mgr) override {
        m_mgr = mgr;
        return mgr->AddConsumer(this, nullptr);
    }
    HRESULT ReleaseInputManager() override { return Log("release"), S_OK; }
    HRESULT Process(const char* record) override {
        // The cast keeps codes above 127 positive: mouse down is logged as 184, where a signed
        // char would give -72.
        Log("process " + std::to_string((uint8_t)record[0]));
        return m_answer;
    }
    HRESULT OnFocus() override { return Log("focus"), S_OK; }
    HRESULT OnLostFocus() override { return Log("lost"), S_OK; }
    HRESULT LeaveInputManager() override {
        Log("leave");
        // With m_stay set the consumer remains on the stack and merely answers: S_FALSE refuses,
        // S_OK claims to have left. Otherwise it takes itself off, which needs m_mgr.
        if (m_stay) return m_stayAnswer;
        return m_mgr->RemoveConsumer(this);
    }
    void Log(const std::string& what) { g_log.push_back(m_name + " " + what); }

    std::string m_name;
    HRESULT m_answer;
    IOBInputManager* m_mgr = nullptr;
    bool m_stay = false;
    HRESULT m_stayAnswer = S_FALSE;
};

// m_pre is public so a test can change the verdict midway: S_OK swallows the record, S_FALSE lets
// it go on.
class CTestFilter final : public IOBInputFilter {
public:
    explicit CTestFilter(HRESULT pre) : m_pre(pre) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputFilter || iid == IID_IUnknown) return OBAnswerInterface<IOBInputFilter>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT PreProcess(const char* r) override {
        g_log.push_back("pre " + std::to_string((uint8_t)r[0]));
        return m_pre;
    }
    HRESULT PostProcess(const char* r) override {
        g_log.push_back("post " + std::to_string((uint8_t)r[0]));
        return S_OK;
    }
    HRESULT m_pre;

private:
    LONG m_nRef = 0;
};

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        ASSERT_EQ(OBCreateInputManager(&mgr), S_OK);
        mgr->Open();
        a = new CTestConsumer("a", S_FALSE);
        b = new CTestConsumer("b", S_FALSE);
        c = new CTestConsumer("c", S_FALSE);
        // The tests call AddConsumer directly, so AttachInputManager does not run and m_mgr must
        // be set here for LeaveInputManager to work.
        for (auto* x : {a.p, b.p, c.p}) x->m_mgr = mgr;
    }
    void TearDown() override {
        // CloseReleasesEverything has already closed the manager when it gets here, so a second
        // Close must be harmless.
        mgr->Close();
        mgr->Release();
    }
    ULONG Count() {
        ULONG n = 0;
        mgr->GetConsumerCount(&n);
        return n;
    }
    IOBInputManager* mgr = nullptr;
    CComPtr<CTestConsumer> a, b, c;
};

const char kKey[] = {'x', 0, 0};

SOBIPMouseEvent Mouse(uint8_t type) {
    SOBIPMouseEvent m = {};
    m.type = type;
    return m;
}

TEST_F(InputManagerTest, AddFocusesTopAndInsertsBelowAfter) {
    EXPECT_EQ(mgr->AddConsumer(a, nullptr), S_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a focus"}));
    g_log.clear();
    EXPECT_EQ(mgr->AddConsumer(b, nullptr), S_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a lost", "b focus"}));
    g_log.clear();
    EXPECT_EQ(mgr->AddConsumer(c, b), S_OK);  // below b, no focus calls
    EXPECT_TRUE(g_log.empty());
    // Positions count from the top: b is 0, c is 1 and a is 2. GetConsumer hands out a reference,
    // which the caller has to release.
    IOBInputConsumer* at1 = nullptr;
    ASSERT_EQ(mgr->GetConsumer(1, &at1), S_OK);
    EXPECT_EQ(at1, c.p);
    at1->Release();
    EXPECT_EQ(a->Count(), 2);  // the stack holds one reference per entry

    CComPtr<CTestConsumer> stranger(new CTestConsumer("s", S_FALSE));
    // The consumer to insert below is not on the stack, so nothing is added and the count stays at
    // 3. Position 3 is then one past the end.
    EXPECT_EQ(mgr->AddConsumer(a, stranger), E_FAIL);
    EXPECT_EQ(Count(), 3u);
    IOBInputConsumer* none = nullptr;
    EXPECT_EQ(mgr->GetConsumer(3, &none), E_FAIL);
}

TEST_F(InputManagerTest, RemoveAndMoveToTop) {
    mgr->AddConsumer(a, nullptr);
    mgr->AddConsumer(b, nullptr);
    mgr->AddConsumer(c, nullptr);  // c b a
    g_log.clear();
    EXPECT_EQ(mgr->RemoveConsumer(b), S_OK);  // not the top: no focus call
    EXPECT_EQ(g_log, (std::vector<std::string>{"b release"}));
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(mgr->RemoveConsumer(b), E_FAIL);

    g_log.clear();
    // c is already on top, which is reported as S_FALSE without focus calls. Moving a up from the
    // bottom then leaves a above c.
    EXPECT_EQ(mgr->MoveToTop(c), S_FALSE);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(mgr->MoveToTop(a), S_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"c lost", "a focus"}));

    g_log.clear();
    EXPECT_EQ(mgr->RemoveConsumer(a), S_OK);  // the top: the new top gets the focus
    EXPECT_EQ(g_log, (std::vector<std::string>{"a release", "c focus"}));
}

TEST_F(InputManagerTest, PopConsumerToStopsOnRefusalAndOnStuckTop) {
    mgr->AddConsumer(a, nullptr);
    mgr->AddConsumer(b, nullptr);
    mgr->AddConsumer(c, nullptr);  // c b a
    b->m_stay = true;
    g_log.clear();
    // c takes itself off, then b refuses. The call still answers S_OK, so only the stack shows
    // that a was not reached.
    EXPECT_EQ(mgr->PopConsumerTo(a), S_OK);
    EXPECT_EQ(Count(), 2u);  // b refused and stays on top
    IOBInputConsumer* top = nullptr;
    mgr->GetFocusedConsumer(&top);
    EXPECT_EQ(top, b.p);
    top->Release();

    // A consumer that says it left but stays on top ends the popping too.
    b->m_stayAnswer = S_OK;
    // Going by b's S_OK alone, the popping would ask the same top again without end.
    EXPECT_EQ(mgr->PopConsumerTo(a), S_OK);
    EXPECT_EQ(Count(), 2u);

    b->m_stay = false;
    EXPECT_EQ(mgr->PopConsumerTo(a), S_OK);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(mgr->PopConsumerTo(a), S_FALSE);
}

TEST_F(InputManagerTest, KeyGoesToFocusOnlyThenPostProcess) {
    CComPtr<CTestFilter> filter(new CTestFilter(S_FALSE));
    mgr->SetInputFilter(filter);
    mgr->AddConsumer(a, nullptr);
    mgr->AddConsumer(b, nullptr);
    g_log.clear();
    // b declines the key, yet a below it is not asked; the untaken record goes on to PostProcess.
    EXPECT_EQ(OBDispatchInputRecord(mgr, kKey), S_FALSE);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pre 120", "b process 120", "post 120"}));
}

TEST_F(InputManagerTest, MouseGoesDownUntilTaken) {
    CComPtr<CTestFilter> filter(new CTestFilter(S_FALSE));
    mgr->SetInputFilter(filter);
    a->m_answer = S_OK;
    mgr->AddConsumer(a, nullptr);
    mgr->AddConsumer(b, nullptr);
    mgr->AddConsumer(c, nullptr);  // c b a
    g_log.clear();
    SOBIPMouseEvent m = Mouse(EInputCode_MouseDown);
    // c and b pass the record on and a takes it with S_OK, so PostProcess is not reached.
    EXPECT_EQ(OBDispatchInputRecord(mgr, reinterpret_cast<const char*>(&m)), S_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pre 184", "c process 184", "b process 184", "a process 184"}));

    a->m_answer = S_FALSE;
    g_log.clear();
    OBDispatchInputRecord(mgr, reinterpret_cast<const char*>(&m));
    EXPECT_EQ(g_log.back(), "post 184");
}

TEST_F(InputManagerTest, FilterSwallowsAndEmptyStack) {
    CComPtr<CTestFilter> filter(new CTestFilter(S_OK));
    mgr->SetInputFilter(filter);
    mgr->AddConsumer(a, nullptr);
    g_log.clear();
    EXPECT_EQ(OBDispatchInputRecord(mgr, kKey), S_OK);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pre 120"}));

    mgr->RemoveConsumer(a);
    // With no consumer left, a record the filter lets through still gets both filter steps.
    filter->m_pre = S_FALSE;
    g_log.clear();
    OBDispatchInputRecord(mgr, kKey);
    EXPECT_EQ(g_log, (std::vector<std::string>{"pre 120", "post 120"}));
}

TEST_F(InputManagerTest, CloseReleasesEverything) {
    CComPtr<CTestFilter> filter(new CTestFilter(S_FALSE));
    mgr->SetInputFilter(filter);
    mgr->AddConsumer(a, nullptr);
    mgr->AddConsumer(b, nullptr);
    g_log.clear();
    // The stack is let go from the top down, with no focus calls on the way.
    mgr->Close();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b release", "a release"}));
    EXPECT_EQ(a->Count(), 1);
    EXPECT_EQ(Count(), 0u);
    // Starts as a non-null value so the test can tell that GetInputFilter really wrote null.
    IOBInputFilter* f = reinterpret_cast<IOBInputFilter*>(1);
    mgr->GetInputFilter(&f);
    EXPECT_EQ(f, nullptr);
}

// Counts what reaches it; safe to call from any thread.
class CCountingConsumer final : public CStubInputConsumer {
public:
    HRESULT ReleaseInputManager() override { return ++released, S_OK; }
    HRESULT Process(const char*) override { return ++processed, S_FALSE; }
    std::atomic<int> released{0}, processed{0};
};

// A screen leaves on the main thread while the input thread dispatches and a
// second thread changes the stack: the stack stays whole and each consumer is
// let go once for each time it was added.
TEST_F(InputManagerTest, StackChangesFromSeveralThreadsKeepItWhole) {
    CComPtr<CCountingConsumer> base(new CCountingConsumer), moving(new CCountingConsumer),
        leaving(new CCountingConsumer);
    mgr->AddConsumer(base, nullptr);
    constexpr int kRounds = 2000;
    std::atomic<bool> done{false};
    std::thread input([&] {
        SOBIPMouseEvent m = Mouse(EInputCode_MouseMove);
        // Every consumer passes the mouse on, so it reaches the base each round.
        for (int rounds = 0; !done || rounds < 1000; ++rounds) {
            OBDispatchInputRecord(mgr, kKey);
            OBDispatchInputRecord(mgr, reinterpret_cast<const char*>(&m));
        }
    });
    std::thread changer([&] {
        for (int i = 0; i < kRounds; ++i) {
            mgr->AddConsumer(moving, nullptr);
            mgr->MoveToTop(base);
            mgr->RemoveConsumer(moving);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // Even rounds add on top, odd rounds below base, which is a valid anchor because it is not
        // removed during the run.
        mgr->AddConsumer(leaving, i % 2 ? base.p : nullptr);
        mgr->RemoveConsumer(leaving);
    }
    changer.join();
    // Set after both changing loops have ended, so dispatching goes on for as long as the stack
    // changes.
    done = true;
    input.join();

    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(moving->released, kRounds);
    EXPECT_EQ(leaving->released, kRounds);
    // The input loop makes at least 1000 rounds even when the others finish early, and each
    // round's mouse record reaches base.
    EXPECT_GE(base->processed, 1000);
    EXPECT_EQ(moving->Count(), 1);
    EXPECT_EQ(leaving->Count(), 1);
}

}  // namespace
