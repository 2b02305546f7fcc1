// Stream request records and their registry: progress, completion, the
// clearing of released keys through the controller's queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "web/global_nso.h"
#include "controller/lumera_msg_hub.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_stream_operator.h"
#include "model/MediaInformation.h"
#include "temp_dir_support.h"
#include "wait_until.h"

using namespace Orbilan::Npapi;

namespace {

// The caller owns the record: a test either wraps it in a unique_ptr or pushes it into a registry
// that deletes it. One id fills both number arguments, so picture(3) can be told from picture(4)
// by either.
LumeraStreamOperator* picture(uint32_t id = 7, bool preview = false) {
  return new LumeraStreamOperator("http://127.0.0.1/a.png", id, true, false, preview, id,
                                  LUMERA_DATA_PICTURE);
}

}  // namespace

TEST(StreamRecord, StartsEmptyAndCountsInstances) {
  // The count is static and shared by the whole process, so the checks compare against this
  // starting value and never against zero.
  const int32_t before = LumeraStreamOperator::LumeraStreamOperatorCount;
  {
    LumeraStreamOperator a("u", 1, true, false, false, 2, LUMERA_DATA_PICTURE);
    LumeraStreamOperator b("u", 1, false, true, true, 2, "item-9", LUMERA_DATA_ITEM);
    // A null address is accepted and reads back as an empty string.
    LumeraStreamOperator c(nullptr, 0, false, false, false, 0, LUMERA_DATA_FEED);
    EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before + 3);
    EXPECT_EQ(a.getFileName(), "");
    EXPECT_FALSE(a.failed());
    EXPECT_EQ(a.getWriteReadyValue(), 16384);
    EXPECT_EQ(a.getStream(), nullptr);
    EXPECT_FALSE(a.isCompleted());
    EXPECT_FALSE(a.getRequest());
    EXPECT_TRUE(a.isCached());
    EXPECT_TRUE(b.isSeekable());
    EXPECT_EQ(b.m_itemId, "item-9");
    EXPECT_EQ(c.getUrl(), "");
  }
  // Leaving the block destroyed all three records, and each destructor must have taken its one off
  // the count again.
  EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before);
}

TEST(StreamRecord, WriteProgress) {
  // Progress is the end of the written block over the announced length: (8192 + 8192) / 32768 =
  // 0.5, and (24576 + 8192) / 32768 = 1.0. The other rows expect a plain 0, because no fraction
  // may be worked out for them.
  struct Case {
    bool preview;
    uint32_t length;
    int32_t offset;
    int32_t bytes;
    float progress;
  } cases[] = {
      {false, 32768, 8192, 8192, 0.5f},
      {false, 32768, 24576, 8192, 1.0f},
      {true, 32768, 8192, 8192, 0.0f},  // previews have no progress
      {false, 0, 8192, 8192, 0.0f},     // no announced length
      {false, 0x80000000u, 0, 100, 0.0f},  // a length that is negative as 32 bits
  };
  for (const Case& c : cases) {
    std::unique_ptr<LumeraStreamOperator> record(picture(1, c.preview));
    record->setLength(c.length);
    // Every write must report the whole block as taken, even where progress stays 0, because NPAPI
    // treats the return value as the number of bytes consumed. The null stream and buffer show
    // that only the offset and count matter here.
    EXPECT_EQ(record->writeStream(nullptr, c.offset, c.bytes, nullptr), c.bytes);
    EXPECT_FLOAT_EQ(record->m_progress, c.progress) << c.length << " " << c.offset;
  }
}

TEST(StreamRecord, CompletionSuccessAndFailureAlike) {
  // The stream lives on the stack and serves both passes, so a record may only borrow the pointer.
  // Completion has to drop it without freeing it.
  NPStream stream{};
  for (bool success : {true, false}) {
    std::unique_ptr<LumeraStreamOperator> record(picture());
    record->setStream(&stream);
    // The stream and the open flag are set first so that completion has something to undo. On a
    // fresh record the checks for closed and no stream would pass anyway.
    record->setOpen(true);
    record->signalCompleted(success);
    EXPECT_TRUE(record->isCompleted());
    EXPECT_FALSE(record->isOpen());
    EXPECT_EQ(record->getStream(), nullptr);
    // No file: a failed request, whatever the browser said.
    EXPECT_TRUE(record->failed());
    EXPECT_EQ(record->getFileName(), "");
  }
}

