// The local folder source on folders the tests make: which files become
// items, the item records, the side-menu rows and moving between folders.
#include <gtest/gtest.h>

#include "wait_until.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "TestPictures.h"
#include "folder/FileDirectoryMediaSource.h"
#include "model/ArrayObject.h"
#include "model/FileMediaInputStream.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/MediaInformation.h"
#include "temp_dir_support.h"

using namespace orbilan::gallery;
using gallery_test::makePicture;
using gallery_test::writeFile;

namespace {

// The expected value wherever the source falls back to the process's own folder. It is empty if
// getcwd fails, which includes a path that does not fit in the buffer with its ending zero.
std::string workingDirectory() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Runs the image thread's passes until the candidates are used up.
void scanAll(FileDirectoryMediaSource& source) {
    // The first pass after a folder change only lists the folder and adds no item, so it has to
    // run before the loop asks for more. With 41 candidates the item count goes 0, 16, 32, 41, and
    // the loop ends there without an idle pass.
    source.iltThreadSafeUpdate();
    while (source.requestMoreMedias()) source.iltThreadSafeUpdate();
}

// The caller owns the streams it gets and has to delete them, usually with deleteAll. They are
// copied from the list to a vector so that tests can pick answers by index.
std::vector<MediaInputStream*> collect(FileDirectoryMediaSource& source) {
    std::list<MediaInputStream*> ready;
    source.getReadyMediaList(ready);
    return std::vector<MediaInputStream*>(ready.begin(), ready.end());
}

// Clearing the caller's vector leaves no dangling pointers behind, so the same variable can take
// the next collect.
void deleteAll(std::vector<MediaInputStream*>& streams) {
    for (MediaInputStream* s : streams) delete s;
    streams.clear();
}

// Requests each id from 0 up to the item count, then reads the paths off the answers, so the
// result shows the items in id order. Run scanAll first: before that the count is 0 and the result
// is empty.
std::vector<std::string> itemPaths(FileDirectoryMediaSource& source) {
    std::vector<std::string> paths;
    for (unsigned id = 0; id < source.getCurrentMediaCount(); ++id) {
        source.requestMedia(id, 1, MediaSource::REQUEST_NORMAL);
    }
    std::vector<MediaInputStream*> streams = collect(source);
    for (MediaInputStream* s : streams) paths.push_back(s->getHref());
    deleteAll(streams);
    return paths;
}

// A copy of one side-menu row, so it can still be compared after the source has moved on and
// rebuilt its own rows. Sub-folders have level 1; shortcuts, the back row and the current folder
// have level 0. An icon of 0 stands for a row without one.
struct Row {
    std::string text;
    int level;
    bool selected;
    std::string path;
    unsigned icon;
};

// Calls ugtUpdate first, since that is what brings the rows up to the current folder. Its result
// is ignored because the rows are read either way. Tests also call this just for that update
// before they select a row by index.
std::vector<Row> rows(FileDirectoryMediaSource& source) {
    source.ugtUpdate();
    std::vector<Row> list;
    for (unsigned i = 0; i < source.getNumberOfElements(); ++i) {
        LabelItem* item = source.getElementAt(i);
        list.push_back({item->getText(), source.getLevelAt(i), source.isSelectedAt((int)i),
                        source.getPathAt(i), item->getIcon() ? item->getIcon()->getId() : 0u});
    }
    return list;
}

// Text for failure messages, one line a row, such as "b (0, selected) -> /x/a/b".
std::string describe(const std::vector<Row>& list) {
    std::string text;
    for (const Row& r : list) {
        text += r.text + " (" + std::to_string(r.level) + (r.selected ? ", selected" : "") +
                ") -> " + r.path + "\n";
    }
    return text;
}

// The sub-folder rows' texts, in the order they are listed.
std::vector<std::string> subfolderTexts(const std::vector<Row>& list) {
    std::vector<std::string> texts;
    for (const Row& r : list)
        if (r.level == 1) texts.push_back(r.text);
    return texts;
}

// Every test gets a folder of its own that already holds seed.png. A test that scans the folder
// itself therefore finds that picture too, and its expected counts and paths include it.
class FolderSourceTest : public ::testing::Test {
protected:
    // The checks are fatal ones, so a test body does not run without its folder and its seed
    // picture.
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        // The same bytes under many names come from one picture.
        ASSERT_TRUE(makePicture(dir / "seed.png", 8, 6));
    }

