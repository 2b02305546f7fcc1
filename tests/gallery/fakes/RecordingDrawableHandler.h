// A DrawableHandler that hands out numbered stand-in drawables and records
// each call as one line ("create 1 64x32", "bind 1 id=7", "free 1", ...).
// Binding gives the drawable back to the item, as the GLX context does.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "interfaces/DrawableHandler.h"

namespace gallery_test {

class RecordingDrawableHandler : public orbilan::gallery::DrawableHandler {
public:
    RecordingDrawableHandler(int preferWidth = 640, int preferHeight = 480)
        : m_preferWidth(preferWidth), m_preferHeight(preferHeight) {}

    void* createDrawable(int width, int height) override;
    void freeDrawable(void* drawable) override;
    void unbindDrawable(void* drawable) override;
    void bindDrawable(orbilan::gallery::DrawableItem* item, void* drawable, unsigned int id,
                      unsigned int texture) override;
    void* ensureDrawableSize(void* drawable, int width, int height) override;
    void notifyRepaint(unsigned int id, void* drawable) override;
    void notifyResize() override;
    int getPreferWidth(int hint) override;
    int getPreferHeight(int hint) override;
    void clearDrawable(void* drawable) override;

    std::vector<std::string> lines() const;
    size_t count(const std::string& prefix) const;
    // The number a drawable of this handler stands for.
    static unsigned long numberOf(void* drawable) { return reinterpret_cast<unsigned long>(drawable); }

private:
    void record(const std::string& line);

    int m_preferWidth, m_preferHeight;
    unsigned long m_created = 0;
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}  // namespace gallery_test
