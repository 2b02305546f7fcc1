// The process-wide id counter; alone in its program, so its first id is the
// process's first.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "model/GalleryUtils.h"

using orbilan::gallery::GalleryUtils;

namespace {

TEST(UniqueIdTest, StartsAtZeroAndNeverRepeatsAcrossThreads) {
    EXPECT_EQ(GalleryUtils::generateUniqueId(), 0u);
    const int perThread = 20000;
    std::vector<unsigned> first, second;
    std::thread a([&] {
        for (int i = 0; i < perThread; ++i) first.push_back(GalleryUtils::generateUniqueId());
    });
    std::thread b([&] {
        for (int i = 0; i < perThread; ++i) second.push_back(GalleryUtils::generateUniqueId());
    });
    a.join();
    b.join();
    std::vector<unsigned> all(first);
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    // Exactly the ids 1 .. 2 * perThread, each once.
    ASSERT_EQ(all.size(), 2u * perThread);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i + 1);
    EXPECT_EQ(GalleryUtils::generateUniqueId(), 2u * perThread + 1);
}

}  // namespace
