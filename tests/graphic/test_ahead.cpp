// Work ahead: fresh pages made present without a byte of them or of their
// neighbours changing, and a thread started away from a core keeping the
// cores it may use.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "ob_ahead.h"

namespace {

const size_t kPage = (size_t)sysconf(_SC_PAGESIZE);

// Whether each page of the mapping is resident.
std::vector<bool> Resident(void* base, size_t pages) {
    std::vector<unsigned char> in(pages);
    EXPECT_EQ(mincore(base, pages * kPage, in.data()), 0);
    std::vector<bool> resident(pages);
    for (size_t i = 0; i < pages; i++) resident[i] = (in[i] & 1) != 0;
    return resident;
}

struct SBlock {
    size_t offset, bytes;         // within a fresh mapping of 8 pages
    std::vector<bool> resident;   // page by page, afterwards
};

TEST(AheadTest, TheWholePagesOfABlockArePresentAndNoByteChanges) {
    const std::vector<SBlock> cases = {
        {0, 3 * kPage, {1, 1, 1, 0, 0, 0, 0, 0}},
        // Pages only partly in the block are left to the writes.
        {100, 3 * kPage, {0, 1, 1, 0, 0, 0, 0, 0}},
        {kPage - 1, 2 * kPage + 2, {0, 1, 1, 0, 0, 0, 0, 0}},
        {2 * kPage + 10, 20, {0, 0, 0, 0, 0, 0, 0, 0}},
        {kPage, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    const size_t pages = 8;
    for (const SBlock& block : cases) {
        SCOPED_TRACE("offset " + std::to_string(block.offset) + ", " + std::to_string(block.bytes) + " bytes");
        void* base = mmap(nullptr, pages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(base, MAP_FAILED);
        auto* bytes = static_cast<unsigned char*>(base);
        // Pages written before keep what was written, in the block or not.
        const std::vector<size_t> written = {block.offset + block.bytes / 2, 7 * kPage + 5};
        for (size_t at : written) bytes[at] = 0x5A;
        OBPopulateForWriting(bytes + block.offset, block.bytes);

        std::vector<bool> expected = block.resident;
        for (size_t at : written) expected[at / kPage] = true;
        EXPECT_EQ(Resident(base, pages), expected);
        size_t changed = 0;
        for (size_t i = 0; i < pages * kPage; i++) {
            const bool marked = i == written[0] || i == written[1];
            changed += bytes[i] != (marked ? 0x5A : 0);
        }
        EXPECT_EQ(changed, 0u);
        munmap(base, pages * kPage);
    }
}

bool SameCores(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b) != 0; }

TEST(AheadTest, AThreadStartedAwayKeepsTheCoresItMayUse) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; cpu++)
        if (CPU_ISSET(cpu, &all)) first = cpu;
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);

    struct SCase {
        const char* what;
        cpu_set_t allowed;
        int away;  // -1: the core the thread runs on
    };
    const std::vector<SCase> cases = {
        {"from its own core", all, -1},
        {"from a core it may not use", one, first + 1},
        {"with one core", one, -1},
        {"from no core", all, -2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        cpu_set_t after;
        CPU_ZERO(&after);
        int set = -1;
        std::thread worker([&] {
            set = sched_setaffinity(0, sizeof c.allowed, &c.allowed);
            OBStartAwayFrom(c.away == -1 ? sched_getcpu() : c.away);
            sched_getaffinity(0, sizeof after, &after);
        });
        worker.join();
        ASSERT_EQ(set, 0);
        EXPECT_TRUE(SameCores(after, c.allowed));
    }
}

}  // namespace
