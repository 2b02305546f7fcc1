// The page's commands for the render thread, the wall's rows and the
// background picture.
#include <dirent.h>

#include <cstdio>

#include "console/GalleryConsole.h"
#include "controller/lumera_ogl.h"
#include "model/FileMediaInputStream.h"
#include "wall/GlWallComposer.h"

namespace Orbilan {
namespace Npapi {

namespace {

const char kBackgroundFolder[] = "./bg/";
// The wall shows index + 2 rows: 2 to 5.
const uint32_t kWallHeights = 4;
const uint32_t kFewestRows = 2;

// The regular files of `folder`, as the folder lists them, each named by
// the folder's path and its own name.
std::vector<std::string> regularFiles(const char* folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder);
  if (!dir) return files;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type == DT_REG) files.push_back(std::string(folder) + entry->d_name);
  }
  closedir(dir);
  return files;
}

}  // namespace

void LumeraOGL::js_init(uint32_t) {
  if (m_console) {
    m_console->start();
    return;
  }
  // Drawn into the page, the page's init waits for the first drawable.
  if (m_offscreen) return;
  if (m_toldWindowWait) return;
  m_toldWindowWait = true;
  std::fputs(
      "nplumera: the gallery waits for a window from the browser; the embed argument "
      "wmode=\"opaque\" asks for drawing into the page instead\n",
      stderr);
}

void LumeraOGL::js_setWallHeight(int direction) {
  if (!m_console || !m_console->getWall()) return;
  m_wallHeightIndex = (m_wallHeightIndex + (direction > 0 ? 1 : kWallHeights - 1)) % kWallHeights;
  m_console->getWall()->setWallHeight(m_wallHeightIndex + kFewestRows);
}

void LumeraOGL::js_setBGImage(int direction) {
  if (!m_console || !m_console->getWall()) return;
  // The folder is read once; pictures added later are not seen.
  if (m_backgroundListPending) {
    m_backgroundListPending = false;
    m_backgroundList = regularFiles(kBackgroundFolder);
  }
  const size_t count = m_backgroundList.size();
  if (count == 0) return;
  m_backgroundIndex = static_cast<uint32_t>(
      (m_backgroundIndex + (direction > 0 ? 1 : count - 1)) % count);
  m_console->getWall()->setBackgroundStream(new orbilan::gallery::FileMediaInputStream(
      m_backgroundList[m_backgroundIndex], 0, nullptr, false));
}

}  // namespace Npapi
}  // namespace Orbilan
