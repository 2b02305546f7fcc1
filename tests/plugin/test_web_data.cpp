// The web data of a served address: its feed address, the items a page
// pushes and what becomes of their fields, picture requests, clicked
// links, and the web media source over it.
#include "page_bridge_fixture.h"

#include <stdlib.h>
#include <time.h>

#include <list>

#include "web/global_resource_provider.h"
#include "page/lumera_js_object.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "web/lumera_web_image_source.h"
#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/MediaInformation.h"
#include "model/MediaInputStream.h"
#include "pages/PageTexts.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::MediaInformation;

namespace {
const char kPage[] = "http://127.0.0.1:1/site/index.html#t=flowers";
}  // namespace

TEST(WebDataAddress, ParametersAndFeedNames) {
  // "t" wins over "m" wherever it stands. A parameter that is present but empty counts as found,
  // yet gives no valid name. Names are taken undecoded, so "a%2Fb" keeps its percent sign and is
  // refused, while letters, digits, underscore and hyphen pass in "Flower_Shop-2".
  struct Case {
    const char* address;
    bool found;   // "t" or "m" present
    const char* name;
    bool valid;
  } cases[] = {
      {"#t=abc&m=x", true, "abc", true},
      {"#m=photo", true, "photo", true},
      {"#m=photo&t=abc", true, "abc", true},
      {"index.html#t=", true, "", false},
      {"index.html", false, "", false},
      {"#t=../x", true, "../x", false},
      {"#t=a%2Fb", true, "a%2Fb", false},
      {"#t=Flower_Shop-2", true, "Flower_Shop-2", true},
      {"#t=a.js?x", true, "a.js?x", false},
  };
  for (const Case& c : cases) {
    std::string t, m;
    // The "m" lookup runs only when "t" is missing, the same order of preference that feedName
    // follows.
    const bool found = LumeraWebData::getURLParameter(c.address, "t", t) ||
                       LumeraWebData::getURLParameter(c.address, "m", m);
    EXPECT_EQ(found, c.found) << c.address;
    EXPECT_EQ(LumeraWebData::feedName(c.address), c.name) << c.address;
    EXPECT_EQ(LumeraWebData::isValidFeedName(c.name), c.valid) << c.address;
  }
}

