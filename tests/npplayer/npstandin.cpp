// A stand-in player plug-in: it logs what its host asks of it, paints
// stripes, a frame counter and a bar of the bytes received into the drawable
// of each GraphicsExpose, and counts its streams' bytes.
//
// NPSTANDIN_LOG names the log file (one line per call, with the calling
// thread); NPSTANDIN_MODE is a comma-separated list of:
//   second    request the first stream's URL with "second" added to its
//             query when that stream arrives
//   blank     request the first stream's URL into "_blank"
//   async     ask for NPN_PluginThreadAsyncCall from NPP_New
//   evaluate  run "1+1" in the page's window from NPP_New
//   paint-evaluate  the same from the first GraphicsExpose it paints
// NPSTANDIN_SCRIPT gives the script evaluated instead of "1+1" (a page may
// destroy the gallery instance from it).
//   hostile   null arguments to every browser call, NPN_InvalidateRect
//             from inside NPP_HandleEvent and NPP_SetWindow, requests after
//             the close
#include <X11/Xlib.h>
#include <npfunctions.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// A windowless NPAPI plug-in that records what a host does to it and shows its own progress in
// pixels. The host's entry call copies the browser's function table into one process-wide global
// and hands back the plug-in's callbacks. Creating an instance hangs a small state block on it,
// the stream and paint callbacks look that block up again, and destroying the instance frees it.
// Stream data only raises counters and invalidates; the drawing happens when the host answers with
// an expose event. Mode words are read from the environment at the moment a callback needs them,
// and log lines from different threads are serialised by a lock.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared by all instances and filled once by initialize(). Entries beyond the host's own table
// stay null there, which is why callers test a pointer before they use it.
NPNetscapeFuncs g_browser;
// Held from opening the log to closing it, so that lines written from different threads do not
// mix.
std::mutex g_logLock;

// The state of one instance: made in standinNew, reached through instance->pdata, deleted in
// standinDestroy.
struct Standin {
  // Summed over all streams of the instance, not kept per stream.
  uint64_t bytes = 0;
  // Sum of the lengths the streams announce. A stream of unknown length has an end of 0 and adds
  // nothing, so bytes can grow past this.
  uint64_t declared = 0;
  unsigned frames = 0;
  // Counts streams ever opened and never goes down, so it equals 1 only until a second stream
  // arrives.
  unsigned streams = 0;
  int nested = 0;  // hostile invalidations in progress
  // Besides marking the request as made, its address serves as that request's notifyData.
  bool askedSecond = false;
};

// Commas are put around both the list and the word so that only whole entries match:
// ",paint-evaluate," does not contain ",evaluate,". Blanks are not trimmed, so "second, blank"
// turns on "second" alone.
bool modeHas(const char* word) {
  const char* mode = std::getenv("NPSTANDIN_MODE");
  if (!mode) return false;
  std::string list = std::string(",") + mode + ",";
  return list.find(std::string(",") + word + ",") != std::string::npos;
}

// The attribute has the compiler check the arguments against the format, as it does for printf.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
  const char* path = std::getenv("NPSTANDIN_LOG");
  std::lock_guard<std::mutex> lock(g_logLock);
  // The file is opened for appending and closed again for each line, so what was logged is already
  // in it if the process dies later. Without a path the line goes to stderr; if the file can't be
  // opened the line is dropped.
  FILE* out = path ? std::fopen(path, "a") : stderr;
  if (!out) return;
  // On Linux the main thread's tid equals the pid, so a line with two different numbers was logged
  // on another thread.
  std::fprintf(out, "[tid %ld pid %ld] ", static_cast<long>(syscall(SYS_gettid)),
               static_cast<long>(getpid()));
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
  std::fputc('\n', out);
  if (out != stderr) std::fclose(out);
}

// Null for a null instance and again once standinDestroy has cleared pdata, so callers check the
// answer before using it.
Standin* standinOf(NPP instance) {
  return instance ? static_cast<Standin*>(instance->pdata) : nullptr;
}

