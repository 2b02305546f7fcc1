#!/usr/bin/python3
"""A small QtWebKit browser for trying pages with plug-ins.

Opens URL in a QWebView with plug-ins on (QtWebKit finds them through
QTWEBKIT_PLUGIN_PATH, ~/.mozilla/plugins and /usr/lib/mozilla/plugins),
then runs the steps given after it, in order:

  --wait EXPR       until the page's EXPR is true (a generous limit: --limit)
  --eval CODE       run CODE in the page
  --print EXPR      print "EXPR = value"
  --move X,Y        pointer over the view's point X,Y
  --click X,Y       left click there; --dclick X,Y a double click
  --key NAME        a key press and release (Qt key name: Right, Escape, A)
  --shot FILE.png   save what the view shows
  --changed         until the view differs from the last --shot
  --sleep S         let the page run for S seconds
  --pixel-wait X,Y,RRGGBB,TOL   until the view's pixel is within TOL of the colour
  --close           close the page (the plug-ins' instances go) and go on
  --settle          until the view has not changed for three seconds
  --threads         print "threads N", the browser process's thread count
  --segments        print "segments N", the shared memory segments it made (ipcs -m)

Without steps it stays open until the window is closed. Exit status 0
when every step held, 1 when one failed (named on stderr).
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

from PyQt5.QtCore import QEvent, QPoint, Qt, QTimer, QUrl
from PyQt5.QtGui import QKeyEvent, QMouseEvent
from PyQt5.QtWebKit import QWebSettings
from PyQt5.QtWebKitWidgets import QWebPage, QWebView
from PyQt5.QtWidgets import QApplication


def parse(argv):
    url, size, limit, steps = None, (1024, 600), 120.0, []
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--size":
            w, h = argv[i + 1].split("x")
            size = (int(w), int(h))
            i += 2
        elif a == "--limit":
            limit = float(argv[i + 1])
            i += 2
        elif a in ("--close", "--threads", "--segments", "--settle", "--changed"):
            steps.append((a, None))
            i += 1
        elif a.startswith("--"):
            steps.append((a, argv[i + 1]))
            i += 2
        else:
            url = a
            i += 1
    if not url:
        sys.exit(__doc__)
    return url, size, limit, steps


X11 = ctypes.CDLL(ctypes.util.find_library("X11"))
X11.XOpenDisplay.restype = ctypes.c_void_p
X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
X11.XStringToKeysym.restype = ctypes.c_ulong
X11.XStringToKeysym.argtypes = [ctypes.c_char_p]
X11.XKeysymToKeycode.restype = ctypes.c_ubyte
X11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


def own_segments():
    """The System V shared memory segments this process created."""
    listed = subprocess.run(["ipcs", "-m", "-p"], capture_output=True, text=True).stdout
    mine = str(os.getpid())
    # Lines: shmid owner cpid lpid
    return sum(1 for line in listed.splitlines()
               if len(line.split()) >= 4 and line.split()[0].isdigit() and line.split()[2] == mine)


class Page(QWebPage):
    def javaScriptConsoleMessage(self, message, line, source):
        print("console: %s (%s:%d)" % (message, source, line), flush=True)


class Browser:
    def __init__(self, url, size, limit, steps):
        self.app = QApplication.instance() or QApplication(sys.argv[:1])
        QWebSettings.globalSettings().setAttribute(QWebSettings.PluginsEnabled, True)
        QWebSettings.globalSettings().setAttribute(QWebSettings.JavascriptEnabled, True)
        self.view = QWebView()
        self.view.setPage(Page(self.view))
        self.view.resize(*size)
        self.view.page().mainFrame().setScrollBarPolicy(Qt.Vertical, Qt.ScrollBarAlwaysOff)
        self.view.page().mainFrame().setScrollBarPolicy(Qt.Horizontal, Qt.ScrollBarAlwaysOff)
        self.x_display = X11.XOpenDisplay(None)
        self.limit = limit
        self.steps = list(steps)
        self.status = 0
        self.shot = None
        self.loaded = False
        self.view.loadFinished.connect(self.on_loaded)
        self.view.show()
        self.view.load(QUrl(url))

    def js(self, code):
        return self.view.page().mainFrame().evaluateJavaScript(code)

    def on_loaded(self, ok):
        if self.loaded:
            return
        self.loaded = True
        print("loaded: %s" % ok, flush=True)
        if self.steps:
            QTimer.singleShot(0, self.next_step)

    def fail(self, what):
        print("FAIL %s" % what, file=sys.stderr, flush=True)
        self.status = 1
        self.app.exit(1)

    def point(self, text):
        x, y = (int(v) for v in text.split(","))
        return QPoint(x, y)

    def mouse(self, kind, where, buttons=Qt.LeftButton):
        target = self.view
        event = QMouseEvent(kind, where, Qt.LeftButton if kind != QEvent.MouseMove else Qt.NoButton,
                            buttons, Qt.NoModifier)
        QApplication.sendEvent(target, event)

    def key(self, name):
        code = getattr(Qt, "Key_" + name)
        text = name if len(name) == 1 else ""
        # The plug-in gets an X key record made from the native fields.
        keysym = X11.XStringToKeysym(name.encode())
        keycode = X11.XKeysymToKeycode(self.x_display, keysym)
        for kind in (QEvent.KeyPress, QEvent.KeyRelease):
            QApplication.sendEvent(self.view, QKeyEvent(kind, code, Qt.NoModifier, keycode, keysym, 0, text))

    def pixel(self, where):
        image = self.view.grab().toImage()
        return image.pixel(where) & 0xFFFFFF

    def poll(self, what, done, then):
        self.poll_every(100, what, done, then)

    def poll_every(self, ms, what, done, then):
        deadline = time.monotonic() + self.limit

        def tick():
            if done():
                then()
            elif time.monotonic() > deadline:
                self.fail("%s within %g s" % (what, self.limit))
            else:
                QTimer.singleShot(ms, tick)
        tick()

    def next_step(self):
        if not self.steps:
            self.app.exit(self.status)
            return
        step, value = self.steps.pop(0)
        go_on = lambda: QTimer.singleShot(0, self.next_step)
        print("step %s %s" % (step, value if value is not None else ""), flush=True)
        if step == "--wait":
            self.poll(value, lambda: bool(self.js(value)), go_on)
        elif step == "--eval":
            self.js(value)
            go_on()
        elif step == "--print":
            print("%s = %s" % (value, self.js(value)), flush=True)
            go_on()
        elif step == "--move":
            self.mouse(QEvent.MouseMove, self.point(value), Qt.NoButton)
            go_on()
        elif step in ("--click", "--dclick"):
            where = self.point(value)
            self.mouse(QEvent.MouseMove, where, Qt.NoButton)
            self.mouse(QEvent.MouseButtonPress, where)
            self.mouse(QEvent.MouseButtonRelease, where, Qt.NoButton)
            if step == "--dclick":
                self.mouse(QEvent.MouseButtonDblClick, where)
                self.mouse(QEvent.MouseButtonRelease, where, Qt.NoButton)
            go_on()
        elif step == "--key":
            self.key(value)
            go_on()
        elif step == "--shot":
            self.shot = self.view.grab().toImage()
            self.shot.save(value)
            go_on()
        elif step == "--changed":
            # A key or click is handled on the plug-in's own threads: its
            # first frame may come late on a busy machine.
            self.poll("the view to change", lambda: self.view.grab().toImage() != self.shot, go_on)
        elif step == "--sleep":
            QTimer.singleShot(int(float(value) * 1000), go_on)
        elif step == "--pixel-wait":
            x, y, colour, tolerance = value.split(",")
            want, tol = int(colour, 16), int(tolerance)

            def near():
                got = self.pixel(QPoint(int(x), int(y)))
                return all(abs(((got >> s) & 255) - ((want >> s) & 255)) <= tol for s in (0, 8, 16))
            self.poll("pixel %s,%s near %s" % (x, y, colour), near, go_on)
        elif step == "--threads":
            print("threads %d" % len(os.listdir("/proc/self/task")), flush=True)
            go_on()
        elif step == "--settle":
            state = {"last": None, "same": 0}

            # Three seconds unchanged: a picture still loading may hold the
            # frames back for a second in the middle of a move.
            def same():
                now = self.view.grab().toImage()
                state["same"] = state["same"] + 1 if now == state["last"] else 0
                state["last"] = now
                return state["same"] >= 3
            self.poll_every(1000, "the page to settle", same, go_on)
        elif step == "--segments":
            print("segments %d" % own_segments(), flush=True)
            go_on()
        elif step == "--close":
            self.view.setHtml("<html><body>closed</body></html>")
            QTimer.singleShot(500, go_on)
        else:
            self.fail("unknown step " + step)

    def run(self):
        return self.app.exec_()


def main():
    url, size, limit, steps = parse(sys.argv[1:])
    status = Browser(url, size, limit, steps).run()
    sys.exit(status)


if __name__ == "__main__":
    main()
