// The wall's state outside drawing: rows, navigation, scrolling, buttons,
// camera, display modes, properties and messages.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GlTestContext.h"
#include "RecordingDrawableHandler.h"
#include "RecordingGalleryEventListener.h"
#include "RecordingRendererListener.h"
#include "model/IconSet.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"

using namespace orbilan::gallery;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

// Shared fixture for the tests below. Members are built in the order they are declared and
// destroyed in reverse, so the composer, declared last, goes first and the icons, listener and
// drawable handler it was given pointers to outlive it. The constructor body runs once the members
// exist, so their addresses can be handed over there. The fixture makes no GL context; tests that
// need one create it before the Wall.
struct Wall {
    Wall() : listener(events) {
        wall.setRenderEventListener(&listener);
        wall.setDrawableHandler(&drawables);
    }
    IconSet icons;
    gallery_test::RecordingGalleryEventListener events;
    gallery_test::RecordingRendererListener listener;
    gallery_test::RecordingDrawableHandler drawables;
    GlWallComposer wall{&icons};
};

// The last point repeats the first, and that is what makes the path closed for the wrapping tests.
// It has four points, so it can be told from the 31-point wave by its size alone.
std::vector<Point3> closedPath() {
    return {Point3(0, 0, 0), Point3(5, 0, -2), Point3(10, 0, 0), Point3(0, 0, 0)};
}

}  // namespace

// --- rows ---

struct RowsCase {
    // The number passed to setWallHeight. The field below is the number of rows the wall keeps
    // after holding it to its range, so the two differ for 0, 8 and 4000000000.
    unsigned given;
    unsigned rows;
    int cursorRow;
};

class WallRows : public testing::TestWithParam<RowsCase> {};

// The cursor row is half the rows that were kept, rounded down: 7 rows give 3, 4 give 2 and 1
// gives 0. It follows the held number and not the given one, so 8 ends in row 3 and not 4.
TEST_P(WallRows, CursorRowSitsInTheMiddleOfTheHeldRows) {
    Wall w;
    w.wall.setWallHeight(GetParam().given);
    EXPECT_EQ(w.wall.getWallHeight(), GetParam().rows);
    EXPECT_EQ(w.wall.getRow(), GetParam().cursorRow);
}

INSTANTIATE_TEST_SUITE_P(Counts, WallRows,
                         testing::Values(RowsCase{1, 1, 0}, RowsCase{2, 2, 1}, RowsCase{3, 3, 1},
                                         RowsCase{4, 4, 2}, RowsCase{5, 5, 2}, RowsCase{6, 6, 3},
                                         RowsCase{7, 7, 3},
                                         // held to the bottom bar's 1..7
                                         RowsCase{0, 1, 0}, RowsCase{8, 7, 3},
                                         RowsCase{4000000000u, 7, 3}),
                         [](const testing::TestParamInfo<RowsCase>& info) {
                             // The suffix must be unique within the suite, which holds because no
                             // two cases give the same number.
                             return "given_" + std::to_string(info.param.given);
                         });

// --- navigation ---

struct MoveCase {
    const char* name;
    int column, row;
    bool up;
    // The expected item id is window start + row + column * rows. For column 2, row 1 in three
    // rows from window start 6 that is 6 + 1 + 6 = 13.
    int wantColumn, wantRow, wantCursor;
};

class WallUpDown : public testing::TestWithParam<MoveCase> {};

