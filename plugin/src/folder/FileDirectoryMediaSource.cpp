/*
 * Presents one folder both as a growing list of pictures and as side-menu rows for moving to other
 * folders. A folder change sets the descriptor text, raises m_rescan and m_relist and advances
 * m_listing. iltThreadSafeUpdate() then lists the files and takes in checked batches, while
 * ugtUpdate() rebuilds the rows. A picture's index in m_images is the id used by requestMedia(),
 * whose streams wait in m_readyStreams until getReadyMediaList() collects them. m_lock guards this
 * state and is not recursive, so methods that lock are called only after it is released.
 */
#include "folder/FileDirectoryMediaSource.h"

#include <dirent.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>

#include "model/ArrayObject.h"
#include "model/FileMediaInputStream.h"
#include "model/GalleryException.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "texture/BitmapHeader.h"

namespace orbilan {
namespace gallery {

namespace {

const char* const kSourceName = "src/FileDirectoryMediaSource";
const unsigned int kLargestSide = 4095;

// Only tests whether the folder opens; the entries are read later by list() and listDirectories().
bool canOpenDirectory(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    closedir(dir);
    return true;
}

// "/a/b/" is "/a/b"; the root stays "/".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "/a/b" gives "b"; a path without a slash is returned whole.
std::string lastPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a". For "/a" the slash is at 0 and the cut would be empty, so the root is
// returned instead.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The paths that are pictures the wall shows, in order.
std::vector<std::string> acceptedImages(std::vector<std::string>& paths) {
    std::vector<std::string> accepted;
    for (std::string& path : paths) {
        int width = 0, height = 0;
        if (hasOversizedBitmapHeader(path)) continue;
        // Reads the header only; the wall's image thread decodes later.
        GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
        // Both sides may reach 4095, so a picture 4096 wide is left out. A file whose format
        // gdk-pixbuf does not recognise gives a null format and is dropped too.
        if (format && width <= (int)kLargestSide && height <= (int)kLargestSide)
            accepted.push_back(std::move(path));
    }
    return accepted;
}

}  // namespace

FileDirectoryMediaSource::FileDirectoryMediaSource() : FileDirectoryMediaSource("我的電腦") {}

FileDirectoryMediaSource::FileDirectoryMediaSource(const std::string& title)
    : backIconId(0),
      folderIconId(0),
      m_titleRow(nullptr),
      m_scanBatch(16),
      m_listing(0),
      m_updateTime{0, 0},
      m_rescan(true),
      m_descriptorChanged(true),
      m_currentRow(-1),
      m_firstSubdirectoryRow(0),
      m_descriptor("請選擇目錄"),
      m_starIconId(0),
      m_titleIconId(0),
      m_relist(true),
      m_readDirectory(readDirectoryEntries) {
    // The first descriptor text is not a path, so it differs from the working folder and the call
    // goes on to set the target. It locks and changes members, so it has to follow their
    // initialisation.
    setToWorkingDirectory();
    m_backText = "Back";
    m_title = title;
}

// A batch still being scanned is waited for when m_ahead is destroyed, as futures of std::async
// do. The batch owns its paths and uses no member, so it may outlast the deletions here.
FileDirectoryMediaSource::~FileDirectoryMediaSource() {
    stop();
    delete m_titleRow;
    deleteRows();
    for (LabelItem* shortcut : m_shortcuts) delete shortcut;
}

void FileDirectoryMediaSource::setDirectoryReader(DirectoryReader reader) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A null reader brings back the default one.
    m_readDirectory = reader ? reader : readDirectoryEntries;
}

// --- folder changes ---------------------------------------------------------

void FileDirectoryMediaSource::setCurrentDirectory(const std::string& requested) {
    std::string path = withoutTrailingSlashes(requested);
    {
        // The lock covers the text alone, because setTarget() below takes m_lock itself.
        std::lock_guard<std::mutex> lock(m_lock);
        m_descriptor.setText(path);
    }
    setTarget();
    // A folder that cannot be opened is replaced by the working folder, which comes back through
    // this method with its own path.
    if (!canOpenDirectory(path)) setToWorkingDirectory();
    std::lock_guard<std::mutex> lock(m_lock);
    m_relist = true;
}

// Calls setCurrentDirectory(), which may call this again. The comparison below ends that: if the
// working folder itself cannot be opened, the second call finds its path already in the descriptor
// and returns.
void FileDirectoryMediaSource::setToWorkingDirectory() {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return;
    std::string cwd = buffer;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (cwd == m_descriptor.getText()) return;
        m_descriptor.setText(cwd);
    }
    setCurrentDirectory(cwd);
}

