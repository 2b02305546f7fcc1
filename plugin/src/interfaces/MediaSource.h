// A provider of wall items and, optionally, of its own side-menu rows.
//
// The wall calls slots getLastUpdateTime, getCurrentMediaCount,
// getReadyMediaList, cancelAll, getSelectMediaDownloadProgress,
// isForceResizePreviewMedia and iltThreadSafeUpdate on its image request
// thread; requestMedia, getCurrentMediaCount and the selection slots on its
// media-source event thread; getCurrentMediaCount also on the render thread.
// The host's side-menu model reads ugtUpdate and the row slots. A source
// must be safe under that use.
#pragma once

#include <ctime>
#include <list>
#include <string>

#include "interfaces/XTypes.h"

namespace orbilan {
namespace gallery {

class HyperLink;
class LabelItem;
class MediaDrawableObject;
class MediaInformation;
class MediaInputStream;
class UUID;

class MediaSource {
public:
    // Passed by the wall with each request; sources ignore it.
    enum REQUEST_MEDIA_STATE : int {
        REQUEST_NORMAL = 0,
        REQUEST_AFTER_FAILURE = 1,  // the tile's last image load failed
    };

    virtual ~MediaSource() = default;

    // Image request thread, before it looks for ready files.
    virtual void iltThreadSafeUpdate() = 0;
    // When the item list last changed.
    virtual timespec getLastUpdateTime() = 0;
    // preview: 1 preview picture, 0 full picture. The answer comes through
    // getReadyMediaList.
    virtual void requestMedia(unsigned int id, unsigned char preview, REQUEST_MEDIA_STATE state) = 0;
    virtual unsigned int getCurrentMediaCount() = 0;
    // Empties the list, then fills it with the newly ready streams; the
    // caller owns them.
    virtual void getReadyMediaList(std::list<MediaInputStream*>& ready) = 0;
    virtual void cancelMedia(unsigned int id) = 0;
    virtual void cancelAll() = 0;
    // Ends the source's work; only destruction follows.
    virtual void stop() = 0;
    virtual std::string getId() = 0;
    // width and height are -1 when the item has no tile.
    virtual void mediaSelected(MediaInformation* information, unsigned int id, int width, int height,
                               MediaDrawableObject* drawable) = 0;
    virtual void mediaDeselected(MediaInformation* information, unsigned int id) = 0;
    virtual void mediaXEventDispatched(int id, const _XEvent& event) = 0;
    // The link stays owned by the item.
    virtual void postHyperLink(unsigned int id, MediaInformation* information, HyperLink* link) = 0;
    virtual void selectedMediaRectUpdated(double x0, double y0, double x1, double y1, double x2,
                                          double y2) = 0;
    // True while more items may come.
    virtual bool requestMoreMedias() = 0;
    // True when the menu rows changed since the last call.
    virtual bool ugtUpdate() = 0;
    // 0.0 to 1.0.
    virtual double getSelectMediaDownloadProgress() = 0;
    virtual bool isForceResizePreviewMedia() = 0;
    // True when a selected row is reported through `descriptor`.
    virtual bool getSelectDescriptor(LabelItem** descriptor) = 0;
    virtual void setSelectIndex(int row) = 0;
    virtual bool isSelectedAt(int row) = 0;
    // 0: the source offers no rows.
    virtual unsigned int getNumberOfElements() = 0;
    // Owned by the source.
    virtual LabelItem* getElementAt(unsigned int row) = 0;
    virtual int getLevelAt(unsigned int row) = 0;
    // Owned by the source.
    virtual LabelItem* getTitle() = 0;
    virtual void requestResource(unsigned int resourceId) = 0;
    virtual void getReadyResourceList(std::list<UUID*>& ready) = 0;
};

}  // namespace gallery
}  // namespace orbilan