    // Copying is cheaper than encoding a picture for each name. A failed copy throws, which fails
    // the test, so there is no result to check.
    void copySeed(const std::string& path) {
        std::filesystem::copy_file(dir / "seed.png", path,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The folder "pics" of these pictures and one pipe, and beside it, in
    // the test's folder, x.png and y.png to move to.
    std::string makePipeFolder(const std::vector<std::string>& pictures, const std::string& pipe) {
        // The checks here are EXPECT because gtest's ASSERT macros only work in functions that
        // return void. The pipe gets a picture's name from the caller, so it becomes a candidate
        // once a reader reports it as a regular file.
        const std::string pics = dir / "pics";
        EXPECT_EQ(mkdir(pics.c_str(), 0755), 0);
        for (const std::string& name : pictures) copySeed(pics + "/" + name);
        EXPECT_EQ(mkfifo((pics + "/" + pipe).c_str(), 0644), 0);
        for (const char* name : {"x.png", "y.png"}) copySeed(dir / name);
        return pics;
    }

    // The prefix puts the folder right below /tmp. RowsNearTheRoot relies on this when it cuts
    // "/tmp/" off the path and looks for the rest among the rows.
    test_support::TempDir dir{"/tmp/gallery-folder-"};
};

// Covers the size limit from both sides: 4095 by 4095 is accepted, while 4096 in either direction
// is refused even if the other side is only 10. The name alone is not enough, as text.jpg holds no
// picture, and c.txt is left out as well.
TEST_F(FolderSourceTest, AcceptsPicturesInSortedOrder) {
    const std::string pics = dir / "pics";
    ASSERT_EQ(mkdir(pics.c_str(), 0755), 0);
    ASSERT_TRUE(makePicture(pics + "/b.jpg", 20, 10));
    ASSERT_TRUE(makePicture(pics + "/a.png", 10, 20));
    ASSERT_TRUE(makePicture(pics + "/d.gif", 5, 5));
    ASSERT_TRUE(makePicture(pics + "/e.ico", 16, 16));
    ASSERT_TRUE(makePicture(pics + "/largest.jpg", 4095, 4095));
    ASSERT_TRUE(makePicture(pics + "/too-wide.png", 4096, 10));
    ASSERT_TRUE(makePicture(pics + "/too-tall.png", 10, 4096));
    ASSERT_TRUE(writeFile(pics + "/c.txt", "just text\n"));
    ASSERT_TRUE(writeFile(pics + "/text.jpg", "not a picture at all\n"));
    // A folder with a picture's name must not become an item.
    ASSERT_EQ(mkdir((pics + "/folder.png").c_str(), 0755), 0);
    // The link points to a picture that is accepted under its own name, so only its being a link
    // can keep it out.
    ASSERT_EQ(symlink((pics + "/a.png").c_str(), (pics + "/link.png").c_str()), 0);

    FileDirectoryMediaSource source;
    source.setCurrentDirectory(pics);
    EXPECT_EQ(source.getCurrentDirectory(), pics);
    scanAll(source);
    EXPECT_EQ(itemPaths(source),
              (std::vector<std::string>{pics + "/a.png", pics + "/b.jpg", pics + "/d.gif",
                                        pics + "/e.ico", pics + "/largest.jpg"}));
}

// Forty copies and the seed make 41 candidates. After the listing pass they are taken as 16, 16
// and the remaining 9, and the fifth pass has nothing left to add.
TEST_F(FolderSourceTest, CountsUpSixteenPicturesAPass) {
    for (int i = 0; i < 40; ++i) copySeed(dir / ("p" + std::to_string(100 + i) + ".png"));
    FileDirectoryMediaSource source;
    source.setCurrentDirectory(dir.Path());
    std::vector<unsigned> counts;
    std::vector<bool> more;
    for (int pass = 0; pass < 5; ++pass) {
        source.iltThreadSafeUpdate();
        counts.push_back(source.getCurrentMediaCount());
        more.push_back(source.requestMoreMedias());
    }
    // The listing pass, then 16 candidates a pass (the seed is the 41st).
    EXPECT_EQ(counts, (std::vector<unsigned>{0, 16, 32, 41, 41}));
    // The answer turns false right after the pass that takes the last candidates, not one pass
    // later. scanAll depends on this to know when to stop.
    EXPECT_EQ(more, (std::vector<bool>{true, true, true, false, false}));

    // A folder change starts counting again from nothing.
    timespec before = source.getLastUpdateTime();
    // Setting the folder that is already current still counts as a change: the items go and the
    // update time moves forward.
    source.setCurrentDirectory(dir.Path());
    EXPECT_EQ(source.getCurrentMediaCount(), 0u);
    timespec after = source.getLastUpdateTime();
    // The time must be strictly later, so the nanoseconds decide when both changes fall in the
    // same second.
    EXPECT_TRUE(after.tv_sec > before.tv_sec ||
                (after.tv_sec == before.tv_sec && after.tv_nsec > before.tv_nsec));
    // Two passes are needed for the first 16 items, because the first one only lists the folder
    // again.
    source.iltThreadSafeUpdate();
    source.iltThreadSafeUpdate();
    EXPECT_EQ(source.getCurrentMediaCount(), 16u);
}

TEST_F(FolderSourceTest, RecordOfAnItem) {
    copySeed(dir / "a.png");
    copySeed(dir / "b.png");
    // One entry is the access time and the other the modification time. The quarter second shows
    // that the record keeps the part below a second too.
    const timespec stamp[2] = {{1234567890, 250000000}, {1234567890, 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "b.png").c_str(), stamp, 0), 0);

    FileDirectoryMediaSource source;
    source.setCurrentDirectory(dir.Path());
    scanAll(source);
    // Ids follow the sorted names, so a.png is 0, b.png is 1 and seed.png is 2.
    ASSERT_EQ(source.getCurrentMediaCount(), 3u);  // a, b, seed

    source.requestMedia(1, 1, MediaSource::REQUEST_NORMAL);
    // With three items, 3 is the first id out of range. No answer comes for it, so one stream is
    // collected below.
    source.requestMedia(3, 1, MediaSource::REQUEST_NORMAL);  // beyond the items: ignored
    std::vector<MediaInputStream*> streams = collect(source);
    ASSERT_EQ(streams.size(), 1u);
    MediaInputStream* stream = streams[0];
    EXPECT_EQ(stream->getType(), UUID::FILE_MEDIA_INPUT_STREAM);
    EXPECT_EQ(stream->getId(), 1u);
    // The preview flag comes from the request's second argument: 1 here gives true, and the
    // request with 0 further down gives false.
    EXPECT_TRUE(stream->isPreviewed());
    EXPECT_EQ(stream->getHref(), dir / "b.png");
    MediaInformation* record = stream->getMediaInformation();
    ASSERT_NE(record, nullptr);
    // The title is the bare file name, while the description is a single line with the full path.
    EXPECT_EQ(record->getTitle(), "b.png");
    ASSERT_NE(record->getDescription(), nullptr);
    ASSERT_EQ(record->getDescription()->getSize(), 1u);
    EXPECT_EQ(record->getDescription()->getString(0), dir / "b.png");
    EXPECT_EQ(record->getTimestamp().tv_sec, 1234567890);
    EXPECT_EQ(record->getTimestamp().tv_nsec, 250000000);
    EXPECT_TRUE(record->isShowScrollbar());
    EXPECT_EQ(record->getTemplateIndex(), MediaInformation::LOCAL_FILE);
    EXPECT_EQ(record->getDisplayTiming(), 1);
    EXPECT_EQ(record->getDisplayMode(), 1);
    deleteAll(streams);

    // Asking again replaces the waiting stream: one answer per id, the last.
    source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
    // This second request for id 0 asks for no preview, which tells its answer apart from the one
    // it replaces.
    source.requestMedia(0, 0, MediaSource::REQUEST_AFTER_FAILURE);
    source.requestMedia(2, 1, MediaSource::REQUEST_NORMAL);
    std::list<MediaInputStream*> ready;
    // This stream lives on the stack and must never be deleted. getReadyMediaList has to take it
    // out of the list, leaving ids 0 and 2, before the loop below deletes whatever the list holds.
    FileMediaInputStream stale("/left/over", 9, nullptr, false);
    ready.push_back(&stale);  // entries already in the list are not answers
    source.getReadyMediaList(ready);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready.front()->getId(), 0u);
    EXPECT_FALSE(ready.front()->isPreviewed());
    EXPECT_EQ(ready.back()->getId(), 2u);
    for (MediaInputStream* s : ready) delete s;
    // Collecting hands the answers over, so a second call finds nothing waiting.
    EXPECT_TRUE(collect(source).empty());