std::string FileDirectoryMediaSource::getCurrentDirectory() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_descriptor.getText();
}

// Drops what belongs to the folder before. Advancing m_listing makes a batch already under way
// count as stale when it arrives, and m_rescan has the next iltThreadSafeUpdate() read the new
// folder.
void FileDirectoryMediaSource::setTarget() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_images.clear();
        ++m_listing;
        m_rescan = true;
        m_descriptorChanged = true;
    }
    cancelAll();
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
        std::fprintf(stderr, "Error in get CLOCK_REALTIME: %s\n", std::strerror(errno));
        // Without a clock reading the previous update time stays.
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_updateTime = now;
}

std::string FileDirectoryMediaSource::getPathAt(unsigned int index) {
    std::lock_guard<std::mutex> lock(m_lock);
    return index < m_rowPaths.size() ? m_rowPaths[index] : std::string();
}

void FileDirectoryMediaSource::setSelectIndex(int row) {
    // Negative rows are refused before the cast, which would turn -1 into a huge index.
    if (row < 0) return;
    // Works on a copy of the path, since the change of folder leads to the rows and their paths
    // being rebuilt.
    std::string path = getPathAt((unsigned int)row);
    if (path.empty()) return;
    setCurrentDirectory(path);
}

// --- set-up by the host -----------------------------------------------------

void FileDirectoryMediaSource::setMyComputerIconId(unsigned int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_titleIconId = id;
    // A title row returned earlier by getTitle() ends here; the new one takes the same title with
    // the new icon.
    delete m_titleRow;
    m_titleRow = new LabelItem(new Icon(id), m_title);
}

void FileDirectoryMediaSource::setBackgroundStarIconId(unsigned int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_starIconId = id;
}

void FileDirectoryMediaSource::addShortcut(Icon* icon, const std::string& text,
                                           const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_shortcuts.push_back(new LabelItem(icon, text));
    // m_shortcuts and m_shortcutPaths are read by the same index in listDirectories(), so they
    // must grow together.
    m_shortcutPaths.push_back(withoutTrailingSlashes(path));
    m_relist = true;
}

// --- pictures ---------------------------------------------------------------

void FileDirectoryMediaSource::iltThreadSafeUpdate() {
    // A pass either lists a new folder or takes in one batch. With 40 files and batches of 16, the
    // first pass lists and starts 16, the second takes them and starts 16, the third starts the
    // last 8, and the fourth takes those. Both futures are declared outside the locked block, so
    // that a wait in their destructors happens after the lock is released.
    std::future<ScannedBatch> batch, stale;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_rescan) {
            list(m_descriptor.getText());
            // Cleared before scanAheadLocked(), which does nothing while a rescan is pending.
            m_rescan = false;
            // A batch of the folder before is waited for outside the lock.
            stale = std::move(m_ahead);
            scanAheadLocked();
            return;
        }
        // With no batch under way one is started now and waited for in this same pass.
        if (!m_ahead.valid()) scanAheadLocked();
        batch = std::move(m_ahead);
    }
    if (!batch.valid()) return;
    // Waited for without the lock: requests, counts and folder changes
    // would otherwise wait on the batch's file reads.
    ScannedBatch scanned = batch.get();
    std::lock_guard<std::mutex> lock(m_lock);
    // The folder changed during the wait, so these paths belong to an older listing and must not
    // join the new images.
    if (scanned.listing != m_listing) return;
    // Batches are added at the end in the order they were cut, which keeps the name order and
    // leaves the ids of pictures already present unchanged.
    m_images.insert(m_images.end(), std::make_move_iterator(scanned.accepted.begin()),
                    std::make_move_iterator(scanned.accepted.end()));
    scanAheadLocked();
}