TEST(WebDataAddress, WindowAddressesAreWebAddressesOnly) {
  const std::string folder = "http://127.0.0.1:8000/site/";
  // An empty result means that no window is opened. The scheme is compared without regard to case,
  // so "HTTPS:" passes unchanged and "JavaScript:" is refused. One leading slash resolves against
  // the host, but two would name another host and are refused.
  struct Case {
    const char* link;
    const char* opened;
  } cases[] = {
      {"http://example.org/a", "http://example.org/a"},
      {"HTTPS://example.org/a", "HTTPS://example.org/a"},
      {"item/7.html", "http://127.0.0.1:8000/site/item/7.html"},
      {"/top.html", "http://127.0.0.1:8000/top.html"},
      {"javascript:alert(1)", ""},
      {"JavaScript:alert('/')", ""},
      {"file:///etc/passwd", ""},
      {"data:text/html,x", ""},
      {"//elsewhere.org/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LumeraWebData::windowAddress(c.link, folder), c.opened) << c.link;
  }
  // A page read from disk resolves nothing.
  EXPECT_EQ(LumeraWebData::windowAddress("a.html", "file:///home/site/"), "");
}

// Each item has two stream records, a preview and a full picture. The item's own fields hang on
// the preview, while the full picture's record gets its information only from later details.
class WebData : public PageBridge {
 protected:
  // The item record of item `i`.
  MediaInformation* itemRecord(uint32_t i) {
    // The flag picks the preview. A position beyond the items gives a null record, which is passed
    // on as null.
    LumeraStreamOperator* preview = data->ogl_getLumeraStreamOperator(i, true);
    return preview ? preview->mediaInformation() : nullptr;
  }
};

TEST_F(WebData, FeedAddressNeedsAPageFolderAndAPlainName) {
  // The name ends at the ampersand, so "x=1" is left out. The folder comes from the page address
  // up to its last slash, without the file name and hash.
  EXPECT_EQ(install("#t=flowers&x=1", 1, kPage)->feedAddress(),
            "http://127.0.0.1:1/site/jsfeed/flowers.js?v=0.1.20.0");
  // A name that fails isValidFeedName gives an empty address, and so does a page address without a
  // slash, below.
  EXPECT_EQ(install("#t=../x", 2, kPage)->feedAddress(), "");
  EXPECT_EQ(install("#m=photo", 3, "nofolder")->feedAddress(), "");
  // Without a feed nothing is asked of the browser.
  const size_t before = logged().size();
  data->ogl_requestMoreMedias();
  // Draining first makes the zero below meaningful: a request still waiting in the queue would not
  // be in the log yet.
  harness.drainAsync();
  EXPECT_EQ(countLogged("NPN_GetURLNotify", before), 0u);
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
}

TEST_F(WebData, ItemFieldsBecomeAttributesAndRequests) {
  install("#t=flowers", 4, kPage);
  run("plugin.setInformation({title: 'Rose', thumb: 'http://127.0.0.1:1/t.png',"
      " source: 'http://127.0.0.1:1/s.png', itemid: 'r1', ownername: 'Ann', ownerurl: 'http://a/',"
      " description: 'red', price: '3', listprice: '4', contentlink: 'http://c/',"
      " additionurl: 'http://add/', feature: 'f', picture: 'ignored', index: 3.9, sn: 4,"
      " dateupload: 1302652800000, views: 5000000000, duration: 61, credit: 4, width: 640.0,"
      " height: 480, mimetype: 1, extra: 'x'});");
  ASSERT_EQ(data->ogl_getCurrentMediaCount(), 1);
  MediaInformation* record = itemRecord(0);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->getTitle(), "Rose");
  EXPECT_EQ(record->getDescription()->getString(0), "red");
  EXPECT_EQ(record->getPrice(), "3");
  EXPECT_EQ(record->getListPrice(), "4");
  EXPECT_EQ(record->getContentLink()->getHref(), "http://c/");
  // The page gives an address but no text for this link, so its text is a single space.
  EXPECT_EQ(record->getContentLink()->getText(), " ");
  EXPECT_EQ(record->getAdditinalIconLink()->getHref(), "http://add/");
  EXPECT_EQ(record->getFeature()->getString(0), "f");
  EXPECT_EQ(record->getAuthor()->getText(), "Ann");
  EXPECT_EQ(record->getAuthor()->getHref(), "http://a/");
  // The page sends milliseconds: 1302652800000 / 1000 = 1302652800 seconds, with nothing left over
  // for the nanoseconds.
  EXPECT_EQ(record->getTimestamp().tv_sec, 1302652800);
  EXPECT_EQ(record->getTimestamp().tv_nsec, 0);
  // The day the item's page and the bottom bar show for it.
  const char* zone = getenv("TZ");
  // Copied at once, because setenv may overwrite the memory that getenv points to.
  const std::string savedZone = zone ? zone : "";
  // The moment is exactly midnight UTC on 2011-04-13, so a zone west of it would show the 12th.
  // Fixing the zone makes the day the same on each machine.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(orbilan::gallery::page::dayText(record->getTimestamp().tv_sec), "2011-04-13");
  // An unset zone and an empty one mean different things, so the null pointer decides whether to
  // restore or to unset.
  if (zone) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // The C library reads the zone again only here. Without this call later tests could go on using
  // UTC.
  tzset();
  // Beyond the 32-bit limit of 4294967295, so the count must be carried in 64 bits.
  EXPECT_EQ(record->getPopulation(), 5000000000ull);
  EXPECT_DOUBLE_EQ(record->getDuration(), 61.0);
  EXPECT_DOUBLE_EQ(record->getCredit()->getRating(), 4.0);
  EXPECT_DOUBLE_EQ(record->getMediaWidth(), 640.0);
  EXPECT_DOUBLE_EQ(record->getMediaHeight(), 480.0);
  EXPECT_EQ(record->getTemplateIndex(), MediaInformation::LOCAL_FILE);
  // No service field was given, so no logo is made at all, rather than an empty one.
  EXPECT_EQ(record->getLogo(), nullptr);

  LumeraStreamOperator* preview = data->ogl_getLumeraStreamOperator(0, true);
  LumeraStreamOperator* full = data->ogl_getLumeraStreamOperator(0, false);
  EXPECT_EQ(preview->getUrl(), "http://127.0.0.1:1/t.png");
  EXPECT_EQ(full->getUrl(), "http://127.0.0.1:1/s.png");
  // The page's index 3.9 is cut to 3, not rounded to 4. The full picture's second id below comes
  // from "sn".
  EXPECT_EQ(preview->m_requestId, 3u);
  EXPECT_EQ(full->m_secondId, 4u);
  EXPECT_EQ(full->m_itemId, "r1");
  EXPECT_EQ(full->getTitle(), "Rose");
  EXPECT_EQ(full->m_kind, LUMERA_DATA_PICTURE);
  // One item was pushed, so position 1 is already past the end.
  EXPECT_EQ(data->ogl_getLumeraStreamOperator(1, true), nullptr);
}

