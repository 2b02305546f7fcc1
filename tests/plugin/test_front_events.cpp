// Page events from posting to delivery, the switch cycle of setLumeraMode,
// the listener's events, and the message hub.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "front_fixture.h"
#include "controller/lumera_msg_hub.h"
#include "controller/lumera_ogl.h"

using namespace Orbilan::Npapi;

namespace {

// Counts destructor runs of the two record types below. It outlives a single test, so
// Events::SetUp sets it back to zero.
std::atomic<int> g_recordsFreed{0};

// A record of a kind no delivery knows.
class UnknownKindRecord : public CAsync_LumeraCB {
 public:
  UnknownKindRecord(LumeraJSObject* target, uint32_t kind) : CAsync_LumeraCB(target, kind) {}
  ~UnknownKindRecord() override { ++g_recordsFreed; }
};

class CountedReady : public CAsync_LumeraCB_onReady {
 public:
  explicit CountedReady(LumeraJSObject* target) : CAsync_LumeraCB_onReady(target) {}
  ~CountedReady() override { ++g_recordsFreed; }
};

// Opens a page and gives it a log. A handler made by recorder('media') and called with 'new' and 5
// appends "media(new,5)", so tests compare one string to check which handlers ran, with what and
// in what order.
class Events : public FrontDoor {
 protected:
  void SetUp() override {
    FrontDoor::SetUp();
    obj = openPage();
    ASSERT_NE(obj, nullptr);
    g_recordsFreed = 0;
    // arguments is not a real array, so slice copies it into one before join can be used.
    run("var calls = [];"
        "function recorder(tag) { return function () {"
        "  calls.push(tag + '(' + Array.prototype.slice.call(arguments).join(',') + ')'); }; }");
  }

  // An empty string means that no recorder was called.
  std::string calls() { return value("calls.join(' ')"); }

