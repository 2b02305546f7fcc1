// The concrete items on the test host's menu manager (real universe on the
// dummy system, real scheduler, real files): photo folders with their order,
// counts, refresh and playlist, photo thumbnails, file texts, system-command
// and application items.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OBGuids.h"
#include "OBInputCodes.h"
#include "ntfs_util.h"
#include "FakeApp/ob_fake_app.h"
#include "Scheduler/ob_fifo_scheduler.h"
#include "ob_graphic_items.h"
#include "PhotoViewer/ob_photo.h"
#include "XmbItems/ob_photo_playlist.h"
#include "XmbItems/ob_xmb_app_item.h"
#include "XmbItems/ob_xmb_base_menu_item.h"
#include "XmbItems/ob_xmb_file_item.h"
#include "XmbItems/ob_xmb_photo_folder_item.h"
#include "XmbItems/ob_xmb_photo_item.h"
#include "wait_until.h"
#include "xmb_host_manager.h"
#include "xmb_test_support.h"

namespace fs = std::filesystem;

namespace {

// The code and two zero bytes as a three-byte string. The braces pick the list of characters, not
// a count and a fill character. Callers pass .data() of the temporary, which lives until the end
// of the full expression, so Process must be done with the bytes when it returns.
std::string Key(unsigned char code) { return std::string{(char)code, 0, 0}; }

// A file that can't be opened gives an empty list, so a comparison with expected lines simply
// fails. A last line without a line feed still counts as a line, which the shell quoting test
// needs because its printf writes none.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Sets both the access and the modification time, in whole seconds, so that tests about changes
// and dates don't depend on how fast they run.
void Touch(const std::string& path, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Builds a complete menu for each test: a scratch folder with language and pictures, a universe,
// an input manager, the host's menu manager and one category. Tests send keys straight to the
// items' Process and call Work themselves, so most steps need no waiting.
class XmbItemsTest : public ::testing::Test {
protected:
    // Virtual so that a derived fixture can choose another screen. SetUp reads them rather than a
    // constructor, where an override would not be reached yet.
    virtual int Width() const { return 1024; }
    virtual int Height() const { return 600; }
    void SetUp() override {
        // These globals must hold the size before the universe opens with them. They outlive the
        // fixture, so TearDown puts 1024 x 600 back for the tests that follow.
        SCREEN_WIDTH = Width();
        SCREEN_HEIGHT = Height();
        xmb_test::WriteLanguage(folder.Path());
        // The 108 x 120 of the default photo is what the decoding test expects as picture size
        // when a file can't be loaded.
        for (const char* name : {"default_photo", "a_default_photo"})
            xmb_test::MakePicture(folder.Path() + "/solvane/" + name + ".png", 108, 120, "#808080");
        for (const char* name : {"folder_photo", "a_folder_photo"})
            xmb_test::MakePicture(folder.Path() + "/solvane/" + name + ".png", 72, 70, "#c0a040");
        xmb_test::MakePicture(folder.Path() + "/icon.png", 108, 120);
        // Puts the playlist into the scratch folder, where the tests read it back. TearDown
        // withdraws the path again.
        OBSetPhotoPlaylistPath((folder.Path() + "/photo.plist").c_str());
        // A failed ASSERT here ends SetUp and the test body is skipped, but TearDown still runs,
        // possibly with a universe or input manager that is still null.
        ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
        universe->SetOption("System", "dummy");
        ASSERT_EQ(universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 0), S_OK);
        ASSERT_EQ(OBCreateInputManager(&input), S_OK);
        input->SetInputFilter(static_cast<IOBInputFilter*>(manager));
        ASSERT_EQ(manager->Open(universe, input), S_OK);
        category = new COBXmbBaseMenuItem("icon.png", "icon.png", "Cat", 186, 170, 108, 120, 2.0f, 255, true);
        category->Open(manager);
    }
    void TearDown() override {
        OBSetPhotoPlaylistPath(nullptr);
        CloseScreen(input, manager, universe);
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }
    // A photo folder item on `path`, the category's own consumer.
    COBXmbPhotoFolderItem* Folder(const std::string& path) {
        auto* item = new COBXmbPhotoFolderItem(manager, category, "FolderPhoto", "FolderPhoto.Active", "Pics",
                                               path.c_str(), 0, 0, 2.0f, 255, false, true);
        category->InsertItem(-1, item);
        return item;  // the category holds it
    }
    // A child that sets no name adds an empty string, so the positions in the list still match the
    // children's indices.
    std::vector<std::string> ChildNames(COBXmbBaseTreeItem* tree) {
        std::vector<std::string> names;
        tree->ForEachSubItem([&](IOBXmbItem* child) {
            const char* name = nullptr;
            child->GetName(&name);
            names.push_back(name ? name : "");
        });
        return names;
    }
    // Returns the full path, so that a call can stand directly where a path is wanted, as in the
    // rename to shot.jpegs below.
    std::string Picture(const std::string& relative, int w, int h, const char* colour = "#3070c0") {
        std::string path = folder.Path() + "/" + relative;
        xmb_test::MakePicture(path, w, h, colour);
        return path;
    }

    CScratchFolder folder;
    CXmbHostMenuManager* manager = CXmbHostMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    COBXmbBaseMenuItem* category = nullptr;
};

// ---- Photo folder ----------------------------------------------------------------

// Reports the hidden attribute for folders named "ntfshidden", like the
// driver on an NTFS volume.
int FakeNtfsDriver(int fd, unsigned long, ufsd_ioctl_params* params) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // The driver call gets a descriptor and no name, so the path comes from the link under /proc.
    // readlink writes no terminating zero, hence the byte kept free and the zero set at path[n].
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n < 0) return -1;
    path[n] = 0;
    *static_cast<DWORD*>(params->OutputBuffer) =
        strstr(path, "/ntfshidden") ? OB_FILE_ATTRIBUTE_HIDDEN : strstr(path, "/ntfssystem") ? OB_FILE_ATTRIBUTE_SYSTEM : 0;
    *params->BytesReturned = sizeof(DWORD);
    return 0;
}

