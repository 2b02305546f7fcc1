/*
 * Turns icon ids into decoded cairo surfaces and GL textures. A lookup that misses queues the id
 * and notes the asking component; a later litLoadIlImages pass hands queued ids to the resource
 * source, decodes the streams that are ready, stores the items and repaints the components noted
 * for them. Until then getCairoSurface can answer with a frame of a turning loading picture. One
 * mutex guards the items, the queue, the waiting lists and the animation state; the texture map is
 * used without it and so belongs to the render thread. Without a source set, ids stay queued.
 */
#include "icons/GltIconManager.h"

#include <GL/gl.h>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/GlobalResourceSource.h"
#include "interfaces/RepaintableComponent.h"
#include "model/GalleryException.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "model/MediaInputStream.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

namespace {

const double PI = 3.141592653589793;

// Holds the mutex for the length of a scope, so early returns and exceptions release it too.
class MutexGuard {
public:
    explicit MutexGuard(pthread_mutex_t& mutex) : m_mutex(mutex) { pthread_mutex_lock(&m_mutex); }
    ~MutexGuard() { pthread_mutex_unlock(&m_mutex); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    pthread_mutex_t& m_mutex;
};

// The file, open at its start, when it starts with the PNG signature, which
// is what the PNG loaders go by; else null. Asking gdk-pixbuf for the
// file's format instead costs a content type guess a file, a good part of
// the gallery's start with its 175 icons. The same handle is decoded.
FILE* openPng(const std::string& path) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    unsigned char head[sizeof kSignature];
    const bool png = std::fread(head, 1, sizeof head, file) == sizeof head &&
                     std::memcmp(head, kSignature, sizeof head) == 0;
    // Rewound because the decoder must see the file from its first byte, signature included.
    if (png && std::fseek(file, 0, SEEK_SET) == 0) return file;
    std::fclose(file);
    return nullptr;
}

// As cairo reads a PNG file it opens itself: a short read is an error at
// the end of the file or on a read error.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    FILE* file = static_cast<FILE*>(closure);
    while (length) {
        const size_t read = std::fread(data, 1, length, file);
        length -= read;
        data += read;
        // The length is tested first: reaching the end of the file together with the last byte
        // asked for is still a success.
        if (length && (std::feof(file) || std::ferror(file))) return CAIRO_STATUS_READ_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// A surface cairo refused or one of no size counts as no surface.
bool usable(cairo_surface_t* surface) {
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_width(surface) > 0 &&
           cairo_image_surface_get_height(surface) > 0;
}

void destroyItem(ImageItem* item) {
    if (!item) return;
    if (item->surface) {
        // The pixel pointer has to be fetched while the surface exists, and the array freed only
        // after it is gone. Cairo does not free memory passed to
        // cairo_image_surface_create_for_data, so pictures made by createCairoSurface need this
        // second step.
        unsigned char* pixels = item->ownsPixels ? cairo_image_surface_get_data(item->surface)
                                                 : nullptr;
        cairo_surface_destroy(item->surface);
        delete[] pixels;
    }
    delete item;
}

}  // namespace

GltIconManager::GltIconManager(IconSet* icons, ILTexImageGenerator* generator,
                               unsigned int brokenTexture)
    : m_brokenTexture(brokenTexture), m_generator(generator), m_source(nullptr), m_icons(icons) {
    // Default attributes give no recursive locking, so lookUp and loadingIconId take no lock
    // themselves and rely on their callers holding it.
    pthread_mutex_init(&m_mutex, nullptr);
}

// Needs the GL context current, since it deletes textures. The inner block releases the guard
// before the mutex is destroyed; destroying a locked mutex is undefined.
GltIconManager::~GltIconManager() {
    {
        MutexGuard guard(m_mutex);
        for (auto& entry : m_items) destroyItem(entry.second);
        m_items.clear();
        for (auto& entry : m_textures)
            if (entry.second) glDeleteTextures(1, &entry.second);
        m_textures.clear();
        for (cairo_surface_t* frame : m_loadingFrames) cairo_surface_destroy(frame);
        m_loadingFrames.clear();
        for (auto& entry : m_repaintLists) delete entry.second;
        m_repaintLists.clear();
        m_requested.clear();
        m_loadingPhases.clear();
    }
    pthread_mutex_destroy(&m_mutex);
}

void GltIconManager::setGlobalResourceSource(GlobalResourceSource* source) {
    MutexGuard guard(m_mutex);
    m_source = source;
}

void GltIconManager::setBrokenTextureId(unsigned int texture) { m_brokenTexture = texture; }

// An id stays in m_requested from its first lookup until its item is stored, so this is also true
// after the load queue has been emptied but the source has not yet delivered.
bool GltIconManager::hasUnloadedIlImages() {
    MutexGuard guard(m_mutex);
    return !m_requested.empty();
}

// Only queues the ids; decoding happens in later litLoadIlImages passes. With no component given,
// nobody is repainted on account of these lookups.
void GltIconManager::preload() {
    if (!m_icons) return;
    for (auto& entry : m_icons->getIconMap())
        if (entry.second) getImageItem(entry.second->getId(), nullptr);
}

// A hit returns at once and registers nothing. The item may have a null surface: a failed icon is
// stored as well, so it is not requested again.
ImageItem* GltIconManager::lookUp(unsigned int id, RepaintableComponent* component) {
    auto found = m_items.find(id);
    if (found != m_items.end()) return found->second;
    // The insert succeeds only for an id not yet requested, so repeated lookups while it loads put
    // it in the queue once.
    if (m_requested.insert(id).second) m_loadQueue.push_back(id);
    if (component) {
        m_registered.insert(component);
        std::list<RepaintableComponent*>*& list = m_repaintLists[id];
        if (!list) list = new std::list<RepaintableComponent*>();
        if (std::find(list->begin(), list->end(), component) == list->end())
            list->push_back(component);
    }
    return nullptr;
}

ImageItem* GltIconManager::getImageItem(unsigned int id, RepaintableComponent* component) {
    MutexGuard guard(m_mutex);
    return lookUp(id, component);
}

// Returns 0 when there is no loading icon, so callers must test the flag rather than the id.
unsigned int GltIconManager::loadingIconId(bool& exists) {
    Icon* loading = m_icons ? m_icons->get(IconSet::LOADING) : nullptr;
    exists = loading != nullptr;
    return loading ? loading->getId() : 0;
}

cairo_surface_t* GltIconManager::getCairoSurface(unsigned int id, RepaintableComponent* component,
                                                 double timeStep) {
    cairo_surface_t* frame = nullptr;
    {
        MutexGuard guard(m_mutex);
        ImageItem* item = lookUp(id, component);
        // The manager keeps ownership. Items leave the map only in the destructor, so the pointer
        // stays valid after the mutex is released. A failed icon gives null here and shows no
        // animation.
        if (item) return item->surface;
        bool hasLoading = false;
        const unsigned int loadingId = loadingIconId(hasLoading);
        // The loading icon cannot stand in for itself while it is being loaded. These returns also
        // skip the repaint below; the component is still in the waiting list through lookUp.
        if (!hasLoading || timeStep < 0.0 || id == loadingId) return nullptr;

        auto phase = m_loadingPhases.find(id);
        double before = 0.0;
        if (phase == m_loadingPhases.end()) {
            m_loadingPhases[id] = 0.0;
        } else {
            before = phase->second;
            // Half the time step, so a full turn takes steps adding up to 2.0. With steps of 0.2
            // and 15 frames the first three calls see phases 0.0, 0.0 and 0.1, hence frames 0, 0
            // and 1.
            const double next = before + timeStep * 0.5;
            phase->second = next > 1.0 ? 0.0 : next;
        }
        if (!m_loadingFrames.empty()) {
            size_t index = (size_t)(before * (double)m_loadingFrames.size());
            // A phase of exactly 1.0 is not wrapped above and would give index 15 of 15 frames; it
            // is held at the last one, 14.
            index = std::min(index, m_loadingFrames.size() - 1);
            frame = m_loadingFrames[index];
        }
    }
    // Outside the mutex: a component's repaint may ask for icons again.
    if (component) component->repaint();
    return frame;
}

cairo_surface_t* GltIconManager::getCairoSurface(const Icon* icon, RepaintableComponent* component,
                                                 double timeStep) {
    return icon ? getCairoSurface(icon->getId(), component, timeStep) : nullptr;
}

// Gives 0 until the icon is decoded, so the caller asks again in a later frame. A cached hit binds
// nothing; the caller must bind the returned texture itself.
unsigned int GltIconManager::gltGetTexture(const Icon* icon) {
    if (!icon) return 0;
    auto cached = m_textures.find(icon->getId());
    if (cached != m_textures.end() && cached->second) return cached->second;
    // The negative step matters: a loading frame returned here would be uploaded and cached for
    // good as this icon's texture. The call still queues the icon.
    cairo_surface_t* surface = getCairoSurface(icon, nullptr, -1.0);
    if (!surface) return 0;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ILTexImageGenerator::gltSetUploadState(GL_TEXTURE_2D);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (width >= 1 && height >= 1) {
        // Cairo requires pending drawing to be flushed before the pixels are read directly.
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        if (!data) {
            glDeleteTextures(1, &texture);
            throw GalleryException("copyToTexture() - No valid pointer to surface-data passed\n");
        }
        // GL_BGRA bytes match ARGB32 as it lies in little-endian memory. The colours stay
        // premultiplied by alpha in the texture.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA, width, height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, data);
    }
    m_textures[icon->getId()] = texture;
    return texture;
}

// Waits for a running load pass, which holds the mutex throughout. A later lookup naming the same
// component registers it again.
void GltIconManager::unregisterRepaintableComponent(RepaintableComponent* component) {
    MutexGuard guard(m_mutex);
    m_registered.erase(component);
    // Forget it in the waiting lists too: the component is about to go.
    for (auto& entry : m_repaintLists) entry.second->remove(component);
}

// Never returns null; failure shows as a null surface. It touches none of the maps, so several
// decoder threads can run it at once, which means the generator's loadImage is called concurrently
// too.
ImageItem* GltIconManager::decode(const std::string& path, unsigned int id) const {
    ImageItem* item = new ImageItem{nullptr, false};
    // A file that cannot be opened also gives null here and goes on to the generator. A file with
    // the PNG signature that fails to decode does not.
    if (FILE* file = openPng(path)) {
        cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readPng, file);
        std::fclose(file);
        if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr,
                         "src/GltIconManager: 204: In member function 'litLoadIlImages': "
                         "Error in loading png file: %s, error: %d\n",
                         path.c_str(), (int)cairo_surface_status(png));
        }
        if (usable(png)) {
            item->surface = png;
        } else {
            cairo_surface_destroy(png);
        }
    } else {
        Vectormath::Aos::Vector3 size;
        unsigned long long length = 0;
        GdkPixbuf* pixbuf = m_generator ? m_generator->loadImage(path, size, length, -1, -1) : nullptr;
        if (pixbuf) {
            item->surface = createCairoSurface(pixbuf);
            // The array behind a converted picture is ours to free, unlike the PNG surface's,
            // whose memory cairo manages.
            item->ownsPixels = item->surface != nullptr;
            g_object_unref(pixbuf);
        }
        if (!item->surface) {
            std::fprintf(stderr,
                         "src/GltIconManager: 231: In member function 'litLoadIlImages': "
                         "Error in loading image: %s, %u\n",
                         path.c_str(), id);
        }
    }
    return item;
}