// The caller holds m_lock. While m_rescan is set the candidates may still be those of the former
// folder, so none are taken.
void FileDirectoryMediaSource::scanAheadLocked() {
    if (m_rescan || m_candidates.empty()) return;
    std::vector<std::string> batch;
    for (unsigned int i = 0; i < m_scanBatch && !m_candidates.empty(); ++i) {
        batch.push_back(std::move(m_candidates.front()));
        m_candidates.pop_front();
    }
    // The task carries its own paths and the listing number, so it runs without the lock, and its
    // result can be matched against m_listing later.
    auto scan = [batch = std::move(batch), listing = m_listing]() mutable {
        return ScannedBatch{listing, acceptedImages(batch)};
    };
    // The first call copies scan, so if no thread can be started it is still whole for the second.
    try {
        // The wall's image thread decodes meanwhile.
        m_ahead = std::async(std::launch::async, scan);
    } catch (const std::system_error&) {
        // Without a thread the pass that takes the batch reads it.
        m_ahead = std::async(std::launch::deferred, std::move(scan));
    }
}

// Runs with m_lock held and replaces the candidates with the folder's regular files. A folder that
// cannot be read leaves both lists empty. A GalleryException goes on to the caller; other
// exceptions are only printed.
void FileDirectoryMediaSource::list(const std::string& path) {
    try {
        if (path.empty()) return;
        m_images.clear();
        m_candidates.clear();
        ++m_listing;
        std::vector<DirectoryEntry> entries;
        if (!m_readDirectory(path, entries)) return;
        std::vector<std::string> files;
        for (const DirectoryEntry& entry : entries) {
            if (entryKind(path, entry) == EntryKind::REGULAR_FILE)
                files.push_back(joinPath(path, entry.name));
        }
        // Sorting by full path is sorting by name, as the folder part is the same for all.
        std::sort(files.begin(), files.end());
        m_candidates.assign(files.begin(), files.end());
    } catch (const GalleryException& e) {
        throw GalleryException(e.getExceptionCode(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: %d: In member function 'list': Unknow error\n", kSourceName,
                     __LINE__);
    }
}

unsigned int FileDirectoryMediaSource::getCurrentMediaCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return (unsigned int)m_images.size();
}

bool FileDirectoryMediaSource::requestMoreMedias() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The last batch empties m_candidates while its pictures are still to come, so a valid m_ahead
    // counts as more.
    return !m_candidates.empty() || m_ahead.valid();
}

timespec FileDirectoryMediaSource::getLastUpdateTime() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_updateTime;
}

// Builds a record and a stream for the picture and leaves the stream in m_readyStreams. An id past
// the end is ignored without a message, as it may come from before a folder change.
void FileDirectoryMediaSource::requestMedia(unsigned int id, unsigned char preview,
                                            REQUEST_MEDIA_STATE) {
    InformationObject attributes;
    try {
        // The id is checked under the lock: a folder change may empty the
        // images at any time.
        std::lock_guard<std::mutex> lock(m_lock);
        if (id >= m_images.size()) return;
        const std::string path = m_images[id];
        struct stat status;
        timespec modified = {0, 0};
        // If stat fails, the record carries the time 0 and the request goes on.
        if (stat(path.c_str(), &status) == 0) modified = status.st_mtim;

        attributes.put(InformationKey::TITLE, lastPart(path));
        ArrayObject* description = new ArrayObject(GalleryUtils::generateUniqueId());
        description->add(path);
        attributes.put(InformationKey::DESCRIPTION, description);
        attributes.put(InformationKey::TIMESTAMP, modified);
        attributes.put(InformationKey::SHOW_SCROLLBAR, true);

        // The former record of this id is kept until stop(), because a stream collected earlier
        // was built with a pointer to it.
        auto held = m_records.find(id);
        if (held != m_records.end()) m_recordsToDelete.push_back(held->second);
        MediaInformation* record = new MediaInformation(
            GalleryUtils::generateUniqueId(), attributes, MediaInformation::LOCAL_FILE,
            MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY);
        m_records[id] = record;

        MediaInputStream* stream = new FileMediaInputStream(path, id, record, preview != 0);
        // The slot starts as null, for which delete does nothing. A stream of the same id that
        // nobody has collected is replaced, so at most one waits for each id.
        MediaInputStream*& slot = m_readyStreams[id];
        delete slot;
        slot = stream;
    } catch (const std::exception& e) {
        attributes.deleteAllValues();
        std::fprintf(stderr,
                     "%s: %d: In member function 'requestMedia': Unknow error in loading local "
                     "images %s\n",
                     kSourceName, __LINE__, e.what());
    }
}