// A null file name must not wipe out a name received earlier, since the name decides whether the
// request counts as failed.
TEST(StreamRecord, FileNameKeptOverNullAndCloseWithoutStream) {
  std::unique_ptr<LumeraStreamOperator> record(picture());
  record->streamAsFile(nullptr, "/tmp/a.png");
  record->streamAsFile(nullptr, nullptr);
  EXPECT_EQ(record->getFileName(), "/tmp/a.png");
  record->setOpen(true);
  // Closing with no stream attached reports 0 and leaves the open flag as it was.
  EXPECT_EQ(record->closeStream(), 0);
  EXPECT_TRUE(record->isOpen());  // nothing to close
  // Here a file name is set, so successful completion leaves the record unfailed, unlike the
  // nameless record of the test above.
  record->signalCompleted(true);
  EXPECT_FALSE(record->failed());
}

TEST(StreamRecord, TheBrowsersFileOutlivesItsDeletionUntilTheKeptFilesGo) {
  // QtWebKit deletes its file as the stream ends, before the gallery reads it.
  test_support::TempDir dir;
  // The stream that writes this file is a temporary, flushed and closed at the end of its
  // statement. The bytes are therefore on disk before streamAsFile gets the name.
  const std::string browsers = dir.File("stream.png");
  { std::ofstream(browsers) << "picture bytes"; }
  std::unique_ptr<LumeraStreamOperator> record(picture());
  // The content has to be secured during this very call, because the next line removes the
  // browser's file and completion comes only after that.
  record->streamAsFile(nullptr, browsers.c_str());
  ASSERT_EQ(std::remove(browsers.c_str()), 0);
  record->signalCompleted(true);
  // The name is copied so that it can still be tried after the kept files are dropped.
  const std::string kept = record->getFileName();
  EXPECT_NE(kept, browsers);
  std::ifstream in(kept);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "picture bytes");
  // This static call takes no record. The file goes although its record is still alive, so a kept
  // name is good only until here.
  LumeraStreamOperator::dropKeptFiles();
  EXPECT_FALSE(std::ifstream(kept).good());
}

// An item record that counts the live ones.
class CountedItem : public orbilan::gallery::MediaInformation {
 public:
  // The base constructor runs before this class has any state of its own, so the attributes come
  // from a static function. The count rises only once the base part is built.
  explicit CountedItem(unsigned int id)
      : MediaInformation(id, attributes(), TEMPLATE(0), TIMING_ALWAYS, MODE_BELOW) {
    ++live;
  }
  // The record deletes its item through a MediaInformation pointer, so the count falls only
  // because the base destructor is virtual.
  ~CountedItem() override { --live; }
  static int live;

 private:
  // A function-local static lives until the program ends, so the reference given to the base
  // constructor outlasts each item.
  static orbilan::gallery::InformationObject& attributes() {
    static orbilan::gallery::InformationObject empty;
    return empty;
  }
};
int CountedItem::live = 0;

TEST(StreamRecord, OwnsItsItemRecord) {
  {
    std::unique_ptr<LumeraStreamOperator> record(picture());
    record->setMediaInformation(new CountedItem(1));
    // Setting a second item deletes the first, which is why one is live afterwards and its id is
    // 2.
    record->setMediaInformation(new CountedItem(2));
    EXPECT_EQ(CountedItem::live, 1);
    EXPECT_EQ(record->mediaInformation()->getId(), 2u);
    // Null is allowed and deletes the current item without putting another in its place.
    record->setMediaInformation(nullptr);
    EXPECT_EQ(CountedItem::live, 0);
    // This third item is left in place on purpose: only the record's destructor can bring the
    // count back to zero.
    record->setMediaInformation(new CountedItem(3));
  }
  EXPECT_EQ(CountedItem::live, 0);
}

