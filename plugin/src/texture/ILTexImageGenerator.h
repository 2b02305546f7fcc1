// Picture files to pixel buffers, pixel buffers to OpenGL textures.
#pragma once

#include <atomic>

#include <string>

#include "interfaces/Vectormath.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace orbilan {
namespace gallery {

// What the probe asks of the driver. The defaults read the current GL context;
// tests replace them to stand for drivers other than the one at hand.
struct GlCapabilityQuery {
    const char* (*extensions)();
    void* (*procAddress)(const char* name);
    int (*maxTextureSize)();
};

class ILTexImageGenerator {
public:
    // Pictures larger than this are refused before decoding: web pictures come
    // from outside and a claimed size could exhaust the browser's memory.
    static constexpr long long MAX_DECLARED_PIXELS = 64LL * 1024 * 1024;
    // No side is decoded larger than this, whatever the driver allows.
    static constexpr int MAX_DECODED_SIDE = 4096;

    ILTexImageGenerator();
    virtual ~ILTexImageGenerator();

    // Render thread, with the gallery's context current.
    void gltInitOpenGL();

    // A new buffer (one reference) or null. size gets the natural width and
    // height, fileLength the file's length; the box counts when both sides > 0.
    GdkPixbuf* loadImage(const std::string& path, Vectormath::Aos::Vector3& size,
                         unsigned long long& fileLength, int boxWidth, int boxHeight);
    // Texture name bound to target, or 0 for a null buffer. Render thread.
    unsigned int gltBindTexImage(GdkPixbuf* pixbuf, unsigned char mipmap, unsigned char compressed,
                                 unsigned int target);
    // Rows packed without stride padding; array delete; null on failure.
    unsigned char* getNoPaddingData(GdkPixbuf* pixbuf);

    bool isSupportGREMEDY() const { return m_stringMarker; }
    int getMaxTextureSize() const { return m_maxTextureSize; }

    // Wrapping by target (2D repeats, cube maps clamp), modulate, linear
    // filters and tightly packed unpacking: the state of every upload.
    static void gltSetUploadState(unsigned int target);

    static void setCapabilityQuery(const GlCapabilityQuery& query);
    static void resetCapabilityQuery();
    // The whole-word search of the probe.
    static bool hasExtension(const char* list, const char* name);
    // 2^floor(log2 v), truncated; exact powers stay.
    static int floorPowerOfTwo(int v);

    // Probed on the render thread at each GL start, read by the text thread
    // as it sizes surfaces.
    std::atomic<bool> m_cubeMap;
    std::atomic<bool> m_nonPowerOfTwo;
    std::atomic<bool> m_stringMarker;
    std::atomic<int> m_maxTextureSize;
};

}  // namespace gallery
}  // namespace orbilan
