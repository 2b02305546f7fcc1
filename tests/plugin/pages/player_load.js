// Names the hosted player library given after "?name=" in the page address;
// the mode switch queued behind the name comes back once the controller has
// handled it, and the page ends.
var name = window.location.href.split('?name=')[1] || '';
plugin.attachEvent('onNotifyEvent', function () {
  harness.log('player named: ' + name);
  harness.exit(0);
});
plugin.setFilename(name);
plugin.setLumeraMode(1, 1, 0);