    // Cancelled answers never arrive.
    source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
    source.requestMedia(1, 1, MediaSource::REQUEST_NORMAL);
    source.requestMedia(2, 1, MediaSource::REQUEST_NORMAL);
    // Only the answer for id 1 goes; those requested before and after it still arrive in order.
    source.cancelMedia(1);
    streams = collect(source);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->getId(), 0u);
    EXPECT_EQ(streams[1]->getId(), 2u);
    deleteAll(streams);
    source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
    source.cancelAll();
    EXPECT_TRUE(collect(source).empty());
}

TEST_F(FolderSourceTest, FixedAnswers) {
    FileDirectoryMediaSource source;
    EXPECT_EQ(source.getId(), "src/FileDirectoryMediaSource");
    EXPECT_EQ(source.getSelectMediaDownloadProgress(), 1.0);
    EXPECT_TRUE(source.isForceResizePreviewMedia());
    // There is no title until the icon id is set, and callers have to expect null before that.
    EXPECT_EQ(source.getTitle(), nullptr);
    source.setMyComputerIconId(77);
    ASSERT_NE(source.getTitle(), nullptr);
    EXPECT_EQ(source.getTitle()->getText(), "我的電腦");
    ASSERT_NE(source.getTitle()->getIcon(), nullptr);
    EXPECT_EQ(source.getTitle()->getIcon()->getId(), 77u);

    // A name given to the constructor takes the place of the default title.
    FileDirectoryMediaSource named("Pictures");
    named.setMyComputerIconId(5);
    EXPECT_EQ(named.getTitle()->getText(), "Pictures");

    // A new source reports its folder once, the working directory.
    LabelItem* descriptor = nullptr;
    // The first call reports the folder and returns true. The next returns false until the folder
    // is set again, so a caller can poll it for changes.
    ASSERT_TRUE(source.getSelectDescriptor(&descriptor));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->getText(), workingDirectory());
    EXPECT_FALSE(source.getSelectDescriptor(&descriptor));

    HyperLink link("shop", "http://example.invalid/item", 1);
    testing::internal::CaptureStdout();
    // Posting a link prints its address and a line break to standard output. The null link after
    // it must print nothing, so the captured text holds just one line.
    source.postHyperLink(0, nullptr, &link);
    source.postHyperLink(0, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "http://example.invalid/item\n");
}