void GltIconManager::litLoadIlImages() {
    struct Ready {
        MediaInputStream* stream;
        ImageItem* item;
    };
    std::vector<Ready> streams;
    std::set<unsigned int> collected;
    MutexGuard guard(m_mutex);
    bool hasLoading = false;
    const unsigned int loadingId = loadingIconId(hasLoading);
    // Checked before the queue is drained, so ids asked for before a source is set are kept for a
    // later pass.
    if (!m_source) return;
    while (!m_loadQueue.empty()) {
        const unsigned int id = m_loadQueue.front();
        m_loadQueue.pop_front();
        m_source->requestResource(id);
    }
    std::list<UUID*> ready;
    m_source->getReadyResourceList(ready);
    // The entries belong to this pass, which deletes each of them: rejected ones and duplicates
    // here, the others once their item is stored.
    for (UUID* entry : ready) {
        MediaInputStream* stream =
            entry && entry->getType() == UUID::FILE_MEDIA_INPUT_STREAM
                ? static_cast<MediaInputStream*>(entry)
                : nullptr;
        if (!stream) {
            std::fprintf(stderr,
                         "src/GltIconManager: 294: In member function 'litLoadIlImages': No input "
                         "stream! \n");
            delete entry;
            continue;
        }
        // An icon already decoded, or twice in the list, is decoded once.
        if (m_items.count(stream->getId()) || !collected.insert(stream->getId()).second) {
            m_loadingPhases.erase(stream->getId());
            delete stream;
            continue;
        }
        streams.push_back(Ready{stream, nullptr});
    }

    // Decoded over a few threads: the gallery's start waits for all of its
    // 175 icons. The render thread waits on the mutex meanwhile, as it did
    // for one thread; each stream is its own decoder's.
    std::atomic<size_t> next{0};
    auto decodeRest = [&] {
        // Each thread claims the next index atomically, so no stream is decoded twice and each
        // thread writes only its own elements. The vector must not change size while they run.
        for (size_t i = next++; i < streams.size(); i = next++) {
            streams[i].item = decode(streams[i].stream->getHref(), streams[i].stream->getId());
        }
    };
    // One helper for every 8 streams, at most 3, as the calling thread decodes too. 20 streams
    // give 2 helpers if the machine reports at least 2 threads; 7 streams, or a reported count of
    // 0, give none.
    const size_t helpers = std::min<size_t>(
        {kMaxDecoders - 1, static_cast<size_t>(std::thread::hardware_concurrency()), streams.size() / 8});
    std::vector<std::thread> decoders;
    for (size_t i = 0; i < helpers; ++i) decoders.emplace_back(decodeRest);
    decodeRest();
    // All items must be complete before the loop below reads them.
    for (std::thread& decoder : decoders) decoder.join();

    for (const Ready& entry : streams) {
        const unsigned int id = entry.stream->getId();
        m_items[id] = entry.item;
        m_requested.erase(id);
        auto waiting = m_repaintLists.find(id);
        if (waiting != m_repaintLists.end()) {
            for (RepaintableComponent* component : *waiting->second)
                if (m_registered.count(component)) component->repaint();
            delete waiting->second;
            m_repaintLists.erase(waiting);
        }
        // A loading icon that failed passes null, and no frames are made.
        if (hasLoading && id == loadingId) createLoadingAnimations(entry.item->surface);
        m_loadingPhases.erase(id);
        delete entry.stream;
    }
}