TEST_F(WebData, NumbersOfEachKind) {
  install("#t=flowers", 5, kPage);
  // Fractions are cut and negatives wrap: -2.5 becomes -2 and then 4294967296 - 2 = 4294967294,
  // and views of -1 become the largest 64-bit number. An index of 1e12 does not fit in 32 bits and
  // ends as 2147483648. A date of 1500 ms splits into 1 second and 500000000 nanoseconds. Without
  // a mimetype the item is a local picture.
  struct Case {
    const char* fields;
    uint32_t requestId;
    unsigned long long views;
    time_t seconds;
    long nanos;
    MediaInformation::TEMPLATE layout;
    _eLUMERA_DATA_MIMETYPE kind;
  } cases[] = {
      {"index: -2.5, views: -1, dateupload: 1500", 4294967294u, 18446744073709551615ull, 1,
       500000000, MediaInformation::LOCAL_FILE, LUMERA_DATA_PICTURE},
      {"index: 1e12, views: 1e12, dateupload: 1e12, mimetype: 4", 2147483648u, 1000000000000ull,
       1000000000, 0, MediaInformation::SHOPPING, LUMERA_DATA_ITEM},
      {"index: 2, mimetype: 0", 2, 0, 0, 0, MediaInformation::ANIMATION,
       LUMERA_DATA_HOSTED_PLAYER},
      // A feed or menu number would have the item's file run or read as such.
      {"index: 3, mimetype: 3", 3, 0, 0, 0, MediaInformation::PHOTO, LUMERA_DATA_PICTURE},
      {"index: 4, mimetype: 2", 4, 0, 0, 0, MediaInformation::PHOTO, LUMERA_DATA_PICTURE},
      {"index: 5, mimetype: 9", 5, 0, 0, 0, MediaInformation::PHOTO, LUMERA_DATA_PICTURE},
  };
  // Counts positions in the order of pushing. It is unrelated to the page's "index", which only
  // shows up as the request id.
  uint32_t i = 0;
  for (const Case& c : cases) {
    run(std::string("plugin.setInformation({") + c.fields + "});");
    ASSERT_EQ(data->ogl_getCurrentMediaCount(), static_cast<int>(i + 1)) << c.fields;
    MediaInformation* record = itemRecord(i);
    EXPECT_EQ(data->ogl_getLumeraStreamOperator(i, false)->m_requestId, c.requestId) << c.fields;
    EXPECT_EQ(record->getPopulation(), c.views) << c.fields;
    EXPECT_EQ(record->getTimestamp().tv_sec, c.seconds) << c.fields;
    EXPECT_EQ(record->getTimestamp().tv_nsec, c.nanos) << c.fields;
    EXPECT_EQ(record->getTemplateIndex(), c.layout) << c.fields;
    EXPECT_EQ(data->ogl_getLumeraStreamOperator(i, false)->m_kind, c.kind) << c.fields;
    // The preview is a picture whatever the item is, so the mimetype affects only the full record.
    EXPECT_EQ(data->ogl_getLumeraStreamOperator(i, true)->m_kind, LUMERA_DATA_PICTURE);
    ++i;
  }
}

