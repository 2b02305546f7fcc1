// Thirty flowers in two batches: the first twenty end with state 2, so the
// wall fetches this feed again for the last ten, which end with state 5.
gallery.push("flowers", 30, 20, function (i) {
  var item = {
    title: "Flower " + (i + 1),
    thumb: gallery.thumb(i),
    source: gallery.picture(i),
    itemid: "flower-" + (i + 1),
    mimetype: 1,
    index: i,
    sn: gallery.sn,
    ownername: "Garden club",
    ownerurl: site + "club.html",
    description: "Picture " + (i + 1) + " of the garden",
    // 13 April 2011 plus a day for each flower, in milliseconds.
    dateupload: 1302652800000 + i * 86400000,
    views: 100 + i,
    width: 640,
    height: 480
  };
  // The first flower's link asks the page; the second's opens the club's page.
  if (i === 0) item.contentlink = "cbRequestHash:abc";
  if (i === 1) item.contentlink = site + "club.html";
  return item;
});