  // Borrowed from openPage(): the fixture never releases it, and it dangles once the last
  // reference is gone.
  LumeraJSObject* obj = nullptr;
};

// Record and page event differ in places. The detailed-info record is built from ("it7", 42, 0),
// but its event is onRequestDetailedInfo and gets the serve number first: (0,it7,42). Events
// without data of their own still pass a single 0.
TEST_F(Events, EachKindReachesItsEventWithItsArguments) {
  const char* names[] = {"onReady", "onServeMenuList", "onSearchMenu", "onRequestMedia",
                         "onRequestDetailedInfo", "onCancelSearching", "onRequestHash",
                         "onChangeCookieValue", "onSlideShowModeChanged"};
  for (const char* name : names) {
    run(std::string("plugin.attachEvent('") + name + "', recorder('" + name + "'));");
  }
  obj->Async_LumeraCB_onReady(new CAsync_LumeraCB_onReady(obj));
  obj->Async_LumeraCB_onServeMenuList(new CAsync_LumeraCB_onServeMenuList(obj, "menu:1"));
  obj->Async_LumeraCB_onSearchMenu(new CAsync_LumeraCB_onSearchMenu(obj, "q=x"));
  obj->Async_LumeraCB_onRequestMedia(new CAsync_LumeraCB_onRequestMedia(obj, "text", 0));
  obj->Async_LumeraCB_onRequestDetailedInfoMedia(new CAsync_LumeraCB_onRequestDetailedInfoMedia(obj, "it7", 42, 0));
  obj->Async_LumeraCB_onCancelSearching(new CAsync_LumeraCB_onCancelSearching(obj));
  obj->Async_LumeraCB_onRequestHash(new CAsync_LumeraCB_onRequestHash(obj, "h#1"));
  obj->Async_LumeraCB_onChangeCookieValue(new CAsync_LumeraCB_onChangeCookieValue(obj, "rownum", "3"));
  obj->Async_LumeraCB_onSlideShowModeChanged(new CAsync_LumeraCB_onSlideShowModeChanged(obj, true));
  // Posting only queues; no handler runs before drainAsync(), which delivers in posting order.
  EXPECT_EQ(harness.pendingAsync(), 9u);
  harness.drainAsync();
  EXPECT_EQ(calls(),
            "onReady(0) onServeMenuList(menu:1) onSearchMenu(q=x) onRequestMedia(text,0) "
            "onRequestDetailedInfo(0,it7,42) onCancelSearching(0) onRequestHash(h#1) "
            "onChangeCookieValue(rownum,3) onSlideShowModeChanged(true)");
}

TEST_F(Events, StaleRequestKindsAndUnknownKindsReachNobody) {
  run("plugin.attachEvent('onRequestMedia', recorder('media'));"
      "plugin.attachEvent('onRequestDetailedInfo', recorder('detail'));");
  // Posted for serve 0, dispatched after the page moved to serve 5.
  obj->Async_LumeraCB_onRequestMedia(new CAsync_LumeraCB_onRequestMedia(obj, "old", 0));
  obj->Async_LumeraCB_onRequestDetailedInfoMedia(new CAsync_LumeraCB_onRequestDetailedInfoMedia(obj, "old", 1, 0));
  // The second argument is the current serve number. Records carry the one they were made for and
  // are compared on delivery, not when posted, so the two already queued for serve 0 become stale
  // here.
  run("plugin.setLumeraMode(1, 5, 0);");
  obj->Async_LumeraCB_onRequestMedia(new CAsync_LumeraCB_onRequestMedia(obj, "new", 5));
  obj->Async_LumeraCB_onRequestDetailedInfoMedia(new CAsync_LumeraCB_onRequestDetailedInfoMedia(obj, "new", 2, 5));
  // Handed straight to the delivery function, bypassing the queue. It owns each record and must
  // free it even when no event fits, hence the three counted below.
  for (uint32_t kind : {9u, 10u, 0xFFFFFFFFu}) {
    LumeraJSObject::static_LumeraCallback_Event(new UnknownKindRecord(obj, kind));
  }
  LumeraJSObject::static_LumeraCallback_Event(nullptr);
  harness.drainAsync();
  EXPECT_EQ(calls(), "media(new,5) detail(5,new,2)");
  EXPECT_EQ(g_recordsFreed, 3);
}

// The registry is keyed by the callback object and holds one event name for each. Attaching b a
// second time for onReady changes nothing, so the onReady record reaches nobody.
TEST_F(Events, CallbacksRunInAddressOrderAndOneObjectKeepsItsFirstName) {
  run("var a = recorder('a'), b = recorder('b');"
      "plugin.attachEvent('onSearchMenu', a); plugin.attachEvent('onSearchMenu', b);"
      "plugin.attachEvent('onReady', b);");
  NPObject* a = objectOf("a");
  NPObject* b = objectOf("b");
  // Two attach calls for b leave a single reference, so the second one must not retain it again.
  EXPECT_EQ(b->referenceCount, 1u + 0u) << "one reference for the plug-in";
  obj->Async_LumeraCB_onSearchMenu(new CAsync_LumeraCB_onSearchMenu(obj, "pick"));
  obj->Async_LumeraCB_onReady(new CAsync_LumeraCB_onReady(obj));
  harness.drainAsync();
  // The walk follows the objects' addresses, not the order of attaching, so the expected text
  // depends on where the two were allocated.
  EXPECT_EQ(calls(), a < b ? "a(pick) b(pick)" : "b(pick) a(pick)");
  ASSERT_EQ(obj->eventRegistry().size(), 2u);
  EXPECT_EQ(obj->eventRegistry().at(b), "onSearchMenu");
}

// The first handler adds five entries while the registry is being walked. Those with a higher
// address still lie ahead and run in this delivery; those with a lower one have been passed and do
// not.
TEST_F(Events, AttachingDuringADeliveryKeepsTheWalkInOrder) {
  run("var late = [recorder('n0'), recorder('n1'), recorder('n2'), recorder('n3'), recorder('n4')];"
      "var first = function () { calls.push('first');"
      "  late.forEach(function (f) { plugin.attachEvent('onCancelSearching', f); }); };"
      "plugin.attachEvent('onCancelSearching', first);");
  obj->Async_LumeraCB_onCancelSearching(new CAsync_LumeraCB_onCancelSearching(obj));
  harness.drainAsync();
  NPObject* first = objectOf("first");
  std::vector<std::pair<NPObject*, std::string>> after;
  for (int i = 0; i < 5; ++i) {
    after.emplace_back(objectOf("late[" + std::to_string(i) + "]"), "n" + std::to_string(i) + "(0)");
  }
  // Pairs sort by their pointer first, which gives the same order as the registry walk.
  std::sort(after.begin(), after.end());
  std::string expected = "first";
  for (const auto& entry : after) {
    if (entry.first > first) expected += " " + entry.second;
  }
  EXPECT_EQ(calls(), expected);
  // All five were attached, including those this delivery did not reach.
  EXPECT_EQ(obj->eventRegistry().size(), 6u);
}

// Doubles are cut toward zero: 2.9 gives 2 and -2.9 gives -2. Values out of range and NaN give
// INT32_MIN, but 2147483647.5 still fits once its fraction is cut. Strings are not parsed, so "2"
// is refused, as is a boolean.
TEST(PageNumbers, IntegersAndDoublesBecomeInt32) {
  struct Case {
    NPVariant v;
    bool ok;
    int32_t value;
  };
  auto i = [](int32_t x) { NPVariant v; INT32_TO_NPVARIANT(x, v); return v; };
  auto d = [](double x) { NPVariant v; DOUBLE_TO_NPVARIANT(x, v); return v; };
  NPVariant text;
  STRINGZ_TO_NPVARIANT("2", text);
  NPVariant flag;
  BOOLEAN_TO_NPVARIANT(true, flag);
  const Case cases[] = {
      {i(-7), true, -7},           {d(2.9), true, 2},          {d(-0.5), true, 0},
      {d(-2.9), true, -2},         {d(1e12), true, INT32_MIN}, {d(-1e12), true, INT32_MIN},
      {d(2147483647.5), true, 2147483647}, {d(0.0 / 0.0), true, INT32_MIN},
      {text, false, 0},            {flag, false, 0},
  };
  for (const Case& c : cases) {
    int32_t out = 0;
    EXPECT_EQ(lumeraNumberArg(c.v, &out), c.ok);
    // After a refusal only the return value counts; nothing is expected of out.
    if (c.ok) {
      EXPECT_EQ(out, c.value);
    }
  }
}

TEST_F(Events, RecordsOfAGoneInstanceAreFreedNotRun) {
  run("plugin.attachEvent('onReady', recorder('ready'));"
      "plugin.setLumeraMode(1, 1, 0);");  // a reply from the control thread may be on its way
  for (int n = 0; n < 3; ++n) obj->Async_LumeraCB_onReady(new CountedReady(obj));
  EXPECT_EQ(g_recordsFreed, 0);
  ASSERT_EQ(harness.destroy(instance), NPERR_NO_ERROR);
  // The records are freed by the destroy itself, before any further drain. Browser calls still
  // queued must then find nothing to run.
  EXPECT_EQ(g_recordsFreed, 3);
  harness.drainAsync();
  EXPECT_EQ(calls(), "");
  EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 0);
}

