// The music item on the real universe (dummy system) with files made by
// ffmpeg: its state before the tag task, what the task reads (texts, length,
// the embedded or folder cover, the language's code page), queuing on the
// scheduler, the cover box of the music-player mode, the label lines, and the
// task running while the render thread draws the item.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "OBGuids.h"
#include "audio_util.h"
#include "dfb_surface.h"
#include "Scheduler/ob_fifo_scheduler.h"
#include "XmbItems/ob_xmb_music_item.h"
#include "tag_writers.h"
#include "wait_until.h"
#include "xmb_test_support.h"

namespace {

// A music item whose picture size and aspect flag a test can set, counting
// the runs of its tag task.
class CProbeMusic : public COBXmbMusicItem {
public:
    using COBXmbMusicItem::COBXmbMusicItem;
    // Writes the fields straight into the item, so the geometry can be tested without a picture
    // file or a run of the tag task.
    void SetPicture(int w, int h, bool keepAspect) {
        m_fw = w;
        m_fh = h;
        m_bKeepAspect = keepAspect ? TRUE : FALSE;
    }
    const std::string& Label() const { return m_str; }
    // Counts after the base has returned, so a count of n means n finished runs, and a test that
    // has seen it may read the results.
    HRESULT Work() override {
        HRESULT hr = COBXmbMusicItem::Work();
        ++runs;
        return hr;
    }
    // Atomic because the scheduler's thread may raise it while the test thread polls it.
    std::atomic<int> runs{0};
};

// For a shell command line. An apostrophe inside the text would end the quoting, so paths passed
// here must not contain one.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Fixture that owns the items and, where a test starts one, the scheduler. Tests get plain
// pointers and must not release them, since TearDown gives back the reference taken on creation.
class XmbMusicTest : public XmbScreenTest {
protected:
    void SetUp() override {
        XmbScreenTest::SetUp();
        // A plain grey, so that a test can tell the default picture from the red and blue covers
        // and from white label text.
        xmb_test::MakePicture(folder.Path() + "/solvane/a_default_music.png", 120, 120, "#606060");
        OBSetCoverCacheFolder(folder.Path() + "/cache");
    }
    void TearDown() override {
        for (CProbeMusic* item : items) item->Release();
        // Still null in tests that never called StartScheduler. Otherwise it is stopped first,
        // then unregistered, and released last, while the manager is still there because the
        // base's TearDown comes after.
        if (scheduler) {
            scheduler->Stop();
            manager->Unregister(Domain_Scheduler);
            scheduler->Release();
        }
        OBSetCoverCacheFolder("");
        XmbScreenTest::TearDown();
    }
    // The file need not exist, as the constructor is given just its path and label. A test that
    // wants tags calls Work itself or queues it with Open.
    CProbeMusic* Item(const std::string& path, const char* label = "song.mp3") {
        CProbeMusic* item = new CProbeMusic(manager, path.c_str(), label, "", 0, 0, 2.0f, 255, false);
        item->AddRef();
        items.push_back(item);
        return item;
    }
    // Call this before Open: without a registered scheduler, Open still returns S_OK but queues no
    // task.
    void StartScheduler() {
        scheduler = new CFifoScheduler;
        scheduler->AddRef();
        manager->Register(Domain_Scheduler, static_cast<IOBFifoScheduler*>(scheduler));
        scheduler->Start();
    }
    // Two seconds of a tone in `path`, encoded by ffmpeg with `codec` and
    // the metadata given; `cover` (a picture file) attached when not empty.
    static void Encode(const std::string& path, const std::string& codec, const std::string& metadata,
                       const std::string& cover = "") {
        // ffmpeg does not create missing folders, and the cases use subfolders to keep their
        // folder covers apart.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string args = "-f lavfi -i sine=frequency=440:duration=2 ";
        // The picture becomes a second input, so the streams are mapped by hand: sound from the
        // tone, video from the picture, copied without encoding it again.
        if (!cover.empty())
            args += "-i " + Quoted(cover) + " -map 0:a -map 1:v -c:v copy -disposition:v:0 attached_pic ";
        // Codec and metadata go in unquoted because they hold several options. Values with spaces
        // must bring their own quotes, as in title='Night Train'.
        args += codec + " " + metadata + " " + Quoted(path);
        // A failed ASSERT leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_TRUE(Ffmpeg(args)) << args;
    }
    static std::string TextOf(HRESULT (IOBXmbMusicItem::*get)(const char**), IOBXmbMusicItem* item) {
        const char* text = nullptr;
        EXPECT_EQ(S_OK, (item->*get)(&text));
        // A std::string must not be built from a null pointer, so null becomes a text that the
        // comparison can report.
        return text ? text : "(null)";
    }
    // The cover's pixel size and the colour of its centre.
    static void Cover(IOBXmbMusicItem* item, int* w, int* h, uint32_t* centre) {
        // GetCover hands over a reference, which is released below. If an ASSERT fails before
        // that, the outputs stay unset, hence the callers' ASSERT_NO_FATAL_FAILURE.
        IDirectFBSurface* cover = nullptr;
        ASSERT_EQ(S_OK, item->GetCover(&cover));
        ASSERT_NE(nullptr, cover);
        cover->GetSize(cover, w, h);
        *centre = test_support::PixelAt(cover, *w / 2, *h / 2) & 0xFFFFFF;
        cover->Release(cover);
    }

