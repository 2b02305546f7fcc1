// The resource provider: ids for hrefs, "file://" pictures resolved below the
// plug-in's picture folder, other hrefs asked of the browser, and each ready
// resource handed to the gallery once.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <list>
#include <memory>

#include "web/file_href.h"
#include "front_fixture.h"
#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "controller/lumera_msg_hub.h"
#include "controller/lumera_ogl.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/MediaInputStream.h"
#include "temp_dir_support.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::MediaInputStream;
using orbilan::gallery::UUID;

namespace {

// The temporary stream closes at the end of the statement, so the one-byte file is on disk when
// this returns. The folder has to exist already: a stream creates no folders, and a failed open
// goes unreported here.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// A plug-in folder with picture/star.png, a file beside picture/ and a
// symlink inside it that points out.
struct PluginFolder {
  // Folders come first, then the files in them, then the link, whose target is a real file outside
  // picture/. So out.png is refused because of where it leads and not because it is missing.
  PluginFolder() {
    mkdir((dir / "picture").c_str(), 0755);
    mkdir((dir / "picture/sub").c_str(), 0755);
    touch(dir / "picture/star.png");
    touch(dir / "picture/sub/a b.png");
    touch(dir / "secret.txt");
    EXPECT_EQ(symlink((dir / "secret.txt").c_str(), (dir / "picture/out.png").c_str()), 0);
  }
  // The ending slash is part of the value: callers append "picture/star.png" to it directly.
  std::string path() const { return dir.Path() + "/"; }
  test_support::TempDir dir;
};

// The streams of one delivery as (id, path), freed.
std::vector<std::pair<unsigned, std::string>> deliver(GlobalResourceProvider& provider) {
  // Whoever takes a delivery owns its items. This helper copies id and path out of each one before
  // deleting it, so the returned pairs stay valid on their own.
  std::list<UUID*> ready;
  provider.getReadyResourceList(ready);
  std::vector<std::pair<unsigned, std::string>> out;
  for (UUID* item : ready) {
    auto* stream = static_cast<MediaInputStream*>(item);
    EXPECT_EQ(stream->getType(), UUID::FILE_MEDIA_INPUT_STREAM);
    EXPECT_EQ(stream->getMediaInformation(), nullptr);
    EXPECT_FALSE(stream->isPreviewed());
    out.emplace_back(stream->getId(), stream->getHref());
    delete item;
  }
  return out;
}

// The flag tells only whether the answer is non-empty; the exact path is compared separately for
// star.png.
struct FileHrefCase {
  const char* href;
  bool resolves;
};

// Hrefs against PluginFolder.
const FileHrefCase kFileHrefCases[] = {
    {"file://picture/star.png", true},
    {"file://picture/./sub/../star.png", true},
    {"file://picture/sub/a%20b.png", true},
    {"file://picture/missing.png", false},
    {"file://secret.txt", false},
    {"file://picture/../secret.txt", false},
    {"file://picture/%2e%2e/secret.txt", false},
    {"file://picture/%2E%2E%2Fsecret.txt", false},
    {"file://picture/out.png", false},  // symlink that leaves
    {"file://picture", false},
    {"file://picture/sub", false},  // a folder is no picture
    {"file:///etc/passwd", false},
    {"file://picture/star.png%00.txt", false},
    {"FILE://picture/star.png", false},
    {"file:/picture/star.png", false},
    {"http://127.0.0.1/picture/star.png", false},
};

}  // namespace