// Every browser call the hostile mode can make with null arguments.
void callEverythingWithNulls() {
  NPNetscapeFuncs& b = g_browser;
  if (b.geturl) b.geturl(nullptr, nullptr, nullptr);
  if (b.posturl) b.posturl(nullptr, nullptr, nullptr, 0, nullptr, 0);
  if (b.requestread) b.requestread(nullptr, nullptr);
  if (b.newstream) b.newstream(nullptr, nullptr, nullptr, nullptr);
  if (b.write) b.write(nullptr, nullptr, 0, nullptr);
  if (b.destroystream) b.destroystream(nullptr, nullptr, 0);
  if (b.status) b.status(nullptr, nullptr);
  if (b.uagent) b.uagent(nullptr);
  if (b.memfree) b.memfree(nullptr);
  if (b.memflush) b.memflush(0);
  if (b.geturlnotify) b.geturlnotify(nullptr, nullptr, nullptr, nullptr);
  if (b.posturlnotify) b.posturlnotify(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
  if (b.getvalue) b.getvalue(nullptr, NPNVWindowNPObject, nullptr);
  if (b.setvalue) b.setvalue(nullptr, NPPVpluginTransparentBool, nullptr);
  if (b.invalidaterect) b.invalidaterect(nullptr, nullptr);
  if (b.invalidateregion) b.invalidateregion(nullptr, nullptr);
  if (b.forceredraw) b.forceredraw(nullptr);
  if (b.getstringidentifier) b.getstringidentifier(nullptr);
  if (b.getstringidentifiers) b.getstringidentifiers(nullptr, 0, nullptr);
  if (b.utf8fromidentifier) b.utf8fromidentifier(nullptr);
  if (b.createobject) b.createobject(nullptr, nullptr);
  if (b.retainobject) b.retainobject(nullptr);
  if (b.releaseobject) b.releaseobject(nullptr);
  if (b.invoke) b.invoke(nullptr, nullptr, nullptr, nullptr, 0, nullptr);
  if (b.invokeDefault) b.invokeDefault(nullptr, nullptr, nullptr, 0, nullptr);
  if (b.evaluate) b.evaluate(nullptr, nullptr, nullptr, nullptr);
  if (b.getproperty) b.getproperty(nullptr, nullptr, nullptr, nullptr);
  if (b.setproperty) b.setproperty(nullptr, nullptr, nullptr, nullptr);
  if (b.removeproperty) b.removeproperty(nullptr, nullptr, nullptr);
  if (b.hasproperty) b.hasproperty(nullptr, nullptr, nullptr);
  if (b.hasmethod) b.hasmethod(nullptr, nullptr, nullptr);
  if (b.releasevariantvalue) b.releasevariantvalue(nullptr);
  if (b.setexception) b.setexception(nullptr, nullptr);
  if (b.pushpopupsenabledstate) b.pushpopupsenabledstate(nullptr, 0);
  if (b.poppopupsenabledstate) b.poppopupsenabledstate(nullptr);
  if (b.enumerate) b.enumerate(nullptr, nullptr, nullptr, nullptr);
  if (b.pluginthreadasynccall) b.pluginthreadasynccall(nullptr, nullptr, nullptr);
  if (b.construct) b.construct(nullptr, nullptr, nullptr, 0, nullptr);
  // Reached only if all the calls above returned, so this line shows that the host survived them.
  logLine("hostile: null calls done");
}

void hostileInvalidate(NPP instance) {
  Standin* self = standinOf(instance);
  // A host may answer an invalidation by calling straight back into the plug-in, which would
  // invalidate again without end. The nested count stops that at the first level.
  if (!self || self->nested > 0 || !g_browser.invalidaterect) return;
  ++self->nested;
  NPRect rect{0, 0, 1, 1};
  g_browser.invalidaterect(instance, &rect);
  --self->nested;
}

void asyncRan(void*) { logLine("async callback ran"); }

// NPSTANDIN_SCRIPT, or "1+1", run in the page's window; logged with its
// answer.
void evaluateInPage(NPP instance, const char* when) {
  if (!g_browser.getvalue || !g_browser.evaluate) return;
  const char* given = std::getenv("NPSTANDIN_SCRIPT");
  // An empty NPSTANDIN_SCRIPT counts as unset.
  const std::string text = given && *given ? given : "1+1";
  NPObject* window = nullptr;
  NPError got = g_browser.getvalue(instance, NPNVWindowNPObject, &window);
  // NPString only points at the characters, so text has to outlive the evaluate call.
  NPString script{text.c_str(), static_cast<uint32_t>(text.size())};
  NPVariant result;
  // Gives the type checks below something defined to read when evaluate was not run or left the
  // result alone.
  VOID_TO_NPVARIANT(result);
  bool ok =
      got == NPERR_NO_ERROR && window && g_browser.evaluate(instance, window, &script, &result);
  // The default script logs value=2. An answer that is not a number logs -1, so ok has to be read
  // along with it.
  double value = NPVARIANT_IS_INT32(result) ? result.value.intValue
                 : NPVARIANT_IS_DOUBLE(result) ? result.value.doubleValue : -1;
  logLine("NPN_Evaluate(%s) from %s ok=%d value=%g", text.c_str(), when, ok ? 1 : 0, value);
  if (ok && g_browser.releasevariantvalue) g_browser.releasevariantvalue(&result);
  // The window object came from getvalue with a reference that belongs to the caller, so it is
  // given back even when the script failed.
  if (window && g_browser.releaseobject) g_browser.releaseobject(window);
}

// Relies on the caller having checked that the instance has its Standin, as standinHandleEvent
// does. The size and drawable come from the event, not from the last NPP_SetWindow.
void paint(NPP instance, const XGraphicsExposeEvent& expose) {
  Standin* self = standinOf(instance);
  Display* display = expose.display;
  Drawable drawable = expose.drawable;
  const int width = expose.width, height = expose.height;
  GC gc = XCreateGC(display, drawable, 0, nullptr);
  // Vertical stripes of red, green and blue, each an eighth of the width.
  const unsigned long colours[] = {0xff0000, 0x00ff00, 0x0000ff};
  // At least one pixel, or the loop would never advance on a drawable narrower than 8. A width of
  // 800 gives eight stripes of 100; a width of 20 gives ten of 2.
  const int stripe = width / 8 > 0 ? width / 8 : 1;
  for (int x = 0, i = 0; x < width; x += stripe, ++i) {
    XSetForeground(display, gc, colours[i % 3]);
    XFillRectangle(display, drawable, gc, x, 0, static_cast<unsigned>(stripe),
                   static_cast<unsigned>(height));
  }
  // The bytes received so far, as a white bar along the bottom.
  const double share = self->declared ? static_cast<double>(self->bytes) / self->declared
                                      : (self->bytes ? 1.0 : 0.0);
  XSetForeground(display, gc, 0xffffff);
  // With 500 of 2000 declared bytes and a width of 400 the bar is 100 pixels long. It is capped at
  // the full width because streams without a length can push the share above 1; if no length was
  // declared at all, the first byte fills it.
  XFillRectangle(display, drawable, gc, 0, height - height / 10,
                 static_cast<unsigned>(share > 1.0 ? width : width * share),
                 static_cast<unsigned>(height / 10 > 0 ? height / 10 : 1));
  char counter[32];
  // Counted up before printing, so the first picture reads "frame 1".
  std::snprintf(counter, sizeof counter, "frame %u", ++self->frames);
  XDrawString(display, drawable, gc, 4, 14, counter, static_cast<int>(std::strlen(counter)));
  XFreeGC(display, gc);
  // Waits until the server has carried out the drawing, so the host finds the finished picture in
  // the drawable when the event call returns.
  XSync(display, False);
  logLine("GraphicsExpose paint drawable=0x%lx %dx%d frame=%u bytes=%llu", drawable, width,
          height, self->frames, static_cast<unsigned long long>(self->bytes));
}

NPError standinNew(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[],
                   char* argv[], NPSavedData*) {
  std::string args;
  for (int16_t i = 0; i < argc; ++i) {
    args += std::string(" ") + (argn && argn[i] ? argn[i] : "(null)") + "=" +
            (argv && argv[i] ? argv[i] : "(null)");
  }
  logLine("NPP_New mime=%s mode=%u argc=%d%s", type ? type : "(null)", mode, argc, args.c_str());
  // Checked after the log line, so that a refused call is on record too.
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  // Set before the mode actions below, since a browser call may lead the host back into this
  // instance.
  instance->pdata = new Standin();
  if (modeHas("async") && g_browser.pluginthreadasynccall) {
    // The callback gets no data, so it does not depend on the instance still existing when it
    // runs.
    g_browser.pluginthreadasynccall(instance, &asyncRan, nullptr);
    logLine("asked for an async call");
  }
  if (modeHas("evaluate")) evaluateInPage(instance, "NPP_New");
  if (modeHas("hostile")) callEverythingWithNulls();
  return NPERR_NO_ERROR;
}

NPError standinDestroy(NPP instance, NPSavedData**) {
  Standin* self = standinOf(instance);
  logLine("NPP_Destroy frames=%u bytes=%llu", self ? self->frames : 0,
          static_cast<unsigned long long>(self ? self->bytes : 0));
  if (self && modeHas("hostile") && g_browser.geturlnotify) {
    // Made while NPP_Destroy is still running. The host's answer is only logged, for a test to
    // look at.
    NPError late = g_browser.geturlnotify(instance, "http://127.0.0.1:1/late", nullptr, nullptr);
    logLine("request after close -> %d", late);
  }
  delete self;
  // Later calls on this instance then find no state: standinWrite, for one, answers -1.
  if (instance) instance->pdata = nullptr;
  return NPERR_NO_ERROR;
}

NPError standinSetWindow(NPP instance, NPWindow* window) {
  if (!window) {
    logLine("NPP_SetWindow (null)");
    return NPERR_NO_ERROR;
  }
  logLine("NPP_SetWindow type=%d x=%d y=%d window=%p size=%ux%u clip=%u,%u,%u,%u", window->type,
          window->x, window->y, window->window, window->width, window->height,
          window->clipRect.top, window->clipRect.left, window->clipRect.bottom,
          window->clipRect.right);
  // Invalidates from inside the host's own NPP_SetWindow call.
  if (modeHas("hostile")) hostileInvalidate(instance);
  return NPERR_NO_ERROR;
}

NPError standinNewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable,
                         uint16_t* stype) {
  Standin* self = standinOf(instance);
  logLine("NPP_NewStream url=%s type=%s end=%u seekable=%d notify=%p",
          stream && stream->url ? stream->url : "(null)", type ? type : "(null)",
          stream ? stream->end : 0, seekable, stream ? stream->notifyData : nullptr);
  if (!self || !stream) return NPERR_GENERIC_ERROR;
  ++self->streams;
  self->declared += stream->end;
  // Asks for the data through NPP_Write only, whatever the seekable flag says.
  if (stype) *stype = NP_NORMAL;
  // Only the first stream sends further requests. The streams they bring arrive here too, and
  // would otherwise ask again without end.
  if (self->streams == 1 && stream->url && g_browser.geturlnotify) {
    if (modeHas("second") && !self->askedSecond) {
      self->askedSecond = true;
      const std::string first = stream->url;
      // "/a.swf" becomes "/a.swf?second" and "/a.swf?x=1" becomes "/a.swf?x=1&second".
      const std::string second = first + (first.find('?') == std::string::npos ? "?" : "&") + "second";
      // The pointer is not null and comes back as notify= in the log lines of NPP_NewStream and
      // NPP_URLNotify, so the request can be matched with its stream and its end.
      NPError e = g_browser.geturlnotify(instance, second.c_str(), nullptr, &self->askedSecond);
      logLine("requested %s -> %d", second.c_str(), e);
    }
    if (modeHas("blank")) {
      NPError e = g_browser.geturlnotify(instance, stream->url, "_blank", nullptr);
      logLine("requested _blank %s -> %d", stream->url, e);
    }
  }
  return NPERR_NO_ERROR;
}