TEST_F(WebData, LogosTakeTheirPictureIdsFromTheProvider) {
  LumeraUtils ids;
  GlobalResourceProvider provider(browser(), controller()->registry(), &ids, "/nowhere/");
  install("#t=flowers", 6, kPage, &provider);
  run("plugin.setInformation({serviceurl: 'http://shop/'});"
      "plugin.setInformation({serviceicon: 'http://127.0.0.1:1/logo.png',"
      " fullserviceicon: 'http://127.0.0.1:1/big.png'});"
      "plugin.setInformation({serviceicon: 'http://127.0.0.1:1/logo.png'});");
  ASSERT_EQ(data->ogl_getCurrentMediaCount(), 3);
  // A service address alone makes a logo with a link. Its icon keeps id 0, as there is no picture
  // to fetch.
  EXPECT_EQ(itemRecord(0)->getLogo()->getHref(), "http://shop/");
  EXPECT_EQ(itemRecord(0)->getLogo()->getIcon()->getId(), 0u);
  // Pushing an address the provider already knows returns the id it was given before, so the test
  // can ask for the id afterwards.
  const uint32_t logo = provider.pushImageGetId("http://127.0.0.1:1/logo.png");
  EXPECT_EQ(itemRecord(1)->getLogo()->getIcon()->getId(), logo);
  // Two items naming the same picture address share one id.
  EXPECT_EQ(itemRecord(2)->getLogo()->getIcon()->getId(), logo);
  EXPECT_EQ(itemRecord(1)->getFullLogo()->getIcon()->getId(),
            provider.pushImageGetId("http://127.0.0.1:1/big.png"));
  EXPECT_NE(logo, provider.pushImageGetId("http://127.0.0.1:1/big.png"));
  // The web data was given a pointer to the local provider, while the fixture's data member
  // outlives this function. It has to go before the provider does.
  data.reset();
}

// An item's pictures and links get their ids in the order of the field
// names, whatever order the page lists them in.
TEST_F(WebData, IdsFollowTheFieldNamesNotThePageOrder) {
  LumeraUtils ids;
  GlobalResourceProvider provider(browser(), controller()->registry(), &ids, "/nowhere/");
  install("#t=flowers", 6, kPage, &provider);
  // The second item lists each pair the other way round. Its pictures also have new addresses,
  // since the provider would hand out the first item's ids again for repeated ones and the order
  // would prove nothing.
  const char* const items[] = {
      "serviceicon: 'http://127.0.0.1:1/a0.png', fullserviceicon: 'http://127.0.0.1:1/b0.png',"
      " contentlink: 'http://c/', additionurl: 'http://d/'",
      "fullserviceicon: 'http://127.0.0.1:1/b1.png', serviceicon: 'http://127.0.0.1:1/a1.png',"
      " additionurl: 'http://d/', contentlink: 'http://c/'",
  };
  int pushed = 0;
  for (const char* fields : items) {
    run(std::string("plugin.setInformation({") + fields + "});");
    ASSERT_EQ(data->ogl_getCurrentMediaCount(), ++pushed) << fields;
    MediaInformation* record = itemRecord(pushed - 1);
    // "fullserviceicon" sorts before "serviceicon" and "additionurl" before "contentlink", so the
    // former of each pair must have the smaller id. The first item lists them in the opposite
    // order and so shows that the page's order has no say.
    EXPECT_LT(record->getFullLogo()->getIcon()->getId(), record->getLogo()->getIcon()->getId())
        << fields;
    EXPECT_LT(record->getAdditinalIconLink()->getId(), record->getContentLink()->getId()) << fields;
  }
  // Released before the local provider it was installed with is destroyed.
  data.reset();
}