// A page may remove the embed from its handler: the delivery ends there,
// nothing freed is touched, and the page object goes once the call returned.
TEST_F(Events, AHandlerThatDestroysTheInstanceEndsTheDelivery) {
  // The lambdas capture nothing, so they convert to plain function pointers and each case can post
  // its own record type.
  const struct {
    const char* event;
    void (*post)(LumeraJSObject*);
  } cases[] = {
      {"onReady", [](LumeraJSObject* o) { o->Async_LumeraCB_onReady(new CAsync_LumeraCB_onReady(o)); }},
      // The pick hands the focus back after its handlers ran.
      {"onSearchMenu",
       [](LumeraJSObject* o) {
         o->Async_LumeraCB_onSearchMenu(new CAsync_LumeraCB_onSearchMenu(o, "pick"));
       }},
      {"onRequestMedia",
       [](LumeraJSObject* o) {
         o->Async_LumeraCB_onRequestMedia(new CAsync_LumeraCB_onRequestMedia(o, "text", 0));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    // The first round uses the page from SetUp; the later ones need a new page because the round
    // before destroyed theirs.
    if (!obj) obj = openPage();
    ASSERT_NE(obj, nullptr);
    // Several handlers, each removing the embed: only the first one runs.
    run(std::string("calls = []; for (var n = 0; n < 4; n++) plugin.attachEvent('") + c.event +
        "', function () { calls.push('destroy:' + harness.destroy()); });");
    c.post(obj);
    harness.drainAsync();
    // The 0 is NPERR_NO_ERROR from the destroy. Each pass of the script's loop made a separate
    // function object, so four callbacks were registered and a single entry shows that the walk
    // stopped.
    EXPECT_EQ(calls(), "destroy:0");
    EXPECT_FALSE(instance->live);
    EXPECT_EQ(LumeraJSObject::LumeraJSObjectCount, 0);
    // The object is already deleted at this point, so the pointer must not be used again.
    obj = nullptr;
  }
}

TEST_F(Events, ListenerTurnsGalleryChangesIntoPageEvents) {
  run("plugin.attachEvent('onChangeCookieValue', recorder('cookie'));"
      "plugin.attachEvent('onSlideShowModeChanged', recorder('slides'));");
  LumeraGalleryListener listener(pi()->controller());
  listener.propertyChanged("PROPERTY_FONT_SCALE", "1.5");  // no page object yet: nothing
  // Earlier changes are not replayed: the 1.5 from before this call never reaches the page.
  listener.setScriptableObject(obj);
  listener.propertyChanged("PROPERTY_FONT_SCALE", "1.25");
  listener.propertyChanged("GALLERY_PROPERTY_WALL_ROWS", "4");
  // This property has no page event, so the expected text holds nothing for it.
  listener.propertyChanged("PROPERTY_LAST_FONT_SCALE", "2");
  listener.slideShowModeChanged(true);
  listener.slideShowModeChanged(false);
  harness.drainAsync();
  EXPECT_EQ(calls(), "cookie(fontscale,1.25) cookie(rownum,4) slides(true) slides(false)");
  // Without a gallery window the cursor and focus calls do nothing.
  EXPECT_FALSE(listener.setInputFocus2OGL());
}

// Ids count up from 1 and are not reused: with 1 to 3 given out and two of them released, the next
// queue gets 4. Names may repeat, and both lookup and release by name take the oldest queue that
// has it.
TEST(MessageHub, QueuesByIdAndName) {
  LumeraMsgHub hub;
  EXPECT_EQ(hub.requireMsgQueue("OpenGL"), 1u);
  EXPECT_EQ(hub.requireMsgQueue("OpenGL"), 2u);
  EXPECT_EQ(hub.requireMsgQueue("other"), 3u);
  uint32_t id = 77;
  EXPECT_FALSE(hub.getMsgQueueIDByName("none", &id));
  EXPECT_EQ(id, 77u);
  EXPECT_TRUE(hub.getMsgQueueIDByName("OpenGL", &id));
  EXPECT_EQ(id, 1u);
  EXPECT_TRUE(hub.PushMsg(1, new LumeraMsg(0, 1, 9, nullptr, 0, 0, nullptr)));  // freed with its queue
  EXPECT_TRUE(hub.releaseMsgQueue("OpenGL"));
  EXPECT_TRUE(hub.getMsgQueueIDByName("OpenGL", &id));
  EXPECT_EQ(id, 2u);
  EXPECT_TRUE(hub.releaseMsgQueue("OpenGL"));
  EXPECT_FALSE(hub.releaseMsgQueue("OpenGL"));
  // PushMsg takes ownership even when it returns false, so the caller must not delete the message.
  EXPECT_FALSE(hub.PushMsg(1, new LumeraMsg(0, 1, 1, nullptr, 0, 0, nullptr)));  // freed at once
  EXPECT_EQ(hub.requireMsgQueue("OpenGL"), 4u);
  // A marker address, compared but never dereferenced: a failed pop must leave the caller's
  // pointer alone.
  LumeraMsg* out = reinterpret_cast<LumeraMsg*>(0x1);
  EXPECT_FALSE(hub.PopMsg(4, &out));
  EXPECT_FALSE(hub.PopMsg(99, &out));
  EXPECT_EQ(out, reinterpret_cast<LumeraMsg*>(0x1));
  // A null message is accepted but not stored, so the following pop finds the queue empty.
  EXPECT_TRUE(hub.PushMsg(4, nullptr));
  EXPECT_FALSE(hub.PopMsg(4, &out));
}

TEST(MessageHub, APushedBackMessageWaitsBehindTheOthers) {
  LumeraMsgHub hub;
  uint32_t q = hub.requireMsgQueue("OpenGL");
  int payload = 0;
  // The payload lives on the stack. A message only carries the pointer, and deleting it must not
  // free what it points to.
  for (uint32_t n = 1; n <= 3; ++n) hub.PushMsg(q, new LumeraMsg(0, q, 2, &payload, n, 0, nullptr));
  LumeraMsg* msg = nullptr;
  ASSERT_TRUE(hub.PopMsg(q, &msg));
  EXPECT_EQ(msg->m_first, 1u);
  hub.PushMsg(q, new LumeraMsg(0, q, 2, &payload, 4, 0, nullptr));
  // Pushing hands the popped message back to the hub, at the tail. With 2 and 3 waiting and 4
  // pushed just before, the order becomes 2, 3, 4, 1.
  hub.PushMsg(q, msg);  // retried later
  std::vector<uint32_t> order;
  while (hub.PopMsg(q, &msg)) {
    order.push_back(msg->m_first);
    EXPECT_EQ(msg->m_param, &payload);
    // A popped message belongs to whoever popped it.
    delete msg;
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 4, 1}));
}

