// Requests of the plug-in through the browser host: loopback HTTP with the
// server's faults, files from disk and served folders, as streams to the
// instance's callbacks and on into the request records and the resource
// provider.
#include <fstream>
#include <iterator>
#include <list>

#include "front_fixture.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "http_fault_server.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/MediaInputStream.h"
#include "temp_dir_support.h"
#include "wait_until.h"

using namespace Orbilan::Npapi;

namespace {

// A file that cannot be opened, or an empty path, reads as an empty string. Tests therefore
// compare with non-empty contents, or check the path itself.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The server's pattern of `size` bytes.
std::string pattern(size_t size) {
  std::string data(size, '\0');
  // Byte i is i % 256, so the values start over at 0 every 256 bytes. A block that is lost,
  // doubled or shifted by anything but a multiple of 256 shows up in the comparison. The zero
  // bytes are why the data travels as a sized string.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 256);
  return data;
}

}  // namespace

class StreamFetch : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    // A failed assertion here ends the setup, and gtest then skips the test body, so no test runs
    // without its server.
    ASSERT_GT(server.port(), 0);
    openPage();
  }

  // The record of a request of the plug-in, marked as issued.
  LumeraStreamOperator* issued(const std::string& url, bool cached, bool seekable = false) {
    // All records of a test hang on the fixture's one key. The cached flag decides how the body
    // arrives: saved to a file when true, in writes only when false.
    auto* record = registry.requestNewNSO(key, url.c_str(), 1, cached, seekable, false, 1,
                                          LUMERA_DATA_PICTURE);
    record->setRequest(true);
    return record;
  }

  // The same, asked of the browser.
  LumeraStreamOperator* start(const std::string& url, bool cached, bool seekable = false) {
    LumeraStreamOperator* record = issued(url, cached, seekable);
    // The record itself goes along as the notify data of the request; the browser hands it back in
    // its callbacks, which is how an answer finds its record.
    EXPECT_EQ(browser()->GetURLNotify(url.c_str(), nullptr, record), NPERR_NO_ERROR);
    return record;
  }

  // The same, run until it completes.
  LumeraStreamOperator* fetch(const std::string& url, bool cached, bool seekable = false) {
    LumeraStreamOperator* record = start(url, cached, seekable);
    // Completed covers failure as well as success, so callers have to look at failed() themselves.
    EXPECT_TRUE(harness.runUntil([record] { return record->isCompleted(); }, 60)) << url;
    return record;
  }

  HttpFaultServer server{HTTP_FAULTS};
  GlobalNSO registry{nullptr, 0};
  // This initializer uses the registry and so has to stay declared below it: members are
  // initialized in the order of their declaration.
  uint32_t key = registry.requestNewKey();
};

TEST_F(StreamFetch, FileStreamsSaveTheWholeBody) {
  struct Case {
    const char* path;
    size_t size;
    uint32_t announced;
  } cases[] = {
      {"/ok/a.png?size=40000", 40000, 40000},
      {"/nolength/b.png?size=20000", 20000, 0},
      {"/slow/c.png?size=20000", 20000, 20000},
  };
  for (const Case& c : cases) {
    LumeraStreamOperator* record = fetch(server.url(c.path), true);
    ASSERT_FALSE(record->failed()) << c.path;
    EXPECT_EQ(readFile(record->getFileName()), pattern(c.size)) << c.path;
    // The length is what the server announced, not what arrived: /nolength saves 20000 bytes and
    // still reports 0.
    EXPECT_EQ(record->getLength(), c.announced);
    EXPECT_EQ(record->getStream(), nullptr);
    EXPECT_NE(record->getHeaders().find("HTTP/1.1 200"), std::string::npos);
  }
  // In the log the number after the arrow is the plug-in's result, 0 for no error, and type 3 is
  // NP_ASFILE, the stream type that ends with a saved file.
  EXPECT_NE(logged().find("NPP_NewStream(" + server.url("/ok/a.png?size=40000") +
                          ", 40000) -> 0 type 3"),
            std::string::npos);
}

TEST_F(StreamFetch, NormalStreamsComeInChunksWithProgress) {
  LumeraStreamOperator* record = fetch(server.url("/ok/n.bin?size=32768"), false);
  EXPECT_EQ(record->getFileName(), "");  // no file is saved for a normal stream
  EXPECT_FLOAT_EQ(record->m_progress, 1.0f);
  const std::string log = logged();
  const std::string url = server.url("/ok/n.bin?size=32768");
  EXPECT_NE(log.find("NPP_NewStream(" + url + ", 32768) -> 0 type 1"), std::string::npos);
  // 32768 bytes make four writes of 8192. Each offset is where the one before ended, and the
  // plug-in takes every chunk whole.
  for (int offset : {0, 8192, 16384, 24576}) {
    EXPECT_NE(log.find("NPP_Write(" + url + ", " + std::to_string(offset) + ", 8192) -> 8192"),
              std::string::npos)
        << offset;
  }
  EXPECT_EQ(log.find("NPP_StreamAsFile(" + url), std::string::npos);
  EXPECT_NE(log.find("NPP_URLNotify(" + url + ", NPRES_DONE)"), std::string::npos);
}