// Items run down a column and then on to the next, so up and down change the id by exactly one
// even across a column border. Up from column 2, row 0 goes from item 12 to item 11 at the foot of
// column 1; down from column 2, row 2 goes from 14 to 15 at the head of column 3.
TEST_P(WallUpDown, MovesAcrossColumnsCountingFromTheWindowStart) {
    const MoveCase& c = GetParam();
    Wall w;
    w.wall.setWallHeight(3);
    // Far more items than the highest id reached here, 15, so the end of the items plays no part
    // in the moves.
    w.wall.setMediaCount(100);
    w.wall.setWindowStart(6);
    w.wall.setCursor(c.column, c.row);
    if (c.up)
        w.wall.goUp();
    else
        w.wall.goDown();
    EXPECT_EQ(w.wall.getColumn(), c.wantColumn);
    EXPECT_EQ(w.wall.getRow(), c.wantRow);
    EXPECT_EQ(w.wall.getCursorMediaId(), c.wantCursor);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, WallUpDown,
    testing::Values(MoveCase{"up_within_column", 2, 2, true, 2, 1, 6 + 1 + 2 * 3},
                    MoveCase{"up_from_row_0", 2, 0, true, 1, 2, 6 + 2 + 1 * 3},
                    MoveCase{"down_within_column", 2, 0, false, 2, 1, 6 + 1 + 2 * 3},
                    MoveCase{"down_from_last_row", 2, 2, false, 3, 0, 6 + 0 + 3 * 3}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// Nine items fill three columns, so column 2 is the last. On a closed path a step right from it
// lands in column 0 and a step left from column 0 lands in column 2; on an open path the cursor
// stays put. The row is 1 throughout, so the expected ids are 7 for column 2 and 1 for column 0.
TEST(WallNavigation, ClosedPathWrapsBothWaysAndAnOpenOneStops) {
    struct Case {
        bool closed;
        bool right;
        int startColumn;
        int wantColumn;
    };
    // 9 items in 3 rows: columns 0..2 in a window of 30.
    for (const Case& c : {Case{true, true, 2, 0}, Case{true, false, 0, 2}, Case{false, true, 2, 2},
                          Case{false, false, 0, 0}}) {
        Wall w;
        w.wall.setWallHeight(3);
        w.wall.setMediaCount(9);
        if (c.closed) w.wall.setWallPath(closedPath());
        w.wall.setCursor(c.startColumn, 1);
        if (c.right)
            w.wall.goRight();
        else
            w.wall.goLeft();
        SCOPED_TRACE(std::string(c.closed ? "closed " : "open ") + (c.right ? "right" : "left"));
        // All the columns fit in the window, so wrapping moves the cursor and leaves the window
        // alone.
        EXPECT_EQ(w.wall.getWindowStart(), 0);
        EXPECT_EQ(w.wall.getColumn(), c.wantColumn);
        EXPECT_EQ(w.wall.getCursorMediaId(), c.wantColumn * 3 + 1);
    }
}

// Three quarters of 30 is 22.5; the cases on either side of the border, 21 and 22, pin it to 22
// whole columns. The pan and the scroll offset exclude each other within a step: whichever takes
// the movement, the other must still read 0.
TEST(WallNavigation, ScrollingRightMovesThePanFirstThenTheWindow) {
    // One row, window 30: the pan moves while the cursor is in the first
    // three quarters (columns below 22), the window beyond.
    struct Case {
        int column;
        bool pans;
    };
    for (const Case& c : {Case{5, true}, Case{21, true}, Case{22, false}, Case{29, false}}) {
        Wall w;
        w.wall.setMediaCount(100);
        w.wall.setCursor(c.column, 0);
        w.wall.setNextLeftRightMoveFactor(1.0);
        w.wall.gltTransformWallPath(0.05);  // a step of 16 x 1 x 0.05 = 0.8
        SCOPED_TRACE("column " + std::to_string(c.column));
        if (c.pans) {
            EXPECT_FLOAT_EQ(w.wall.getPan().getX(), 0.8f);
            EXPECT_DOUBLE_EQ(w.wall.getScrollOffset(), 0.0);
            continue;
        }
        EXPECT_FLOAT_EQ(w.wall.getPan().getX(), 0.0f);
        EXPECT_NEAR(w.wall.getScrollOffset(), 0.8, 1e-9);
        EXPECT_EQ(w.wall.getWindowStart(), 0);
        // The second step brings the offset to 0.8 + 0.8 = 1.6. One pitch of 1 is taken off and
        // counted as a column, so the window start becomes 1 and 0.6 remains.
        w.wall.gltTransformWallPath(0.05);  // past the pitch of 1: one column on
        EXPECT_EQ(w.wall.getWindowStart(), 1);
        EXPECT_NEAR(w.wall.getScrollOffset(), 0.6, 1e-6);
    }
}

TEST(WallNavigation, ScrollingHoldsAtTheExtremeCounts) {
    // A window already moved on, then a count at either end of int.
    for (int count : {INT_MIN, INT_MIN + 1, -1, INT_MAX}) {
        SCOPED_TRACE("count " + std::to_string(count));
        Wall w;
        w.wall.setMediaCount(100);
        w.wall.setCursor(29, 0);
        w.wall.setNextLeftRightMoveFactor(1.0);
        w.wall.gltTransformWallPath(0.05);
        w.wall.gltTransformWallPath(0.05);
        // The rest of the pass needs a window that has left 0, so that a negative count falls
        // below its start. By now the offset is 0.6.
        ASSERT_EQ(w.wall.getWindowStart(), 1);
        w.wall.setMediaCount(count);
        // The third step takes the offset from 0.6 to 1.4 and one pitch comes off, leaving 0.4 for
        // each of the counts. Sums on the count must therefore not overflow at either end of int.
        w.wall.gltTransformWallPath(0.05);
        // Past the end of the held items, as any count below the window start is.
        EXPECT_NEAR(w.wall.getScrollOffset(), 0.4, 1e-6);
    }
}

// While the wall scrolls, getWallPath returns a generated wave in place of the path that was set,
// and once the speed is back to zero it returns the given path again. The given path must
// therefore survive the scrolling.
TEST(WallNavigation, ScrollingLaysTheWaveAndStillnessTheGivenPath) {
    Wall w;
    w.wall.setMediaCount(100);
    w.wall.setWallPath(closedPath());
    w.wall.setNextLeftRightMoveFactor(1.0);
    w.wall.gltTransformWallPath(0.1);
    std::vector<Point3> wave = w.wall.getWallPath();
    // 30 columns over a period of 3 pi: 31 points (x, 0, amplitude sin x).
    ASSERT_EQ(wave.size(), 31u);
    // The smoothed speed serves as the wave's amplitude. It is read before the next transform,
    // which would change it and no longer match the points copied above.
    const double amplitude = w.wall.getSmoothedSpeed();
    EXPECT_NEAR(wave[5].getZ(), amplitude * std::sin(wave[5].getX()), 1e-5);
    w.wall.setNextLeftRightMoveFactor(0.0);
    // A factor of 0 lets the smoothed speed run down over several frames. The loop waits for
    // exactly 0, not merely a small value, and the limit of 200 turns a speed that never gets
    // there into a failed check instead of a hang.
    for (int i = 0; i < 200 && std::fabs(w.wall.getSmoothedSpeed()) > 0; ++i) w.wall.gltTransformWallPath(0.1);
    EXPECT_EQ(w.wall.getWallPath().size(), closedPath().size());
}

// The count is -1 until it is known, and the boundary check must not turn that into a cursor of -1
// or less. Once there are 5 items, column 9 in a single row would be item 9 and is brought back to
// item 4.
TEST(WallNavigation, AnUnknownCountHoldsTheCursorAtZero) {
    Wall w;
    ASSERT_EQ(w.wall.getMediaCount(), -1);
    w.wall.setCursor(0, 0);
    w.wall.gltCheckCameraInBoundary();
    EXPECT_EQ(w.wall.getCursorMediaId(), 0);
    w.wall.setMediaCount(5);
    w.wall.setCursor(9, 0);
    w.wall.gltCheckCameraInBoundary();
    EXPECT_EQ(w.wall.getCursorMediaId(), 4);  // held to the last item
}

// Frames run before the image request thread first counts the items; the
// new source's clean-all comes after any one of them. The window stays at 0
// throughout and the first column is the one shown once the count comes.
TEST(WallNavigation, FramesBeforeTheCountLeaveTheWindowAtTheFirstColumn) {
    // The clean-all is tried after each of the four frames in turn, the last pass having no frame
    // between it and the count. A fresh Wall per pass keeps one order of events from affecting the
    // next.
    for (int cleanAfter = 0; cleanAfter < 4; ++cleanAfter) {
        SCOPED_TRACE("clean-all after frame " + std::to_string(cleanAfter));
        Wall w;
        w.wall.setWallHeight(3);
        ASSERT_EQ(w.wall.getMediaCount(), -1);
        for (int frame = 0; frame < 4; ++frame) {
            w.wall.gltCheckCameraInBoundary();
            EXPECT_EQ(w.wall.getWindowStart(), 0) << "frame " << frame;
            if (frame == cleanAfter) {
                w.wall.clear();
                w.wall.gltCleanAllMediaSourceResources();
            }
        }
        w.wall.setMediaCount(40);
        w.wall.gltCheckCameraInBoundary();
        EXPECT_EQ(w.wall.getWindowStart(), 0);
        EXPECT_EQ(w.wall.getColumn(), 0);
    }
}

// Item 4 is the last of five, so the selection cannot advance. The call still brings the cursor
// from item 0 to the selected one: 4 = 1 * 3 + 1 in three rows, hence column 1, row 1.
TEST(WallNavigation, SelectNextOnTheLastItemOnlyMovesTheCursorBack) {
    Wall w;
    w.wall.setWallHeight(3);
    w.wall.setMediaCount(5);
    w.wall.setSelectedMediaId(4);
    w.wall.setCursor(0, 0);
    w.wall.selectNextMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), 4);
    EXPECT_EQ(w.wall.getCursorMediaId(), 4);
    EXPECT_EQ(w.wall.getColumn(), 1);
    EXPECT_EQ(w.wall.getRow(), 1);
}