// Copies the pixels, so the pixbuf may be released afterwards. Null when there is no pixbuf, its
// size is not usable or cairo refuses the surface.
cairo_surface_t* GltIconManager::createCairoSurface(GdkPixbuf* pixbuf) {
    if (!pixbuf) return nullptr;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || stride <= 0) return nullptr;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const unsigned char* source = gdk_pixbuf_read_pixels(pixbuf);
    unsigned char* data = new unsigned char[(size_t)height * stride];
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = source + (size_t)y * sourceStride;
        unsigned char* out = data + (size_t)y * stride;
        for (int x = 0; x < width; ++x, in += channels, out += 4) {
            // Without an alpha channel there are only three bytes a pixel, so in[3] would belong
            // to the next one.
            const unsigned int a = alpha ? in[3] : 255;
            // ARGB32 holds premultiplied colour.
            out[0] = (unsigned char)((in[2] * a + 127) / 255);
            // Adding 127 rounds the division to nearest: a value of 200 at alpha 128 gives (25600
            // + 127) / 255 = 100. The byte order turns from RGBA to BGRA.
            out[1] = (unsigned char)((in[1] * a + 127) / 255);
            out[2] = (unsigned char)((in[0] * a + 127) / 255);
            out[3] = (unsigned char)a;
        }
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        // Destroying the surface does not free the array, and no item will own it.
        delete[] data;
        return nullptr;
    }
    return surface;
}

// Takes no lock; the load pass calls it with the mutex held. Frames are appended, so a second call
// would leave 30 and the phase would run over two turns.
void GltIconManager::createLoadingAnimations(cairo_surface_t* picture) {
    if (!picture) return;
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    for (int i = 0; i < LOADING_FRAMES; ++i) {
        cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(frame);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // Cairo applies the last transform first: the picture's centre moves to the origin, is
        // turned, and moves back. Frame 1 is turned by 24 degrees and frame 14 by 336, so the step
        // back to frame 0 is even. The divisor 15 must match LOADING_FRAMES.
        cairo_translate(cr, width * 0.5, height * 0.5);
        cairo_rotate(cr, i / 15.0 * 2 * PI);
        cairo_translate(cr, -width * 0.5, -height * 0.5);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        m_loadingFrames.push_back(frame);
    }
}

size_t GltIconManager::loadingFrameCount() {
    MutexGuard guard(m_mutex);
    return m_loadingFrames.size();
}

}  // namespace gallery
}  // namespace orbilan
