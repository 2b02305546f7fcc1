// xmb_host scenarios on DirectFB's dummy system: what the trace of every
// clock, the widgets' messages and the screen dumps show of the category
// row, the leaf fits, the fan, a walk through a tree item, browsing, a
// photo folder with its thumbnails and picture show, and a music category
// with its covers and album and artist lines.
#include <gtest/gtest.h>

#include <fstream>

#include "host_scenario_support.h"
#include "tag_writers.h"

using xmb_test::CHostFolder;
using xmb_test::SHostRun;
using xmb_test::STraceSample;

namespace {

const char kCategory[] = "category icon.png icon_a.png \"Cat\"\n";

STraceSample Rect(float x, float y, float w, float h, float alpha) {
    STraceSample s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.alpha = alpha;
    return s;
}

bool Near(uint32_t rgb, uint32_t want) {
    for (int shift : {0, 8, 16}) {
        int a = (int)((rgb >> shift) & 0xFF), b = (int)((want >> shift) & 0xFF);
        if (a - b > 12 || b - a > 12) return false;
    }
    return true;
}

TEST(XmbHost, CategoryRowEasesIntoPlaceAndFadesByTheRule) {
    CHostFolder folder;
    SHostRun run = folder.Run(std::string(kCategory) + kCategory, "wait 30\nF1\nwait 30\nF1\nwait 30\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    const auto& cat = run.Of("cat 0");
    ASSERT_GT(cat.size(), 40u);
    // From the inactive place (124, 113, 72 x 80, transparent) to the row.
    EXPECT_TRUE(xmb_test::FollowsEasing(cat, 0, Rect(124, 113, 72, 80, 0), Rect(186, 170, 108, 120, 255)));
    const float fadeIn[9] = {114.75f, 177.8625f, 212.5744f, 231.6659f, 242.1662f, 247.9414f, 251.1178f, 252.8648f,
                             255};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(fadeIn[i], cat[i].alpha, 0.01) << "clock " << i;
    // The second category sits 126 + 21 to the right of the focused one.
    EXPECT_EQ(333, (int)run.Of("cat 1").back().x);

    // F1 fades out: 20 % further from the centre, 20 % larger, alpha down by
    // at most 64 a clock.
    size_t out = 0;
    while (out < cat.size() && cat[out].alpha != 255) ++out;
    while (out < cat.size() && cat[out].alpha == 255) ++out;
    ASSERT_LT(out, cat.size());
    EXPECT_TRUE(xmb_test::FollowsEasing(cat, out, Rect(186, 170, 108, 120, 255), Rect(120, 144, 129, 144, 0)));
    const float fadeOut[9] = {191, 127, 69.85f, 38.4175f, 21.1296f, 11.6213f, 6.3917f, 3.5154f, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(fadeOut[i], cat[out + i].alpha, 0.01) << "clock " << i;
    EXPECT_EQ(255, cat.back().alpha);  // the second F1 brought it back
    EXPECT_EQ(186, cat.back().x);
}

TEST(XmbHost, LeavesFitTheirPicturesIntoTheColumn) {
    CHostFolder folder;
    folder.Picture("wide.png", 100, 50, "#c03030");
    folder.Picture("wider.png", 400, 200, "#30c030");
    folder.Picture("tall.png", 150, 600, "#3030c0");
    SHostRun run = folder.Run(std::string(kCategory) +
                                  "  leaf wide.png wide.png \"Wide\"\n"
                                  "  leaf wider.png wider.png \"Wider\"\n"
                                  "  leaf tall.png tall.png \"Tall\"\n",
                              "wait 40\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    struct Want {
        const char* name;
        float y, w, h, alpha;
        int active;
    };
    for (const Want& want : {Want{"item 0.0", 386, 100, 50, 255, 1}, Want{"item 0.1", 170 + 241 + 282, 282, 141, 255, 0},
                             Want{"item 0.2", 170 + 241 + 564, 70, 282, 255, 0}}) {
        ASSERT_FALSE(run.Of(want.name).empty()) << want.name;
        const STraceSample& s = run.Of(want.name).back();
        EXPECT_EQ(186, s.x) << want.name;
        EXPECT_EQ(want.y, s.y) << want.name;
        EXPECT_EQ(want.w, s.w) << want.name;
        EXPECT_EQ(want.h, s.h) << want.name;
        EXPECT_EQ(want.alpha, s.alpha) << want.name;
        EXPECT_EQ(want.active, s.active) << want.name;
    }
    // The first leaf grew from 141 x 141 at alpha 0, 216 below the category.
    const STraceSample& first = run.Of("item 0.0").front();
    EXPECT_LT(first.w, 101.0f);
    EXPECT_GT(first.alpha, 0.0f);
}

TEST(XmbHost, FanShowsTheNeighboursOfTheCurrentChild) {
    CHostFolder folder;
    std::string desc = std::string(kCategory) + "  fantree icon.png icon_a.png \"Fan\"\n";
    for (int i = 0; i < 10; ++i) desc += "    leaf icon.png icon_a.png \"c" + std::to_string(i) + "\"\n";
    SHostRun run = folder.Run(desc, "wait 20\nEnter\nDown\nDown\nDown\nDown\nDown\nwait 40\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    EXPECT_EQ(1, run.Of("cat 0").back().level);
    const STraceSample& fan = run.Of("item 0.0").back();
    EXPECT_EQ(1, fan.open);
    EXPECT_EQ(5, fan.current);
    // 108 x 120 pictures in the fan's boxes, alphas falling with the distance.
    const int alphas[10] = {0, 0, 48, 64, 95, 255, 95, 64, 48, 0};
    const int xs[10] = {645, 645, 645, 615, 572, 512, 572, 615, 645, 645};
    const int ys[10] = {52, 52, 52, 112, 174, 300, 426, 488, 548, 548};
    const int hs[10] = {71, 71, 71, 87, 97, 120, 97, 87, 71, 71};
    for (int i = 0; i < 10; ++i) {
        const STraceSample& s = run.Of("item 0.0." + std::to_string(i)).back();
        EXPECT_EQ(alphas[i], (int)s.alpha) << i;
        EXPECT_EQ(xs[i], (int)s.x) << i;
        EXPECT_EQ(ys[i], (int)s.y) << i;
        EXPECT_EQ(hs[i], (int)s.h) << i;
        EXPECT_EQ(i == 5 ? 1 : 0, s.active) << i;
    }
}

TEST(XmbHost, TreeWalkPushesTheCategoryDownAndPopsItBack) {
    CHostFolder folder;
    SHostRun run = folder.Run(std::string(kCategory) +
                                  "  leaf icon.png icon_a.png \"Leaf\"\n"
                                  "  tree icon.png icon_a.png \"Tree\"\n"
                                  "    leaf icon.png icon_a.png \"c0\"\n"
                                  "    leaf icon.png icon_a.png \"c1\"\n",
                              "wait 30\ndump row\nDown\nwait 5\nEnter\nwait 40\ndump open\nDown\nwait 5\nDown\n"
                              "wait 5\nEscape\nwait 40\ndump back\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    const auto& cat = run.Of("cat 0");
    // Level 0, one level deeper while the tree is open, then back.
    std::vector<int> levels;
    for (const STraceSample& s : cat)
        if (levels.empty() || levels.back() != s.level) levels.push_back(s.level);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), levels);
    // Pushed down, the category shrinks to 84 x 84 at (70, 180).
    size_t pushed = 0;
    while (pushed < cat.size() && cat[pushed].level == 0) ++pushed;
    ASSERT_LT(pushed, cat.size());
    // Enter comes from the input thread: when it lands after the category's
    // clock in a cycle, the next report shows the new level one clock before
    // the first step.
    const STraceSample& before = cat[pushed - 1];
    const STraceSample& first = cat[pushed];
    if (first.x == before.x && first.y == before.y && first.w == before.w && first.h == before.h) ++pushed;
    EXPECT_TRUE(xmb_test::FollowsEasing(cat, pushed, before, Rect(70, 180, 84, 84, 255)));
    EXPECT_EQ(186, cat.back().x);
    EXPECT_EQ(108, cat.back().w);
    // The open column: the current child at the screen centre, the leaf gone.
    EXPECT_TRUE(run.Logged("bottom message 0x10005"));  // Down at the last child
    // The darker wallpaper while open, the usual one before and after.
    EXPECT_TRUE(Near(folder.DumpPixel("row", 1010, 590), 0x000060));
    EXPECT_TRUE(Near(folder.DumpPixel("open", 1010, 590), 0x402000));
    EXPECT_TRUE(Near(folder.DumpPixel("back", 1010, 590), 0x000060));
    EXPECT_EQ(0, run.Of("item 0.1").back().open);
}

TEST(XmbHost, BrowseOpensEachLevelOfThePath) {
    CHostFolder folder;
    SHostRun run = folder.Run(std::string(kCategory) +
                                  "  tree icon.png icon_a.png \"T\"\n"
                                  "    leaf icon.png icon_a.png \"D\"\n"
                                  "    tree icon.png icon_a.png \"A\"\n"
                                  "      leaf icon.png icon_a.png \"B\"\n"
                                  "      leaf icon.png icon_a.png \"C\"\n",
                              "wait 20\nEnter\nwait 5\nbrowse A/C\nwait 30\nbrowse nothing\nwait 5\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    EXPECT_TRUE(run.Logged("browse A/C ok"));
    const STraceSample& t = run.Of("item 0.0").back();
    EXPECT_EQ(1, t.open);
    EXPECT_EQ(1, t.current);
    EXPECT_EQ(1, t.level);
    const STraceSample& a = run.Of("item 0.0.1").back();
    EXPECT_EQ(1, a.open);
    EXPECT_EQ(1, a.current);
    EXPECT_EQ(1, run.Of("item 0.0.1.1").back().active);
    EXPECT_EQ(2, run.Of("cat 0").back().level);
}

TEST(XmbHost, PhotoFolderShowsThumbnailsAndHandsThePictureOn) {
    CHostFolder folder;
    folder.Picture("pics/a1.png", 400, 300, "#ff0000");
    folder.Picture("pics/a2.png", 400, 300, "#00ff00");
    folder.Picture("pics/a10.png", 400, 300, "#0000ff");
    SHostRun run = folder.Run(std::string(kCategory) + "  photofolder icon.png icon_a.png \"Pics\" pics\n",
                              "wait 20\nEnter\nwait 60\ndump thumbs\nDown\nDown\nwait 30\nEnter\nwait 40\n"
                              "dump viewer\nEscape\nwait 20\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    // The current child (a1, the first in natural order) shows its thumbnail
    // at the centre of the fan; the one below it (a2) too.
    EXPECT_TRUE(Near(folder.DumpPixel("thumbs", 512, 300), 0xff0000)) << std::hex << folder.DumpPixel("thumbs", 512, 300);
    // The neighbour below is drawn at alpha 95 over the wallpaper: green leads.
    uint32_t below = folder.DumpPixel("thumbs", 572, 426);
    EXPECT_GT((below >> 8) & 0xFF, 0x50u) << std::hex << below;
    EXPECT_GT((below >> 8) & 0xFF, 2 * ((below >> 16) & 0xFF)) << std::hex << below;
    // The third picture goes to the viewer as line 2 of the playlist.
    EXPECT_TRUE(run.Logged("photo hand-off"));
    EXPECT_TRUE(run.Logged("viewer show 2 pics"));
    EXPECT_TRUE(Near(folder.DumpPixel("viewer", 512, 300), 0x0000ff));
    std::ifstream playlist(folder.Path() + "/photo.plist");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(playlist, line)) lines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"pics/a1.png", "pics/a2.png", "pics/a10.png"}), lines);
    EXPECT_TRUE(run.Logged("viewer leave"));
}

TEST(XmbHost, MusicCategoryShowsCoversAndAlbumAndArtistAfterTheTagTasks) {
    CHostFolder folder;
    folder.Picture("red.png", 500, 400, "#ff0000");
    folder.Write("music/notes.txt", "not music\n");
    const std::string tone = "-f lavfi -i sine=frequency=440:duration=1 ";
    // The album is long enough to reach where "Unknown" would have ended.
    ASSERT_TRUE(Ffmpeg(tone + "-i '" + folder.Path() + "/red.png' -map 0:a -map 1:v -c:v copy -disposition:v:0 "
                       "attached_pic -c:a libmp3lame -b:a 64k -id3v2_version 3 -metadata title=First -metadata "
                       "album=WWWWWWWWWWWWWWWW -metadata artist=Ann '" + folder.Path() + "/music/a.mp3'"));
    ASSERT_TRUE(Ffmpeg(tone + "-c:a wmav2 -b:a 64k -metadata title=Second -metadata album=Voices '" + folder.Path() +
                       "/music/b.wma'"));
    ASSERT_TRUE(Ffmpeg(tone + "-c:a pcm_s16le -fflags +bitexact -map_metadata -1 '" + folder.Path() +
                       "/music/c.wav'"));
    SHostRun run = folder.Run("musiccategory icon.png icon_a.png \"Music\" music\n",
                              "wait 5\nwaitlog music 0.2 valid\nwait 20\ndump music\n");
    ASSERT_EQ(0, run.exitCode) << run.errors;
    EXPECT_TRUE(run.Logged("music 0.0 valid title \"First\" album \"WWWWWWWWWWWWWWWW\" artist \"Ann\""));
    EXPECT_TRUE(run.Logged("music 0.1 valid title \"Second\" album \"Voices\" artist \"Unknown\""));
    EXPECT_TRUE(run.Logged("music 0.2 valid title \"c\" album \"Unknown\""));
    EXPECT_TRUE(run.Of("item 0.3").empty());  // the text file is no music

    // The current song shows its cover, and its album line to the right.
    ASSERT_FALSE(run.Of("item 0.0").empty());
    const STraceSample& s = run.Of("item 0.0").back();
    EXPECT_EQ(1, s.active);
    EXPECT_TRUE(Near(folder.DumpPixel("music", (int)s.x, (int)s.y), 0xff0000))
        << std::hex << folder.DumpPixel("music", (int)s.x, (int)s.y);
    const int column = (int)s.x + (s.w / 2 > 80 ? (int)(s.w / 2 + 10) : 90);
    auto textBetween = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (((folder.DumpPixel("music", x, y) >> 16) & 0xFF) > 0x50) return true;
        return false;
    };
    const int album = (int)s.y - 15 + 30, artist = (int)s.y - 15 + 55;
    EXPECT_TRUE(textBetween(column + 120, column + 200, album, album + 20));
    EXPECT_TRUE(textBetween(column, column + 40, artist, artist + 20));
}

}  // namespace

