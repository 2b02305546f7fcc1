// The gallery's interface pictures: registered in their fixed order with the
// resource provider, stored as icons by number, and delivered as files of
// the picture folder beside the plug-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <list>
#include <set>
#include <string>

#include "web/global_nso.h"
#include "web/global_resource_provider.h"
#include "controller/lumera_icon_table.h"
#include "web/lumera_stream_operator.h"
#include "web/lumera_utils.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "model/MediaInputStream.h"

using namespace Orbilan::Npapi;
using orbilan::gallery::IconSet;

// Registers the gallery's pictures anew for each test and compares three views of them: the
// provider's record for a file, the icon stored under a number, and the streams handed out on
// request. Ids come from one counter that starts at 0, so a picture's id is its place in the
// registration order, and one picture added or moved shifts the ids of those after it.
class IconTable : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list, so ids and registry
  // exist before the provider gets their addresses.
  IconTable() : registry(nullptr, 0), provider(nullptr, &registry, &ids, PLUGIN_FOLDER "/") {
    pictures = registerGalleryPictures(provider, icons);
  }

  // The resource id of a picture file, or -1 when it was not registered.
  long idOf(const std::string& file) {
    LumeraStreamOperator* record = provider.popNSO("file://picture/" + file);
    return record ? static_cast<long>(record->m_requestId) : -1;
  }

  // A missing icon becomes -1, which no unsigned id widened to long can equal here.
  long iconId(int number) {
    orbilan::gallery::Icon* icon = icons.get(static_cast<IconSet::ICON_NAME>(number));
    return icon ? static_cast<long>(icon->getId()) : -1;
  }

  LumeraUtils ids;
  GlobalNSO registry;
  GlobalResourceProvider provider;
  IconSet icons;
  GalleryPictureIds pictures{};
};

TEST_F(IconTable, PicturesAreRegisteredInTheirOrder) {
  // 98 pictures come before the navigation bar, which adds 81: ids 0 to 178.
  EXPECT_EQ(registry.getTotalNSOCount(), 179);
  struct Case {
    const char* file;
    long id;
  } cases[] = {
      {"back_folder.png", 0}, {"folder.png", 1},
      {"broken_image.png", 2},           // icon 9 comes first
      {"wall_back_board.png", 3},        // 10
      {"scrollbar_middle.png", 8},       // 0, registered though nothing draws it
      {"loading_window_bg.png", 14},     // 31
      {"reduce_hover.png", 55},          // 53
      {"shopping_amazon.png", 56},       // the two stores between 53 and 54
      {"shopping_taobao.png", 57},
      {"search_menu_arrow_hover.png", 58},  // 54
      {"logo_with_name.png", 64},        // 92
      {"loading.png", 65},               // 93
      {"slideshow_player_mo_hover.png", 97},  // 91, the last fixed icon
      {"navigation_bar/1.png", 98},
      {"navigation_bar/41.png", 138},
      {"navigation_bar/81.png", 178},
  };
  for (const Case& c : cases) EXPECT_EQ(idOf(c.file), c.id) << c.file;
  EXPECT_EQ(pictures.backFolder, 0u);
  EXPECT_EQ(pictures.folder, 1u);
  EXPECT_EQ(pictures.firstStore, 56u);
  EXPECT_EQ(pictures.secondStore, 57u);
  // This draw uses up an id itself, so it has to stay last.
  EXPECT_EQ(ids.generateUID(), 179u);  // nothing else drew from the counter
}

TEST_F(IconTable, EveryNumberHasTheIconOfItsPicture) {
  std::set<long> seen;
  for (int number = 0; number <= IconSet::NAVIGATION_BAR_LAST; ++number) {
    const long id = iconId(number);
    ASSERT_GE(id, 0) << number;
    EXPECT_EQ(id, idOf(IconSet::pictureFile(static_cast<IconSet::ICON_NAME>(number)))) << number;
    seen.insert(id);
  }
  // The set drops duplicates, so 175 means that numbers 0 to 174 have distinct icons. The other
  // four of the 179 pictures are the two folder pictures and the two stores.
  EXPECT_EQ(seen.size(), 175u);
  EXPECT_EQ(iconId(175), -1);
  EXPECT_EQ(iconId(-1), -1);
  EXPECT_EQ(iconId(IconSet::NAVIGATION_BAR_FIRST), 98);
}

TEST_F(IconTable, EachPictureIsDeliveredOnceAsAFileOfThePictureFolder) {
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(PLUGIN_FOLDER "/picture", real)) << "the build draws the pictures";
  // The closing slash keeps a sibling folder whose name merely starts with "picture" from passing
  // the prefix comparison below.
  const std::string folder = std::string(real) + "/";
  for (unsigned id = 0; id < 179; ++id) provider.requestResource(id);
  std::list<orbilan::gallery::UUID*> ready;
  provider.getReadyResourceList(ready);
  std::set<unsigned> delivered;
  for (auto* item : ready) {
    auto* stream = static_cast<orbilan::gallery::MediaInputStream*>(item);
    const std::string& path = stream->getHref();
    struct stat info;
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    EXPECT_TRUE(stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        << "id " << stream->getId() << ": " << path;
    delivered.insert(stream->getId());
    // The caller owns the delivered streams.
    delete item;
  }
  EXPECT_EQ(delivered.size(), 179u);
  // The list still holds its old entries here, so an empty result shows that the call clears it
  // and that no picture is delivered a second time.
  provider.getReadyResourceList(ready);
  EXPECT_TRUE(ready.empty());
}
