// The wall paths of the six scene styles and the camera profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controller/lumera_ogl.h"

using Orbilan::Npapi::LumeraOGL;
using Vectormath::Aos::Point3;

namespace {

// setWallPath appends to what it is given, so each call starts from an empty vector.
std::vector<Point3> pathOf(int style) {
  std::vector<Point3> path;
  LumeraOGL::setWallPath(path, style);
  return path;
}

// (cx + cos t, cz + sin t) of a degree angle as floats of the double values.
Point3 onCircle(double cx, double cz, int degrees) {
  // The factor is pi / 180. The sum is formed in double and narrowed once at the end; narrowing
  // earlier could change the last bit and break the exact comparisons in expectPoint.
  const double radians = degrees * 0.017453292519943295;
  return Point3(static_cast<float>(cx + std::cos(radians)), 0.0f,
                static_cast<float>(cz + std::sin(radians)));
}

void expectPoint(const Point3& actual, float x, float z, const std::string& where) {
  EXPECT_EQ(actual.getX(), x) << where;
  EXPECT_EQ(actual.getY(), 0.0f) << where;
  EXPECT_EQ(actual.getZ(), z) << where;
}

}  // namespace

TEST(SceneStyles, EachStyleHasItsPoints) {
  struct Case {
    int style;
    size_t count;
    float firstX, firstZ, lastX, lastZ;
  } cases[] = {
      {0, 2, 0.0f, 0.0f, 1.0f, 0.0f},
      {1, 13, -0.866025388f, 0.5f, 0.866025388f, 0.5f},
      {2, 16, -0.866025388f, -0.5f, 1.0f, 0.0f},
      {3, 40, -0.707106769f, 0.707106769f, 4.94974756f, 0.707106769f},
      {4, 37, 1.0f, static_cast<float>(-2.4492935982947064e-16), 1.0f, 0.0f},
      {5, 5, 0.0f, -1.0f, 0.0f, -1.0f},
  };
  // The counts follow from the steps: 120 degrees in tens gives 12 + 1 = 13 points, 150 gives 16
  // and 360 gives 37. The wave has four arcs of ten points and ends at 3 * sqrt(2) + cos 45 =
  // 4.2426 + 0.7071 = 4.9497.
  for (const Case& c : cases) {
    const std::vector<Point3> path = pathOf(c.style);
    ASSERT_EQ(path.size(), c.count) << c.style;
    const std::string where = "style " + std::to_string(c.style);
    EXPECT_NEAR(path.front().getX(), c.firstX, 1e-6) << where;
    // This tolerance would also accept 0 for the circle's first z, hence the exact checks after
    // the loop.
    EXPECT_NEAR(path.front().getZ(), c.firstZ, 1e-6) << where;
    EXPECT_NEAR(path.back().getX(), c.lastX, 1e-6) << where;
    EXPECT_NEAR(path.back().getZ(), c.lastZ, 1e-6) << where;
    for (const Point3& point : path) EXPECT_EQ(point.getY(), 0.0f) << where;
  }
  // The circle's first point keeps the tiny z of sin(2 pi), not 0.
  EXPECT_EQ(pathOf(4).front().getZ(), static_cast<float>(-2.4492935982947064e-16));
  EXPECT_NE(pathOf(4).front().getZ(), 0.0f);
}

TEST(SceneStyles, ArcsRunTheirAnglesInTenDegreeSteps) {
  const std::vector<Point3> arc120 = pathOf(1);
  // The angle falls from 150 to 30 degrees, where the sine is at least 0.5, so the whole arc lies
  // at positive z.
  for (int i = 0; i < 13; ++i) {
    expectPoint(arc120[i], onCircle(0, 0, 150 - 10 * i).getX(),
                onCircle(0, 0, 150 - 10 * i).getZ(), "arc120 " + std::to_string(i));
    EXPECT_GT(arc120[i].getZ(), 0.0f);
  }
  const std::vector<Point3> arc150 = pathOf(2);
  // Here the angle rises from 210 to 360 degrees, so this arc lies on the negative z side until
  // its end near z = 0.
  for (int i = 0; i < 16; ++i) {
    expectPoint(arc150[i], onCircle(0, 0, 210 + 10 * i).getX(),
                onCircle(0, 0, 210 + 10 * i).getZ(), "arc150 " + std::to_string(i));
  }
  // Index 9 is 210 + 90 = 300 degrees, about (0.5, -0.866). It is computed here without onCircle
  // as a check on that helper.
  expectPoint(arc150[9], static_cast<float>(std::cos(300 * 0.017453292519943295)),
              static_cast<float>(std::sin(300 * 0.017453292519943295)), "arc150 300");
  const std::vector<Point3> circle = pathOf(4);
  // The circle runs backwards from 360 to 0 degrees, both ends included, so its start and end
  // differ only by the tiny z of the first point.
  for (int i = 0; i < 37; ++i) {
    expectPoint(circle[i], onCircle(0, 0, 360 - 10 * i).getX(),
                onCircle(0, 0, 360 - 10 * i).getZ(), "circle " + std::to_string(i));
  }
}

