// Every icon picture of the gallery, decoded once into a cairo surface and
// uploaded once into a texture; icons load lazily on the image-request thread.
#pragma once

#include <pthread.h>

#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interfaces/Runnable.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _GdkPixbuf GdkPixbuf;

namespace orbilan {
namespace gallery {

class GlobalResourceSource;
class ILTexImageGenerator;
class Icon;
class IconSet;
class RepaintableComponent;

// One decoded icon; a failed icon has no surface.
struct ImageItem {
    cairo_surface_t* surface;
    // The pixels were allocated here (pictures converted from gdk-pixbuf).
    bool ownsPixels;
};

class GltIconManager : public Runnable {
public:
    static constexpr int LOADING_FRAMES = 15;

    GltIconManager(IconSet* icons, ILTexImageGenerator* generator, unsigned int brokenTexture);
    ~GltIconManager() override;
    GltIconManager(const GltIconManager&) = delete;
    GltIconManager& operator=(const GltIconManager&) = delete;

    void setGlobalResourceSource(GlobalResourceSource* source);
    void setBrokenTextureId(unsigned int texture);
    unsigned int getBrokenTextureId() const { return m_brokenTexture; }
    ILTexImageGenerator* getImageGenerator() const { return m_generator; }

    bool hasUnloadedIlImages();
    // Requests every icon of the icon table.
    void preload();
    // The decoded icon, or null while it is not loaded (the lookup queues it).
    ImageItem* getImageItem(unsigned int id, RepaintableComponent* component);
    // The icon's surface, a frame of the loading animation, or null. A
    // negative time step asks for no frame.
    cairo_surface_t* getCairoSurface(unsigned int id, RepaintableComponent* component,
                                     double timeStep);
    cairo_surface_t* getCairoSurface(const Icon* icon, RepaintableComponent* component,
                                     double timeStep);
    // Render thread: the icon's texture, made on first use, or 0.
    unsigned int gltGetTexture(const Icon* icon);
    void unregisterRepaintableComponent(RepaintableComponent* component);

    // One loading pass, on the image-request thread.
    void litLoadIlImages();
    void run() override { litLoadIlImages(); }
    bool isAutoDelete() override { return false; }

    // An ARGB32 surface over a new array (premultiplied); the caller frees
    // the array after destroying the surface.
    static cairo_surface_t* createCairoSurface(GdkPixbuf* pixbuf);
    void createLoadingAnimations(cairo_surface_t* picture);

    size_t loadingFrameCount();

private:
    // The threads one loading pass decodes on, the calling one included.
    static constexpr size_t kMaxDecoders = 4;

    // The picture at `path`; an item without a surface when it does not decode.
    ImageItem* decode(const std::string& path, unsigned int id) const;
    // Under the mutex.
    ImageItem* lookUp(unsigned int id, RepaintableComponent* component);
    unsigned int loadingIconId(bool& exists);

    std::map<unsigned int, ImageItem*> m_items;
    pthread_mutex_t m_mutex;
    unsigned int m_brokenTexture;
    ILTexImageGenerator* m_generator;
    GlobalResourceSource* m_source;
    std::set<unsigned int> m_requested;
    std::deque<unsigned int> m_loadQueue;
    std::map<unsigned int, unsigned int> m_textures;  // render thread only
    // Each component once per icon: a panel asking every frame must not grow it.
    std::map<unsigned int, std::list<RepaintableComponent*>*> m_repaintLists;
    std::set<RepaintableComponent*> m_registered;
    IconSet* m_icons;
    std::vector<cairo_surface_t*> m_loadingFrames;
    std::map<unsigned int, double> m_loadingPhases;
};

}  // namespace gallery
}  // namespace orbilan
