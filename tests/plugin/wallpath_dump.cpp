// wallpath_dump STYLE: the points of a scene style's wall path, one line
// each, x y z as hexadecimal floats (exact).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "controller/lumera_ogl.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: wallpath_dump STYLE\n", stderr);
    return 2;
  }
  std::vector<Vectormath::Aos::Point3> path;
  Orbilan::Npapi::LumeraOGL::setWallPath(path, std::atoi(argv[1]));
  for (const auto& point : path) {
    std::printf("%a %a %a\n", point.getX(), point.getY(), point.getZ());
  }
  return 0;
}