TEST_F(FolderSourceTest, MissingFolderFallsBackToTheWorkingDirectory) {
    FileDirectoryMediaSource source;
    LabelItem* descriptor = nullptr;
    // Takes the report a new source starts with, so that the reports checked in the loop can only
    // come from the folder changes there.
    source.getSelectDescriptor(&descriptor);
    // A path that is not there and a path to a file instead of a folder are treated alike. Each
    // one reports a change again, even though the source ends up in the same folder every time.
    for (const std::string& missing : {dir / "missing", dir / "seed.png", std::string("")}) {
        source.setCurrentDirectory(missing);
        EXPECT_EQ(source.getCurrentDirectory(), workingDirectory()) << missing;
        ASSERT_TRUE(source.getSelectDescriptor(&descriptor));
        EXPECT_EQ(descriptor->getText(), workingDirectory());
    }
    std::vector<Row> list = rows(source);
    ASSERT_GE(list.size(), 2u);
    // Row 0 is the back row and row 1 the current folder. This needs the tests to run from a
    // folder other than "/", since the root has no back row and its own row would come first.
    EXPECT_EQ(list[1].path, workingDirectory()) << describe(list);
    EXPECT_TRUE(list[1].selected);
}

// Folder b holds three sub-folders, a picture and a link to a folder. With the back row and b's
// own row that makes five rows, because neither the picture nor the link gets one.
TEST_F(FolderSourceTest, RowsOfAFolderDeepDown) {
    const std::string a = dir / "a", b = a + "/b";
    for (const std::string& d : {a, b, b + "/c", b + "/.hidden", b + "/Back"})
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    copySeed(b + "/picture.png");
    ASSERT_EQ(symlink(a.c_str(), (b + "/link-to-a").c_str()), 0);

    FileDirectoryMediaSource source;
    source.backIconId = 31;
    source.folderIconId = 32;
    // The slash at the end must be dropped. Otherwise the last part of the path would be empty,
    // and the checks for the text "b" and the parent a would fail.
    source.setCurrentDirectory(b + "/");
    std::vector<Row> list = rows(source);
    ASSERT_EQ(list.size(), 5u) << describe(list);
    EXPECT_EQ(list[0].text, "Back");
    EXPECT_EQ(list[0].path, a);
    EXPECT_EQ(list[0].icon, 31u);
    EXPECT_EQ(list[1].text, "b");
    EXPECT_EQ(list[1].path, b);
    EXPECT_EQ(list[1].icon, 32u);
    EXPECT_EQ(list[0].level, 0);
    EXPECT_EQ(list[1].level, 0);
    EXPECT_FALSE(list[0].selected);
    EXPECT_TRUE(list[1].selected);
    // Hidden folders are listed too. The order is by byte value, so "." comes before the capital B
    // and that before the small c.
    EXPECT_EQ(subfolderTexts(list), (std::vector<std::string>{".hidden", "Back", "c"}));
    for (size_t i = 2; i < list.size(); ++i) {
        EXPECT_EQ(list[i].path, b + "/" + list[i].text);
        EXPECT_EQ(list[i].icon, 32u);
        EXPECT_FALSE(list[i].selected);
    }
    // Nothing changed since: no rebuild.
    EXPECT_FALSE(source.ugtUpdate());

    // The current folder's own row reads the folder again.
    timespec before = source.getLastUpdateTime();
    // Choosing the row of the folder one is already in works as a refresh: the path stays the same
    // while the update time changes.
    source.setSelectIndex(1);
    EXPECT_EQ(source.getCurrentDirectory(), b);
    EXPECT_NE(source.getLastUpdateTime().tv_nsec + source.getLastUpdateTime().tv_sec * 1000000000LL,
              before.tv_nsec + before.tv_sec * 1000000000LL);

    // A sub-folder named like the back row is entered, not left.
    list = rows(source);
    // Starts at 2 to pass over the real back row, which has the same text. The list is a copy, so
    // the loop may go on after the source has changed folder.
    for (size_t i = 2; i < list.size(); ++i) {
        if (list[i].text == "Back") source.setSelectIndex((int)i);
    }
    EXPECT_EQ(source.getCurrentDirectory(), b + "/Back");

    // The back row leads up.
    rows(source);
    // The rows call before each selection matters: index 0 has to mean the back row of the folder
    // just entered, not of the one before.
    source.setSelectIndex(0);
    EXPECT_EQ(source.getCurrentDirectory(), b);
    rows(source);
    source.setSelectIndex(0);
    EXPECT_EQ(source.getCurrentDirectory(), a);

    // Rows that are not there change nothing.
    rows(source);
    source.setSelectIndex(99);
    source.setSelectIndex(-1);
    EXPECT_EQ(source.getCurrentDirectory(), a);
    // Reading outside the rows is allowed as well and gives an empty path or a null element.
    EXPECT_EQ(source.getPathAt(99), "");
    EXPECT_EQ(source.getElementAt(99), nullptr);
}