// Of the six folders three stay: .hidden goes by its dot, the two ntfs ones by the attributes the
// fake driver reports. A folder called x.jpg is still a folder. Seven files count as pictures,
// whatever the case of the extension, while clip.tiff and noext do not.
TEST_F(XmbItemsTest, FolderListsVisibleFoldersThenPicturesInNaturalOrder) {
    const std::string root = folder.Path() + "/pics";
    for (const char* dir : {"Beta", "alpha", ".hidden", "ntfshidden", "ntfssystem", "x.jpg"})
        fs::create_directories(root + "/" + dir);
    for (const char* name : {"img10.jpg", "img2.jpg", "Photo.JPG", "scan.Jpeg", "b.gif", "c.bmp"})
        Picture("pics/" + std::string(name), 40, 30);
    fs::rename(Picture("pics/shot.jpg", 40, 30), root + "/shot.jpegs");
    folder.Write("pics/clip.tiff", "not a picture");
    folder.Write("pics/noext", "not a picture");
    Picture("pics/Beta/one.png", 40, 30);
    // The replacement is global to the process. Between here and the restoring call there are just
    // EXPECTs, which don't leave the test on failure, so the previous call is put back for later
    // tests.
    OBNtfsControlCall previous = OBSetNtfsControlCall(&FakeNtfsDriver);

    COBXmbPhotoFolderItem* pics = Folder(root);
    // Asked before Activate, so the counts don't depend on the folder having been opened.
    EXPECT_EQ("3 folders 7 pictures", pics->CountText());
    pics->Activate();
    // Capitals sort before small letters, so Beta precedes alpha and Photo.JPG precedes b.gif.
    // Digits compare by value, so img2 precedes img10.
    EXPECT_EQ((std::vector<std::string>{"Beta", "alpha", "x.jpg", "Photo.JPG", "b.gif", "c.bmp", "img2.jpg",
                                        "img10.jpg", "scan.Jpeg", "shot.jpegs"}),
              ChildNames(pics));
    EXPECT_EQ(3, pics->FolderCount());
    OBSetNtfsControlCall(previous);

    // Sub-folders count their own contents: none, one, many.
    struct Case {
        int child;
        const char* count;
    };
    int i = 0;
    std::vector<std::string> counts;
    // The cast holds for the first three children because folders are listed before pictures. From
    // index 3 on the children are photos, and casting those would be undefined.
    pics->ForEachSubItem([&](IOBXmbItem* child) {
        if (i++ < 3) counts.push_back(static_cast<COBXmbPhotoFolderItem*>(child)->CountText());
    });
    EXPECT_EQ((std::vector<std::string>{"No folder 1 picture", "No folder No picture", "No folder No picture"}),
              counts);

    // The empty folder opens to the no-media text, Enter does nothing.
    pics->Process(Key(EInputCode_Down).data());
    // 13 is Enter. Down has moved from Beta to alpha, which has no contents, so this opens the
    // empty folder.
    pics->Process(Key(13).data());
    // The empty folder adds no level of its own: the level stays at 1, and the single Escape
    // further down brings it to 0.
    EXPECT_EQ(1, pics->Level());
    COBXmbPhotoFolderItem* alpha = nullptr;
    i = 0;
    pics->ForEachSubItem([&](IOBXmbItem* child) {
        if (i++ == 1) alpha = static_cast<COBXmbPhotoFolderItem*>(child);
    });
    ASSERT_NE(nullptr, alpha);
    EXPECT_TRUE(alpha->IsEmpty());
    pics->Process(Key(13).data());
    // Proving that nothing happens costs the full 50 ms, since the wait ends early just when the
    // text is logged.
    EXPECT_FALSE(manager->WaitForLog("photo hand-off", 50));
    pics->Process(Key(EInputCode_Escape).data());  // leaving clears the mark
    EXPECT_FALSE(alpha->IsEmpty());
    EXPECT_EQ(0, pics->Level());
}