// With INT_MAX items the valid ids end at INT_MAX - 1, so a selected id of INT_MAX is already
// outside and must stay as it is. Adding 1 to it, or taking 1 from INT_MIN, would overflow a
// signed int, which is undefined in C++; the bounds have to be tested without that sum.
TEST(WallNavigation, SelectingOnHoldsAtTheEndsOfInt) {
    Wall w;
    w.wall.setWallHeight(3);
    w.wall.setMediaCount(INT_MAX);
    w.wall.setSelectedMediaId(INT_MAX);
    w.wall.selectNextMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), INT_MAX);
    w.wall.setSelectedMediaId(INT_MAX - 2);
    w.wall.selectNextMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), INT_MAX - 1);  // the last item
    w.wall.selectNextMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), INT_MAX - 1);
    w.wall.setSelectedMediaId(INT_MIN);
    w.wall.selectPreviousMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), INT_MIN);
    w.wall.setSelectedMediaId(1);
    w.wall.selectPreviousMedia();
    EXPECT_EQ(w.wall.getSelectedMediaId(), 0);
}

// Counts and selected ids at either end of int, on open and closed walls of
// one and seven rows and windows of one tile and thirty: every move keeps
// the window inside the items and the cursor on one of them.
struct ExtremeCase {
    int count;
    int selected;
    unsigned rows;
    unsigned window;
};

class WallExtremeCounts : public testing::TestWithParam<ExtremeCase> {};