TEST(FileHref, ResolvesOnlyExistingFilesBelowThePictureFolder) {
  PluginFolder folder;
  const std::string star = folder.path() + "picture/star.png";
  // The resolver answers with the real path. The temporary folder may itself lie behind a symlink,
  // so the expected text has to go through realpath too.
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(star.c_str(), real));
  for (const FileHrefCase& c : kFileHrefCases) {
    // Escapes count as what they decode to: "picture/%2e%2e/secret.txt" is
    // "picture/../secret.txt", which leaves the folder, while "a%20b.png" finds the file "a
    // b.png".
    const std::string path = resolveFileHref(folder.path(), c.href);
    EXPECT_EQ(!path.empty(), c.resolves) << c.href << " -> " << path;
  }
  EXPECT_EQ(resolveFileHref(folder.path(), "file://picture/star.png"), real);
  // Without a plug-in folder nothing resolves, not even against the working folder.
  ASSERT_EQ(chdir(folder.dir.Path().c_str()), 0);
  // From the new working folder the relative path picture/star.png does exist, so a resolver that
  // just joined the two strings would find it here and in the next call.
  EXPECT_EQ(resolveFileHref("", "file://picture/star.png"), "");
  EXPECT_EQ(resolveFileHref("picture/", "file://star.png"), "");
}

TEST(FileHref, OneResolverAnswersEveryHrefAsTheFunctionDoes) {
  PluginFolder folder;
  FileHrefResolver resolver(folder.path());
  // The second round asks a resolver that has already answered every href once; whatever it keeps
  // between calls must not change an answer.
  for (int round = 0; round < 2; ++round) {
    for (const FileHrefCase& c : kFileHrefCases) {
      EXPECT_EQ(resolver.resolve(c.href), resolveFileHref(folder.path(), c.href)) << c.href;
    }
  }
}

// The first failure must not stick: the same resolver object has to find picture/ once it is
// created, without being built anew.
TEST(FileHref, ResolverLooksForAPictureFolderMissingAtFirst) {
  test_support::TempDir dir;
  FileHrefResolver resolver(dir.Path() + "/");
  EXPECT_EQ(resolver.resolve("file://picture/star.png"), "");
  ASSERT_EQ(mkdir((dir / "picture").c_str(), 0755), 0);
  touch(dir / "picture/star.png");
  char real[PATH_MAX];
  ASSERT_TRUE(realpath((dir / "picture/star.png").c_str(), real));
  EXPECT_EQ(resolver.resolve("file://picture/star.png"), real);
}

class Provider : public ::testing::Test {
 protected:
  // There is no browser and no message hub here, so tests on this fixture request only hrefs that
  // are settled locally. The provider holds pointers to registry and ids, which is why it is
  // declared last: it is built after them and destroyed before them.
  Provider() : registry(nullptr, 0), provider(nullptr, &registry, &ids, folder.path()) {}

  PluginFolder folder;
  LumeraUtils ids;
  GlobalNSO registry;
  GlobalResourceProvider provider;
};

// The direct call takes 0, so the two new hrefs get 1 and 2. Pushing the first href again returns
// 1 and adds no record, which leaves the total at 2.
TEST_F(Provider, SameHrefSameIdFromTheSharedCounter) {
  EXPECT_EQ(ids.generateUID(), 0u);  // the counter is shared with others
  uint32_t a = provider.pushImageGetId("file://picture/star.png");
  uint32_t b = provider.pushImageGetId("http://127.0.0.1/b.png");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(provider.pushImageGetId("file://picture/star.png"), a);
  EXPECT_EQ(registry.getTotalNSOCount(), 2);

  // Despite its name, popNSO only looks the record up by its href, and upper and lower case count
  // as different.
  LumeraStreamOperator* record = provider.popNSO("http://127.0.0.1/b.png");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_requestId, b);
  EXPECT_EQ(record->m_secondId, b);
  EXPECT_TRUE(record->isCached());
  EXPECT_FALSE(record->isSeekable());
  EXPECT_TRUE(record->m_preview);
  EXPECT_EQ(record->m_kind, LUMERA_DATA_PICTURE);
  EXPECT_EQ(provider.popNSO("http://127.0.0.1/b.png"), record);  // still there
  EXPECT_EQ(provider.popNSO("http://127.0.0.1/B.png"), nullptr);
}