TEST_F(StreamFetch, FailuresEndWithoutAFile) {
  struct Case {
    std::string url;
    bool streamed;  // a stream was opened before the failure
  } cases[] = {
      {server.url("/missing/x.png"), false},
      {"http://127.0.0.1:1/refused.png", false},
      {server.url("/cut/y.png?size=40000"), true},
      {"http://192.0.2.1/not-loopback.png", false},
      {"file:///no/such/file.png", false},
  };
  // The log keeps growing from case to case; the urls all differ, so each search finds only its
  // own request.
  for (const Case& c : cases) {
    LumeraStreamOperator* record = fetch(c.url, true);
    EXPECT_TRUE(record->failed()) << c.url;
    const std::string log = logged();
    // Most of these fail before any stream exists, so the record has to learn of the failure from
    // NPP_URLNotify alone.
    EXPECT_EQ(log.find("NPP_NewStream(" + c.url) != std::string::npos, c.streamed) << c.url;
    EXPECT_NE(log.find("NPP_URLNotify(" + c.url + ", NPRES_NETWORK_ERR)"), std::string::npos);
    if (c.streamed) {
      // The partial file is reported as none, then the failure.
      size_t asFile = log.find("NPP_StreamAsFile(" + c.url + ", null)");
      ASSERT_NE(asFile, std::string::npos);
      // The order matters: the null file name has to come before the notification that ends the
      // request.
      EXPECT_LT(asFile, log.find("NPP_URLNotify(" + c.url));
    }
  }
}

TEST_F(StreamFetch, SeekWishesAreMetOrRefused) {
  const std::string url = server.url("/ok/s.bin?size=1000");
  // Result 13 is NPERR_STREAM_NOT_SEEKABLE: the plug-in turns down a stream that cannot meet the
  // record's wish, and the request fails. Both halves of the test use one url, so the log lines
  // are told apart by their result and type.
  LumeraStreamOperator* refused = fetch(url, true, true);
  EXPECT_TRUE(refused->failed());
  EXPECT_NE(logged().find("NPP_NewStream(" + url + ", 1000) -> 13"), std::string::npos);

  harness.streams().setSeekable(true);
  LumeraStreamOperator* seeking = fetch(url, false, true);
  EXPECT_TRUE(seeking->isSeekable());
  EXPECT_NE(logged().find("NPP_NewStream(" + url + ", 1000) -> 0 type 2"), std::string::npos);
}

// The body is large so that it is still arriving when the stream is cut. This needs start() and
// not fetch(), which would wait for the end.
TEST_F(StreamFetch, ThePluginCutsAStream) {
  const std::string url = server.url("/ok/big.bin?size=4000000");
  LumeraStreamOperator* record = start(url, true);
  // The record holds its stream only while one is open, so a non-null pointer is the moment from
  // which it can be destroyed.
  ASSERT_TRUE(harness.runUntil([record] { return record->getStream() != nullptr; }, 60));
  EXPECT_EQ(browser()->DestroyStream(record->getStream(), NPRES_USER_BREAK), NPERR_NO_ERROR);
  ASSERT_TRUE(harness.runUntil([record] { return record->isCompleted(); }, 60));
  EXPECT_TRUE(record->failed());
  EXPECT_LT(record->m_progress, 1.0f);
  EXPECT_NE(logged().find("NPP_URLNotify(" + url + ", NPRES_USER_BREAK)"), std::string::npos);
}

TEST_F(StreamFetch, PostsAndOtherWindows) {
  const std::string url = server.url("/echo");
  // issued() only makes the record; start() would send a GET of its own.
  LumeraStreamOperator* record = issued(url, true);
  const char body[] = "serve=3&items=12";
  // The length leaves out the string's closing zero, so 16 bytes are sent. The false says that the
  // buffer is the data itself and not the name of a file to post.
  ASSERT_EQ(browser()->PostURLNotify(url.c_str(), nullptr, sizeof body - 1, body, false, record),
            NPERR_NO_ERROR);
  ASSERT_TRUE(harness.runUntil([record] { return record->isCompleted(); }, 60));
  EXPECT_EQ(readFile(record->getFileName()), "serve=3&items=12");

  EXPECT_EQ(browser()->GetURL("http://127.0.0.1/shop", "_blank"), NPERR_NO_ERROR);
  // The condition is never true, so this runs the browser for the full 0.2. A stream opened for
  // the other window by mistake would have that time to reach the log before its absence is
  // checked.
  harness.runUntil([] { return false; }, 0.2);
  EXPECT_NE(logged().find("window opened: http://127.0.0.1/shop"), std::string::npos);
  EXPECT_EQ(logged().find("NPP_NewStream(http://127.0.0.1/shop"), std::string::npos);
}

