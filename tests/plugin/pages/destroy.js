// A page that destroys the instance from inside a call the plug-in makes
// into it, as a page that removes the embed would. The address's "case"
// names where:
//   event       the handler of onNotifyEvent, which the control thread's
//               answer to setLumeraMode brings through an asynchronous call
//   event-read  that handler hands over a side menu whose reading destroys
//   read        a getter of a search menu the page hands over
//   settings    a getter of the settings the page hands over
//   player      the hosted player's call into the page (NPN_Evaluate of
//               NPSTANDIN_SCRIPT, "gone()"), once a click on the yellow tile
//               of the feed's only item started it
// The page prints "ok destroyed" once the instance went and "ok quiet"
// when nothing ran for it afterwards, then ends with status 0.
var LIMIT_MS = 180000;
function parameter(key) {
  var match = new RegExp('[?&]' + key + '=([^&#]*)').exec(location.href);
  return match ? decodeURIComponent(match[1]) : '';
}
var which = parameter('case');
var destroyed = [];
var after = [];
function gone() { destroyed.push(harness.destroy()); return 5; }
function trap(o, key, value) {
  Object.defineProperty(o, key, {enumerable: true, configurable: true,
    get: function () { gone(); return value; }});
  return o;
}
function fail(what) { harness.log('FAIL ' + what); harness.exit(1); }
function poll(what, limit, done, then) {
  var waited = 0;
  (function again() {
    if (done()) { then(); return; }
    if (waited >= limit) { fail('waited ' + limit / 1000 + ' s for ' + what); return; }
    waited += 100;
    harness.after(100, again);
  })();
}

// The instance went once; a second later nothing more reached the page.
function finish() {
  poll('the instance to go', LIMIT_MS, function () { return destroyed.length > 0; }, function () {
    if (destroyed.join(',') !== '0') { fail('destroy answered ' + destroyed.join(',')); return; }
    harness.log('ok destroyed');
    var threw = false;
    try { plugin.getVersion(); } catch (e) { threw = true; }
    if (!threw) { fail('the page object still answers'); return; }
    harness.after(1000, function () {
      if (after.length) { fail('called after the destroy: ' + after.join(' ')); return; }
      harness.log('ok quiet');
      harness.exit(0);
    });
  });
}

// The yellow tile of the only item, found on a grid of the plug window.
function findYellow() {
  var points = [];
  for (var y = 4; y < 300; y += 6) {
    for (var x = 4; x < 400; x += 6) {
      var rgb = harness.pixel(x, y);
      if (rgb !== undefined && ((rgb >> 16) & 255) > 150 && ((rgb >> 8) & 255) > 150 && (rgb & 255) < 90) {
        points.push([x, y]);
      }
    }
  }
  return points;
}

// Two handlers, each destroying: only the first one called (in no set
// order) runs.
var handled = 0;
function handlers(handle) {
  for (var n = 0; n < 2; n++) {
    plugin.attachEvent('onNotifyEvent', function () {
      if (handled++) after.push('a second handler');
      handle();
    });
  }
}
if (which === 'event') {
  handlers(gone);
  plugin.setLumeraMode(1, 7, 0);
  finish();
} else if (which === 'event-read') {
  handlers(function () {
    plugin.setSideMenu([trap({link: '#t=garden'}, 'title', 'Garden'), {title: 'Trees'}]);
  });
  plugin.setLumeraMode(1, 7, 0);
  finish();
} else if (which === 'read') {
  plugin.setSearchMenu({web: {name: 'Web', icon: 'thumbs/w.png', list: {
    e: trap({icon: 'thumbs/e.png', link: '#t=e'}, 'name', 'E'), f: {name: 'F', icon: 'thumbs/f.png'}}},
    more: {name: 'More', icon: 'thumbs/m.png'}});
  finish();
} else if (which === 'settings') {
  plugin.setProperty(trap({fontscale: '1'}, 'rownum', '3'));
  finish();
} else if (which === 'player') {
  plugin.init(0);
  plugin.setFilename('libnpstandin.so');
  plugin.serve('index.html#t=player', 1);
  var tile = [];
  poll('the yellow tile', LIMIT_MS, function () { tile = findYellow(); return tile.length > 4; }, function () {
    var x = 0, y = 0;
    for (var i = 0; i < tile.length; i++) { x += tile[i][0]; y += tile[i][1]; }
    x = Math.round(x / tile.length);
    y = Math.round(y / tile.length);
    (function click() {
      if (destroyed.length) return;
      harness.move(x, y);
      harness.after(500, function () {
        if (destroyed.length) return;
        harness.click(x, y, 1);
        harness.after(5000, click);
      });
    })();
  });
  finish();
} else {
  fail('no case ' + which);
}