NPError standinDestroyStream(NPP, NPStream* stream, NPReason reason) {
  logLine("NPP_DestroyStream url=%s reason=%d", stream && stream->url ? stream->url : "(null)",
          reason);
  return NPERR_NO_ERROR;
}

// A constant, so the plug-in never holds a stream back; standinWrite takes whatever it is given.
int32_t standinWriteReady(NPP, NPStream*) { return 65536; }

int32_t standinWrite(NPP instance, NPStream* stream, int32_t offset, int32_t len, void*) {
  Standin* self = standinOf(instance);
  // A negative answer tells the host to end the stream.
  if (!self) return -1;
  // A negative length counts as 0; cast to unsigned it would add a huge number.
  self->bytes += static_cast<uint64_t>(len > 0 ? len : 0);
  logLine("NPP_Write url=%s offset=%d len=%d total=%llu", stream && stream->url ? stream->url : "(null)",
          offset, len, static_cast<unsigned long long>(self->bytes));
  // The bar changes with each chunk, but painting waits for a GraphicsExpose, so the host is told
  // here that the picture is out of date.
  if (g_browser.invalidaterect) {
    NPRect rect{0, 0, 0, 0};
    g_browser.invalidaterect(instance, &rect);
  }
  return len;
}

// By the protocol this is called only for streams in a file mode. standinNewStream asks for
// NP_NORMAL, so a line from here means the host chose differently.
void standinStreamAsFile(NPP, NPStream*, const char* fname) {
  logLine("NPP_StreamAsFile %s", fname ? fname : "(null)");
}

