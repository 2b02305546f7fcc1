// A page that hands over far more than the plug-in takes: side menus of
// 200,000 rows (in groups and in one list), objects of 5000 keys, a search menu of 6000 groups and
// entries, more items than one serve keeps. The plug-in reads up to its
// bounds and says so in its log (bounds_page.sh checks the lines); the page
// checks that the plug-in goes on working afterwards: an event still comes
// and the version still answers; a later serve takes items again.
var failures = 0;
function check(ok, what) {
  harness.log((ok ? "ok " : "FAIL ") + what);
  if (!ok) failures++;
}
var i, g;
// 200,000 rows in 200 groups, then in one list.
var groups = [];
for (g = 0; g < 200; g++) {
  var group = {title: "group " + g, rows: []};
  for (i = 0; i < 1000; i++) group.rows.push({title: "row " + i, link: "#t=r" + i});
  groups.push(group);
}
plugin.setSideMenu(groups);
var rows = [];
for (i = 0; i < 200000; i++) rows.push({title: "row " + i, link: "#t=r" + i});
plugin.setSideMenu(rows);

var texts = {};
for (i = 0; i < 5000; i++) texts["text " + i] = "translation " + i;
plugin.setTooltipMsg(texts);
texts.rownum = "3";
plugin.setProperty(texts);

var search = {};
for (g = 0; g < 20; g++) {
  var list = {};
  for (i = 0; i < 300; i++) list["e" + i] = {name: "entry " + i, link: "#t=e" + i};
  search["g" + g] = {name: "group " + g, link: "#t=g" + g, list: list};
}
plugin.setSearchMenu(search);

// One item of many keys, then the items of one serve past its bound.
var item = {index: 0, sn: 1, mimetype: 1, title: "Rose"};
for (i = 0; i < 5000; i++) item["extra" + i] = i;
plugin.serve("index.html#t=many", 1);
plugin.setInformation(item);
var ITEMS = parseInt((/[?&]items=(\d+)/.exec(location.href) || [0, "100001"])[1], 10);
var small = {index: 0, sn: 1, mimetype: 1, title: "Tulip"};
for (i = 1; i < ITEMS; i++) plugin.setInformation(small);
plugin.setTransationState(5, 0);
harness.log("handed over");

var notified = 0;
plugin.attachEvent("onNotifyEvent", function () { notified++; });
plugin.setLumeraMode(1, 7, 0);
var waited = 0;
(function wait() {
  if (notified === 0 && waited < 60000) {
    waited += 100;
    harness.after(100, wait);
    return;
  }
  check(notified === 1, "an event still comes after the bounds (" + notified + ")");
  check(plugin.getVersion() === "0.1.20.0", "the version still answers");
  // A later serve takes items again: bounds_page.sh finds no second line
  // of the item bound.
  plugin.serve("index.html#t=few", 8);
  plugin.setInformation({index: 0, sn: 8, mimetype: 1, title: "Daisy"});
  plugin.setTransationState(5, 0);
  harness.exit(failures ? 1 : 0);
})();