TEST(SceneStyles, TheWaveRepeatsEachJoint) {
  const std::vector<Point3> wave = pathOf(3);
  // Neighbouring arc centres are sqrt(2) apart in x, the width of a quarter of a unit circle: 2 *
  // cos 45 = 1.4142.
  const double r = std::sqrt(2.0);
  const float joints[] = {static_cast<float>(std::cos(45 * 0.017453292519943295)),
                          static_cast<float>(r + std::cos(315 * 0.017453292519943295)),
                          static_cast<float>(2 * r + std::cos(45 * 0.017453292519943295))};
  // Four arcs have three joints. Index 9 ends the first arc and index 10 starts the second at the
  // same place, and so on for 19/20 and 29/30. The two copies must be equal to the bit although
  // they belong to circles with different centres; only the position itself gets a tolerance.
  for (int arc = 0; arc < 3; ++arc) {
    const Point3& last = wave[arc * 10 + 9];
    const Point3& first = wave[arc * 10 + 10];
    EXPECT_EQ(last.getX(), first.getX()) << arc;
    EXPECT_EQ(last.getZ(), first.getZ()) << arc;
    EXPECT_NEAR(last.getX(), joints[arc], 1e-6);
    EXPECT_NEAR(last.getZ(), 0.70710678, 1e-6);
  }
  EXPECT_NEAR(wave[9].getX(), 0.7071, 1e-4);
  EXPECT_NEAR(wave[19].getX(), 2.1213, 1e-4);
  EXPECT_NEAR(wave[29].getX(), 3.5355, 1e-4);
  // Crests at 0.996, troughs at 0.418.
  float highest = -10, lowest = 10;
  for (const Point3& point : wave) {
    highest = std::max(highest, point.getZ());
    lowest = std::min(lowest, point.getZ());
  }
  // The steps miss the very top: from 135 degrees in tens they pass 95 and 85 but not 90, and sin
  // 95 = 0.9962.
  EXPECT_NEAR(highest, 0.996, 1e-3);
  // The second arc starts at index 10 with 225 degrees, so index 14 is 265. Its circle is centred
  // at z = sqrt(2): 1.4142 - 0.9962 = 0.418.
  EXPECT_NEAR(pathOf(3)[14].getZ(), 0.418, 1e-3);  // the second arc's bottom, t = 265
  EXPECT_NEAR(lowest, 0.418, 1e-3);
}

// The point already in the path stays at index 0 and the square's five points follow it, the last
// repeating the first to close the outline.
TEST(SceneStyles, PathsAppendAndUnknownStylesAreTheWall) {
  std::vector<Point3> path{Point3(9, 9, 9)};
  LumeraOGL::setWallPath(path, 5);
  ASSERT_EQ(path.size(), 6u);
  EXPECT_EQ(path[0].getX(), 9.0f);
  const std::vector<Point3> square = {Point3(0, 0, -1), Point3(0, 0, 0), Point3(1, 0, 0),
                                      Point3(1, 0, -1), Point3(0, 0, -1)};
  for (size_t i = 0; i < square.size(); ++i) {
    expectPoint(path[i + 1], square[i].getX(), square[i].getZ(), "square " + std::to_string(i));
  }
  // Numbers outside 0 to 5 are not wrapped around: 1000 % 6 is 4, which would give the circle's 37
  // points instead of the wall's two.
  for (int style : {6, -1, 1000, -6}) {
    const std::vector<Point3> wall = pathOf(style);
    ASSERT_EQ(wall.size(), 2u) << style;
    expectPoint(wall[0], 0, 0, "wall");
    expectPoint(wall[1], 1, 0, "wall");
  }
}

// Only the view follow factor and the render variant differ between profiles. 0 and -7 get the
// same values as profile 3, so that one also serves as the fallback.
TEST(CameraProfiles, ThreeProfiles) {
  struct Case {
    int number;
    double viewFollow;
    int32_t variant;
  } cases[] = {{1, 2.0, 0}, {2, 2.0, 1}, {3, 4.0, 0}, {0, 4.0, 0}, {-7, 4.0, 0}};
  for (const Case& c : cases) {
    const Orbilan::Npapi::CameraControlProfile p = LumeraOGL::getCameraControlProfile(c.number);
    EXPECT_EQ(p.tiltUpper, 1.0);
    EXPECT_EQ(p.tiltLower, -1.0);
    EXPECT_EQ(p.cameraFollowSpeed, 2.0);
    EXPECT_EQ(p.viewFollowFactor, c.viewFollow) << c.number;
    EXPECT_EQ(p.fifthFactor, 1.0);
    EXPECT_EQ(p.renderVariant, c.variant) << c.number;
    EXPECT_FALSE(p.reversedDrag);
  }
}
