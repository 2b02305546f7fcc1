// The gallery drawn into the page (wmode=opaque): the default background on
// screen through the browser's repaints, no repaint while the wall stands
// still, a wall key that moves it asks for repaints again. One poll every
// 100 ms walks the stages, each with a generous limit.
var BG_TOP = 0x1c5a78;  // bg.jpg's top colour
var LIMIT_TICKS = 1200;

function closeTo(rgb, want) {
  if (rgb === undefined) return false;
  return [0, 8, 16].every(function (shift) {
    return Math.abs(((rgb >> shift) & 255) - ((want >> shift) & 255)) <= 24;
  });
}

var stages = [
  ["the background drawn into the page", function () { return closeTo(harness.pixel(20, 4), BG_TOP); }],
  // Still: no repaint for two seconds.
  ["the wall goes still", function (s) {
    var now = harness.repaints();
    if (now !== s.last) { s.last = now; s.quiet = 0; return false; }
    return ++s.quiet >= 20;
  }],
  ["no repaint while the wall stands still", function (s) {
    if (s.still === undefined) s.still = harness.repaints();
    if (harness.repaints() !== s.still) return "repainted";
    if (++s.waited < 15) return false;
    harness.click(200, 150, 1);
    harness.key("Right");
    return true;
  }],
  ["a wall key asks for repaints", function (s, shared) { return harness.repaints() > shared.still; }],
];

if (harness.repaints() === undefined) {
  harness.log("FAIL the instance draws in a window");
  harness.exit(1);
} else {
  plugin.init(0);
  var stage = 0, ticks = 0, state = {}, shared = {};
  (function poll() {
    var name = stages[stage][0];
    var done = stages[stage][1](state, shared);
    if (state.still !== undefined) shared.still = state.still;
    if (done === true) {
      harness.log("ok " + name);
      stage++;
      ticks = 0;
      state = {};
      if (stage === stages.length) { harness.exit(0); return; }
    } else if (done || ++ticks > LIMIT_TICKS) {
      harness.log("FAIL " + name + (done ? ": " + done : " within " + LIMIT_TICKS / 10 + " s"));
      harness.exit(1);
      return;
    }
    harness.after(100, poll);
  })();
}