TEST_F(WebData, DetailsReachTheirItemByIdAndHoldBackAShopItem) {
  install("#t=shop", 7, kPage);
  run("plugin.setInformation({index: 0, sn: 7, mimetype: 4, itemid: 'b1',"
      " source: 'http://127.0.0.1:1/big.png'});");
  LumeraStreamOperator* full = data->ogl_getLumeraStreamOperator(0, false);
  // The picture is now complete, so the missing details are the only thing that can keep the item
  // off the ready list.
  full->completeWithFile("/tmp/whatever.png");
  std::list<LumeraStreamOperator*> ready;
  data->ogl_getReadyMediaList(ready);
  EXPECT_TRUE(ready.empty());  // no details yet

  // No id, a negative one or one beyond the items: refused.
  for (const char* details : {"{title: 'x'}", "{id: -1, title: 'x'}", "{id: 1, title: 'x'}",
                              "{id: 0, title: 5}"}) {
    // The last case has a valid id but a number for its title. With no usable field left it is
    // refused as well, and the record stays without information.
    run(std::string("plugin.setDetailedInfo(") + details + ");");
    EXPECT_EQ(full->mediaInformation(), nullptr) << details;
  }
  // The id 0.7 is cut to 0 and so reaches the first item.
  run("plugin.setDetailedInfo({id: 0.7, title: 'Book', DetailPageURL: 'http://d/', price: '9',"
      " mimetype: 4, credit: 3.5, itemid: 'ignored', serviceurl: 'http://s/'});");
  ASSERT_NE(full->mediaInformation(), nullptr);
  MediaInformation* details = full->mediaInformation();
  EXPECT_EQ(details->getTitle(), "Book");
  EXPECT_EQ(details->getHyperLinks()->getHyperLink(0)->getHref(), "http://d/");
  EXPECT_EQ(details->getPrice(), "9");
  EXPECT_EQ(details->getTemplateIndex(), MediaInformation::SHOPPING);
  // The rating 3.5 is cut to the whole number 3.
  EXPECT_DOUBLE_EQ(details->getCredit()->getRating(), 3.0);
  EXPECT_EQ(details->getLogo()->getHref(), "http://s/");
  // Neither an owner name nor an owner address was sent, so there is no author object, and a
  // reader must allow for null.
  EXPECT_EQ(details->getAuthor(), nullptr);
  // The details were the last condition, so the same full record is now handed out. The list holds
  // the web data's own pointers, which the caller must not delete.
  data->ogl_getReadyMediaList(ready);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready.front(), full);
}

TEST_F(WebData, PictureRequestsGoOutOnceAndShopItemsAskForDetails) {
  run("plugin.attachEvent('onRequestDetailedInfo', recorder('detail'));");
  install("#t=shop", 8, kPage);
  run("plugin.setInformation({index: 5, sn: 8, mimetype: 4, itemid: 'b1',"
      " thumb: 'http://127.0.0.1:1/t.png', source: 'http://127.0.0.1:1/s.png'});"
      "plugin.setInformation({index: 6, sn: 8, mimetype: 0, source: 'http://127.0.0.1:1/f.swf'});");
  const size_t before = logged().size();
  // The number is the page's "index", not the position: the two items sit at positions 0 and 1 but
  // are asked for as 5 and 6.
  data->ogl_requestImage(5, true);
  data->ogl_requestImage(5, true);
  data->ogl_requestImage(5, false);
  data->ogl_requestImage(6, false);  // the hosted player's, never fetched here
  // No item has this number, so the request is ignored.
  data->ogl_requestImage(99, true);
  // Three requests for item 5 ask the page for its details once. The event carries the serve
  // number, the item id and the index, in that order.
  EXPECT_EQ(events(), "detail(8,b1,5)");
  EXPECT_EQ(countLogged("NPN_GetURLNotify(http://127.0.0.1:1/t.png", before), 1u);
  EXPECT_EQ(countLogged("NPN_GetURLNotify(http://127.0.0.1:1/s.png", before), 1u);
  EXPECT_EQ(countLogged("f.swf", before), 0u);
}