void standinPrint(NPP, NPPrint*) { logLine("NPP_Print"); }

// Answers 1 for events it handled and 0 for those it did not.
int16_t standinHandleEvent(NPP instance, void* data) {
  if (!data) return 0;
  const XEvent& event = *static_cast<XEvent*>(data);
  switch (event.type) {
    case GraphicsExpose:
      // paint() uses the Standin without a check, so an instance without one stops here.
      if (!standinOf(instance)) return 0;
      if (modeHas("hostile")) hostileInvalidate(instance);
      paint(instance, event.xgraphicsexpose);
      // paint() has just counted the frame, so 1 means the first picture is done. The Standin is
      // not touched after the script has run, since the page may have destroyed the instance by
      // then.
      if (modeHas("paint-evaluate") && standinOf(instance)->frames == 1) {
        evaluateInPage(instance, "GraphicsExpose");
      }
      return 1;
    // With members a host may leave out, which then read 0.
    case KeyPress:
    case KeyRelease:
      logLine("%s keycode=%u state=%u window=0x%lx x=%d y=%d time=%lu",
              event.type == KeyPress ? "KeyPress" : "KeyRelease", event.xkey.keycode,
              event.xkey.state, event.xkey.window, event.xkey.x, event.xkey.y, event.xkey.time);
      return 1;
    case ButtonPress:
    case ButtonRelease:
      logLine("%s button=%u x=%d y=%d state=%u window=0x%lx time=%lu",
              event.type == ButtonPress ? "ButtonPress" : "ButtonRelease", event.xbutton.button,
              event.xbutton.x, event.xbutton.y, event.xbutton.state, event.xbutton.window,
              event.xbutton.time);
      return 1;
    case MotionNotify:
      logLine("MotionNotify x=%d y=%d window=0x%lx state=%u time=%lu", event.xmotion.x,
              event.xmotion.y, event.xmotion.window, event.xmotion.state, event.xmotion.time);
      return 1;
    case FocusIn:
    case FocusOut:
      logLine("%s mode=%d detail=%d serial=%lu send_event=%d window=0x%lx",
              event.type == FocusIn ? "FocusIn" : "FocusOut", event.xfocus.mode,
              event.xfocus.detail, event.xfocus.serial, event.xfocus.send_event,
              event.xfocus.window);
      return 1;
    default:
      logLine("event type=%d", event.type);
      return 0;
  }
}

