// Media time and the throwing holders shared by the media components.
#include <gtest/gtest.h>

#include "Navigator/OBMediaFrame.h"
#include "Navigator/OBMediaInterfaces.h"

namespace {

TEST(MediaTimeTest, ConvertsBetweenScales) {
    COBTime fresh;
    EXPECT_FALSE(fresh.IsValid());
    EXPECT_EQ(0, fresh.Get(1000));
    struct Case {
        int64_t value, scale, target, expected;
    } cases[] = {
        {5, 1, 1000, 5000},
        {1500, 1000, 1, 1},
        {7, 0, 1000, 7},          // no scale: the raw value
        {7, 1000, 0, 7},          // no target: the raw value
        {44100 * 3 + 1, 44100, 1000, 3000},
        {-2500, 1000, 1, -2},     // a negative time stays negative
        {INT64_MAX / 10, 1000, 1000, INT64_MAX / 10},  // no overflow on the way
    };
    for (const Case& c : cases) {
        COBTime t;
        t.Set(c.value, c.scale);
        EXPECT_TRUE(t.IsValid());
        EXPECT_EQ(c.expected, t.Get(c.target)) << c.value << "/" << c.scale;
    }
    COBTime t;
    t.Set(1, 1);
    t.SetValid(false);
    EXPECT_FALSE(t.IsValid());
}

TEST(MediaFrameTest, BoolxThrowsOnZero) {
    BOOLX check;
    EXPECT_EQ(1, (int32_t)check);
    EXPECT_NO_THROW(check = 5);
    try {
        check = 0;
        FAIL() << "no exception";
    } catch (LONG code) {
        EXPECT_EQ(E_FAIL, code);
    }
}

TEST(MediaFrameTest, ResultCodesAndModes) {
    EXPECT_EQ((HRESULT)0x80070492u, E_PROP_SET_UNSUPPORTED);
    EXPECT_EQ(-49, E_FORMAT_NOT_FOUND);
    EXPECT_TRUE(FAILED(E_FORMAT_NOT_FOUND));
    for (int32_t mode : {EOBmode_Play, EOBmode_FastForward, EOBmode_Backward, EOBmode_SlowForward, EOBmode_Pause})
        EXPECT_TRUE(OBIsPlayingMode(mode)) << mode;
    EXPECT_FALSE(OBIsPlayingMode(EOBmode_Stop));
}

}  // namespace