TEST_F(WebData, ARequestOfAnEarlierServeCompletesAsFailed) {
  install("#t=flowers", 9, kPage);
  // The serve number is 9, so the second item with its "sn" of 8 belongs to an earlier serve.
  run("plugin.setInformation({index: 0, sn: 9, thumb: 'http://127.0.0.1:1/t.png'});"
      "plugin.setInformation({index: 1, sn: 8, thumb: 'http://127.0.0.1:1/stale.png'});");
  const size_t before = logged().size();
  data->ogl_requestImage(1, true);
  harness.drainAsync();
  LumeraStreamOperator* stale = data->ogl_getLumeraStreamOperator(1, true);
  // The record is completed as failed without asking the browser. Left merely unanswered, it would
  // wait for a completion that can never come.
  EXPECT_TRUE(stale->failed());
  EXPECT_EQ(countLogged("stale.png", before), 0u);
  // So its key can be cleared once the web data lets go.
  const uint32_t key = static_cast<uint32_t>(data->key());
  data.reset();
  EXPECT_TRUE(controller()->registry()->try2ClearNSO(key));
}

TEST_F(WebData, SourceChangesAndBatchEnds) {
  install("#t=flowers", 10, kPage);
  run("plugin.setInformation({index: 0});");
  // The serve number is still 10, so this is the same source and its items stay.
  data->jsnp_setMediaSource(0, 10, 3);
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 1);
  data->ogl_requestMoreMedias();
  EXPECT_EQ(data->fetchState(), LumeraWebData::kFetching);
  data->ogl_requestMoreMedias();  // one fetch at a time
  // State 2 ends a batch, and more may be fetched afterwards. State 5, further down, ends the
  // whole feed.
  run("plugin.setTransationState(2, 0);");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
  run("plugin.setTransationState(5, 0);");
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
  data->ogl_requestMoreMedias();
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
  run("plugin.setTransationState(2, 0);");
  // Ended is final for this serve: neither a new request nor a late batch end brings the state
  // back to idle.
  EXPECT_EQ(data->fetchState(), LumeraWebData::kEnded);
  // A new serve number, 11, drops the items and is what lifts the ended state.
  data->jsnp_setMediaSource(0, 11, 3);
  EXPECT_EQ(data->ogl_getCurrentMediaCount(), 0);
  EXPECT_EQ(data->fetchState(), LumeraWebData::kIdle);
}

TEST_F(WebData, ClickedLinks) {
  run("plugin.attachEvent('onRequestHash', recorder('hash'));");
  install("#t=flowers", 12, "http://127.0.0.1:1/site/index.html");
  // The hash request counts only at the very start of a link. "cbRequestHash:abc" goes to the page
  // as "abc", while "more.html?cbRequestHash:x" merely contains the word and opens as a normal
  // relative address.
  struct Case {
    const char* link;
    const char* opened;  // the window the browser opens, "" for none
  } cases[] = {
      {"cbRequestHash:abc", ""},
      {"http://127.0.0.1:1/other.html", "http://127.0.0.1:1/other.html"},
      {"more.html?cbRequestHash:x", "http://127.0.0.1:1/site/more.html?cbRequestHash:x"},
      {"javascript:plugin.serve('#t=x', 1)", ""},
      {"file:///etc/passwd", ""},
  };
  for (const Case& c : cases) {
    const size_t before = logged().size();
    // The link is local to each pass, so the queued work is drained before it goes out of scope.
    orbilan::gallery::HyperLink link(std::string("t"), c.link, 1);
    data->ogl_postHyperLink(0, nullptr, &link);
    harness.drainAsync();
    if (*c.opened) {
      EXPECT_EQ(countLogged(std::string("NPN_GetURL(") + c.opened + ", _blank)", before), 1u)
          << c.link;
    } else {
      // The opening bracket in the search text matters: without it NPN_GetURLNotify would be
      // counted too.
      EXPECT_EQ(countLogged("NPN_GetURL(", before), 0u) << c.link;
    }
  }
  data->ogl_postHyperLink(0, nullptr, nullptr);
  // Only the first link raised an event. The null link above is ignored and adds nothing.
  EXPECT_EQ(events(), "hash(abc)");
}