// The streams pass to the caller: the map is cleared without deleting them, and cancelMedia() no
// longer finds them.
void FileDirectoryMediaSource::getReadyMediaList(std::list<MediaInputStream*>& ready) {
    ready.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& entry : m_readyStreams) ready.push_back(entry.second);
    m_readyStreams.clear();
}

// Reaches only streams not yet collected; for other ids nothing happens.
void FileDirectoryMediaSource::cancelMedia(unsigned int id) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_readyStreams.find(id);
    if (found == m_readyStreams.end()) return;
    delete found->second;
    m_readyStreams.erase(found);
}

void FileDirectoryMediaSource::cancelAll() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& entry : m_readyStreams) delete entry.second;
    m_readyStreams.clear();
}

// Frees the current records and the replaced ones, and withdraws a pending rescan. A later folder
// change raises it again through setTarget().
void FileDirectoryMediaSource::stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto& entry : m_records) m_recordsToDelete.push_back(entry.second);
        m_records.clear();
        for (MediaInformation* record : m_recordsToDelete) delete record;
        m_recordsToDelete.clear();
        m_rescan = false;
    }
    cancelAll();
}

std::string FileDirectoryMediaSource::getId() { return kSourceName; }

void FileDirectoryMediaSource::mediaSelected(MediaInformation*, unsigned int, int, int,
                                             MediaDrawableObject*) {}

void FileDirectoryMediaSource::mediaDeselected(MediaInformation*, unsigned int) {}

void FileDirectoryMediaSource::mediaXEventDispatched(int, const _XEvent&) {}

void FileDirectoryMediaSource::postHyperLink(unsigned int, MediaInformation*, HyperLink* link) {
    if (link) std::cout << link->getHref() << std::endl;
}

void FileDirectoryMediaSource::selectedMediaRectUpdated(double, double, double, double, double,
                                                        double) {}

double FileDirectoryMediaSource::getSelectMediaDownloadProgress() { return 1.0; }

// Previews are loaded at most 256 x 256.
bool FileDirectoryMediaSource::isForceResizePreviewMedia() { return true; }

void FileDirectoryMediaSource::requestResource(unsigned int) {}

void FileDirectoryMediaSource::getReadyResourceList(std::list<UUID*>&) {}

// --- side-menu rows ---------------------------------------------------------

bool FileDirectoryMediaSource::ugtUpdate() {
    std::string path;
    bool opened;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The rows are rebuilt only after a folder change or a new shortcut; false tells the
        // caller that they are as before.
        if (!m_relist) return false;
        m_relist = false;
        path = m_descriptor.getText();
        try {
            opened = listDirectories(path);
        } catch (...) {
            throw GalleryException(("Unknow error in scan directory: " + path).c_str());
        }
    }
    // Done after the lock is released, as it locks too. Moving to the working folder raises
    // m_relist again, so the next call lists that folder; until then the shortcut rows stand
    // alone.
    if (!opened) setToWorkingDirectory();
    return true;
}