TEST_F(FolderSourceTest, RowsNearTheRoot) {
    // A folder right below the root leads back to "/".
    FileDirectoryMediaSource source;
    source.setCurrentDirectory("/tmp");
    std::vector<Row> list = rows(source);
    // The back row, the row of /tmp and at least the test's own folder.
    ASSERT_GE(list.size(), 3u);
    EXPECT_EQ(list[0].text, "Back");
    EXPECT_EQ(list[0].path, "/");
    EXPECT_EQ(list[1].text, "tmp");
    EXPECT_TRUE(list[1].selected);
    const std::string ours = dir.Path().substr(5);
    EXPECT_NE(std::find_if(list.begin(), list.end(), [&](const Row& r) { return r.text == ours; }),
              list.end());

    // The root has no back row; its own row takes that place and every
    // folder of the root has its row.
    source.setSelectIndex(0);
    EXPECT_EQ(source.getCurrentDirectory(), "/");
    list = rows(source);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].text, "/");
    EXPECT_EQ(list[0].path, "/");
    EXPECT_EQ(list[0].level, 0);
    EXPECT_TRUE(list[0].selected);
    std::vector<std::string> expected;
    // Lists the root independently of the source to get the expected rows. Links to folders have
    // another entry type and so stay out, as they do in the source's rows. The names are sorted
    // since readdir gives them in no set order.
    DIR* root = opendir("/");
    ASSERT_NE(root, nullptr);
    while (dirent* e = readdir(root)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && e->d_type == DT_DIR) expected.push_back(name);
    }
    closedir(root);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(subfolderTexts(list), expected) << describe(list);
    for (size_t i = 1; i < list.size(); ++i) {
        EXPECT_FALSE(list[i].text.empty());
        // Guards against a doubled slash when a name is joined to the root, "//tmp" for instance.
        EXPECT_EQ(list[i].path, "/" + list[i].text);
        EXPECT_FALSE(list[i].selected);
    }
    // A row with the text "Back" may only be there if the root really has a folder of that name.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Row& r) { return r.text == "Back"; }),
              std::count(expected.begin(), expected.end(), "Back"));
}

// Shortcuts come first, in the order they were added, followed by the back row, the current folder
// and its sub-folders. The sub-folder "pictures" shares its text with a shortcut on purpose, so
// that a lookup by text would be noticed.
TEST_F(FolderSourceTest, ShortcutsLeadToTheirPaths) {
    const std::string pictures = dir / "pictures", elsewhere = dir / "elsewhere";
    ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((elsewhere + "/pictures").c_str(), 0755), 0);
    FileDirectoryMediaSource source;
    // The icon is handed over to the source, and the test does not delete it. The shortcut after
    // it has none, which shows as icon 0 in its row.
    source.addShortcut(new Icon(8), "pictures", pictures);
    source.addShortcut(nullptr, "Home", dir.Path());
    source.setCurrentDirectory(elsewhere);
    std::vector<Row> list = rows(source);
    ASSERT_EQ(list.size(), 5u) << describe(list);
    EXPECT_EQ(list[0].text, "pictures");
    EXPECT_EQ(list[0].icon, 8u);
    EXPECT_EQ(list[1].text, "Home");
    EXPECT_EQ(list[1].icon, 0u);
    EXPECT_EQ(list[2].text, "Back");
    EXPECT_EQ(list[3].text, "elsewhere");
    EXPECT_EQ(list[4].text, "pictures");
    std::vector<int> levels, selected;
    for (size_t i = 0; i < list.size(); ++i) {
        levels.push_back(list[i].level);
        if (list[i].selected) selected.push_back((int)i);
    }
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 0, 0, 1}));
    // Only the current folder's row is selected, and the two shortcuts have moved it from index 1
    // to 3.
    EXPECT_EQ(selected, std::vector<int>{3});

    // The shortcut goes to its own path, not to the same-named sub-folder.
    source.setSelectIndex(0);
    EXPECT_EQ(source.getCurrentDirectory(), pictures);
    list = rows(source);
    // The shortcuts keep their places after a move, so index 1 still leads to the test's folder.
    source.setSelectIndex(1);
    EXPECT_EQ(source.getCurrentDirectory(), dir.Path());
}