TEST_F(WebData, TheWebSourceAnswersTheGalleryFromItsData) {
  harness.setPageUrl(kPage);
  // Reads the page address set on the line before, so the two calls must stay in this order.
  page()->js_retrieveURLPath();
  run("plugin.serve('#t=flowers', 13);");
  LumeraWebImageSource source(browser(), 13, "#t=flowers", page(), controller()->registry(),
                              nullptr, nullptr);
  // Connects the source's web data to the page. It has to happen before the items are pushed
  // below, which then arrive in this source.
  page()->cb_onNotifyEvent(source.webData(), 0);
  EXPECT_EQ(source.getId(), "Web Search");
  EXPECT_EQ(source.getTitle()->getText(), "Web Search");
  orbilan::gallery::LabelItem* row = nullptr;
  // The answer is false, yet the row is still filled in with the title.
  EXPECT_FALSE(source.getSelectDescriptor(&row));
  EXPECT_EQ(row, source.getTitle());
  EXPECT_EQ(source.getNumberOfElements(), 0u);
  // Past the end of an empty list the source still returns a new element with empty text, never
  // null. The caller owns it, hence the unique_ptr.
  std::unique_ptr<orbilan::gallery::LabelItem> element(source.getElementAt(5));
  EXPECT_EQ(element->getText(), "");
  EXPECT_GT(source.getLastUpdateTime().tv_sec, 0);

  run("plugin.setInformation({index: 0, sn: 13}); plugin.setInformation({index: 1, sn: 13});"
      "plugin.setInformation({index: 2, sn: 13});");
  EXPECT_EQ(source.getCurrentMediaCount(), 3u);
  EXPECT_DOUBLE_EQ(source.getSelectMediaDownloadProgress(), 0.0);
  // The progress is put on the full picture's record, since that is what a selected item
  // downloads. Until the item is selected the source reports 0.
  source.webData()->ogl_getLumeraStreamOperator(2, false)->m_progress = 0.25f;
  source.mediaSelected(nullptr, 2, -1, -1, nullptr);
  EXPECT_EQ(source.selectedItem(), 2);
  EXPECT_DOUBLE_EQ(source.getSelectMediaDownloadProgress(), 0.25);
  source.mediaDeselected(nullptr, 2);
  EXPECT_EQ(source.selectedItem(), -1);
  // Three items exist, so position 7 has no record. The progress falls back to 0 instead of
  // reading past the end.
  source.mediaSelected(nullptr, 7, -1, -1, nullptr);  // beyond the items
  EXPECT_DOUBLE_EQ(source.getSelectMediaDownloadProgress(), 0.0);
  // Stopping also drops the selection, even one that points at no item.
  source.stop();
  EXPECT_EQ(source.selectedItem(), -1);

  // Item 1 is completed before item 0, but the ready list follows the order of the items, not that
  // of completion.
  source.webData()->ogl_getLumeraStreamOperator(1, true)->completeWithFile("/tmp/p1.png");
  source.webData()->ogl_getLumeraStreamOperator(0, true)->signalCompleted(false);
  // The list starts with a leftover null entry. The size of 2 below shows that the source empties
  // the list before filling it.
  std::list<orbilan::gallery::MediaInputStream*> ready{nullptr};
  source.getReadyMediaList(ready);
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_EQ(ready.front()->getId(), 0u);
  EXPECT_EQ(ready.front()->getHref(), "");  // failed: no file at all
  EXPECT_EQ(ready.back()->getHref(), "/tmp/p1.png");
  EXPECT_TRUE(ready.back()->isPreviewed());
  EXPECT_NE(ready.back()->getMediaInformation(), nullptr);
  // The caller owns the delivered streams. The list keeps the stale pointers until the next call
  // empties it, so nothing may read them in between.
  for (auto* stream : ready) delete stream;
  // Delivery happens once per picture: both were handed out above, so nothing is ready now.
  source.getReadyMediaList(ready);
  EXPECT_TRUE(ready.empty());
  // Asked again, a delivered picture comes once more.
  source.requestMedia(1, 1, orbilan::gallery::MediaSource::REQUEST_NORMAL);
  source.getReadyMediaList(ready);
  EXPECT_EQ(ready.size(), 1u);
  for (auto* stream : ready) delete stream;
}