// Runs steps, scrolling, selection and mode changes one after another on the same wall, so each
// starts from the state the previous one left. The traces name the path and the last move, since a
// bare failure would not tell which of them broke the bounds.
TEST_P(WallExtremeCounts, EveryMoveKeepsTheWindowAndCursorInsideTheItems) {
    const ExtremeCase& c = GetParam();
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed path" : "open path");
        Wall w;
        w.wall.setWallHeight(c.rows);
        w.wall.setWindowSize(c.window, c.window);
        if (closed) w.wall.setWallPath(closedPath());
        w.wall.setMediaCount(c.count);
        // The highest valid id. Raising the count to at least 1 first keeps the subtraction from
        // overflowing: INT_MIN gives 0 and INT_MAX gives INT_MAX - 1.
        const long long last = std::max(c.count, 1) - 1LL;
        // Runs the boundary check before looking, so a move may leave the window or cursor out of
        // range for the moment as long as the next frame's check repairs it. What must not happen
        // is an overflow on the way or a state the check cannot mend.
        auto inside = [&](const char* after) {
            SCOPED_TRACE(after);
            w.wall.gltCheckCameraInBoundary();  // as the next frame does
            EXPECT_GE(w.wall.getWindowStart(), 0);
            // With a negative count there is no last item to compare with, so just the window
            // start is required to be valid.
            if (c.count < 0) return;
            EXPECT_LE(w.wall.getWindowStart(), last);
            EXPECT_GE(w.wall.getCursorMediaId(), 0);
            EXPECT_LE(w.wall.getCursorMediaId(), last);
        };
        w.wall.goLeft();  // a closed wall wraps to its end
        inside("left");
        for (int i = 0; i < 20; ++i) w.wall.goDown();
        inside("down");
        for (int i = 0; i < 20; ++i) w.wall.goRight();
        inside("right");
        for (int i = 0; i < 20; ++i) w.wall.goUp();
        inside("up");
        for (float factor : {1.0f, -1.0f}) {
            w.wall.setNextLeftRightMoveFactor(factor);
            for (int i = 0; i < 40; ++i) {
                w.wall.gltTransformWallPath(0.25);
                w.wall.gltCheckCameraInBoundary();
            }
            inside(factor > 0 ? "scrolled right" : "scrolled left");
        }
        // The result is not compared; the call has to get through its arithmetic at these counts
        // without overflowing.
        w.wall.getTargetMediaId();
        // Tries the case's own id, the id just past the items and the last item. The max keeps
        // count - 1 from overflowing: for INT_MIN it computes INT_MIN + 1 - 1, which is INT_MIN
        // again.
        for (int selected : {c.selected, c.count, std::max(c.count, INT_MIN + 1) - 1}) {
            w.wall.setSelectedMediaId(selected);
            w.wall.selectNextMedia();
            w.wall.selectPreviousMedia();
            // Going into the single view and back makes the wall work out its column and row from
            // the selected id, which may be far outside the items here.
            w.wall.setDisplayMode(GlWallComposer::SINGLE);
            w.wall.setDisplayMode(GlWallComposer::WALL);
            w.wall.backToSelectedMedia();
            w.wall.gltCheckCameraInBoundary();
            inside("selected");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndsOfInt, WallExtremeCounts,
    testing::Values(ExtremeCase{INT_MAX, INT_MAX, 7, 30}, ExtremeCase{INT_MAX, INT_MIN, 1, 1},
                    ExtremeCase{INT_MAX - 1, INT_MAX, 1, 30}, ExtremeCase{INT_MAX, -1, 7, 1},
                    ExtremeCase{INT_MIN, INT_MIN, 7, 30}, ExtremeCase{INT_MIN, INT_MAX, 1, 1},
                    ExtremeCase{INT_MIN + 1, 0, 7, 1}, ExtremeCase{-2, INT_MIN, 1, 30}),
    [](const testing::TestParamInfo<ExtremeCase>& info) { return "case_" + std::to_string(info.index); });

// The target lies in the column before the cursor's, except that column 0 has none before it and
// stands for itself. It is taken from row 1, the middle of three, although the cursor is in row 0:
// window start 9 gives 9 + 0 + 1 = 10, and column 4 gives 9 + 3 * 3 + 1 = 19.
TEST(WallNavigation, TargetIdIsOneColumnBehindTheCursor) {
    Wall w;
    EXPECT_EQ(w.wall.getTargetMediaId(), 0u);  // count unknown
    w.wall.setWallHeight(3);
    w.wall.setMediaCount(100);
    w.wall.setWindowStart(9);
    w.wall.setCursor(0, 0);
    EXPECT_EQ(w.wall.getTargetMediaId(), 10u);
    w.wall.setCursor(4, 0);
    EXPECT_EQ(w.wall.getTargetMediaId(), 9u + 3 * 3 + 1);
}

// --- buttons ---

TEST(WallButtons, DoubleClickWithinAQuarterSecondAtTheSamePlace) {
    struct Case {
        unsigned long first, second;
        bool moved;
        bool doubleClick;
    };
    for (const Case& c : {Case{1000, 1250, false, true}, Case{1000, 1260, false, false},
                          Case{1000, 1100, true, false}}) {
        Wall w;
        w.wall.setHoveredMediaId(3);  // on an item: a press does not leave zoom
        w.wall.setLeftMouseScreenNormalizedPoint(Point3(0.25f, 0.5f, 0));
        w.wall.setLeftButtonPressed(true, c.first);
        w.wall.setLeftButtonPressed(false, c.first);
        if (c.moved) w.wall.setLeftMouseScreenNormalizedPoint(Point3(0.3f, 0.5f, 0));
        w.wall.setLeftButtonPressed(true, c.second);
        // The second press alone does not make a double click; it is reported once that press is
        // released.
        EXPECT_FALSE(w.wall.isDoubleClicked());
        w.wall.setLeftButtonPressed(false, c.second);
        EXPECT_EQ(w.wall.isDoubleClicked(), c.doubleClick)
            << c.first << " then " << c.second << (c.moved ? " moved" : "");
    }
}

TEST(WallButtons, PressesEndTheOtherButtonAndOnlyTheFirstIsPending) {
    Wall w;
    w.wall.setRightButtonPressed(true);
    w.wall.setLeftButtonPressed(true, 10);
    EXPECT_FALSE(w.wall.isRightButtonPressed());
    // The button is already down, so this repeated press adds nothing: one call takes the pending
    // press and the next finds none.
    w.wall.setLeftButtonPressed(true, 20);
    EXPECT_TRUE(w.wall.takePendingLeftPress());
    EXPECT_FALSE(w.wall.takePendingLeftPress());
    w.wall.setRightButtonPressed(true);
    EXPECT_FALSE(w.wall.isLeftButtonPressed());
}

// --- camera ---

TEST(WallCamera, InterpolatePointSnapsClampsAndAsksForARepaint) {
    struct Case {
        Point3 from, to;
        double factor;
        Point3 want;
        bool repaint;
    };
    const Point3 origin(0, 0, 0);
    for (const Case& c : {Case{origin, Point3(0.0029f, 0, 0), 0.5, Point3(0.0029f, 0, 0), false},
                          Case{origin, Point3(0, 0.002f, 0.002f), 0.1, Point3(0, 0.002f, 0.002f), false},
                          Case{origin, Point3(1, 2, 0), 0.5, Point3(0.5f, 1, 0), true},
                          Case{origin, Point3(1, 0, 0), 3.0, Point3(1, 0, 0), true},
                          Case{origin, Point3(1, 0, 0), -1.0, origin, true}}) {
        Wall w;
        // Drops any repaint asked for while the wall was set up, so the flag read below comes from
        // interpolatePoint alone.
        w.wall.clearRepaint();
        Point3 got = w.wall.interpolatePoint(c.from, c.to, c.factor);
        EXPECT_NEAR(got.getX(), c.want.getX(), 1e-6);
        EXPECT_NEAR(got.getY(), c.want.getY(), 1e-6);
        EXPECT_NEAR(got.getZ(), c.want.getZ(), 1e-6);
        EXPECT_EQ(w.wall.isRepaintPending(), c.repaint);
    }
}

TEST(WallCamera, MoveToApproachesEyeAndLookAtAtTheirSpeeds) {
    Wall w;
    CameraParameters camera;
    camera.position = Point3(0, 0, 0);
    camera.direction = Vector3(0, 0, -1);
    // Position speed 2, look speed 4: rate 0.1 moves the eye 0.2 and the
    // look-at point 0.4 of their ways.
    w.wall.moveTo(camera, Point3(1, 0, 0), Vector3(0, 1, -1), 0.1);
    EXPECT_NEAR(camera.position.getX(), 0.2, 1e-6);
    // moveTo steers the point looked at, position + direction, and not the direction itself. That
    // point goes from (0, 0, -1) towards (1, 0, 0) + (0, 1, -1) = (1, 1, -1), and 0.4 of the way
    // is (0.4, 0.4, -1). The direction is what remains after subtracting the eye, (0.2, 0.4, -1).
    const Point3 look = camera.position + camera.direction;
    EXPECT_NEAR(look.getX(), 0.4, 1e-6);
    EXPECT_NEAR(look.getY(), 0.4, 1e-6);
    EXPECT_NEAR(look.getZ(), -1.0, 1e-6);
    // A rate of 0 stands for 0.006.
    CameraParameters slow;
    slow.direction = Vector3(0, 0, -1);
    w.wall.moveTo(slow, Point3(1, 0, 0), Vector3(0, 0, -1), 0.0);
    EXPECT_NEAR(slow.position.getX(), 0.012, 1e-6);
}

TEST(WallCamera, MinimumDistanceFitsTheTileInBothAngles) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    w.wall.reshape(0, 0, 800, 600, 0);
    const double a = 22.5 * M_PI / 180.0;
    // Half the horizontal angle. The tangent grows with the aspect ratio, not the angle, so it is
    // scaled by 800 / 600 and turned back: 22.5 degrees up and down become about 28.9 sideways.
    const double b = std::atan(std::tan(a) * 800.0 / 600.0);
    struct Case {
        float width, height;
        double margin;
    };
    for (const Case& c : {Case{1.0f, 0.624f, 0.0}, Case{0.2f, 0.624f, 0.125}, Case{3.0f, 0.1f, 0.0}}) {
        Vertex q[4] = {{0, 0, 0, c.height, 0, 1, 1, 1, 1},
                       {1, 0, c.width, c.height, 0, 1, 1, 1, 1},
                       {1, 1, c.width, 0, 0, 1, 1, 1, 1},
                       {0, 1, 0, 0, 0, 1, 1, 1, 1}};
        // The larger of the two distances fits both ways. The first tile needs about 0.82 for its
        // height and 1.03 for its width, so the width decides. The narrow second tile needs (0.624
        // + 0.125) * 0.5 / sin(a), about 0.98, for its height and 0.21 for its width. The margin
        // counts towards the height only.
        const double want = std::max((c.height + c.margin) * 0.5 / std::sin(a), c.width * 0.5 / std::sin(b));
        EXPECT_NEAR(w.wall.computeMinCameraDistance(q, c.margin), want, 1e-5);
    }
}