// The event of a folder change passes out a pointer to a label. That label must stay readable with
// its old text through later changes, and also after a newer one has been handed out.
TEST_F(FolderSourceTest, HandedOutDescriptorOutlivesFolderChanges) {
    const std::string one = dir / "one", two = dir / "two";
    ASSERT_EQ(mkdir(one.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(two.c_str(), 0755), 0);
    FileDirectoryMediaSource source;
    source.setCurrentDirectory(one);
    LabelItem* first = nullptr;
    ASSERT_TRUE(source.getSelectDescriptor(&first));
    source.setCurrentDirectory(two);
    source.setCurrentDirectory(dir / "missing");
    EXPECT_EQ(first->getText(), one);
    LabelItem* second = nullptr;
    ASSERT_TRUE(source.getSelectDescriptor(&second));
    EXPECT_EQ(second->getText(), workingDirectory());
    EXPECT_EQ(first->getText(), one);
}

// Entries whose type the system does not report, as some file systems give.
bool readWithoutTypes(const std::string& path, std::vector<DirectoryEntry>& entries) {
    // Failure is passed on unchanged, so an unreadable folder looks the same to the source as with
    // the normal reader.
    if (!readDirectoryEntries(path, entries)) return false;
    for (DirectoryEntry& e : entries) e.type = DT_UNKNOWN;
    return true;
}

// With no type given, the source has to find out itself what each entry is. The two regular files
// become items and the folder sub.png becomes a row. Both links and the pipe c.png are left out,
// and reading that pipe would wait for a writer that never comes.
TEST_F(FolderSourceTest, UnreportedEntryTypesAreLookedAt) {
    copySeed(dir / "a.png");
    ASSERT_EQ(mkdir((dir / "sub.png").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "a.png").c_str(), (dir / "b-link.png").c_str()), 0);
    ASSERT_EQ(symlink((dir / "sub.png").c_str(), (dir / "dir-link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "c.png").c_str(), 0644), 0);

    FileDirectoryMediaSource source;
    // Set before the folder, so that the listing of that folder already goes through this reader.
    source.setDirectoryReader(readWithoutTypes);
    source.setCurrentDirectory(dir.Path());
    scanAll(source);
    EXPECT_EQ(itemPaths(source), (std::vector<std::string>{dir / "a.png", dir / "seed.png"}));
    std::vector<Row> list = rows(source);
    EXPECT_EQ(subfolderTexts(list), std::vector<std::string>{"sub.png"}) << describe(list);
}

// The entries backwards, as a tmpfs gives them (the newest first).
bool readBackwards(const std::string& path, std::vector<DirectoryEntry>& entries) {
    if (!readDirectoryEntries(path, entries)) return false;
    // Names within a folder are unique, so comparing them alone gives a definite order.
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name > b.name; });
    return true;
}

// The entries arrive from "seed.png" back to "a", so the expected order can only come from sorting
// in the source. Items and rows are both checked.
TEST_F(FolderSourceTest, SubfoldersAndPicturesAreListedByNameWhateverTheSystemsOrder) {
    for (const char* name : {"b", "a", "c"}) {
        ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0);
        copySeed(dir / (std::string(name) + ".png"));
    }
    FileDirectoryMediaSource source;
    source.setDirectoryReader(readBackwards);
    source.setCurrentDirectory(dir.Path());
    scanAll(source);
    EXPECT_EQ(itemPaths(source), (std::vector<std::string>{dir / "a.png", dir / "b.png", dir / "c.png",
                                                           dir / "seed.png"}));
    std::vector<Row> list = rows(source);
    EXPECT_EQ(subfolderTexts(list), (std::vector<std::string>{"a", "b", "c"})) << describe(list);
}

