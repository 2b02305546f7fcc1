// The hosted player as a page plays it: the page names the player library
// (the address's "name"), serves "#t=player", whose feed pushes one item
// of "mimetype" 0 with a yellow thumbnail; a click on the yellow tile plays
// the item there; once the player's red and green stripes show, Escape
// closes the item again. Each wait polls with a generous limit; a click
// that does not start the player is repeated.
var LIMIT_MS = 180000;
// The address's "?name=LIB&shot=FILE.png": the player library, and where the
// stripes' screenshot goes.
function parameter(key) {
  var match = new RegExp('[?&]' + key + '=([^&#]*)').exec(location.href);
  return match ? decodeURIComponent(match[1]) : '';
}
var name = parameter('name') || 'libnpstandin.so';
var shot = parameter('shot');

// Plug-window points of the colour `match` accepts, on a grid.
function find(match) {
  var points = [];
  for (var y = 4; y < 300; y += 6) {
    for (var x = 4; x < 400; x += 6) {
      var rgb = harness.pixel(x, y);
      if (rgb !== undefined && match((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255)) points.push([x, y]);
    }
  }
  return points;
}
function yellow(r, g, b) { return r > 150 && g > 150 && b < 90; }
function red(r, g, b) { return r > 150 && g < 80 && b < 80; }
function green(r, g, b) { return g > 150 && r < 80 && b < 80; }
function middle(points) {
  var x = 0, y = 0;
  for (var i = 0; i < points.length; i++) { x += points[i][0]; y += points[i][1]; }
  return [Math.round(x / points.length), Math.round(y / points.length)];
}

// Calls `then(true)` once `done()` holds, or `then(false)` after `limit` ms.
function poll(what, limit, done, then) {
  var waited = 0;
  (function again() {
    if (done()) { then(true); return; }
    if (waited >= limit) { harness.log('waited ' + limit / 1000 + ' s for ' + what); then(false); return; }
    waited += 100;
    harness.after(100, again);
  })();
}
function fail(what) { harness.log('FAIL ' + what); harness.exit(1); }

plugin.init(0);
plugin.setFilename(name);
plugin.serve('index.html#t=player', 1);
var tile = [];
poll('the yellow tile', LIMIT_MS, function () { tile = find(yellow); return tile.length > 4; }, function (ok) {
  if (!ok) { fail('no yellow tile'); return; }
  var at = middle(tile);
  harness.log('tile at ' + at[0] + ',' + at[1]);
  var clicks = 0;
  (function click() {
    if (clicks * 20000 >= LIMIT_MS) { fail('no stripes after ' + clicks + ' clicks'); return; }
    clicks++;
    harness.move(at[0], at[1]);
    // The wall sees what the pointer is over once it has drawn a frame.
    harness.after(500, function () {
      harness.click(at[0], at[1], 1);
      poll('the stripes', 20000, function () {
        return find(red).length > 4 && find(green).length > 4;
      }, function (shown) {
        if (!shown) { click(); return; }
        harness.log('stripes after ' + clicks + ' click(s)');
        if (shot) harness.shot(shot);
        // Escape closes the playing item as a click beside it would: the
        // stripes go and the tile's own picture is back.
        harness.key('Escape');
        poll('the item closed by Escape', LIMIT_MS, function () {
          return find(red).length === 0 && find(green).length === 0 && find(yellow).length > 4;
        }, function (closed) {
          if (!closed) { fail('Escape left the item playing'); return; }
          harness.log('closed by Escape');
          harness.exit(0);
        });
      });
    });
  })();
});