void standinURLNotify(NPP, const char* url, NPReason reason, void* notifyData) {
  logLine("NPP_URLNotify url=%s reason=%d notify=%p", url ? url : "(null)", reason, notifyData);
}

NPError standinGetValue(NPP, NPPVariable variable, void* value) {
  // The host must pass the address of an NPBool for this variable. Answering 0 says that no XEmbed
  // window is needed; other variables are refused.
  if (variable == NPPVpluginNeedsXEmbed && value) {
    *static_cast<NPBool*>(value) = 0;
    return NPERR_NO_ERROR;
  }
  return NPERR_GENERIC_ERROR;
}

NPError standinSetValue(NPP, NPNVariable, void*) { return NPERR_GENERIC_ERROR; }

}  // namespace

// The format is type, file extensions and description, separated by colons. The string is static,
// so the host has nothing to free.
STANDIN_EXPORT const char* NP_GetMIMEDescription() {
  return "application/x-shockwave-flash:swf:Stand-in player";
}

namespace {

// The variant without NP_Initialize keeps the code, exported by no name.
__attribute__((unused)) NPError initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
  logLine("NP_Initialize browser-size=%u plugin-size=%u", browser ? browser->size : 0,
          plugin ? plugin->size : 0);
  if (!browser || !plugin) return NPERR_INVALID_FUNCTABLE_ERROR;
  // Cleared first because the host's table may be shorter than this struct: if it is 200 bytes
  // long, the entries from byte 200 on stay null and read as unsupported. A longer table is cut to
  // the struct's size.
  std::memset(&g_browser, 0, sizeof g_browser);
  std::memcpy(&g_browser, browser,
              browser->size < sizeof g_browser ? browser->size : sizeof g_browser);
  // A browser call made this early reaches the host before it is ready.
  if (modeHas("hostile") && g_browser.uagent) g_browser.uagent(nullptr);
  plugin->size = sizeof(NPPluginFuncs);
  // The major number goes in the high byte and the minor in the low one, so 1 and 2 would give
  // 258.
  plugin->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  // Entries not assigned from here on keep what the host had put in them.
  plugin->newp = standinNew;
  plugin->destroy = standinDestroy;
  plugin->setwindow = standinSetWindow;
  plugin->newstream = standinNewStream;
  plugin->destroystream = standinDestroyStream;
  plugin->asfile = standinStreamAsFile;
  plugin->writeready = standinWriteReady;
  plugin->write = standinWrite;
  plugin->print = standinPrint;
  plugin->event = standinHandleEvent;
  plugin->urlnotify = standinURLNotify;
  plugin->getvalue = standinGetValue;
  plugin->setvalue = standinSetValue;
  return NPERR_NO_ERROR;
}

}  // namespace

#ifndef NPSTANDIN_WITHOUT_INITIALIZE
// Left out when NPSTANDIN_WITHOUT_INITIALIZE is defined, which gives a library in which a host
// finds no such symbol.
STANDIN_EXPORT NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
  return initialize(browser, plugin);
}
#endif

// Frees nothing: each instance's state goes in standinDestroy, and the copied browser table is
// left as it is.
STANDIN_EXPORT NPError NP_Shutdown() {
  logLine("NP_Shutdown");
  return NPERR_NO_ERROR;
}
