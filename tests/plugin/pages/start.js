// The gallery as a page starts it: the first frame over the default
// background, the focus rules of the gallery window, the row and shape
// commands and a background picture from "./bg/" (a green one, which the
// test puts there). Every wait polls with a generous limit.
var failures = 0;
function check(ok, what) {
  harness.log((ok ? "ok " : "FAIL ") + what);
  if (!ok) failures++;
}

var LIMIT_MS = 90000;
// Runs `then` once `done()` holds; fails `what` when the limit passes first.
function waitFor(what, done, then) {
  var waited = 0;
  (function poll() {
    if (done()) { then(true); return; }
    if (waited >= LIMIT_MS) { check(false, what + " within " + LIMIT_MS / 1000 + " s"); then(false); return; }
    waited += 100;
    harness.after(100, poll);
  })();
}
function hex(n) { return "0x" + Number(n).toString(16); }
// Near a colour 0xRRGGBB, each channel within `tolerance`.
function near(rgb, want, tolerance) {
  if (rgb === undefined) return false;
  for (var shift = 0; shift <= 16; shift += 8) {
    if (Math.abs(((rgb >> shift) & 255) - ((want >> shift) & 255)) > tolerance) return false;
  }
  return true;
}
function brightness(rgb) { return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255); }

var BG_TOP = 0x1c5a78;  // bg.jpg's top colour
var GREEN = 0x20c040;   // the picture in ./bg/
var plug = harness.plugWindow();
var cookies = [];
plugin.attachEvent("onChangeCookieValue", function (name, value) { cookies.push(name + "=" + value); });
plugin.init(0);

var steps = [
  function (next) {
    waitFor("the default background at the top", function () {
      return near(harness.pixel(20, 4), BG_TOP, 24);
    }, function (ok) {
      if (ok) {
        check(brightness(harness.pixel(20, 200)) < brightness(harness.pixel(20, 4)),
              "the background darkens downwards, as bg.jpg does");
      }
      next();
    });
  },
  function (next) {
    // The first map of the gallery window gives it the focus.
    waitFor("the gallery window takes the focus when it is mapped", function () {
      var f = harness.focus();
      return f !== undefined && f > 1 && f !== plug;
    }, function (ok) {
      gallery = harness.focus();
      harness.log("gallery-focus " + hex(gallery));
      next();
    });
  },
  function (next) {
    plugin.setWallHeight(1);
    plugin.setWallHeight(0);
    waitFor("two row changes", function () { return cookies.length >= 2; }, function () {
      check(cookies.join(" ") === "rownum=3 rownum=2", "setWallHeight 1 then 0 gives 3 then 2 rows: " + cookies);
      next();
    });
  },
  function (next) {
    // Round the six shapes and back: the gallery keeps drawing.
    for (var i = 0; i < 6; i++) plugin.setSceneStyle(1);
    plugin.setSceneStyle(0);
    plugin.setSceneStyle(1);
    waitFor("the background still drawn after the shapes", function () {
      return near(harness.pixel(20, 4), BG_TOP, 24);
    }, function () { next(); });
  },
  function (next) {
    plugin.setBGImage(1);
    waitFor("the ./bg/ picture forward", function () { return near(harness.pixel(20, 4), GREEN, 40); },
            function (ok) { check(ok, "setBGImage(1) shows the ./bg/ picture"); next(); });
  },
  function (next) {
    plugin.setBGImage(0);
    waitFor("the ./bg/ picture backward", function () { return near(harness.pixel(20, 150), GREEN, 40); },
            function (ok) { check(ok, "setBGImage(0) shows the same picture"); next(); });
  },
  function (next) {
    plugin.setMouseDown(0);
    waitFor("setMouseDown gives the focus back", function () { return harness.focus() !== gallery; },
            function () { next(); });
  },
  function (next) {
    // A wheel click leaves the focus where it is. What is not to happen
    // can only be watched for a while; the left click after it must then
    // bring the focus.
    harness.click(350, 250, 4);  // inside the plug window at either offset
    var watched = 0;
    var moved = false;
    (function watch() {
      if (harness.focus() === gallery) moved = true;
      if (watched >= 2000) {
        check(!moved, "a wheel click does not focus the gallery window");
        next();
        return;
      }
      watched += 100;
      harness.after(100, watch);
    })();
  },
  function (next) {
    harness.click(350, 250, 1);
    waitFor("a left click focuses the gallery window", function () { return harness.focus() === gallery; },
            function (ok) { check(ok, "a left click gives the gallery window the focus"); next(); });
  },
];
var gallery = 0;
(function run(i) {
  if (i === steps.length) { harness.exit(failures ? 1 : 0); return; }
  steps[i](function () { run(i + 1); });
})(0);