TEST_F(FolderSourceTest, StopDropsRecordsAndAnswers) {
    copySeed(dir / "a.png");
    FileDirectoryMediaSource source;
    source.setCurrentDirectory(dir.Path());
    scanAll(source);
    source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
    source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
    source.requestMedia(1, 0, MediaSource::REQUEST_NORMAL);
    // Waiting answers go with the stop, including those for ids 0 and 1 requested just above.
    source.stop();
    EXPECT_TRUE(collect(source).empty());
    // A stopped source reads no folder any more.
    source.setCurrentDirectory(dir.Path());
    // Stopping twice must be harmless, and a folder set in between must not bring the source back
    // to life.
    source.stop();
    source.iltThreadSafeUpdate();
    EXPECT_EQ(source.getCurrentMediaCount(), 0u);
}

// The entries with their pipes reported as regular files: the scan's read
// of a pipe's header waits for the test to write to it or close it.
bool readPipesAsFiles(const std::string& path, std::vector<DirectoryEntry>& entries) {
    // Uses lstat so that only a pipe itself is relabelled; a link to one keeps its type.
    if (!readDirectoryEntries(path, entries)) return false;
    for (DirectoryEntry& e : entries) {
        struct stat status;
        if (lstat(joinPath(path, e.name).c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
            e.type = DT_REG;
    }
    return true;
}

// Lets every read of the pipe at `path` end until `done` holds.
bool releasePipe(const std::string& path, const std::atomic<bool>& done) {
    // Opening the write end and closing it again gives a waiting reader the end of the file.
    // Without a reader, O_NONBLOCK makes the open fail at once instead of waiting, and the next
    // round tries again. It repeats because the pipe may be read more than once.
    return test_support::WaitUntil([&] {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
        return done.load();
    });
}

// The candidates are a.png, the pipe b.png and c.png, all in one batch, so the second pass stops
// in the middle of it. Holding the write end open keeps it there while other calls are tried.
TEST_F(FolderSourceTest, ScanningABatchHoldsUpNoRequestNorFolderChange) {
    const std::string pics = makePipeFolder({"a.png", "c.png"}, "b.png");
    FileDirectoryMediaSource source;
    source.setDirectoryReader(readPipesAsFiles);
    source.setCurrentDirectory(pics);
    source.iltThreadSafeUpdate();  // the listing
    std::atomic<bool> scanned{false};
    std::thread imageThread([&] {
        source.iltThreadSafeUpdate();
        scanned = true;
    });
    // The scan has opened the pipe once a writer can open it.
    int writer = -1;
    ASSERT_TRUE(test_support::WaitUntil([&] {
        writer = open((pics + "/b.png").c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    }));
    // While the batch waits on the pipe: a count, a request and a change to
    // another folder.
    std::future<unsigned> calls = std::async(std::launch::async, [&] {
        // Run on a thread of their own, so that a call stuck behind the scan shows up as a timeout
        // below and not as a test hanging at this point.
        const unsigned count = source.getCurrentMediaCount();
        source.requestMedia(0, 1, MediaSource::REQUEST_NORMAL);
        source.setCurrentDirectory(dir.Path());
        return count;
    });
    // Not a fatal check: returning here would skip closing the pipe and joining imageThread, and
    // destroying a thread that is still joinable ends the program.
    EXPECT_EQ(calls.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Shows that the three calls finished while the scan was still waiting.
    EXPECT_FALSE(scanned.load());
    // Ends the read held up so far. releasePipe then serves later reads until the pass is over,
    // which has to happen before the join.
    close(writer);
    EXPECT_TRUE(releasePipe(pics + "/b.png", scanned));
    imageThread.join();
    // The listing pass had added no items and the batch was unfinished, so the count was 0 and the
    // request for id 0 had no item to answer.
    EXPECT_EQ(calls.get(), 0u);
    EXPECT_TRUE(collect(source).empty());

    // The batch scanned across the change is dropped: only the new folder's
    // pictures become items.
    EXPECT_EQ(source.getCurrentMediaCount(), 0u);
    scanAll(source);
    EXPECT_EQ(itemPaths(source),
              (std::vector<std::string>{dir / "seed.png", dir / "x.png", dir / "y.png"}));
}

TEST_F(FolderSourceTest, NextBatchIsReadBeforeThePassThatTakesIt) {
    // The pipe is the 17th candidate, the first of the second batch.
    std::vector<std::string> pictures;
    // The names p10 to p25 make 16 pictures, exactly the first batch. In sorted order p26.png, the
    // pipe, and p27.png follow.
    for (int i = 10; i < 26; ++i) pictures.push_back("p" + std::to_string(i) + ".png");
    pictures.push_back("p27.png");
    const std::string pics = makePipeFolder(pictures, "p26.png");
    FileDirectoryMediaSource source;
    source.setDirectoryReader(readPipesAsFiles);
    source.setCurrentDirectory(pics);
    source.iltThreadSafeUpdate();  // the listing
    source.iltThreadSafeUpdate();
    EXPECT_EQ(source.getCurrentMediaCount(), 16u);
    EXPECT_TRUE(source.requestMoreMedias());
    // No pass runs now, yet the second batch's read opens the pipe.
    int writer = -1;
    // A writer can only open the pipe while something has it open for reading, so success proves
    // that the read started on its own.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        writer = open((pics + "/p26.png").c_str(), O_WRONLY | O_NONBLOCK);
        return writer >= 0;
    }));
    close(writer);

    // That batch (the pipe and p27.png), read for the folder before, gives
    // the new folder no item.
    source.setCurrentDirectory(dir.Path());
    EXPECT_EQ(source.getCurrentMediaCount(), 0u);
    std::atomic<bool> scanned{false};
    // The scan runs on a second thread so that this one is free to keep releasing the pipe, should
    // a read of it still hold the scan up.
    std::thread imageThread([&] {
        scanAll(source);
        scanned = true;
    });
    EXPECT_TRUE(releasePipe(pics + "/p26.png", scanned));
    imageThread.join();
    EXPECT_EQ(itemPaths(source),
              (std::vector<std::string>{dir / "seed.png", dir / "x.png", dir / "y.png"}));
}

// One thread moves between folders while the image thread scans and
// collects, the event thread requests and the update thread lists rows.
TEST_F(FolderSourceTest, FolderChangesDuringRequests) {
    const std::string one = dir / "one", two = dir / "two";
    ASSERT_EQ(mkdir(one.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(two.c_str(), 0755), 0);
    for (int i = 0; i < 30; ++i) copySeed(one + "/" + std::to_string(i) + ".png");
    for (int i = 0; i < 5; ++i) copySeed(two + "/" + std::to_string(i) + ".png");
    ASSERT_EQ(mkdir((two + "/sub").c_str(), 0755), 0);

    FileDirectoryMediaSource source;
    std::atomic<bool> done{false};
    std::atomic<int> answers{0};
    std::atomic<int> strays{0};

    std::thread imageThread([&] {
        while (!done) {
            source.iltThreadSafeUpdate();
            std::list<MediaInputStream*> ready;
            source.getReadyMediaList(ready);
            for (MediaInputStream* s : ready) {
                const std::string& href = s->getHref();
                // The compared length includes the slash, so a folder whose name merely starts the
                // same does not match.
                bool inOne = href.compare(0, one.size() + 1, one + "/") == 0;
                bool inTwo = href.compare(0, two.size() + 1, two + "/") == 0;
                // A stray is an answer from neither folder, or one whose title does not fit its
                // path, as when records of two folders get mixed. The path "missing" leads to the
                // working directory, so that must hold no pictures of its own or they would count
                // as strays.
                if (!(inOne || inTwo) ||
                    s->getMediaInformation()->getTitle() != href.substr(href.rfind('/') + 1))
                    ++strays;
                ++answers;
                delete s;
            }
        }
    });
    std::thread eventThread([&] {
        unsigned id = 0;
        while (!done) {
            // Ids run from 0 to 39 while the larger folder has 30 pictures, so some requests are
            // always out of range. The preview flag alternates, and every seventh round cancels
            // what is waiting.
            source.requestMedia(id % 40, (unsigned char)(id & 1), MediaSource::REQUEST_NORMAL);
            source.getCurrentMediaCount();
            if (id % 7 == 0) source.cancelAll();
            ++id;
        }
    });
    std::thread updateThread([&] {
        while (!done) {
            source.ugtUpdate();
            LabelItem* descriptor = nullptr;
            // Reading the text touches the label while another thread may already be changing the
            // folder again.
            if (source.getSelectDescriptor(&descriptor)) (void)descriptor->getText().size();
            unsigned n = source.getNumberOfElements();
            // Goes one index past the last row on purpose, since the getters have to bear that.
            for (unsigned i = 0; i < n + 1; ++i) {
                source.getLevelAt(i);
                source.isSelectedAt((int)i);
                source.getPathAt(i);
            }
        }
    });
    for (int i = 0; i < 300; ++i) {
        source.setCurrentDirectory(i % 3 == 0 ? one : (i % 3 == 1 ? two : dir / "missing"));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // On a loaded machine the switches above may all come before any scan:
    // end in a folder that has pictures and let the requests reach them.
    source.setCurrentDirectory(one);
    // Not fatal, so that the threads are still told to stop and joined if no answer comes.
    EXPECT_TRUE(test_support::WaitUntil([&] { return answers.load() > 0; }));
    // Has to come before the joins, as the three loops run until they see it.
    done = true;
    imageThread.join();
    eventThread.join();
    updateThread.join();
    EXPECT_EQ(strays.load(), 0);
    // Requests reached items at some point (each folder was scanned a while).
    EXPECT_GT(answers.load(), 0);
}

}  // namespace