// The caller holds m_lock. With one shortcut and the path "/home/a" holding x and y, row 0 is the
// shortcut, 1 leads back to "/home", 2 is "a" itself, and 3 and 4 are x and y; m_currentRow is
// then 2 and m_firstSubdirectoryRow 3. m_rows and m_rowPaths stay the same length, since
// setSelectIndex() finds a row's path by its index.
bool FileDirectoryMediaSource::listDirectories(const std::string& path) {
    deleteRows();
    for (size_t i = 0; i < m_shortcuts.size(); ++i) {
        const LabelItem* shortcut = m_shortcuts[i];
        // Each rebuild makes new labels and icons, because deleteRows() deletes the rows while the
        // shortcuts must last.
        m_rows.push_back(shortcut->getIcon()
                             ? new LabelItem(new Icon(shortcut->getIcon()->getId()), shortcut->getText())
                             : new LabelItem(shortcut->getText()));
        m_rowPaths.push_back(m_shortcutPaths[i]);
    }
    // Set before the folder is read, so that a failure leaves no row marked as current.
    m_currentRow = -1;
    m_firstSubdirectoryRow = (unsigned int)m_rows.size();

    std::vector<DirectoryEntry> entries;
    if (!m_readDirectory(path, entries)) return false;

    // The root has no back row; its own row takes that place, so no row is
    // left empty.
    bool root = path.size() < 2;
    if (!root) {
        m_rows.push_back(new LabelItem(new Icon(backIconId), m_backText));
        m_rowPaths.push_back(parentOf(path));
    }
    m_currentRow = (int)m_rows.size();
    m_rows.push_back(new LabelItem(new Icon(folderIconId), root ? "/" : lastPart(path)));
    m_rowPaths.push_back(path);
    m_firstSubdirectoryRow = (unsigned int)m_rows.size();

    // By name, as the pictures: the system's own order differs between file
    // systems (a tmpfs lists the newest first).
    std::vector<std::string> subfolders;
    for (const DirectoryEntry& entry : entries) {
        // Both are directories and would otherwise appear as subfolders; the back row already
        // leads to the parent.
        if (entry.name == "." || entry.name == "..") continue;
        if (entryKind(path, entry) == EntryKind::DIRECTORY) subfolders.push_back(entry.name);
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders) {
        m_rows.push_back(new LabelItem(new Icon(folderIconId), name));
        m_rowPaths.push_back(joinPath(path, name));
    }
    return true;
}

void FileDirectoryMediaSource::deleteRows() {
    for (LabelItem* row : m_rows) delete row;
    m_rows.clear();
    m_rowPaths.clear();
}

// Gives out a label once per folder change and false in between. The label stays owned by
// m_handedOutDescriptors, so pointers from earlier calls remain usable while the source exists.
bool FileDirectoryMediaSource::getSelectDescriptor(LabelItem** descriptor) {
    if (!descriptor) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_descriptorChanged) return false;
    m_descriptorChanged = false;
    m_handedOutDescriptors.emplace_back(new LabelItem(m_descriptor.getText()));
    *descriptor = m_handedOutDescriptors.back().get();
    return true;
}

bool FileDirectoryMediaSource::isSelectedAt(int row) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Without the first test row -1 would count as selected while no row is current.
    return m_currentRow >= 0 && row == m_currentRow;
}

unsigned int FileDirectoryMediaSource::getNumberOfElements() {
    std::lock_guard<std::mutex> lock(m_lock);
    return (unsigned int)m_rows.size();
}

// The row still belongs to the source, and its pointer holds until ugtUpdate() rebuilds the rows.
// Past the end the result is null.
LabelItem* FileDirectoryMediaSource::getElementAt(unsigned int row) {
    std::lock_guard<std::mutex> lock(m_lock);
    return row < m_rows.size() ? m_rows[row] : nullptr;
}

int FileDirectoryMediaSource::getLevelAt(unsigned int row) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Shortcuts, the back row and the folder itself are at level 0, its subfolders at level 1.
    return row < m_firstSubdirectoryRow ? 0 : 1;
}

// Null until setMyComputerIconId() has made the row.
LabelItem* FileDirectoryMediaSource::getTitle() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_titleRow;
}

}  // namespace gallery
}  // namespace orbilan