// The text is not handed on as a printf format. In "%s %n %x %d %d" with count 2 the first %d
// becomes 2 and the other marks stay as plain characters. A text without %d, such as "100%", comes
// back unchanged.
TEST_F(XmbItemsTest, CountTextsTakeTheCountOnlyInPlaceOfTheFirstNumberMark) {
    struct Case {
        const char* text;
        int count;
        const char* shown;
    };
    for (const Case& c : {Case{"%d pictures", 5, "5 pictures"}, Case{"No picture", 0, "No picture"},
                          Case{"%s %n %x %d %d", 2, "%s %n %x 2 %d"}, Case{"100%", 3, "100%"}})
        EXPECT_EQ(c.shown, FormatCountText(c.text, c.count)) << c.text;
}

TEST_F(XmbItemsTest, ChoosingAPictureWritesThePlaylistAndHandsTheShowOn) {
    const std::string root = folder.Path() + "/show";
    fs::create_directories(root + "/one");
    fs::create_directories(root + "/two");
    for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"}) Picture("show/" + std::string(name), 64, 48);
    // A link planted at the playlist's path is replaced, never followed.
    const std::string victim = folder.Path() + "/victim";
    folder.Write("victim", "keep me\n");
    fs::create_symlink(victim, folder.Path() + "/photo.plist");

    COBXmbPhotoFolderItem* show = Folder(root);
    show->Activate();
    for (int i = 0; i < 4; ++i) show->Process(Key(EInputCode_Down).data());  // the third picture
    ASSERT_EQ(4, show->CurrentSubItem());
    show->Process(Key(13).data());
    EXPECT_TRUE(manager->WaitForLog("viewer show 2 " + root, 1000));
    std::vector<std::string> want;
    for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png", "p5.png"}) want.push_back(root + "/" + name);
    EXPECT_EQ(want, ReadLines(folder.Path() + "/photo.plist"));
    EXPECT_FALSE(fs::is_symlink(folder.Path() + "/photo.plist"));
    EXPECT_EQ((std::vector<std::string>{"keep me"}), ReadLines(victim));
    // The browsing item gave up the input: the viewer has it now.
    EXPECT_FALSE(show->IsOpen());
    // Read after the hand-off. The same pointer is used below to send Escape to the viewer,
    // because show no longer has the input.
    CComPtr<IOBInputConsumer> focused;
    input->GetFocusedConsumer(&focused);
    EXPECT_NE(show->ConsumerPart(), focused.p);
    CComPtr<COBPhoto> photo;
    // Attach adds no reference, yet the CComPtr releases one when it goes, so ShownPhoto has to
    // hand out a counted pointer.
    photo.Attach(manager->ShownPhoto());
    EXPECT_NE(nullptr, photo.p);
    focused->Process(Key(EInputCode_Escape).data());

    // Choosing again rewrites the file, never appends.
    show->Activate();
    // The playlist lies outside the shown folder, so writing it does not change that folder: the
    // children and the current picture are as before and Enter chooses p3 again. Appending would
    // leave ten lines instead of five.
    show->Process(Key(13).data());
    EXPECT_EQ(want, ReadLines(folder.Path() + "/photo.plist"));
}

