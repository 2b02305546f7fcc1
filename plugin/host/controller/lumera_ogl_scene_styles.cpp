// The scene styles, their wall paths and the camera profiles.
#include <cmath>

#include "console/GalleryConsole.h"
#include "controller/lumera_ogl.h"

namespace Orbilan {
namespace Npapi {

namespace {

using Vectormath::Aos::Point3;

const double kRadiansPerDegree = 0.017453292519943295;

// Points (cx + cos t, 0, cz + sin t) for t from `first` to `last` degrees
// in steps of `step`, both ends included.
void arc(std::vector<Point3>& path, double cx, double cz, int first, int last, int step) {
  for (int t = first; step > 0 ? t <= last : t >= last; t += step) {
    const double radians = t * kRadiansPerDegree;
    path.emplace_back(static_cast<float>(cx + std::cos(radians)), 0.0f,
                      static_cast<float>(cz + std::sin(radians)));
  }
}

}  // namespace

void LumeraOGL::setWallPath(std::vector<Point3>& path, int style) {
  const double r = std::sqrt(2.0);
  switch (static_cast<uint32_t>(style)) {
    case 1:  // an arc of 120 degrees, z above 0
      arc(path, 0, 0, 150, 30, -10);
      break;
    case 2:  // an arc of 150 degrees below, ending on the x axis
      arc(path, 0, 0, 210, 360, 10);
      break;
    case 3:  // a wave of four quarter circles, each joint point twice
      arc(path, 0, 0, 135, 45, -10);
      arc(path, r, r, 225, 315, 10);
      arc(path, 2 * r, 0, 135, 45, -10);
      arc(path, 3 * r, r, 225, 315, 10);
      break;
    case 4:  // the full circle, back where it began
      arc(path, 0, 0, 360, 0, -10);
      break;
    case 5:  // a closed square
      path.emplace_back(0.0f, 0.0f, -1.0f);
      path.emplace_back(0.0f, 0.0f, 0.0f);
      path.emplace_back(1.0f, 0.0f, 0.0f);
      path.emplace_back(1.0f, 0.0f, -1.0f);
      path.emplace_back(0.0f, 0.0f, -1.0f);
      break;
    default:  // the straight wall
      path.emplace_back(0.0f, 0.0f, 0.0f);
      path.emplace_back(1.0f, 0.0f, 0.0f);
      break;
  }
}

void LumeraOGL::js_setStyle(int direction) {
  if (!m_console) return;
  m_sceneStyle = (m_sceneStyle + (direction > 0 ? 1 : kSceneStyles - 1)) % kSceneStyles;
  std::vector<Point3> path;
  setWallPath(path, static_cast<int>(m_sceneStyle));
  m_console->setWallPath(path);
}

CameraControlProfile LumeraOGL::getCameraControlProfile(int profile) {
  switch (profile) {
    case 1:
      return {1.0, -1.0, 2.0, 2.0, 1.0, 0, false};
    case 2:
      return {1.0, -1.0, 2.0, 2.0, 1.0, 1, false};
    default:
      return {1.0, -1.0, 2.0, 4.0, 1.0, 0, false};
  }
}

}  // namespace Npapi
}  // namespace Orbilan
