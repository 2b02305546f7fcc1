// One tile of the wall: the item's records, its decoded images until they
// become textures, its fade-in, the last drawn quads easing toward new
// places, its information page and the drawables lent to the host's player.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "interfaces/CameraParameters.h"
#include "interfaces/DrawableItem.h"
#include "interfaces/Vectormath.h"
#include "model/Color.h"
#include "wall/Vertex.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace orbilan {
namespace gallery {

class DrawableHandler;
class GltIconManager;
class HyperLink;
class ILTexImageGenerator;
class IconSet;
class Icon;
class HyperTextRender;
class MediaInformation;
class PropertiesManipulator;

class GltMediaItem final : public DrawableItem {
public:
    enum MEDIA_TYPE : int { PREVIEW = 0, FULL = 1 };

    // Cell of the wall that every quad fits into.
    static constexpr double kCellWidth = 1.0;
    static constexpr double kCellHeight = 0.624;
    static constexpr double kInformationHeight = 0.125;
    // An unused full texture is dropped after this many seconds.
    static constexpr double kFullTextureIdleSeconds = 5.0;

    // Makes the tile's information page over the generator and properties.
    GltMediaItem(unsigned int id, ILTexImageGenerator* generator, DrawableHandler* drawables,
                 PropertiesManipulator* properties, unsigned int brokenTexture,
                 unsigned char mipmap, unsigned char compressFull);
    ~GltMediaItem();
    GltMediaItem(const GltMediaItem&) = delete;
    GltMediaItem& operator=(const GltMediaItem&) = delete;

    unsigned int getId() const { return m_id; }
    void setId(unsigned int id) { m_id = id; }

    void setPreviewMediaInformation(MediaInformation* information);
    void setFullMediaInformation(MediaInformation* information);
    MediaInformation* getPreviewMediaInformation() const { return m_previewInformation; }
    MediaInformation* getFullMediaInformation() const { return m_fullInformation; }
    MediaInformation* getActiveMediaInformation() const;

    bool isPreviewed() const { return m_mediaType == PREVIEW; }
    MEDIA_TYPE getMediaType() const { return m_mediaType; }
    void setMediaType(MEDIA_TYPE type);
    void setPreviewed(bool previewed);

    // Written by the image request thread while it fills the tile.
    bool isLoading() const { return m_loading.load(); }
    void setLoading(bool loading) { m_loading.store(loading); }
    int getFailureCount() const { return m_failureCount.load(); }
    void setFailureCount(int count) { m_failureCount.store(count); }

    bool hasTexture() const { return m_previewTexture != 0; }
    bool hasFullMediaData();
    bool isFlipTexture() const { return true; }
    double getAlpha() const;
    double getRotation() const { return m_fadeAngle; }
    void setRotation(double degrees) { m_fadeAngle = degrees; }
    bool isFadeDone() const { return m_fadeDone; }

    void startPlayingAnimation() { m_playing = true; }
    void stopPlayingAnimation() { m_playing = false; }
    bool isRequireControl() const { return m_playing; }

    void setHyperTextRender(HyperTextRender* page);
    HyperTextRender* getHyperTextRender() const { return m_page; }

    // The tile takes the reference; an image still waiting is released with
    // a warning.
    void setPreviewPixBuf(GdkPixbuf* image);
    void setFullPixBuf(GdkPixbuf* image);
    bool hasWaitingPreviewImage() const { return m_previewImage != nullptr; }
    bool hasWaitingFullImage() const { return m_fullImage != nullptr; }

    void setMediaSize(const Vectormath::Aos::Vector3& size) { m_mediaSize = size; }
    Vectormath::Aos::Vector3 getMediaSize() const;

    // Icon 46 for animations, 47 for local files with an icon link, else null.
    Icon* getStatusIcon(IconSet* icons) const;
    int getMediaInformationDisplayMode() const;
    int getMediaInformationDisplayTiming() const;
    bool isFullInformationSize() const;
    bool isNeedUpdateMediaInformation(GltIconManager* icons) const;
    // Text-rendering thread: draws the page; the link the user chose or null.
    HyperLink* ugtUpdateMediaInfomation(const CameraParameters& camera, GltIconManager* icons,
                                        IconSet* iconSet);
    unsigned int gltBindMediaInforamtionTextuere();
    void dispatchEvent(const Vectormath::Aos::Point3& pointer, unsigned char pressed);