// The playlist holds one path a line, so a name with a line feed would read back as two entries.
// The second result gives each picture's line: -1 for the one left out, and 1 for the third
// picture because it moves up.
TEST_F(XmbItemsTest, PlaylistLeavesOutNamesWithALineFeed) {
    std::vector<int> lines;
    ASSERT_TRUE(WritePhotoPlaylist({"/a/1.jpg", "/a/bad\nname.jpg", "/a/3.jpg"}, &lines));
    EXPECT_EQ((std::vector<int>{0, -1, 1}), lines);
    EXPECT_EQ((std::vector<std::string>{"/a/1.jpg", "/a/3.jpg"}), ReadLines(g_szPhotoPlaylistFilename));
    // Nothing is left behind beside it.
    int files = 0;
    // Counts whatever begins with the playlist's name, so a temporary file left next to it under a
    // longer name would make this 2.
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind("photo.plist", 0) == 0) ++files;
    EXPECT_EQ(1, files);
}

TEST_F(XmbItemsTest, FolderRebuildsItsChildrenOnlyWhenItChanged) {
    const std::string root = folder.Path() + "/grow";
    Picture("grow/a.png", 40, 30);
    Picture("grow/b.png", 40, 30);
    // Set after the pictures are written, because creating a file in the folder updates the
    // folder's own time. The second Touch is 100 seconds later, a clear difference even at a
    // resolution of one second.
    Touch(root, 1600000000);
    COBXmbPhotoFolderItem* grow = Folder(root);
    grow->Activate();
    // Moves to child 1 as a marker. A rebuild starts again at child 0, so finding 1 after the next
    // Activate shows that the children were kept.
    grow->Process(Key(EInputCode_Down).data());
    grow->Process(Key(EInputCode_Escape).data());
    grow->Activate();  // unchanged: the same children, the same current one
    EXPECT_EQ(2u, grow->GetItemCount());
    EXPECT_EQ(1, grow->CurrentSubItem());
    grow->Process(Key(EInputCode_Escape).data());
    Picture("grow/c.png", 40, 30);
    Touch(root, 1600000100);
    grow->Activate();
    EXPECT_EQ((std::vector<std::string>{"a.png", "b.png", "c.png"}), ChildNames(grow));
    EXPECT_EQ(0, grow->CurrentSubItem());
    EXPECT_EQ("No folder 3 pictures", grow->CountText());
    grow->Process(Key(EInputCode_Escape).data());
}

// ---- Photo item ------------------------------------------------------------------

COBXmbPhotoItem* MakePhoto(CXmbHostMenuManager* manager, const std::string& path, const char* label = "pic.png") {
    // The item belongs to no category. The reference added here is the caller's, who ends with
    // Close and then Release.
    auto* item = new COBXmbPhotoItem(manager, path.c_str(), label, "", 0, 0, 2.0f, 255, false);
    item->AddRef();
    return item;
}

