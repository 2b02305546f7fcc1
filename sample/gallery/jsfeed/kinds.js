// One item of each kind the wall knows, and items the plug-in must drop or
// never fetch: a video (mimetype 0; this demo has no film, so only its picture shows), a picture
// (1), a shop item (4, whose details the page gives when the gallery asks),
// a kind the wall shows as a picture (2), an item of an earlier serve (its
// "sn" is stale, so its pictures are never fetched), and one whose "title"
// is a number (dropped whole). Its "width" is a fraction, which passes.
(function () {
  var n = 0;
  function item(kind, title, picture, extra) {
    var it = {title: title, thumb: gallery.thumb(picture), source: gallery.picture(picture),
              itemid: "kind-" + kind + "-" + picture, mimetype: kind, index: n++, sn: gallery.sn};
    for (var key in extra) it[key] = extra[key];
    return it;
  }
  var items = [
    item(0, "A garden walk", 0, {source: "", duration: 12}),
    item(1, "Roses", 1, {width: 640.0, height: 480}),
    item(4, "Watering can", 2, {price: "12.50", listprice: "15.00", credit: 4}),
    item(2, "Garden plan", 3, {}),
    item(1, "Last year's tulips", 4, {sn: gallery.sn - 1})
  ];
  gallery.details["kind-4-2"] = {
    title: "Watering can, 5 l", description: "Galvanised steel, with a brass rose",
    price: "12.50", listprice: "15.00", mimetype: 4, credit: 4,
    DetailPageURL: site + "shop/watering-can.html"
  };
  var mistyped = item(1, "Sunflower", 5, {});
  mistyped.title = 7;
  mistyped.index = 99;
  plugin.setInformation(mistyped);
  for (var i = 0; i < items.length; ++i) plugin.setInformation(items[i]);
  say("feed kinds items 0-" + (items.length - 1) + " state 5");
  plugin.setTransationState(5, 0);
})();