// Landscape keeps half of 45 degrees. At 300 x 600 the half angle becomes 0.5 * atan(600 / 300),
// about 31.7 degrees, so a tall window sees more from top to bottom.
TEST(WallCamera, ReshapeKeepsLandscapeAngleAndWidensPortrait) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    w.wall.reshape(0, 0, 800, 600, 0);
    EXPECT_NEAR(w.wall.getCamera().halfViewAngle, 22.5 * M_PI / 180.0, 1e-12);
    EXPECT_NEAR(w.wall.getCamera().aspect, 800.0f / 600.0f, 1e-7);
    w.wall.reshape(0, 0, 300, 600, 0);
    EXPECT_NEAR(w.wall.getCamera().halfViewAngle, 0.5 * std::atan(2.0), 1e-12);
    // The viewport leaves the bottom bar out.
    w.wall.reshape(10, 0, 300, 600, 100);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 10);
    // GL measures the viewport's y upwards from the bottom of the window, so a bar of 100 lifts
    // the origin to 100 and leaves 600 - 100 = 500 for the wall.
    EXPECT_EQ(viewport[1], 100);
    EXPECT_EQ(viewport[3], 500);
}

TEST(WallCamera, AnUnsizedWindowKeepsTheLastCameraAndPointer) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    // Not sized yet: the pointer stays where it was.
    w.wall.setPointerLocation(10, 10, 0);
    EXPECT_FLOAT_EQ(w.wall.getLeftMouseScreenNormalizedPoint().getX(), 0.0f);
    w.wall.reshape(0, 0, 400, 200, 0);
    // No width, no height, a bar as high as the window and a bar higher than it. None leaves an
    // area to draw in, so reshape must ignore them and keep 400 x 200, which also keeps the aspect
    // ratio from a division by zero.
    const double unusable[][3] = {{0, 200, 0}, {400, 0, 0}, {400, 200, 200}, {400, 200, 250}};
    for (const auto& size : unusable) w.wall.reshape(0, 0, size[0], size[1], size[2]);
    EXPECT_DOUBLE_EQ(w.wall.getCamera().width, 400);
    EXPECT_DOUBLE_EQ(w.wall.getCamera().height, 200);
    EXPECT_FLOAT_EQ(w.wall.getCamera().aspect, 2.0f);
    // Pixels become -1..1 with y pointing up: 300 / 400 * 2 - 1 = 0.5 across and 1 - 50 / 200 * 2
    // = 0.5 up.
    w.wall.setPointerLocation(300, 50, 0);
    EXPECT_FLOAT_EQ(w.wall.getLeftMouseScreenNormalizedPoint().getX(), 0.5f);
    EXPECT_FLOAT_EQ(w.wall.getLeftMouseScreenNormalizedPoint().getY(), 0.5f);
    // A bottom bar as high as the camera leaves nothing to point at.
    w.wall.setPointerLocation(100, 50, 200);
    // Pixel 100 would have given -0.5, so the unchanged 0.5 shows that the call was ignored.
    EXPECT_FLOAT_EQ(w.wall.getLeftMouseScreenNormalizedPoint().getX(), 0.5f);
}

TEST(WallCamera, RightDragMovesTheOffsetAndTiltsWithinTheLimits) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    w.wall.reshape(0, 0, 800, 600, 0);
    w.wall.setPointerLocation(400, 300, 0);
    // The pointer is placed before the press so that the drag is measured from (400, 300).
    w.wall.setRightButtonPressed(true);
    w.wall.setPointerLocation(144, 300 + 128, 0);
    // Dragging 256 pixels to the left, from 400 to 144, makes an offset of 1. Reading it also sets
    // it back to 0, so a drag is not applied twice.
    EXPECT_DOUBLE_EQ(w.wall.getAndResetNextLeftRightMoveFactorOffset(), 1.0);
    EXPECT_DOUBLE_EQ(w.wall.getAndResetNextLeftRightMoveFactorOffset(), 0.0);
    // The pan starts at a tilt of 3 and is held to the upper limit 1.
    EXPECT_FLOAT_EQ(w.wall.getPan().getY(), 1.0f);
    // Another 768 pixels down is more than enough to cross the whole range, and the tilt stops at
    // the lower limit.
    w.wall.setPointerLocation(144, 300 + 128 + 256 * 3, 0);
    EXPECT_FLOAT_EQ(w.wall.getPan().getY(), -1.0f);
}