TEST_F(XmbItemsTest, ThumbnailKeepsProportionsWithALongSideOf240) {
    struct Case {
        int w, h, thumbW, thumbH, pictureW, pictureH;
    };
    // The long side becomes 240 and the other follows: 300 x 600 gives 240 * 300 / 600 = 120 wide.
    // Small pictures are enlarged too. The picture size is the file's own when that is larger than
    // the thumbnail, as for 480 x 360, and otherwise the thumbnail's, so 200 x 100 reports 240 x
    // 120.
    for (const Case& c : {Case{480, 360, 240, 180, 480, 360}, Case{200, 100, 240, 120, 240, 120},
                          Case{300, 600, 120, 240, 300, 600}, Case{100, 100, 240, 240, 240, 240}}) {
        std::string path = Picture("t/" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png", c.w, c.h);
        COBXmbPhotoItem* item = MakePhoto(manager, path);
        EXPECT_EQ(S_OK, item->Work());
        int w, h;
        item->SurfaceSize(&w, &h);
        EXPECT_EQ(c.thumbW, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.thumbH, h) << c.w << "x" << c.h;
        item->PictureSize(&w, &h);
        EXPECT_EQ(c.pictureW, w) << c.w << "x" << c.h;
        EXPECT_EQ(c.pictureH, h) << c.w << "x" << c.h;
        EXPECT_EQ(S_FALSE, item->Work());  // once only
        item->Close();
        item->Release();
    }
}

TEST_F(XmbItemsTest, PicturesThatDoNotDecodeKeepTheDefaultPhoto) {
    folder.Write("bad/empty.jpg", "");
    std::string good = Picture("bad/cut.png", 300, 200);
    std::ifstream in(good, std::ios::binary);
    // Reads the whole file into memory before Write replaces it under the same name. The extra
    // parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    folder.Write("bad/cut.png", bytes.substr(0, bytes.size() / 3));
    for (const char* name : {"bad/empty.jpg", "bad/cut.png", "bad/missing.png"}) {
        COBXmbPhotoItem* item = MakePhoto(manager, folder.Path() + "/" + name);
        EXPECT_EQ(S_OK, item->Work()) << name;
        int w, h;
        item->PictureSize(&w, &h);
        // A file cut to a third may still give up its size or some rows, so no size is asked of
        // cut.png, just that Work returns S_OK. The empty and the missing file show the default
        // photo's 108 x 120.
        if (std::string(name) != "bad/cut.png") {
            EXPECT_EQ(108, w) << name;
            EXPECT_EQ(120, h) << name;
        }
        item->Close();
        item->Release();
    }
}

TEST_F(XmbItemsTest, ThumbnailTaskIsQueuedWhileTheItemIsToBeSeen) {
    CComPtr<IOBFifoScheduler> scheduler;
    manager->Lookup(Domain_Scheduler, IID_IOBFifoScheduler, reinterpret_cast<void**>(&scheduler));
    ASSERT_NE(nullptr, scheduler.p);
    scheduler->Stop();  // the queue stays as it is while we look
    COBXmbPhotoItem* item = MakePhoto(manager, Picture("q/a.png", 80, 60));
    // The destination's alpha decides: 0 takes the task out of the queue, 255 puts it in. The
    // stopped scheduler can't run the task between the calls, so IsQueued can be checked without a
    // race.
    item->SetDestination(512, 300, 282, 282, 0, FALSE);
    EXPECT_FALSE(item->IsQueued());
    item->SetDestination(512, 300, 282, 282, 255, FALSE);
    EXPECT_TRUE(item->IsQueued());
    item->SetDestination(512, 300, 282, 282, 0, FALSE);
    EXPECT_FALSE(item->IsQueued());
    item->SetDestination(512, 300, 282, 282, 255, TRUE);
    EXPECT_TRUE(item->IsQueued());
    scheduler->Start();
    test_support::WaitUntil([&] { return item->HasWorked() != FALSE; });
    EXPECT_TRUE(item->HasWorked());
    // Once the work is done, hiding and showing the item again does not load the picture a second
    // time: Work answers S_FALSE.
    item->SetDestination(512, 300, 282, 282, 0, FALSE);
    item->SetDestination(512, 300, 282, 282, 255, FALSE);
    EXPECT_EQ(S_FALSE, item->Work());
    item->Close();
    item->Release();
}

TEST_F(XmbItemsTest, LongLabelsKeepTheirExtensionAndWholeCharacters) {
    std::string path = Picture("l/a.png", 20, 20);
    COBXmbPhotoItem* fits = MakePhoto(manager, path, "short.jpg");
    const char* name = nullptr;
    fits->GetName(&name);
    EXPECT_STREQ("short.jpg", name);
    std::string longLabel;
    // Five bytes a round, 200 in total, with two-byte characters that a cut at an arbitrary byte
    // could split.
    for (int i = 0; i < 40; ++i) longLabel += "\xC3\xA9t\xC3\xA9";  // "été"
    longLabel += ".jpg";
    COBXmbPhotoItem* cut = MakePhoto(manager, path, longLabel.c_str());
    cut->GetName(&name);
    std::string shown = name;
    // Guards the lines below: with seven characters or fewer, kept would be empty or substr out of
    // range, and back() needs at least one character. Seven is the length of three dots plus
    // ".jpg".
    ASSERT_GT(shown.size(), 7u);
    EXPECT_EQ("....jpg", shown.substr(shown.size() - 7));
    EXPECT_LT(shown.size(), longLabel.size());
    // Only whole characters went: what stands before the dots is a prefix.
    std::string kept = shown.substr(0, shown.size() - 7);
    EXPECT_EQ(0u, longLabel.find(kept));
    // 0xC3 is the first byte of the two-byte é. Ending on it would mean that the character had
    // been cut in half.
    EXPECT_NE(0xC3, (unsigned char)kept.back());
    for (COBXmbPhotoItem* item : {fits, cut}) {
        item->Close();
        item->Release();
    }
}

class XmbSmallScreenTest : public XmbItemsTest {
protected:
    int Width() const override { return 800; }
    int Height() const override { return 480; }
};

TEST_F(XmbSmallScreenTest, ThumbnailScalesToTheScreen) {
    COBXmbPhotoItem* item = MakePhoto(manager, Picture("s/a.png", 480, 360));
    EXPECT_EQ(S_OK, item->Work());
    int w, h;
    item->SurfaceSize(&w, &h);
    // Each side scales with its own screen side: 240 * 800 / 1024 = 187.5, cut to 187, and 180 *
    // 480 / 600 = 144.
    EXPECT_EQ(187, w);
    EXPECT_EQ(144, h);
    item->Close();
    item->Release();
}

// ---- File, system-command and application items ---------------------------------

TEST_F(XmbItemsTest, FileSizesKeepAbove1200InTheirUnit) {
    struct Case {
        long long bytes;
        const char* text;
    };
    // A value moves to the next unit when it exceeds 1200, not 1024. So 1201 becomes 1201 / 1024 =
    // 1.17KB, while 1024 * 1024 stops at 1024.00KB. One byte above 1200 KB is divided once more
    // and gives 1.17MB.
    for (const Case& c : {Case{0, "0.00Byte"}, Case{1200, "1200.00Byte"}, Case{1201, "1.17KB"},
                          Case{1024 * 1024, "1024.00KB"}, Case{3 * 1024 * 1024, "3.00MB"},
                          Case{1200LL * 1024 + 1, "1.17MB"}, Case{5LL << 30, "5.00GB"}, Case{3LL << 40, "3.00TB"}})
        EXPECT_EQ(c.text, FormatFileSize(c.bytes)) << c.bytes;
}

TEST_F(XmbItemsTest, FileItemShowsSizeAndUtcDateOfTheRealFile) {
    // A sparse file beyond 2 GiB shows its real size.
    const std::string big = folder.Path() + "/big.bin";
    // The comma operator creates the empty file first and then yields its path to truncate, which
    // extends it to 3 GiB without writing data. The LL matters, as 3 << 30 doesn't fit an int.
    ASSERT_EQ(0, truncate((folder.Write("big.bin", ""), big.c_str()), 3LL << 30));
    Touch(big, 1700000000);  // 2023-11-14 22:13:20 UTC
    auto* file = new COBXmbFileItem(manager, "icon.png", "icon.png", big.c_str(), "Big", "", 0, 0, 2.0f, 255, true);
    file->AddRef();
    EXPECT_EQ("3.00GB", file->SizeText());
    EXPECT_EQ("2023/11/14 22:13", file->DateText());
    const char* name = nullptr;
    file->GetFileName(&name);
    EXPECT_EQ(big, name);
    CComPtr<IOBXmbFileItem> face;
    // The mode is set through the interface and read back from the object, which shows that both
    // are the same item. QueryInterface adds a reference, dropped below by setting face to
    // nullptr.
    ASSERT_EQ(S_OK, file->QueryInterface(IID_IOBXmbFileItem, reinterpret_cast<void**>(&face)));
    EXPECT_EQ(S_OK, face->SetPresentationMode(IOBXmbFileItem::EPMode_MusicPlayer));
    EXPECT_EQ(IOBXmbFileItem::EPMode_MusicPlayer, file->PresentationMode());
    auto* missing = new COBXmbFileItem(manager, "icon.png", "icon.png", "/no/such/file", "Gone", "", 0, 0, 2.0f,
                                       255, true);
    missing->AddRef();
    // A file that can't be found gives empty texts, to be told apart from the "0.00Byte" of an
    // empty file.
    EXPECT_EQ("", missing->SizeText());
    EXPECT_EQ("", missing->DateText());
    face = nullptr;
    file->Release();
    missing->Release();
}

TEST_F(XmbItemsTest, SystemCommandRunsToItsEndAndFadesTheMenuIn) {
    const std::string marker = folder.Path() + "/ran";
    // The delay makes the order visible: if Activate returned without waiting, the marker would
    // not exist yet when it is read.
    std::string command = "sleep 0.2; echo done > " + QuoteForShell(marker);
    auto* item = new COBXmbSystemCallItem(manager, "icon.png", "icon.png", "Run", command.c_str(), 0, 0, 2.0f, 255,
                                          true);
    item->AddRef();
    // Fades the menu out beforehand, so that the fade-in after the command can be observed.
    manager->Fade(TRUE, TRUE);
    ASSERT_TRUE(manager->IsFadedOut());
    EXPECT_EQ(S_OK, item->Activate());
    EXPECT_EQ((std::vector<std::string>{"done"}), ReadLines(marker));  // it waited
    EXPECT_FALSE(manager->IsFadedOut());
    item->Release();
}

TEST_F(XmbItemsTest, QuotedFileNamesReachTheShellAsTheyAre) {
    const std::string out = folder.Path() + "/out";
    const std::string name = "it's $(touch pwned) `x` \"y\"; z";
    // The cd comes first, so both "out" and the file that an executed touch would create land in
    // the scratch folder, where the last check looks for it.
    std::string command = "cd " + QuoteForShell(folder.Path()) + " && printf %s " + QuoteForShell(name) + " > out";
    ASSERT_EQ(0, system(command.c_str()));
    EXPECT_EQ((std::vector<std::string>{name}), ReadLines(out));
    EXPECT_FALSE(fs::exists(folder.Path() + "/pwned"));
}

int g_calls = 0;
IOBXmbGuiManager* g_seen = nullptr;
// A plain function pointer carries no state, so the call count and the manager received go into
// globals, which the test resets or checks.
long FailingStart(IOBXmbGuiManager* manager) {
    ++g_calls;
    g_seen = manager;
    return (long)E_FAIL;
}

TEST_F(XmbItemsTest, ApplicationItemCallsItsStartFunction) {
    g_calls = 0;
    auto* app = new COBAppItem(manager, "icon.png", "icon.png", "App", &FailingStart, 0, 0, 2.0f, 255, true);
    app->AddRef();
    EXPECT_EQ(S_OK, app->Activate());  // the failure is not passed on
    EXPECT_EQ(1, g_calls);
    EXPECT_EQ(static_cast<IOBXmbGuiManager*>(manager), g_seen);
    // Without a start function Activate has nothing to call and still returns S_OK.
    auto* none = new COBXmbAppItem(manager, "icon.png", "icon.png", "None", nullptr, 0, 0, 2.0f, 255, true);
    none->AddRef();
    EXPECT_EQ(S_OK, none->Activate());
    // COBAppItem takes a new alpha at once.
    app->SetDestination(512, 300, 282, 282, 0, FALSE);
    app->Clock();
    EXPECT_EQ(0, app->CurrentState().alpha);
    app->Release();
    none->Release();
}

// ---- Placeholder application -----------------------------------------------------

class XmbFakeAppTest : public XmbItemsTest {
protected:
    // Starts a placeholder through the host's start function: its picture,
    // its domain and the bottom widget told at the end.
    CFakeApp* Start(const std::string& command) {
        // The start function takes just the manager, so picture and command have to be left with
        // the manager before the call.
        manager->SetPendingApplication(Picture("app.png", 64, 64, "#ff8000"), command);
        EXPECT_EQ(0, CXmbHostMenuManager::StartApplication(manager));
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        // Gives null when something other than a placeholder has the focus, hence the ASSERT in
        // the tests. The reference in focused ends here, so the returned pointer is valid only as
        // long as others hold the object.
        return dynamic_cast<CFakeApp*>(focused.p);
    }
    bool Registered() {
        CComPtr<IUnknown> app;
        return SUCCEEDED(manager->Lookup(Domain_XmbHostApplication, IID_IUnknown, reinterpret_cast<void**>(&app)));
    }
    bool ConsoleFocused() {
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        return focused.p == manager->ConsolePart();
    }
};

TEST_F(XmbFakeAppTest, WithoutACommandEscapeEndsItAndThePictureZoomsShut) {
    CFakeApp* app = Start("");
    ASSERT_NE(nullptr, app);
    CComPtr<IOBGraphicObject> hold(app);  // the test watches it to the end
    EXPECT_TRUE(manager->IsFadedOut());
    EXPECT_TRUE(Registered());
    COBLinearStaticGraphicItem* picture = app->Picture();
    ASSERT_NE(nullptr, picture);
    float x, y, w, h, a;
    xmb_test::ClockTimes(picture, 8);  // open from the centre in eight clocks
    picture->GetCurrent(&x, &y, &w, &h, &a);
    EXPECT_EQ(1024, (int)w);
    EXPECT_EQ(600, (int)h);
    EXPECT_EQ(255, (int)a);

    app->Process(Key(EInputCode_Down).data());  // taken and ignored
    EXPECT_FALSE(app->IsLeaving());
    app->Process(Key(EInputCode_Escape).data());
    EXPECT_TRUE(app->IsLeaving());
    // The focus, the menu and the registration are back right after Escape, while the picture has
    // yet to close. The object itself stays in the universe for thirty more clocks.
    EXPECT_TRUE(ConsoleFocused());
    EXPECT_FALSE(manager->IsFadedOut());
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(manager->WaitForLog("bottom message 0x10007", 1000));
    EXPECT_EQ(S_FALSE, app->LeaveInputManager());  // a second leave changes nothing

    xmb_test::ClockTimes(picture, 8);  // shut into the centre in eight clocks
    picture->GetCurrent(&x, &y, &w, &h, &a);
    EXPECT_EQ(0, (int)w);
    // Size and alpha end at different times: the picture has shrunk to nothing after eight clocks
    // but turns transparent by the fifteenth.
    EXPECT_GT(a, 0);
    xmb_test::ClockTimes(picture, 7);  // and transparent after fifteen
    picture->GetCurrent(&x, &y, &w, &h, &a);
    EXPECT_EQ(0, (int)a);
    xmb_test::ClockTimes(app, 29);
    EXPECT_TRUE(app->InUniverse());
    app->Clock();  // the thirtieth
    EXPECT_FALSE(app->InUniverse());
    EXPECT_EQ(nullptr, app->Picture());
}

TEST_F(XmbFakeAppTest, ShortCommandsStartNoThreadAndEscapeEndsThem) {
    CFakeApp* app = Start("abc");
    ASSERT_NE(nullptr, app);
    // Backspace leaves like Escape. That it works at once shows that no command is running, since
    // the next test has the keys ignored during one.
    app->Process(Key(EInputCode_Backspace).data());
    EXPECT_TRUE(app->IsLeaving());
    EXPECT_TRUE(ConsoleFocused());
    // Takes the object out of the universe. The test holds no reference of its own, so app must
    // not be used after this.
    xmb_test::ClockTimes(app, 30);
}

TEST_F(XmbFakeAppTest, WithACommandItEndsWhenTheCommandEnds) {
    const std::string marker = folder.Path() + "/app-ran";
    CFakeApp* app = Start("sleep 0.3; echo ran > " + QuoteForShell(marker));
    ASSERT_NE(nullptr, app);
    app->Process(Key(EInputCode_Escape).data());  // ignored while the command runs
    EXPECT_FALSE(app->IsLeaving());
    EXPECT_EQ(S_FALSE, app->LeaveInputManager());
    // The end comes from the command's thread, so the test has to poll. The ASSERT after it
    // catches a wait that ran out.
    test_support::WaitUntil([&] { return app->IsLeaving() != FALSE; });
    ASSERT_TRUE(app->IsLeaving());
    EXPECT_EQ((std::vector<std::string>{"ran"}), ReadLines(marker));
    // Out of the universe while the command thread still holds the last
    // reference: the object ends on that thread, which is let go, not joined.
    xmb_test::ClockTimes(app, 30);
    // From here on the checks go through the manager and the input manager, not through app, which
    // may be gone once its thread lets go.
    EXPECT_TRUE(manager->WaitForLog("bottom message 0x10007", 2000));
    EXPECT_TRUE(ConsoleFocused());
    EXPECT_FALSE(manager->IsFadedOut());
    EXPECT_FALSE(Registered());
    // A tenth of a second for the command's thread to finish with the object before TearDown
    // closes the screen.
    usleep(100000);
}

}  // namespace
