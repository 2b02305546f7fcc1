// The demo gallery's page: it attaches every event of the plug-in, gives it
// the translations, the side menu and the search menu, and serves the
// address it was opened with. The feed scripts under jsfeed/ run in this
// page and push their items through `gallery.push`.
//
// In a browser the embedding page (index.html) names the plug-in `plugin`;
// npharness binds `plugin` itself and offers `harness.log`.
var say = typeof harness !== "undefined" ? harness.log : function (t) { console.log(t); };

// The folder of the page, with its "/": pictures and feeds lie below it.
var site = location.href.replace(/[?#].*$/, "").replace(/[^\/]*$/, "");

// A query parameter of the page's address ("?pictures=/home/me/Pictures").
function pageParameter(name) {
  var query = location.href.replace(/#.*$/, "");
  var match = new RegExp("[?&]" + name + "=([^&]*)").exec(query);
  return match ? decodeURIComponent(match[1]) : "";
}

var gallery = {
  sn: 0,          // the serve number of the current address
  pushed: {},     // items each feed has pushed since its address was served
  details: {},    // the shop items' details by "itemid", for setDetailedInfo

  serve: function (fragment) {
    gallery.sn += 1;
    gallery.pushed = {};
    var address = location.href.replace(/#.*$/, "") + "#" + fragment;
    say("serve " + address + " " + gallery.sn);
    plugin.serve(address, gallery.sn);
  },

  // Pushes the next `size` of the feed's `total` items, made by `item(i)`,
  // then tells the plug-in whether more are to come: state 2 lets the wall
  // fetch the feed again, 5 ends it.
  push: function (feed, total, size, item) {
    var first = gallery.pushed[feed] || 0;
    var end = Math.min(total, first + size);
    for (var i = first; i < end; ++i) plugin.setInformation(item(i));
    gallery.pushed[feed] = end;
    say("feed " + feed + " items " + first + "-" + (end - 1) + " state " + (end < total ? 2 : 5));
    plugin.setTransationState(end < total ? 2 : 5, 0);
  },

  picture: function (i) { return site + "pictures/" + (i < 9 ? "0" : "") + (i + 1) + ".png"; },
  thumb: function (i) { return site + "thumbs/" + (i < 9 ? "0" : "") + (i + 1) + ".png"; }
};

// Every event the plug-in raises is logged; some of them act.
var events = {
  onReady: null,
  onNotifyEvent: null,
  onStartQuery: null,
  onRequestNextPage: null,
  onRequestUrl: null,
  onRequestMedia: null,
  onChangeCookieValue: null,
  onSlideShowModeChanged: null,
  // The wait was given up: the search menu offers something else.
  onCancelSearching: function () { plugin.switchSearchMenu(1); },
  onRequestHash: null,
  // A menu row or search entry names the address to serve, encoded once.
  onServeMenuList: function (link) { gallery.serve(decodeURIComponent(link)); },
  onSearchMenu: function (link) { gallery.serve(decodeURIComponent(link)); },
  // A shop item's details, asked for when its full picture is.
  onRequestDetailedInfo: function (sn, itemid, mediaid) {
    var detail = gallery.details[itemid];
    if (!detail || sn !== gallery.sn) return;
    detail.id = mediaid;
    detail.sn = sn;
    plugin.setDetailedInfo(detail);
    say("setDetailedInfo " + itemid + " " + mediaid);
  }
};
Object.keys(events).forEach(function (name) {
  say("attachEvent " + name);
  plugin.attachEvent(name, function () {
    say("event " + name + "(" + Array.prototype.slice.call(arguments).join(",") + ")");
    if (events[name]) events[name].apply(null, arguments);
  });
});

say("init");
plugin.init(0);
say("setTooltipMsg");
plugin.setTooltipMsg({
  "Searching...": "Searching the garden...",
  "Loading...": "Loading...",
  "No Data": "Nothing grows here"
});

// Three rows: at the wall's own camera distance a window of this page's
// shape (1024x600 and the like) shows three rows all but a few pixels of
// the outer two; more reach past the top edge and under the bottom bar.
// The bar's rows button and the zoom keys give more.
say("setProperty");
plugin.setProperty({rownum: "3"});

// The local-file row opens the folder the page was given, else the plug-in's own.
var folder = pageParameter("pictures");
var localLink = "m%3Dlocalfile" + (folder ? encodeURIComponent("&ml=" + folder) : "");
say("setSideMenu");
// The title rows show their pictures in the menu's strip at the left edge,
// their "_hover" twins under the pointer and while picked; a title without
// a picture leaves the strip empty and its rows without their box.
plugin.setSideMenu([
  {title: "Garden", icon: site + "icons/garden.png", level: "0", index: "0", rows: [
    {title: "Flowers", link: "m%3Dflowers", level: "1", index: "0"},
    {title: "All kinds", link: "m%3Dkinds", level: "1", index: "1"},
    {title: "Empty bed", link: "m%3Dnothing", level: "1", index: "2"},
    // No feed for it is out yet: the wall waits, "Loading...", until the
    // wait dialog is closed.
    {title: "Greenhouse", link: "m%3Dgreenhouse", level: "1", index: "3"}
  ]},
  {title: "My pictures", icon: site + "icons/pictures.png", link: localLink, level: "0", index: "1"}
]);
say("setSearchMenu");
plugin.setSearchMenu({
  garden: {name: "Garden", link: "t%3Dflowers", defaultIndex: 0, entries: {
    flowers: {name: "Flowers", link: "t%3Dflowers"},
    weeds: {name: "Weeds", link: "t%3Dnothing"}
  }},
  shop: {name: "Shop", link: "t%3Dkinds", entries: {
    kinds: {name: "All kinds", link: "t%3Dkinds"}
  }}
});

// The address the page was opened with chooses what the wall shows first;
// without one the garden's flowers, their row picked in the side menu.
var opened = location.href.indexOf("#") >= 0 ? location.href.replace(/^[^#]*#/, "") : "m=flowers";
gallery.serve(opened);