// Ids 40 and 42 share one href but are separate requests. 42 is registered but not yet requested
// at the first delivery, so it is missing there and comes once asked for. Asking for 40 again
// after its delivery yields nothing.
TEST_F(Provider, LocalPicturesAreReadyAtOnceAndDeliveredOnce) {
  provider.pushImage(40, "file://picture/star.png");
  provider.pushImage(41, "file://picture/../secret.txt");
  provider.pushImage(42, "file://picture/star.png");
  provider.requestResource(99);  // never registered
  provider.requestResource(40);
  provider.requestResource(41);
  char real[PATH_MAX];
  ASSERT_TRUE(realpath((folder.path() + "picture/star.png").c_str(), real));
  // A refused href is a failed request: an empty path, never a file of its own.
  EXPECT_EQ(deliver(provider), (std::vector<std::pair<unsigned, std::string>>{
                                   {40, real}, {41, ""}}));
  provider.requestResource(40);
  EXPECT_TRUE(deliver(provider).empty());
  provider.requestResource(42);
  EXPECT_EQ(deliver(provider).size(), 1u);
}

TEST_F(Provider, DeliveryEmptiesTheCallersList) {
  // The two null entries stand for leftovers of the caller: they have to be dropped, not kept in
  // front of the delivery.
  std::list<UUID*> ready{nullptr, nullptr};
  provider.getReadyResourceList(ready);
  EXPECT_TRUE(ready.empty());
}

// A record built elsewhere with id 77 can be requested by that id just like one the provider made
// itself.
TEST_F(Provider, RecordsOfOthersAreFiledUnderTheirId) {
  auto* own = new LumeraStreamOperator("file://picture/star.png", 77, true, false, false, 77,
                                       LUMERA_DATA_PICTURE);
  provider.pushNSO(own);
  EXPECT_EQ(provider.popNSO("file://picture/star.png"), own);
  provider.requestResource(77);
  auto delivered = deliver(provider);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].first, 77u);
}

TEST(ProviderLifetime, ReleasesItsKeyToTheControllerQueue) {
  LumeraMsgHub hub;
  uint32_t queue = hub.requireMsgQueue("OpenGL");
  GlobalNSO registry(&hub, queue);
  LumeraUtils ids;
  // This takes the first key, so the provider gets the next one, 1, and the message below can be
  // told from one carrying a plain zero.
  registry.requestNewKey();
  auto* provider = new GlobalResourceProvider(nullptr, &registry, &ids, "/nowhere/");
  provider->pushImageGetId("http://127.0.0.1/a.png");
  delete provider;
  LumeraMsg* msg = nullptr;
  // Deleting the provider only posts a message; its record stays in the registry until
  // try2ClearNSO is called for the key. The message's pointer field carries the key number itself,
  // not an address, and the popped message is deleted by its receiver.
  ASSERT_TRUE(hub.PopMsg(queue, &msg));
  EXPECT_EQ(msg->m_kind, LumeraOGL::kStreamCleanup);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(msg->m_param), 1u);
  EXPECT_TRUE(registry.try2ClearNSO(1));
  EXPECT_EQ(registry.getTotalNSOCount(), 0);
  delete msg;
}

// Remote hrefs, and hrefs that only look local, go to the browser thread.
class ProviderInBrowser : public FrontDoor {};

TEST_F(ProviderInBrowser, RemoteHrefsAreAskedOfTheBrowser) {
  openPage();
  GlobalNSO registry(nullptr, 0);
  LumeraUtils ids;
  GlobalResourceProvider provider(browser(), &registry, &ids, "/nowhere/");
  uint32_t upper = provider.pushImageGetId("FILE://picture/x.png");
  uint32_t single = provider.pushImageGetId("file:/picture/x.png");
  // Counted after the page has opened, so calls still pending from that do not matter. Three
  // requests for two ids may add only two.
  const size_t before = harness.pendingAsync();
  provider.requestResource(upper);
  provider.requestResource(single);
  provider.requestResource(upper);  // asked once
  EXPECT_EQ(harness.pendingAsync(), before + 2);
  EXPECT_TRUE(deliver(provider).empty());  // nothing is ready before the browser answers
}