    std::vector<CProbeMusic*> items;
    CFifoScheduler* scheduler = nullptr;
};

TEST_F(XmbMusicTest, BeforeItsTaskItAnswersUnknownAndShowsTheDefaultPicture) {
    CProbeMusic* item = Item(folder.Path() + "/none.mp3");
    EXPECT_EQ(S_OK, item->Open(manager));  // no scheduler: nothing queued
    EXPECT_EQ(0, item->runs);
    EXPECT_FALSE(item->GetValid());
    for (auto get : {&IOBXmbMusicItem::GetTitle, &IOBXmbMusicItem::GetAlbum, &IOBXmbMusicItem::GetArtist,
                     &IOBXmbMusicItem::GetGenre})
        EXPECT_EQ("Unknown", TextOf(get, item));
    // Starting at 1 shows that the getters really write 0 instead of leaving the variables alone.
    ULONG length = 1, year = 1;
    item->GetTrackLength(&length);
    item->GetYear(&year);
    EXPECT_EQ(0u, length);
    EXPECT_EQ(0u, year);
    int w, h;
    uint32_t centre;
    ASSERT_NO_FATAL_FAILURE(Cover(item, &w, &h, &centre));
    EXPECT_EQ(480, w);  // the image table's size of "DefaultMusic"
    EXPECT_TRUE(test_support::Near(0x606060, centre, 4)) << std::hex << centre;

    for (const GUID* iid : {&IID_IOBTask, &IID_IOBXmbMusicItem, &IID_IOBXmbFileItem, &IID_IOBXmbItem}) {
        IUnknown* part = nullptr;
        EXPECT_EQ(S_OK, item->QueryInterface(*iid, reinterpret_cast<void**>(&part)));
        ASSERT_NE(nullptr, part);
        // Balances the reference that a successful QueryInterface adds.
        part->Release();
    }

    EXPECT_EQ("song.mp3", item->Label());
    CProbeMusic* longer = Item("x.mp3", "A very long name of a song that does not seem to end at all.mp3");
    const std::string& label = longer->Label();
    // The name has 63 characters, so it must have been cut. The last seven are three dots followed
    // by the kept extension \".mp3\".
    EXPECT_LT(label.size(), 60u);
    EXPECT_EQ("....mp3", label.substr(label.size() - 7));
}

TEST_F(XmbMusicTest, TagTaskReadsTextsLengthAndCoverOfEachKindOfFile) {
    // The pictures differ in colour and in shape, one wide and one tall, so both checks tell which
    // of them became the cover.
    const std::string red = folder.Path() + "/red.png", blue = folder.Path() + "/blue.png";
    xmb_test::MakePicture(red, 500, 400, "#ff0000");
    xmb_test::MakePicture(blue, 300, 600, "#0000ff");
    const std::string mp3 = folder.Path() + "/a/night.mp3", wav = folder.Path() + "/b/plain tone.wav",
                      wma = folder.Path() + "/c/talk.wma";
    // Genre 17 of the ID3 list is Rock, so the tag \"(17)\" must come back as that word.
    ASSERT_NO_FATAL_FAILURE(Encode(mp3, "-c:a libmp3lame -b:a 64k -id3v2_version 3",
                                   "-metadata title='Night Train' -metadata album=Rails -metadata "
                                   "artist='The Sleepers' -metadata genre='(17)' -metadata date=1999",
                                   red));
    // Without a list chunk, which the WAV reader does not step over.
    ASSERT_NO_FATAL_FAILURE(Encode(wav, "-c:a pcm_s16le -fflags +bitexact -map_metadata -1", ""));
    ASSERT_NO_FATAL_FAILURE(Encode(wma, "-c:a wmav2 -b:a 64k",
                                   "-metadata title=Talk -metadata album=Voices -metadata artist=Ann"));
    // A folder cover loses to the embedded picture, and is taken without one.
    for (const char* dir : {"/a/folder.png", "/b/FOLDER.PNG", "/c/folder.png"})
        std::filesystem::copy_file(blue, folder.Path() + dir);

    // The cover is scaled until its longer side is 240: 500 x 400 times 0.48 gives 240 x 192, and
    // 300 x 600 times 0.4 gives 120 x 240. The picture sizes are those before scaling.
    struct Case {
        std::string path, title, album, artist, genre;
        ULONG year, length;
        int coverW, coverH, pictureW, pictureH;
        uint32_t colour;
    } cases[] = {
        {mp3, "Night Train", "Rails", "The Sleepers", "Rock", 1999, 2000, 240, 192, 500, 400, 0xff0000},
        {wav, "plain tone", "Unknown", "Unknown", "Unknown", 0, 2000, 120, 240, 300, 600, 0x0000ff},
        {wma, "Talk", "Voices", "Ann", "Unknown", 0, 2000, 120, 240, 300, 600, 0x0000ff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CProbeMusic* item = Item(c.path);
        // Runs the task on the test's own thread, so its results can be read right after it
        // returns.
        EXPECT_EQ(S_OK, item->Work());
        EXPECT_TRUE(item->GetValid());
        EXPECT_EQ(c.title, TextOf(&IOBXmbMusicItem::GetTitle, item));
        EXPECT_EQ(c.album, TextOf(&IOBXmbMusicItem::GetAlbum, item));
        EXPECT_EQ(c.artist, TextOf(&IOBXmbMusicItem::GetArtist, item));
        EXPECT_EQ(c.genre, TextOf(&IOBXmbMusicItem::GetGenre, item));
        ULONG year = 0, length = 0;
        item->GetYear(&year);
        item->GetTrackLength(&length);
        EXPECT_EQ(c.year, year);
        // Allows 5 percent, here 100 of 2000 milliseconds, because the encoders work in whole
        // frames and may pad the sound.
        EXPECT_NEAR((double)c.length, (double)length, c.length * 0.05);
        int w, h;
        uint32_t centre;
        ASSERT_NO_FATAL_FAILURE(Cover(item, &w, &h, &centre));
        EXPECT_EQ(c.coverW, w);
        EXPECT_EQ(c.coverH, h);
        EXPECT_TRUE(test_support::Near(c.colour, centre, 8)) << std::hex << centre;
        item->PictureSize(&w, &h);
        EXPECT_EQ(c.pictureW, w);
        EXPECT_EQ(c.pictureH, h);
    }
}

// Differs from its base just in the language's CodePage entry, which the tag task uses for texts
// that are not Unicode.
class XmbMusicCodePageTest : public XmbMusicTest {
protected:
    std::string LanguageEntries() const override { return "    <Entry id=\"CodePage\" value=\"CP1251\"/>\n"; }
};

TEST_F(XmbMusicCodePageTest, EightBitTextsAreReadInTheLanguagesCodePage) {
    const std::string raw = folder.Path() + "/raw.mp3", path = folder.Path() + "/cyrillic.mp3";
    ASSERT_TRUE(MakeRawMp3(raw, 1, 44100, 1, 64));
    // "Привет" in CP1251, as an ISO-8859-1 (encoding 0) frame.
    WriteAll(path, Concat({Id3Tag(Id3Text("TALB", 0, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})), ReadAll(raw)}));
    CProbeMusic* item = Item(path);
    item->Work();
    // The same six letters in UTF-8, two bytes each: 0xCF is U+041F, written D0 9F. Read as real
    // ISO-8859-1, 0xCF would give a Latin letter instead.
    EXPECT_EQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", TextOf(&IOBXmbMusicItem::GetAlbum, item));
}

TEST_F(XmbMusicTest, EachOpenQueuesTheTagTaskOnTheScheduler) {
    StartScheduler();
    CProbeMusic* item = Item(folder.Path() + "/missing.mp3");
    // Two calls in a row must give two runs: a second request is not merged with one still
    // waiting.
    EXPECT_EQ(S_OK, item->Open(manager));
    EXPECT_EQ(S_OK, item->Open(manager));
    test_support::WaitUntil([&] { return item->runs >= 2; });
    EXPECT_EQ(2, item->runs);
    // Valid means that the task has run, not that the file could be read.
    EXPECT_TRUE(item->GetValid());
    // A file no reader knows keeps its texts and is titled by its name.
    EXPECT_EQ("missing", TextOf(&IOBXmbMusicItem::GetTitle, item));
    EXPECT_EQ("Unknown", TextOf(&IOBXmbMusicItem::GetArtist, item));
}

// The box is 250 on a side. With the aspect kept, 500 x 400 is halved to 250 x 200, while 100 x 80
// is not enlarged. Without it, the picture is stretched to the full box whatever its size.
TEST_F(XmbMusicTest, MusicPlayerModeMovesThePictureIntoTheCoverBox) {
    struct Case {
        int w, h;
        bool keepAspect;
        int boxW, boxH;
    } cases[] = {
        {500, 400, true, 250, 200}, {400, 500, true, 200, 250}, {100, 80, true, 100, 80},
        {300, 300, true, 250, 250}, {500, 400, false, 250, 250}, {100, 80, false, 250, 250},
    };
    for (const Case& c : cases) {
        CProbeMusic* item = Item("x.mp3");
        item->SetPicture(c.w, c.h, c.keepAspect);
        item->SetPosition(200, 300, 100, 100, 128, FALSE);
        item->SetDestination(200, 300, 100, 100, 128, FALSE);
        SXmbItemState menu = item->TargetState();
        item->SetPresentationMode(IOBXmbFileItem::EPMode_MusicPlayer);
        SXmbItemState box = item->TargetState();
        EXPECT_EQ(512, box.x);
        EXPECT_EQ(300, box.y);
        EXPECT_EQ(c.boxW, box.w) << c.w << "x" << c.h << " " << c.keepAspect;
        EXPECT_EQ(c.boxH, box.h) << c.w << "x" << c.h << " " << c.keepAspect;
        // The menu's alpha of 128 does not carry over: the cover is shown opaque.
        EXPECT_EQ(255, box.alpha);
        // Going back must restore the menu placement given above, so the mode change may not
        // overwrite it for good.
        item->SetPresentationMode(IOBXmbFileItem::EPMode_Normal);
        SXmbItemState back = item->TargetState();
        EXPECT_EQ(menu.x, back.x);
        EXPECT_EQ(menu.w, back.w);
        EXPECT_EQ(128, back.alpha);
    }
}

TEST_F(XmbMusicTest, ActiveItemsAddTheAlbumAndArtistLinesToTheirLabel) {
    const std::string path = folder.Path() + "/lines.mp3";
    ASSERT_NO_FATAL_FAILURE(
        Encode(path, "-c:a libmp3lame -b:a 64k", "-metadata album=Rails -metadata artist='The Sleepers'"));
    CProbeMusic* item = Item(path);
    item->Work();
    // The white text of the label column (at any alpha), not the opaque grey
    // default picture nor the black shadow.
    auto textBox = [&](int alpha, BOOL active) {
        IDirectFBSurface* target = Target(1024, 600);
        EXPECT_NE(nullptr, target);
        // An ASSERT cannot be used in a lambda that returns a value, so a missing target is
        // reported above and gives an empty box.
        if (!target) return DFBRectangle{0, 0, 0, 0};
        item->SetPosition(200, 300, 100, 100, alpha, active);
        item->Draw(target, nullptr);
        DFBRectangle box = test_support::PixelBox(target, [](uint32_t argb) {
            // White text has green about equal to alpha, if colours are premultiplied, or above
            // it. The grey picture fails with 0x60 + 0x10 against 0xFF, and the black shadow with
            // a green of 0. Very faint pixels are dropped.
            uint32_t a = argb >> 24, g = (argb >> 8) & 0xFF;
            return a > 0x30 && g + 0x10 >= a;
        });
        target->Release(target);
        return box;
    };
    // Label at y 285; album at 315, artist at 340 (label column from x 290).
    DFBRectangle active = textBox(255, TRUE);
    EXPECT_GE(active.x, 290);
    EXPECT_LT(active.y, 300);
    // The box spans all the text found, so its bottom passes 345 only if the artist line at 340
    // was drawn.
    EXPECT_GT(active.y + active.h, 345);
    DFBRectangle inactive = textBox(255, FALSE);
    EXPECT_GE(inactive.x, 290);
    EXPECT_GT(inactive.h, 0);
    // Ends before the album line would begin, so just the label itself was drawn.
    EXPECT_LE(inactive.y + inactive.h, 315);
    EXPECT_EQ(0, textBox(0, TRUE).w);  // alpha 0 draws nothing at all
}

TEST_F(XmbMusicTest, TagTasksRunWhileTheRenderThreadDrawsTheItem) {
    const std::string red = folder.Path() + "/red.png", path = folder.Path() + "/drawn.mp3";
    xmb_test::MakePicture(red, 500, 400, "#ff0000");
    ASSERT_NO_FATAL_FAILURE(Encode(path, "-c:a libmp3lame -b:a 64k -id3v2_version 3", "-metadata album=Rails", red));
    StartScheduler();
    CProbeMusic* item = Item(path);
    item->SetPosition(200, 300, 100, 100, 255, TRUE);
    universe->SetCycleTime(2000);
    universe->AddObject(item);
    universe->Start();
    for (int i = 0; i < 6; ++i) item->Open(manager);
    // Gives up after 1000 rounds, at least 5 seconds of sleep, so a stuck task fails the count
    // below instead of hanging the test.
    for (int i = 0; i < 1000 && item->runs < 6; ++i) {
        // Target, active flag and mode keep changing, so the render thread has movement and both
        // layouts to draw while the task replaces texts and cover.
        item->SetDestination(200 + i % 7, 300, 100, 100, 255, i % 2 ? TRUE : FALSE);
        item->SetPresentationMode(i % 3 ? IOBXmbFileItem::EPMode_Normal : IOBXmbFileItem::EPMode_MusicPlayer);
        usleep(5000);
    }
    // Rendering ends before the object is taken out and its results are read.
    universe->Stop();
    universe->RemoveObject(item);
    EXPECT_EQ(6, item->runs);
    EXPECT_EQ("Rails", TextOf(&IOBXmbMusicItem::GetAlbum, item));
    int w, h;
    uint32_t centre;
    // The embedded 500 x 400 picture, scaled to 240 x 192, must still be the cover after six runs.
    ASSERT_NO_FATAL_FAILURE(Cover(item, &w, &h, &centre));
    EXPECT_EQ(240, w);
    EXPECT_EQ(192, h);
}

}  // namespace
