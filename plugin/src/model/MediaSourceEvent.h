// The work that the wall queues for its media-source event thread.
#pragma once

#include <condition_variable>
#include <mutex>

namespace orbilan {
namespace gallery {

class MediaInformation;

class MediaSourceEvent {
public:
    // What `data` holds is given with each type.
    enum TYPE : int {
        MEDIA_SELECTED = 0,          // nothing
        MEDIA_DESELECTED = 1,        // nothing
        HYPERLINK_ACTIVATED = 2,     // the HyperLink, not owned
        SELECTED_RECT_UPDATED = 3,   // double[6], owned by the consumer
        X_EVENT = 4,                 // a copy of the X event, owned by the consumer
        REQUEST_MEDIA = 5,           // one byte, the preview flag, owned by the consumer
        REQUEST_MORE_MEDIAS = 6,     // nothing
        WAIT = 7,                    // the record is a MediaSourceWaitEvent
        SWITCH_SOURCE = 8,           // the new MediaSource
    };

    MediaSourceEvent(TYPE type, MediaInformation* information, unsigned int id, void* data)
        : type(type), information(information), id(id), data(data) {}
    virtual ~MediaSourceEvent();
    MediaSourceEvent(const MediaSourceEvent&) = delete;
    MediaSourceEvent& operator=(const MediaSourceEvent&) = delete;

    TYPE getType() const { return type; }
    MediaInformation* getMediaInformation() const { return information; }
    unsigned int getId() const { return id; }
    void* getData() const { return data; }

    TYPE type;
    MediaInformation* information;  // not owned
    unsigned int id;
    void* data;
};

// The handshake of a source switch: the waiter queues it and waits until
// the event thread has reached it. Destroying it releases a waiter too.
class MediaSourceWaitEvent : public MediaSourceEvent {
public:
    MediaSourceWaitEvent();
    ~MediaSourceWaitEvent() override;

    // Event thread: marks the event done and wakes the waiter.
    void markDone();
    // Blocks until markDone.
    void waitDone();
    bool isDone();

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_done;
};

}  // namespace gallery
}  // namespace orbilan