    void setQuadVertices(const Vertex* vertices);
    void setInformationVertices(const Vertex* vertices);
    void cleanLastInformationVertices();
    const Vertex* getQuadVertices() const { return m_quadVertices; }
    const Vertex* getInformationVertices() const { return m_pageVertices; }
    // Eases the stored quad toward `vertices` and writes the moved corners
    // back into them (and into `points` when given).
    void interpolateQuadVertices(Vertex* vertices, Vectormath::Aos::Point3* points, double dt,
                                 bool& changed);
    void interpolateInformationVertices(Vertex* vertices, Vectormath::Aos::Point3* points,
                                        double dt, bool& changed);

    // Render thread.
    void gltBindTexture(double elapsed);
    void gltUnbindTexture(double elapsed);
    void gltDeleteFullTexture();
    unsigned int getPreviewTexture() const { return m_previewTexture; }
    unsigned int getFullTexture() const { return m_fullTexture; }
    // One frame: the fade and the idle full texture. True while fading.
    bool step(double elapsed);

    // The drawables of a played item.
    void* getDrawable(int width, int height);
    void returnDrawable(void* drawable);
    void returnDrawableToReadyQueue(void* drawable) override;
    bool isNeedRepaint();

    Vectormath::Aos::Vector3 getQuadSize(const CameraParameters& camera, bool useMediaSize) const;
    double getMediaWidth(const CameraParameters& camera) const;
    double getMediaHeight(const CameraParameters& camera) const;
    double getFullHeight(const CameraParameters& camera) const;
    Vectormath::Aos::Vector3 getFullSize(const CameraParameters& camera) const;
    Vectormath::Aos::Vector3 getMediaInformationSize(const CameraParameters& camera) const;
    Vectormath::Aos::Vector3 getMediaOffset(const CameraParameters& camera) const;
    Vectormath::Aos::Vector3 getMediaScale(const CameraParameters& camera) const;

private:
    // Page surface size of a page that fills the tile.
    Vectormath::Aos::Vector3 pageSize(const CameraParameters& camera, bool useMediaSize) const;
    void interpolateVertices(Vertex* target, Vertex*& stored, Vectormath::Aos::Point3* points,
                             double dt, bool& changed);
    // Makes the texture from the waiting image; the broken one without.
    void uploadWaitingImage(GdkPixbuf*& image, unsigned int& texture, unsigned char compressed);
    void replaceWaitingImage(GdkPixbuf*& slot, GdkPixbuf* image);

    unsigned int m_id;
    double m_fadeAngle = 0.0;
    bool m_fadeDone = false;
    unsigned int m_previewTexture = 0;
    unsigned int m_fullTexture = 0;
    Vectormath::Aos::Vector3 m_mediaSize{1.0f, 1.0f, 0.0f};
    std::atomic<bool> m_loading{true};
    ILTexImageGenerator* m_generator;
    unsigned char m_mipmap;
    MEDIA_TYPE m_mediaType = PREVIEW;
    double m_fullTextureIdle = 0.0;
    unsigned int m_brokenTexture;
    std::atomic<int> m_failureCount{0};
    unsigned char m_compressFull;
    HyperTextRender* m_page;
    MediaInformation* m_previewInformation = nullptr;
    std::deque<void*> m_readyDrawables;
    std::deque<void*> m_paintedDrawables;
    Color m_pageBackground;
    DrawableHandler* m_drawables;
    unsigned int m_drawablesCreated = 0;
    // Set by the host thread (the hosted player starts and stops), read by
    // the render thread as it binds the tile's texture.
    std::atomic<bool> m_playing{false};
    std::mutex m_drawableLock;
    GdkPixbuf* m_previewImage = nullptr;
    GdkPixbuf* m_fullImage = nullptr;
    MediaInformation* m_fullInformation = nullptr;
    Vertex* m_quadVertices = nullptr;
    Vertex* m_pageVertices = nullptr;
    void* m_boundDrawable = nullptr;
};

}  // namespace gallery
}  // namespace orbilan
