// The plug-in's front door as a page sees it: the version, the method
// names, the one scriptable object, event registration and the switch
// cycle of "setLumeraMode" with its "onNotifyEvent".
var failures = 0;
function check(ok, what) {
  harness.log((ok ? "ok " : "FAIL ") + what);
  if (!ok) failures++;
}

check(plugin.getVersion() === "0.1.20.0", "getVersion gives 0.1.20.0");
check(plugin.getVersion(1) === undefined, "getVersion with an argument gives undefined");

var methods = ["serve", "setLumeraMode", "setInformation", "setDetailedInfo", "setSearchMenu",
  "setSideMenu", "setProperty", "switchSearchMenu", "setTransationState", "setSceneStyle",
  "setWallHeight", "setBGImage", "setMouseDown", "unregFunc", "init", "setFilename",
  "attachEvent", "getVersion", "setTooltipMsg"];
var missing = methods.filter(function (name) { return !(name in plugin); });
check(missing.length === 0, "all 19 methods are there" + (missing.length ? ": missing " + missing : ""));
var strangers = ["check", "getversion", "GetVersion", "serve ", "", "toString", "0", "onReady"];
var found = strangers.filter(function (name) { return name in plugin; });
check(found.length === 0, "no other name is a method" + (found.length ? ": " + found : ""));
check(typeof plugin.getVersion === "function",
      "a method reads as a function");
var threw = false;
try { plugin.noSuchMethod(); } catch (e) { threw = true; }
check(threw, "an unknown method is a script error");

var refs = harness.refCount(plugin);
var again = harness.scriptable();
check(again === plugin, "a second request hands out the same object");
check(harness.refCount(plugin) === refs + 1, "each request adds one reference");

check(plugin.unregFunc(1, "x", {}) === undefined, "unregFunc takes anything and gives undefined");
check(plugin.setMouseDown(1) === undefined, "setMouseDown gives undefined");
check(plugin.setMouseDown("x") === undefined, "setMouseDown with a string gives undefined");

var notified = [];
var readyCalls = 0;
function onNotify(a, b) { notified.push([a, b]); }
function onReady() { readyCalls++; }
plugin.attachEvent("onNotifyEvent", onNotify);
plugin.attachEvent("onReady", onReady);
plugin.attachEvent("onNotifyEvent", onReady);  // the first name stays
check(harness.refCount(onReady) === 1, "a callback attached twice holds one reference");
function stray() { notified.push(["stray"]); }
plugin.attachEvent("onNotifyEvent", stray, 1);  // three arguments: nothing
plugin.attachEvent("onNotifyEvent", 5);         // a number as callback: nothing
check(harness.refCount(stray) === 0, "a refused attachEvent holds no reference");

plugin.setLumeraMode(1, 7, 0);
plugin.setLumeraMode(2, 8, 0);  // refused: the first switch is pending

function later(ms, step) { harness.after(ms, step); }

later(800, function () {
  check(notified.length === 1, "one onNotifyEvent after setLumeraMode (got " + notified.length + ")");
  check(notified.length > 0 && notified[0][0] === 1 && notified[0][1] === 0,
        "onNotifyEvent carries 1, 0");
  check(readyCalls === 0, "the callback kept its first name");
  plugin.setLumeraMode(1, 7, 0);  // same mode and serve number: nothing posted
  later(600, function () {
    check(notified.length === 1, "a repeated setLumeraMode posts nothing");
    plugin.setLumeraMode(1, 8, 0);  // a new serve number starts a new switch
    later(800, function () {
      check(notified.length === 2, "a new serve number starts a new switch");
      harness.log("destroy " + harness.destroy());
      var counters = harness.counters();
      var left = Object.keys(counters).filter(function (name) {
        return counters[name] !== (name === "NPP_ModuleObjectCount" ? 1 : 0);
      });
      check(left.length === 0, "every instance counter is 0 after destroy" + (left.length ? ": " + left : ""));
      harness.exit(failures ? 1 : 0);
    });
  });
});
