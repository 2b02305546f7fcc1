// The gallery's start-up in the plug-in window and its release at shutdown.
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "console/GalleryConsole.h"
#include "folder/FileDirectoryMediaSource.h"
#include "web/global_resource_provider.h"
#include "glx/GlxContext.h"
#include "gui/UserGui.h"
#include "interfaces/Runnable.h"
#include "controller/lumera_icon_table.h"
#include "controller/lumera_ogl.h"
#include "model/FileMediaInputStream.h"
#include "model/GalleryException.h"
#include "npapi/npn_browser.h"
#include "searching_text_layout.h"
#include "wall/GlWallComposer.h"

namespace Orbilan {
namespace Npapi {

using orbilan::gallery::FileDirectoryMediaSource;
using orbilan::gallery::FileMediaInputStream;
using orbilan::gallery::GalleryConsole;
using orbilan::gallery::GalleryException;
using orbilan::gallery::GlWallComposer;
using orbilan::gallery::GlxContext;

namespace {

// What the gallery window reports: keys, buttons, crossing, motion,
// exposure, visibility, structure (its own and its children's) and focus.
const long kGalleryEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask |
                               ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                               PointerMotionMask | ExposureMask | VisibilityChangeMask |
                               StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask;

const char kDefaultPictureFolder[] = "/home/pic";
const char kDefaultBackground[] = "picture/bg.jpg";

// Runs at the render thread's first frame: the page's sign that the
// gallery draws.
class SynchronizedExecution : public Runnable {
 public:
  void run() override {
    std::fputs("Start Rendering\n", stdout);
    std::fflush(stdout);
  }
  bool isAutoDelete() override { return true; }
};

// The local folder the side menu opens first.
std::string pictureFolder() {
  const char* folder = std::getenv("NPLUMERA_PICTURE_FOLDER");
  return folder && *folder ? folder : kDefaultPictureFolder;
}

orbilan::gallery::CameraProfile wallCameraProfile(const CameraControlProfile& profile) {
  orbilan::gallery::CameraProfile wall;
  wall.tiltUpper = profile.tiltUpper;
  wall.tiltLower = profile.tiltLower;
  wall.positionSpeed = profile.cameraFollowSpeed;
  wall.wallPositionSpeed = profile.cameraFollowSpeed;
  wall.lookSpeed = profile.viewFollowFactor;
  wall.zoomFactor = profile.fifthFactor;
  wall.cameraLookModel = static_cast<unsigned int>(profile.renderVariant);
  wall.invertedDrag = profile.reversedDrag;
  return wall;
}

}  // namespace

void LumeraOGL::start() {
  if (m_console || m_resources) return;
  m_startTried = true;
  // Nothing may leave for the browser: a failed start leaves the controller
  // as if it had never started.
  try {
    m_console = new GalleryConsole();
    if (m_offscreen) m_console->getGlxContext()->setOffscreenFrame(m_offscreen);
    if (createX11Window(this, m_console->getGlxContext()) != 0) {
      throw GalleryException("Cannot open an X connection for the gallery");
    }
    buildGallery(new SynchronizedExecution());
    return;
  } catch (const std::exception& error) {
    std::cerr << error.what() << std::endl;
  } catch (...) {
    std::cerr << "Unknown error while starting the gallery" << std::endl;
  }
  releaseGallery();
}

void LumeraOGL::buildGallery(Runnable* startTask) {
  GlxContext* context = m_console->getGlxContext();
  orbilan::gallery::IconSet& icons = m_console->getIconSet();
  // The context owns the task from here; a start that stops early frees it.
  context->post(startTask);
  startTask = nullptr;

  m_resources = new GlobalResourceProvider(m_browser, m_registry, &m_utils, m_pluginDirectory);
  m_folderSource = new FileDirectoryMediaSource();
  const GalleryPictureIds ids = registerGalleryPictures(*m_resources, icons);
  m_folderSource->backIconId = ids.backFolder;
  m_folderSource->folderIconId = ids.folder;
  m_firstStoreIconId = ids.firstStore;
  m_secondStoreIconId = ids.secondStore;
  m_folderSource->setCurrentDirectory(pictureFolder());
  m_console->setApplicationPath(m_pluginDirectory);
  if (m_listener) m_console->addGalleryEventListener(m_listener);
  m_console->setGlobalResourceSource(m_resources);
  context->getUserGui()->setWaitDialogModel(m_waitModel);

  m_sceneStyle = 0;
  std::vector<Vectormath::Aos::Point3> path;
  setWallPath(path, static_cast<int>(m_sceneStyle));
  context->initContext(m_display, m_visualInfo, m_galleryWindow, false);

  GlWallComposer* wall = m_console->getWall();
  if (wall) {
    wall->setWindowSize(120, 120);
    wall->setCameraProfile(wallCameraProfile(getCameraControlProfile(3)));
    wall->setPreviewSize(256);
    wall->setTileLimit(240);
    wall->setGap(0.2, 0.2);
  }
  m_console->setWallPath(path);
  m_console->setTargetFrameRate(60.0);

  // Without a plug-in folder there is no default background: nothing is
  // read relative to the browser's working folder.
  if (wall && !m_pluginDirectory.empty()) {
    wall->setBackgroundStream(
        new FileMediaInputStream(m_pluginDirectory + kDefaultBackground, 0, nullptr, false));
  }
}

int LumeraOGL::createX11Window(LumeraOGL* target, GlxContext* context) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  target->m_display = display;
  XVisualInfo* visual = context->initVisualInfo(display);
  target->m_visualInfo = visual;
  target->m_colormap =
      XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.border_pixel = 0;
  attributes.colormap = target->m_colormap;
  attributes.event_mask = kGalleryEventMask;
  unsigned long valueMask = CWBorderPixel | CWEventMask | CWColormap;
  // The gallery fills the plug-in window from its corner, wherever the page
  // placed the plug-in window. Off-screen it has a window that is never
  // mapped, outside the window manager's care, for its GL drawable and the
  // events the host hands on.
  unsigned long parent = target->m_parentWindow;
  const bool offscreen = context->getOffscreenFrame() != nullptr;
  if (offscreen) {
    parent = RootWindow(display, visual->screen);
    attributes.override_redirect = True;
    valueMask |= CWOverrideRedirect;
  }
  target->m_galleryWindow =
      XCreateWindow(display, parent, 0, 0, std::max(1u, target->m_windowInfo.width),
                    std::max(1u, target->m_windowInfo.height), 0, visual->depth, InputOutput,
                    visual->visual, valueMask, &attributes);
  if (target->m_browser) {
    target->m_browser->m_galleryWindow = target->m_galleryWindow;
    target->m_browser->m_galleryDisplay = display;
  }
  XSetStandardProperties(display, target->m_galleryWindow, "Plugin", "Plugin", None, nullptr, 0,
                         nullptr);
  XFlush(display);
  return 0;
}

void LumeraOGL::releaseGallery() {
  if (m_console) {
    m_console->activeMediaSource(nullptr, 1);
    // Ends the render thread and the wall's threads, and frees the GL context.
    delete m_console;
    m_console = nullptr;
  }
  // The visual belonged to the console's GLX context.
  m_visualInfo = nullptr;
  Display* own = m_display != m_browserDisplay ? m_display : nullptr;
  if (m_browser && m_browser->m_galleryDisplay == own) {
    m_browser->m_galleryWindow = 0;
    m_browser->m_galleryDisplay = nullptr;
  }
  if (own) {
    if (m_galleryWindow) XDestroyWindow(own, m_galleryWindow);
    if (m_colormap) XFreeColormap(own, m_colormap);
    XCloseDisplay(own);
  }
  m_galleryWindow = 0;
  m_colormap = 0;
  m_display = m_browserDisplay;
}

}  // namespace Npapi
}  // namespace Orbilan
