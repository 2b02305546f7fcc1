// The lock around the reference counting of DirectFB's main interface.
// DirectFB changes the count with a plain read and write; a stand-in that
// does the same and waits between the two while the test holds it decides
// the order: a second count change comes while the first is inside.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "dfb_util.h"
#include "wait_until.h"

using test_support::WaitUntil;

namespace {

struct SCountingStandIn {
    IDirectFB iface{};
    int count = 10;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<bool> firstHeld{false};
    std::atomic<bool> letGo{false};
};

DirectResult ChangeCount(IDirectFB* thiz, int by) {
    SCountingStandIn& s = *static_cast<SCountingStandIn*>(thiz->priv);
    const int now = ++s.inside;
    int most = s.mostInside;
    while (now > most && !s.mostInside.compare_exchange_weak(most, now)) {
    }
    const int read = s.count;
    if (!s.firstHeld.exchange(true)) WaitUntil([&] { return s.letGo.load(); });
    s.count = read + by;
    --s.inside;
    return DR_OK;
}

DirectResult StandInAddRef(IDirectFB* thiz) { return ChangeCount(thiz, +1); }
DirectResult StandInRelease(IDirectFB* thiz) { return ChangeCount(thiz, -1); }

// Whether the thread sleeps in the kernel on a lock.
bool WaitsOnALock(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    in >> number;  // a running thread reads "running", no number
    if (number == SYS_futex) return true;
#ifdef SYS_futex_time64
    if (number == SYS_futex_time64) return true;
#endif
    return false;
}

TEST(DirectFBReferences, NoCountChangeBeginsWhileAnotherIsUnderWay) {
    struct {
        const char* name;
        bool firstAdds, secondAdds;
    } cases[] = {
        {"add beside add", true, true},
        {"release beside add", true, false},
        {"add beside release", false, true},
        {"release beside release", false, false},
    };
    for (const auto& c : cases) {
        SCountingStandIn s;
        s.iface.priv = &s;
        s.iface.AddRef = StandInAddRef;
        s.iface.Release = StandInRelease;
        OBSerializeDirectFBReferences(&s.iface);
        // Serializing the same interface again must not wrap the lock around itself.
        OBSerializeDirectFBReferences(&s.iface);
        const auto change = [&s](bool add) { add ? s.iface.AddRef(&s.iface) : s.iface.Release(&s.iface); };

        std::thread first(change, c.firstAdds);
        const bool held = WaitUntil([&] { return s.firstHeld.load(); });
        std::atomic<pid_t> secondTid{0};
        std::thread second([&] {
            secondTid = gettid();
            change(c.secondAdds);
        });
        // The second change has either got in beside the first or waits for the lock.
        const bool settled = held && WaitUntil([&] {
            return s.mostInside.load() == 2 || (secondTid.load() != 0 && WaitsOnALock(secondTid.load()));
        });
        s.letGo = true;
        first.join();
        second.join();

        ASSERT_TRUE(held) << c.name;
        ASSERT_TRUE(settled) << c.name;
        EXPECT_EQ(s.mostInside.load(), 1) << c.name;
        EXPECT_EQ(s.count, 10 + (c.firstAdds ? 1 : -1) + (c.secondAdds ? 1 : -1)) << c.name;
    }
}

}  // namespace