TEST(WallCamera, ScreenRectOfAKnownQuad) {
    gallery_test::GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    w.wall.reshape(0, 0, 64, 64, 0);
    // Both matrices are made the identity after reshape, so the quad's x and y are already
    // normalized device coordinates. In a 64 pixel viewport each unit is 32 pixels: left is (-0.5
    // + 1) * 32 = 16, top, measured from above, (1 - 0.5) * 32 = 16, width 0.75 * 32 = 24 and
    // height 1.25 * 32 = 40.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const Vertex quad[4] = {{0, 0, -0.5f, 0.5f, 0, 1, 1, 1, 1},
                            {1, 0, 0.25f, 0.5f, 0, 1, 1, 1, 1},
                            {1, 1, 0.25f, -0.75f, 0, 1, 1, 1, 1},
                            {0, 1, -0.5f, -0.75f, 0, 1, 1, 1, 1}};
    ScreenRect rect = w.wall.gltComputeScreenRect(quad);
    EXPECT_FLOAT_EQ(rect.left, 16.0f);
    EXPECT_FLOAT_EQ(rect.top, 16.0f);
    EXPECT_FLOAT_EQ(rect.width, 24.0f);
    EXPECT_FLOAT_EQ(rect.height, 40.0f);
}

// --- display modes ---

TEST(WallDisplayMode, SingleViewAndBackSetTheirFieldsAndReportEachChangeOnce) {
    Wall w;
    std::map<std::string, std::string> properties{{GlWallComposer::kRowsProperty, "4"}};
    w.wall.setPropertiesMap(&properties);
    w.wall.setGap(0.2, 0.2);
    w.wall.setWaveAmplitude(0.5);
    w.wall.setMediaCount(100);
    w.wall.setWindowStart(8);
    w.wall.setCursor(1, 2);  // cursor item 8 + 2 + 4 = 14
    // Drops what the setup reported, so that the first and last recorded lines are the two mode
    // changes.
    w.events.clear();

    w.wall.setDisplayMode(GlWallComposer::SINGLE);
    EXPECT_EQ(w.wall.getSelectedMediaId(), 14);  // nothing was selected
    EXPECT_DOUBLE_EQ(w.wall.getGap(), 0.0);
    EXPECT_EQ(w.wall.getWallHeight(), 1u);
    EXPECT_DOUBLE_EQ(w.wall.getPositionSpeed(), 4.0);
    EXPECT_TRUE(w.wall.isStopSwitchSelectedMedia());
    EXPECT_EQ(w.wall.getRow(), 0);
    // In one row the column is the id less the window start. The id used was still -1, so the
    // result is -9 even though item 14 is selected by now; swapping those two steps would give 6.
    EXPECT_EQ(w.wall.getColumn(), -1 - 8);  // computed before the selection
    EXPECT_DOUBLE_EQ(w.wall.getWaveAmplitude(), 0.0);
    w.wall.setDisplayMode(GlWallComposer::SINGLE);

    w.wall.setShownMediaId(14);
    w.wall.setFullScreenPan(Vector3(1, 2, 3));
    w.wall.setDisplayMode(GlWallComposer::WALL);
    EXPECT_DOUBLE_EQ(w.wall.getGap(), 0.2);
    EXPECT_EQ(w.wall.getWallHeight(), 4u);
    EXPECT_DOUBLE_EQ(w.wall.getPositionSpeed(), 2.0);
    EXPECT_FALSE(w.wall.isStopSwitchSelectedMedia());
    EXPECT_EQ(w.wall.getShownMediaId(), -1);
    EXPECT_DOUBLE_EQ(w.wall.getWaveAmplitude(), 0.5);
    // The selected item goes back to its place in four rows: 14 - 8 = 6 is column 1, row 2, where
    // the cursor stood before the single view.
    EXPECT_EQ(w.wall.getColumn(), (14 - 8) / 4);
    EXPECT_EQ(w.wall.getRow(), (14 - 8) % 4);
    EXPECT_FLOAT_EQ(w.wall.getFullScreenPan().getX(), 0.0f);

    EXPECT_EQ(w.events.count("slideShowModeChanged"), 2u);
    EXPECT_EQ(w.events.lines().front(), "slideShowModeChanged 1");
    EXPECT_EQ(w.events.lines().back(), "slideShowModeChanged 0");
    // One resize for each of the three setDisplayMode calls, against two events: the repeated
    // SINGLE changes no mode and is not reported.
    EXPECT_EQ(w.drawables.count("resize"), 3u);
}

// Each call of gotoWallExploringMode undoes one layer and returns true, first the single view and
// then the zoom; it returns false once nothing is left to leave. The distance at entry to the
// zoom, 1.5, is remembered and comes back in place of the 1.3 set during it.
TEST(WallDisplayMode, EscapeLeavesTheSingleViewThenTheZoom) {
    Wall w;
    w.wall.setMediaCount(10);
    w.wall.setCameraDistance(1.5);
    w.wall.enableViewImageMode();
    w.wall.setCameraDistance(1.3);
    w.wall.showLastPickMedia();
    EXPECT_TRUE(w.wall.isShowSingle());
    EXPECT_TRUE(w.wall.isShowLastPick());
    w.wall.setSelectedMediaId(3);
    w.wall.setDisplayMode(GlWallComposer::SINGLE);
    EXPECT_TRUE(w.wall.gotoWallExploringMode());
    EXPECT_EQ(w.wall.getDisplayMode(), GlWallComposer::WALL);
    EXPECT_TRUE(w.wall.gotoWallExploringMode());  // the zoom: camera restored
    EXPECT_FALSE(w.wall.isViewImageMode());
    EXPECT_DOUBLE_EQ(w.wall.getCameraDistance(), 1.5);
    EXPECT_FALSE(w.wall.gotoWallExploringMode());
    w.wall.releaseFocus();
    EXPECT_DOUBLE_EQ(w.wall.getCameraDistance(), GlWallComposer::kDefaultCameraDistance);
}