// Gives each test a message hub, a queue and a registry that posts to it, with no controller
// thread running. A test therefore sees the messages themselves and clears keys by hand.
class Registry : public ::testing::Test {
 protected:
  Registry() : queue(hub.requireMsgQueue("OpenGL")), registry(&hub, queue) {}

  // The parameters of the clear messages waiting in the queue.
  std::vector<uintptr_t> clearMessages() {
    std::vector<uintptr_t> keys;
    LumeraMsg* msg = nullptr;
    // PopMsg returns false once the queue is empty, so the loop drains it. A second call sees only
    // messages posted since the first.
    while (hub.PopMsg(queue, &msg)) {
      EXPECT_EQ(msg->m_kind, LumeraOGL::kStreamCleanup);
      EXPECT_EQ(msg->m_queueId, queue);
      // A clear message names the key and carries no object. The key travels as a number inside
      // the parameter pointer, so key 0 arrives as a null pointer.
      EXPECT_EQ(msg->m_object, nullptr);
      keys.push_back(reinterpret_cast<uintptr_t>(msg->m_param));
      // A popped message belongs to whoever popped it.
      delete msg;
    }
    return keys;
  }

  // The declaration order matters: the queue id is drawn from the hub and the registry is built on
  // both. Destruction runs backwards, so the registry goes while its hub still exists.
  LumeraMsgHub hub;
  uint32_t queue;
  GlobalNSO registry;
};

TEST_F(Registry, KeysCountUpAndUndrawnKeysTakeNothing) {
  EXPECT_EQ(registry.requestNewKey(), 0u);
  EXPECT_EQ(registry.requestNewKey(), 1u);
  EXPECT_EQ(registry.requestNewKey(), 2u);
  std::unique_ptr<LumeraStreamOperator> stray(picture());
  // A refused push leaves ownership with the caller, so the unique_ptr keeps the record and
  // deletes it.
  EXPECT_FALSE(registry.pushNewNSO(9, stray.get()));
  EXPECT_EQ(registry.getTotalNSOCount(), 0);
  // Clearing reports true whenever nothing is left under the key, both for key 9, which was never
  // drawn, and for key 1, which is drawn but empty.
  EXPECT_TRUE(registry.try2ClearNSO(9));
  EXPECT_TRUE(registry.try2ClearNSO(1));
}

TEST_F(Registry, ClearsOnlyRecordsTheBrowserNoLongerHolds) {
  const int32_t before = LumeraStreamOperator::LumeraStreamOperatorCount;
  uint32_t key = registry.requestNewKey();
  // A record that was never requested has nothing outstanding at the browser, so the first
  // clearing pass may delete it.
  LumeraStreamOperator* idle = registry.requestNewNSO(key, "a", 1, true, false, true, 1,
                                                      LUMERA_DATA_PICTURE);
  LumeraStreamOperator* done = picture(2);
  LumeraStreamOperator* streaming = picture(3);
  LumeraStreamOperator* owed = picture(4);
  ASSERT_TRUE(registry.pushNewNSO(key, done));
  ASSERT_TRUE(registry.pushNewNSO(key, streaming));
  ASSERT_TRUE(registry.pushNewNSO(key, owed));
  (void)idle;
  // Requested and completed: the browser is finished with this one, so it goes in the first pass
  // too. The pointers done and idle must not be used after that pass.
  done->setRequest(true);
  done->signalCompleted(true);
  NPStream stream{};
  streaming->setRequest(true);
  streaming->setStream(&stream);
  // Requested but with no stream yet. The browser still owes an answer, so the record has to stay
  // although nothing is streaming.
  owed->setRequest(true);

  // False means the key must be tried again, not that nothing happened: two of the four records
  // are deleted in this pass.
  EXPECT_FALSE(registry.try2ClearNSO(key));
  EXPECT_EQ(registry.getNSOCount(key), 2);  // the streaming and the owed one
  EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before + 2);

  streaming->signalCompleted(true);
  EXPECT_FALSE(registry.try2ClearNSO(key));
  // A failed completion frees a record just as a successful one does, since either way the browser
  // no longer holds it.
  owed->signalCompleted(false);
  EXPECT_TRUE(registry.try2ClearNSO(key));
  EXPECT_EQ(registry.getNSOCount(key), 0);
  EXPECT_TRUE(registry.try2ClearNSO(key));
  EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before);
}

