/*
 * Stands in for real drawables with counter values cast to pointers, and turns the calls made on
 * them into lines of text. The calls build their text first and hand it to record, which appends
 * it under m_lock. lines and count take the same lock, so a test can read while other threads
 * draw. The preferred size is answered without leaving a line.
 */
#include "RecordingDrawableHandler.h"

#include "interfaces/DrawableItem.h"

namespace gallery_test {

namespace {
// A null drawable is written as "0"; created ones start at 1.
std::string name(void* drawable) {
    return std::to_string(RecordingDrawableHandler::numberOf(drawable));
}
}  // namespace

void* RecordingDrawableHandler::createDrawable(int width, int height) {
    unsigned long number;
    {
        // The lock covers the counter only and must be gone before record, which takes the same
        // non-recursive mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(m_lock);
        number = ++m_created;
    }
    record("create " + std::to_string(number) + " " + std::to_string(width) + "x" +
           std::to_string(height));
    return reinterpret_cast<void*>(number);
}

void RecordingDrawableHandler::freeDrawable(void* drawable) { record("free " + name(drawable)); }

void RecordingDrawableHandler::unbindDrawable(void* drawable) { record("unbind " + name(drawable)); }

void RecordingDrawableHandler::bindDrawable(orbilan::gallery::DrawableItem* item, void* drawable,
                                            unsigned int id, unsigned int texture) {
    record("bind " + name(drawable) + " id=" + std::to_string(id) +
           (texture != 0 ? " texture" : " no-texture"));
    // Comes after the bind line, so whatever the item does with the returned drawable is recorded
    // behind it.
    item->returnDrawableToReadyQueue(drawable);
}

void* RecordingDrawableHandler::ensureDrawableSize(void* drawable, int width, int height) {
    record("ensure " + name(drawable) + " " + std::to_string(width) + "x" + std::to_string(height));
    // The same drawable comes back whatever the size, so its number stays valid for later lines.
    return drawable;
}

void RecordingDrawableHandler::notifyRepaint(unsigned int id, void* drawable) {
    record("repaint id=" + std::to_string(id) + " " + name(drawable));
}

void RecordingDrawableHandler::notifyResize() { record("resize"); }

int RecordingDrawableHandler::getPreferWidth(int) { return m_preferWidth; }

int RecordingDrawableHandler::getPreferHeight(int) { return m_preferHeight; }

void RecordingDrawableHandler::clearDrawable(void* drawable) { record("clear " + name(drawable)); }

std::vector<std::string> RecordingDrawableHandler::lines() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

size_t RecordingDrawableHandler::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    // This is a plain text prefix: "free 1" also counts "free 12", and "bind 1 " with the space at
    // the end counts drawable 1 alone. An empty prefix counts every line.
    for (const std::string& line : m_lines)
        if (line.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void RecordingDrawableHandler::record(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.push_back(line);
}

}  // namespace gallery_test