TEST_F(StreamFetch, ServedFoldersAndFilesNeedNoServer) {
  test_support::TempDir dir;
  std::ofstream(dir / "feed.js") << "var items = 3;";
  harness.streams().serve("http://shop.example/", dir.Path());
  // The address prefix is mapped to the folder and the query is left out of the file name, so
  // "feed.js?serve=1" reads feed.js.
  LumeraStreamOperator* served = fetch("http://shop.example/feed.js?serve=1", true);
  EXPECT_EQ(readFile(served->getFileName()), "var items = 3;");
  LumeraStreamOperator* local = fetch("file://" + (dir / "feed.js"), true);
  EXPECT_EQ(readFile(local->getFileName()), "var items = 3;");
}

TEST_F(StreamFetch, ADestroyedInstanceEndsItsStreams) {
  const std::string url = server.url("/slow/d.png?size=400000");
  LumeraStreamOperator* record = start(url, true);
  // Nothing runs the browser between this call and the checks, so destroying the instance must
  // itself end the request and mark the record failed.
  harness.destroy(instance);
  // The browser still ended the request, so its key can clear.
  EXPECT_TRUE(record->failed());
  EXPECT_TRUE(registry.try2ClearNSO(key));
}

// Requests the server holds without an answer end with the close: the
// browser closes every connection before the server's own 5 s are up. That
// bound is far above a close that waits for none of them (2 ms here) and
// below one that waits for each in turn (13 s for 20 here).
TEST_F(StreamFetch, ClosingDoesNotWaitForStalledRequests) {
  const int kStalled = 20;
  std::vector<LumeraStreamOperator*> records;
  for (int i = 0; i < kStalled; ++i) {
    records.push_back(
        start(server.url("/stall/feed" + std::to_string(i) + ".js?seconds=5"), true));
  }
  const std::string all = std::to_string(kStalled);
  // Every request has to be held by the server before the close. Otherwise some might be dropped
  // before reaching it, and the count of ended ones below would fall short.
  ASSERT_TRUE(harness.runUntil([this, &all] { return server.get("/held") == all; }, 60));

  ASSERT_EQ(harness.destroy(instance), NPERR_NO_ERROR);
  for (LumeraStreamOperator* record : records) EXPECT_TRUE(record->failed());
  // The urls differ only in their number, so the common tail of the log line counts them all.
  EXPECT_EQ(countLogged(".js?seconds=5, NPRES_USER_BREAK)"), static_cast<size_t>(kStalled));
  // The server notices closed connections in its own time, after destroy has returned, so this is
  // polled. The zero alone would not tell how the requests ended; the entries of /left are counted
  // for that.
  ASSERT_TRUE(test_support::WaitUntil([this] { return server.get("/held") == "0"; }));
  const std::string left = server.get("/left");
  size_t ended = 0;
  for (size_t at = left.find("stall "); at != std::string::npos; at = left.find("stall ", at + 1)) {
    ++ended;
  }
  EXPECT_EQ(ended, static_cast<size_t>(kStalled)) << left;
}

// Remote pictures reach the gallery through the provider as files, failed
// ones with an empty path.
TEST_F(StreamFetch, ProviderDeliversRemotePictures) {
  LumeraUtils ids;
  GlobalResourceProvider provider(browser(), &registry, &ids, "/nowhere/");
  uint32_t good = provider.pushImageGetId(server.url("/ok/p.png?size=5000"));
  uint32_t bad = provider.pushImageGetId(server.url("/missing/p.png"));
  provider.requestResource(good);
  provider.requestResource(bad);
  std::map<unsigned, std::string> delivered;
  // The two answers may come in different polls, and each is handed out once, so the map outside
  // the lambda collects them across calls.
  ASSERT_TRUE(harness.runUntil(
      [&] {
        std::list<orbilan::gallery::UUID*> ready;
        provider.getReadyResourceList(ready);
        for (auto* item : ready) {
          auto* stream = static_cast<orbilan::gallery::MediaInputStream*>(item);
          delivered[stream->getId()] = stream->getHref();
          delete item;
        }
        return delivered.size() == 2;
      },
      60));
  EXPECT_EQ(readFile(delivered[good]), pattern(5000));
  // Reading a missing key from the map would also give an empty string. The wait for two entries
  // is what proves that the failed picture was really delivered.
  EXPECT_EQ(delivered[bad], "");
}