// The control thread sleeps in WaitMsg: a push from another thread wakes
// it, stopWaits() ends the wait under way and every later one, and a wait
// with nothing pushed ends at its deadline.
TEST(MessageHub, AWaitEndsWithAPushStopOrDeadline) {
  using Clock = std::chrono::steady_clock;
  LumeraMsgHub hub;
  const uint32_t q = hub.requireMsgQueue("OpenGL");
  LumeraMsg* msg = nullptr;
  EXPECT_FALSE(hub.WaitMsg(q, &msg, Clock::now() + std::chrono::milliseconds(5)));
  // An unknown queue must be refused without waiting; the long deadline would turn a wait into a
  // minute's delay.
  EXPECT_FALSE(hub.WaitMsg(99, &msg, Clock::now() + std::chrono::seconds(60)));

  // The push may come before or after the wait begins, and the message must arrive either way.
  std::thread producer([&] { hub.PushMsg(q, new LumeraMsg(0, q, 2, nullptr, 7, 0, nullptr)); });
  ASSERT_TRUE(hub.WaitMsg(q, &msg, Clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(msg->m_first, 7u);
  delete msg;
  producer.join();

  // Starts as true so that false must come from the thread. It is read only after the join, which
  // keeps the two accesses apart.
  bool waited = true;
  std::thread consumer([&] { waited = hub.WaitMsg(q, &msg, Clock::time_point::max()); });
  // The consumer may not have reached WaitMsg yet. The stop therefore has to persist, or the wait
  // without a deadline would never end.
  hub.stopWaits();
  consumer.join();
  EXPECT_FALSE(waited);
  EXPECT_FALSE(hub.WaitMsg(q, &msg, Clock::time_point::max()));
  // A message pushed after the stop is still handed out.
  hub.PushMsg(q, new LumeraMsg(0, q, 2, nullptr, 8, 0, nullptr));
  // The queue is looked at before the stop is, so messages that are already there can still be
  // drained.
  ASSERT_TRUE(hub.WaitMsg(q, &msg, Clock::time_point::max()));
  EXPECT_EQ(msg->m_first, 8u);
  delete msg;
}

// Each message carries its producer in m_first and a running number in m_second. Producers may
// interleave freely, but the numbers of any one of them must arrive as 0, 1, 2 and so on.
TEST(MessageHub, ProducersOnManyThreadsLoseNothing) {
  LumeraMsgHub hub;
  uint32_t q = hub.requireMsgQueue("OpenGL");
  std::vector<std::thread> producers;
  for (uint32_t t = 0; t < 4; ++t) {
    producers.emplace_back([&hub, q, t] {
      for (uint32_t n = 0; n < 500; ++n) hub.PushMsg(q, new LumeraMsg(0, q, 1, nullptr, t, n, nullptr));
    });
  }
  std::vector<uint32_t> next(4, 0);
  size_t taken = 0;
  // Counts to 4 * 500 messages instead of stopping at an empty queue, because a failed pop may
  // only mean that the producers are behind.
  while (taken < 2000) {
    LumeraMsg* msg = nullptr;
    if (!hub.PopMsg(q, &msg)) continue;
    EXPECT_EQ(msg->m_second, next[msg->m_first]++) << "per producer order";
    delete msg;
    ++taken;
  }
  // Destroying a std::thread that is still joinable ends the program, so all are joined before the
  // vector goes.
  for (auto& p : producers) p.join();
}

}  // namespace
