// The gallery's media source over a folder of the local disk: the wall shows
// the folder's pictures, the side menu its sub-folders.
//
// Threads: the image thread scans (iltThreadSafeUpdate) and collects
// (getReadyMediaList); the event thread requests and stops; the update
// thread builds the rows (ugtUpdate) and moves on selection; the host sets
// the folder. One lock guards all state (the scan reads the files' headers
// outside it, a batch ahead on a thread of its own); only one thread at a
// time may change the folder.
#pragma once

#include <ctime>
#include <deque>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folder/DirectoryEntries.h"
#include "interfaces/MediaSource.h"
#include "model/LabelItem.h"

namespace orbilan {
namespace gallery {

class Icon;

class FileDirectoryMediaSource : public MediaSource {
public:
    // Both start in the working directory.
    FileDirectoryMediaSource();
    explicit FileDirectoryMediaSource(const std::string& title);
    ~FileDirectoryMediaSource() override;
    FileDirectoryMediaSource(const FileDirectoryMediaSource&) = delete;
    FileDirectoryMediaSource& operator=(const FileDirectoryMediaSource&) = delete;

    // A folder that cannot be opened falls back to the working directory.
    void setCurrentDirectory(const std::string& path);
    void setToWorkingDirectory();
    std::string getCurrentDirectory();
    // The folder a row leads to; empty for a row that is not there.
    std::string getPathAt(unsigned int index);

    // Makes the title row: the title with this icon.
    void setMyComputerIconId(unsigned int id);
    void setBackgroundStarIconId(unsigned int id);
    // A row placed before the folder rows that leads to `path`; the row
    // takes the icon.
    void addShortcut(Icon* icon, const std::string& text, const std::string& path);

    void setDirectoryReader(DirectoryReader reader);

    void iltThreadSafeUpdate() override;
    timespec getLastUpdateTime() override;
    void requestMedia(unsigned int id, unsigned char preview, REQUEST_MEDIA_STATE state) override;
    unsigned int getCurrentMediaCount() override;
    void getReadyMediaList(std::list<MediaInputStream*>& ready) override;
    void cancelMedia(unsigned int id) override;
    void cancelAll() override;
    void stop() override;
    std::string getId() override;
    void mediaSelected(MediaInformation* information, unsigned int id, int width, int height,
                       MediaDrawableObject* drawable) override;
    void mediaDeselected(MediaInformation* information, unsigned int id) override;
    void mediaXEventDispatched(int id, const _XEvent& event) override;
    void postHyperLink(unsigned int id, MediaInformation* information, HyperLink* link) override;
    void selectedMediaRectUpdated(double x0, double y0, double x1, double y1, double x2,
                                  double y2) override;
    bool requestMoreMedias() override;
    bool ugtUpdate() override;
    double getSelectMediaDownloadProgress() override;
    bool isForceResizePreviewMedia() override;
    // The row handed out stays valid for the life of the source, whatever
    // folder changes follow.
    bool getSelectDescriptor(LabelItem** descriptor) override;
    void setSelectIndex(int row) override;
    bool isSelectedAt(int row) override;
    unsigned int getNumberOfElements() override;
    LabelItem* getElementAt(unsigned int row) override;
    int getLevelAt(unsigned int row) override;
    LabelItem* getTitle() override;
    void requestResource(unsigned int resourceId) override;
    void getReadyResourceList(std::list<UUID*>& ready) override;

    // Resource ids of the back-folder and folder pictures, set by the host.
    unsigned int backIconId;
    unsigned int folderIconId;

private:
    void setTarget();
    void list(const std::string& path);
    bool listDirectories(const std::string& path);
    void deleteRows();
    // Under the lock: starts reading the headers of the next batch of
    // candidates; nothing when none are left or the folder is to be read.
    void scanAheadLocked();

    // The pictures of one batch, with the list of images it was taken from.
    struct ScannedBatch {
        unsigned int listing;
        std::vector<std::string> accepted;
    };

    LabelItem* m_titleRow;
    std::deque<std::string> m_candidates;
    std::vector<std::string> m_images;
    std::map<unsigned int, MediaInputStream*> m_readyStreams;
    unsigned int m_scanBatch;
    // Counts the lists of images begun: a batch scanned across a folder
    // change is dropped.
    unsigned int m_listing;
    // The next batch, read while the image thread works on other things:
    // a pass waits only for what is left of its reads.
    std::future<ScannedBatch> m_ahead;
    timespec m_updateTime;
    bool m_rescan;
    bool m_descriptorChanged;
    std::mutex m_lock;
    std::vector<LabelItem*> m_rows;
    // The folder each row leads to.
    std::vector<std::string> m_rowPaths;
    int m_currentRow;
    unsigned int m_firstSubdirectoryRow;
    // Its text is the current folder.
    LabelItem m_descriptor;
    std::vector<std::unique_ptr<LabelItem>> m_handedOutDescriptors;
    std::string m_backText;
    unsigned int m_starIconId;
    unsigned int m_titleIconId;
    std::string m_title;
    std::map<unsigned int, MediaInformation*> m_records;
    // Replaced records stay until stop: streams the wall holds point to them.
    std::deque<MediaInformation*> m_recordsToDelete;
    bool m_relist;
    std::vector<LabelItem*> m_shortcuts;
    std::vector<std::string> m_shortcutPaths;
    DirectoryReader m_readDirectory;
};

}  // namespace gallery
}  // namespace orbilan