// --- properties and messages ---

struct RowsPropertyCase {
    const char* text;
    unsigned rows;
    const char* written;
};

class WallRowsProperty : public testing::TestWithParam<RowsPropertyCase> {};

// Loading the map parses the rows, holds them to 1..7 and writes the result back into the same
// map. Text that is no number, and nan, give 3; 2.9 loses its fraction; 1e300 has to be held
// before it becomes an integer, since converting a double that does not fit is undefined. The host
// hears of it exactly once, even for "5", which needed no correction.
TEST_P(WallRowsProperty, IsParsedHeldAndWrittenBack) {
    Wall w;
    std::map<std::string, std::string> properties{{GlWallComposer::kRowsProperty, GetParam().text}};
    w.wall.setPropertiesMap(&properties);
    EXPECT_EQ(w.wall.getWallHeight(), GetParam().rows);
    EXPECT_EQ(properties[GlWallComposer::kRowsProperty], GetParam().written);
    EXPECT_EQ(w.events.count(std::string("propertyChanged GALLERY_PROPERTY_WALL_ROWS=") + GetParam().written),
              1u);
}

INSTANTIATE_TEST_SUITE_P(Texts, WallRowsProperty,
                         testing::Values(RowsPropertyCase{"abc", 3, "3"}, RowsPropertyCase{"", 3, "3"},
                                         RowsPropertyCase{"5", 5, "5"}, RowsPropertyCase{"2.9", 2, "2"},
                                         RowsPropertyCase{"0", 1, "1"}, RowsPropertyCase{"-1", 1, "1"},
                                         RowsPropertyCase{"1e300", 7, "7"},
                                         RowsPropertyCase{"nan", 3, "3"}),
                         [](const testing::TestParamInfo<RowsPropertyCase>& info) {
                             std::string name = "text_";
                             // Test names may hold just letters, digits and underscores, so other
                             // characters are replaced: "2.9" becomes 2_9. The cast is needed
                             // because isalnum is undefined for negative char values, and the
                             // index added at the end keeps names distinct.
                             for (const char* c = info.param.text; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name + "_" + std::to_string(info.index);
                         });

// Numbers are written with up to six significant digits and no trailing zeros, so 3.0 becomes "3"
// and 1234567 loses its last digit to 1.23457e+06. Reading such a value back does not always give
// the number that was stored.
TEST(WallProperties, NumbersAreWrittenInTheirShortestForm) {
    Wall w;
    std::map<std::string, std::string> properties{{GlWallComposer::kFontScaleProperty, "1.25"}};
    w.wall.setPropertiesMap(&properties);
    EXPECT_EQ(properties[GlWallComposer::kLastFontScaleProperty], "1.25");
    for (auto c : {std::make_pair(1.5, "1.5"), std::make_pair(3.0, "3"),
                   std::make_pair(1.0 / 3.0, "0.333333"), std::make_pair(1234567.0, "1.23457e+06")}) {
        w.wall.putProperty("k", c.first);
        EXPECT_EQ(w.wall.getProperty("k", "none"), c.second);
    }
    EXPECT_EQ(w.wall.getProperty("absent", "fallback"), "fallback");
    EXPECT_EQ(w.wall.getProperty("k", (const char*)"x"), "1.23457e+06");
    // The text stops at the equals sign so that all four values match, one report for each
    // putProperty.
    EXPECT_EQ(w.events.count("propertyChanged k="), 4u);
}

TEST(WallProperties, WithoutMapsNothingIsStoredAndKeysStand) {
    Wall w;
    w.wall.setWallHeight(4);
    w.events.clear();
    // A null map detaches the properties without touching the settings already in force. From here
    // putProperty stores nothing and reports nothing, and getProperty gives the caller's default.
    w.wall.setPropertiesMap(nullptr);
    EXPECT_EQ(w.wall.getWallHeight(), 4u);
    w.wall.putProperty("k", "v");
    EXPECT_EQ(w.wall.getProperty("k", "default"), "default");
    EXPECT_TRUE(w.events.lines().empty());
    EXPECT_EQ(w.wall.getLocalizedMessage("Slideshow"), "Slideshow");

    std::map<std::string, std::string> messages{{"Slideshow", "Diaporama"}};
    w.wall.setMessageMap(&messages);
    EXPECT_EQ(w.wall.getLocalizedMessage("Slideshow"), "Diaporama");
    EXPECT_EQ(w.wall.getLocalizedMessage("Other"), "Other");
}

TEST(WallProperties, HostSettingsKeepTheirValues) {
    Wall w;
    EXPECT_EQ(w.wall.getWindowSize(), 30u);
    EXPECT_EQ(w.wall.getTileLimit(), 30u);
    EXPECT_EQ(w.wall.getPreviewSize(), 256u);
    w.wall.setWindowSize(120, 120);
    w.wall.setTileLimit(240);
    w.wall.setPreviewSize(256);
    w.wall.setGap(0.2, 0.2);
    CameraProfile profile;
    profile.wallPositionSpeed = 3.0;
    profile.invertedDrag = true;
    w.wall.setCameraProfile(profile);
    EXPECT_EQ(w.wall.getWindowSize(), 120u);
    EXPECT_EQ(w.wall.getTileLimit(), 240u);
    EXPECT_DOUBLE_EQ(w.wall.getSavedGap(), 0.2);
    // The new profile's speed applies at once, with no change of display mode needed.
    EXPECT_DOUBLE_EQ(w.wall.getPositionSpeed(), 3.0);
    EXPECT_TRUE(w.wall.getCameraProfile().invertedDrag);
}

// --- GL start and end ---

TEST(WallGl, StartSetsTheCameraAndUnitQuadAndRunsTheRequestThread) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    // Rows and gap are set before the GL start because the camera's height comes from them: a
    // pitch of 1.2 times 3 rows, halved, puts it at y = -1.8, the middle of rows that run
    // downwards from 0.
    w.wall.setWallHeight(3);
    w.wall.setGap(0.2, 0.2);
    w.wall.gltInitOpenGL();
    EXPECT_TRUE(w.wall.isRequestThreadRunning());
    EXPECT_NE(w.wall.getTextRender(), nullptr);
    const CameraParameters& camera = w.wall.getCamera();
    EXPECT_FLOAT_EQ(camera.position.getX(), 0.5f);
    EXPECT_FLOAT_EQ(camera.position.getY(), -1.2f * 3 * 0.5f);
    EXPECT_FLOAT_EQ(camera.position.getZ(), 2.75f);
    EXPECT_FLOAT_EQ(camera.direction.getZ(), -1.0f);
    EXPECT_FLOAT_EQ(camera.up.getY(), 1.0f);
    const Vertex* quad = w.wall.getUnitQuad();
    // Corners run clockwise from the top left, given as s, t, x, y. The t coordinate runs against
    // y, so the top edge at y = 1 has t = 0.
    const float want[4][5] = {{0, 0, 0, 1, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 0, 0}, {0, 1, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].s, want[i][0]);
        EXPECT_EQ(quad[i].t, want[i][1]);
        EXPECT_EQ(quad[i].x, want[i][2]);
        EXPECT_EQ(quad[i].y, want[i][3]);
        EXPECT_EQ(quad[i].a, 1.0f);
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    w.wall.gltInitOpenGL();  // a new start replaces the thread
    EXPECT_TRUE(w.wall.isRequestThreadRunning());
    w.wall.gltDisposeGL();
    EXPECT_FALSE(w.wall.isRequestThreadRunning());
    EXPECT_EQ(w.wall.getImageManager(), nullptr);
}