TEST_F(Registry, EachReleasePostsOneClearMessage) {
  uint32_t key = registry.requestNewKey();
  // Draws key 1, which is released below by its number.
  registry.requestNewKey();
  registry.releaseKey(key);
  registry.releaseKey(1);
  EXPECT_EQ(clearMessages(), (std::vector<uintptr_t>{key, 1}));

  // A registry without a hub accepts the release and posts nothing, so the fixture's queue stays
  // empty.
  GlobalNSO quiet(nullptr, 0);
  quiet.releaseKey(quiet.requestNewKey());
  EXPECT_TRUE(clearMessages().empty());
}

TEST(RegistryLifetime, DeletesEveryRecordAlsoInFlight) {
  const int32_t before = LumeraStreamOperator::LumeraStreamOperatorCount;
  NPStream stream{};
  {
    GlobalNSO registry(nullptr, 0);
    uint32_t key = registry.requestNewKey();
    LumeraStreamOperator* busy =
        registry.requestNewNSO(key, "a", 1, true, false, false, 1, LUMERA_DATA_PICTURE);
    // Requested and streaming, this record would be kept by try2ClearNSO. The registry's
    // destructor deletes it all the same, without waiting for completion.
    busy->setRequest(true);
    busy->setStream(&stream);
    // Key 7 was never drawn here, yet requestNewNSO takes it, whereas pushNewNSO refuses such a
    // key.
    registry.requestNewNSO(7, "b", 2, true, false, false, 1, LUMERA_DATA_FEED);
    EXPECT_EQ(registry.getTotalNSOCount(), 2);
  }
  EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before);
}

// The controller's control thread works released keys off its queue and
// keeps trying a key whose records are still in flight.
TEST(ControllerClearCycle, AReleasedKeyClearsWithinAFewPasses) {
  const int32_t before = LumeraStreamOperator::LumeraStreamOperatorCount;
  LumeraOGL controller(nullptr);
  ASSERT_EQ(controller.init(nullptr, 0, nullptr, nullptr), 0);
  ASSERT_TRUE(controller.running());
  GlobalNSO* registry = controller.registry();
  uint32_t idleKey = registry->requestNewKey();
  uint32_t busyKey = registry->requestNewKey();
  registry->requestNewNSO(idleKey, "a", 1, true, false, false, 1, LUMERA_DATA_PICTURE);
  LumeraStreamOperator* busy =
      registry->requestNewNSO(busyKey, "b", 2, true, false, false, 2, LUMERA_DATA_PICTURE);
  // Must come before the release: once the key is queued, the control thread could delete an
  // unrequested record while this test still uses it.
  busy->setRequest(true);
  // The busy key is released first, so the idle one clears only if a key that has to wait does not
  // hold up those behind it.
  registry->releaseKey(busyKey);
  registry->releaseKey(idleKey);

  // Clearing happens on the control thread, so the count is polled and not read just once.
  EXPECT_TRUE(test_support::WaitUntil([&] { return registry->getNSOCount(idleKey) == 0; }));
  EXPECT_EQ(registry->getNSOCount(busyKey), 1);
  busy->signalCompleted(false);
  EXPECT_TRUE(test_support::WaitUntil([&] { return registry->getNSOCount(busyKey) == 0; }));
  EXPECT_EQ(LumeraStreamOperator::LumeraStreamOperatorCount, before);
  controller.shutdown();
}
