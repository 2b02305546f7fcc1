// Scrollbar arithmetic: thumb length, content offset and the clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "panels/ScrollbarFramework.h"

using orbilan::gallery::ScrollbarFramework;

namespace {

ScrollbarFramework bar(double range, double size = 10.0) {
    ScrollbarFramework b;
    b.setScrollbarSize(size);
    b.setScrollbarRange(range);
    return b;
}

TEST(Scrollbar, NewBarReportsZeroEverywhere) {
    ScrollbarFramework b;
    EXPECT_EQ(b.getScrollLocation(), 0.0);
    EXPECT_EQ(b.getScrollbarRange(), 0.0);
    EXPECT_EQ(b.getScrollbarSize(), 0.0);
    EXPECT_EQ(b.getLastScorllStartPosition(), 0.0);
    EXPECT_EQ(b.getX(), 0.0);
    EXPECT_EQ(b.getY(), 0.0);
}

TEST(Scrollbar, LocationsAndTheContentOffsetsTheyStandFor) {
    struct Case {
        double range, content, requested;
        double cover, location, start;
    } cases[] = {
        {500, 1000, 125, 250, 125, 250},     // halfway down
        {500, 1000, 400, 250, 250, 500},     // past the bottom: held at range - cover
        {500, 1000, -30, 250, 0, 0},         // a drag above the track
        {500, 400, 100, 625, 0, 0},          // content shorter than the track
        {500, 500, 0, 500, 0, 0},            // content as long as the track
        {500, 0, 50, INFINITY, 0, 0},        // no content
    };
    for (const Case& c : cases) {
        ScrollbarFramework b = bar(c.range);
        b.setScrollLocation(c.requested, c.content);
        const std::string label = std::to_string(c.content) + " @ " + std::to_string(c.requested);
        EXPECT_DOUBLE_EQ(b.getScrollbarCoverSize(c.content), c.cover) << label;
        EXPECT_DOUBLE_EQ(b.getScrollLocation(), c.location) << label;
        EXPECT_DOUBLE_EQ(b.getScrollStartPosition(c.content), c.start) << label;
        EXPECT_DOUBLE_EQ(b.getLastScorllStartPosition(), c.start) << label;
    }
}

TEST(Scrollbar, StartPositionPlacesTheThumb) {
    ScrollbarFramework b = bar(500);
    b.setScrollStartPosition(500, 1000);
    EXPECT_DOUBLE_EQ(b.getScrollLocation(), 250);
    b.setScrollStartPosition(100, 1000);
    EXPECT_DOUBLE_EQ(b.getScrollLocation(), 50);
    EXPECT_DOUBLE_EQ(b.getScrollStartPosition(1000), 100);
    // Content as long as the track gives no number: the thumb stays on top.
    b.setScrollStartPosition(100, 500);
    EXPECT_EQ(b.getScrollLocation(), 0.0);
}

TEST(Scrollbar, ShrinkingTheRangePullsTheThumbBackByTheThickness) {
    ScrollbarFramework b = bar(500);
    b.setScrollLocation(250, 1000);
    b.setScrollbarRange(200);
    EXPECT_DOUBLE_EQ(b.getScrollLocation(), 190);
    b.setScrollbarRange(400);  // within the new limit: stays
    EXPECT_DOUBLE_EQ(b.getScrollLocation(), 190);
    b.setScrollbarRange(5);  // never below 0
    EXPECT_EQ(b.getScrollLocation(), 0.0);
}

}  // namespace