// The page's change of rows comes on the browser thread: it leaves the
// zoom while the render thread zooms in and draws. Each change waits for a
// new frame, so the two threads take turns with no lock between them.
TEST(WallGl, TheHostChangesTheRowsWhileTheRenderThreadZooms) {
    gallery_test::GlTestContext gl;
    ASSERT_TRUE(gl.ok()) << gl.error();
    Wall w;
    w.wall.setMediaCount(40);
    w.wall.gltInitOpenGL();
    w.wall.reshape(0, 0, 320, 200, 0);
    constexpr int kChanges = 100;
    std::atomic<int> frames{0};
    std::atomic<bool> stop{false};
    std::thread host([&] {
        for (int i = 0; i < kChanges; ++i) {
            const int seen = frames;
            // If no new frame comes in time the loop ends early but stop is still set below, so
            // the render loop finishes and the frame check reports the failure instead of the test
            // hanging.
            if (!test_support::WaitUntil([&] { return frames > seen; })) break;
            w.wall.setWallHeight(1 + i % 7);
        }
        // The last change is made before stop is set, so the render thread cannot leave its loop
        // with another row count in place.
        w.wall.setWallHeight(4);
        stop = true;
    });
    while (!stop) {
        // Asked for again on every frame because each change of rows leaves the zoom. The drawing
        // stays on the thread that made the GL context current.
        w.wall.enableViewImageMode();
        w.wall.gltDisplay(1.0 / 30);
        ++frames;
    }
    // The thread uses locals of this test by reference, and destroying a std::thread that has not
    // been joined ends the program.
    host.join();
    EXPECT_GE(frames, kChanges);
    EXPECT_EQ(w.wall.getWallHeight(), 4u);
    w.wall.gltDisposeGL();
}

// No item 3 exists, so there is no drawable to hand out and nowhere to keep one that comes back.
// The returned one is freed first and the repaint asked for after it, and starting and stopping
// play must not leave the controls ignored. The preferred size falls back to 640 x 480.
TEST(WallDrawables, AGoneItemFreesAReturnedDrawableAndStillRepaints) {
    Wall w;
    EXPECT_EQ(w.wall.getDrawable(3, 64, 32), nullptr);
    // The 5 is a mark to be found in the record, not an address to read from.
    w.wall.returnDrawable(3, reinterpret_cast<void*>(5));
    EXPECT_EQ(w.drawables.lines(), (std::vector<std::string>{"free 5", "repaint id=3 5"}));
    w.wall.startPlay(3);
    w.wall.stopPlay(3);
    EXPECT_FALSE(w.wall.isIgnoreControl());
    EXPECT_EQ(w.wall.getPreferWidth(0), 640);
    EXPECT_EQ(w.wall.getPreferHeight(0), 480);
}

// The host owns the maps and deletes each one after its replacement is set. That works only if a
// setter does not return while a reader is still inside the old map, and if the getters hand back
// strings that do not point into it. Run under a thread or address checker, the test shows a
// breach of either most clearly.
TEST(WallProperties, TheHostReplacesTheMapsWhileTheRenderThreadReads) {
    Wall w;
    std::atomic<bool> stop{false};
    std::thread host([&] {
        GlWallComposer::StringMap* properties = nullptr;
        GlWallComposer::StringMap* messages = nullptr;
        for (int i = 0; i < 2000; ++i) {
            auto* nextProperties = new GlWallComposer::StringMap{{"k", std::to_string(i)}};
            auto* nextMessages = new GlWallComposer::StringMap{{"Slideshow", std::to_string(i)}};
            w.wall.setPropertiesMap(nextProperties);
            w.wall.setMessageMap(nextMessages);
            delete properties;
            delete messages;
            properties = nextProperties;
            messages = nextMessages;
        }
        // The wall lets go of the last pair before it is deleted, as with every earlier pair.
        w.wall.setPropertiesMap(nullptr);
        w.wall.setMessageMap(nullptr);
        delete properties;
        delete messages;
        stop = true;
    });
    size_t reads = 0;
    while (!stop) {
        // Before the first map and after the last the default is returned, otherwise a number as
        // text, so an empty string would mean a map read while it was being replaced.
        EXPECT_FALSE(w.wall.getProperty("k", "none").empty());
        EXPECT_FALSE(w.wall.getLocalizedMessage("Slideshow").empty());
        // Writes as well as reads, so the map is also changed from this thread while the host
        // swaps it.
        w.wall.putProperty("k", 1.5);
        ++reads;
    }
    host.join();
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(w.wall.getProperty("k", "gone"), "gone");
}
