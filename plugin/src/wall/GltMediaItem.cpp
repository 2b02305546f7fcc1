/*
 * Keeps one wall item's preview picture, full picture, information page and animation drawables,
 * and gives the renderer textures, eased vertices and sizes for them. Pictures handed in wait as
 * pixbufs until gltBindTexture turns them into textures. Drawables circulate instead: getDrawable
 * lends one out, returnDrawable queues it as painted, gltBindTexture binds it, and
 * returnDrawableToReadyQueue makes it available to getDrawable again. One mutex guards both queues
 * and the count of created drawables. The binding, stepping and destroying methods make OpenGL
 * calls, so they need a current context.
 */
#include "wall/GltMediaItem.h"

#include <GL/gl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstring>

#include "interfaces/DrawableHandler.h"
#include "model/IconSet.h"
#include "model/MediaInformation.h"
#include "pages/HyperTextRender.h"
#include "texture/ILTexImageGenerator.h"
#include "wall/WallGeometry.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {
// Full pictures of shopping pages settle a little faster.
constexpr double kShoppingFullStep = 1.0 / 120.0;
// Multiplied by the frame time to give the approach factor: a dt of 1/60 gives about 0.067, and
// the extra shopping step of 1/120 raises that to 0.1.
constexpr double kApproachRate = 4.0;
}  // namespace

GltMediaItem::GltMediaItem(unsigned int id, ILTexImageGenerator* generator,
                           DrawableHandler* drawables, PropertiesManipulator* properties,
                           unsigned int brokenTexture, unsigned char mipmap,
                           unsigned char compressFull)
    : m_id(id),
      m_generator(generator),
      m_mipmap(mipmap),
      m_brokenTexture(brokenTexture),
      m_compressFull(compressFull),
      m_page(new HyperTextRender(generator, properties, nullptr)),
      m_pageBackground(0, 0, 0, 191),
      m_drawables(drawables) {}

// Playing is stopped before the texture and the queued drawables are released. The broken texture
// was passed in from outside, so its name is compared first and never deleted here. The page, the
// waiting pixbufs and both vertex arrays are owned by the item, while the media informations are
// left alone.
GltMediaItem::~GltMediaItem() {
    stopPlayingAnimation();
    if (m_previewTexture != 0 && m_previewTexture != m_brokenTexture) glDeleteTextures(1, &m_previewTexture);
    gltDeleteFullTexture();
    delete m_page;
    if (m_previewImage) g_object_unref(m_previewImage);
    if (m_fullImage) g_object_unref(m_fullImage);
    delete[] m_quadVertices;
    delete[] m_pageVertices;
}

void GltMediaItem::setPreviewMediaInformation(MediaInformation* information) {
    m_previewInformation = information;
}

void GltMediaItem::setFullMediaInformation(MediaInformation* information) {
    m_fullInformation = information;
    m_page->repaint();
}

// In full mode the preview information stands in until full information is set, so the result is
// null only if the pointers consulted are null. Callers here test for that.
MediaInformation* GltMediaItem::getActiveMediaInformation() const {
    if (m_mediaType == PREVIEW) return m_previewInformation;
    return m_fullInformation ? m_fullInformation : m_previewInformation;
}

void GltMediaItem::setMediaType(MEDIA_TYPE type) {
    if (type == m_mediaType) return;
    m_mediaType = type;
    // Preview and full mode share one page object, so its state is reset whenever the mode really
    // changes; the early return above keeps a repeated call from doing so.
    m_page->reset();
}

void GltMediaItem::setPreviewed(bool previewed) {
    if (previewed) {
        setMediaType(PREVIEW);
        return;
    }
    setMediaType(FULL);
    // Ends a running fade, so getAlpha reports 1.0 at once for the full picture.
    m_fadeDone = true;
    m_fadeAngle = 0.0;
}

// Full data counts as present when a real texture is not loading, when a full pixbuf still waits
// for upload, or when a drawable has been created. The lock is needed for the last test alone.
bool GltMediaItem::hasFullMediaData() {
    if (m_fullTexture != 0 && m_fullTexture != m_brokenTexture && !isLoading()) return true;
    if (m_fullImage) return true;
    std::lock_guard<std::mutex> lock(m_drawableLock);
    return m_drawablesCreated > 0;
}

// The fade is kept as an angle from 0 to 360, so an angle of 90 gives an alpha of 0.25.
double GltMediaItem::getAlpha() const { return m_fadeDone ? 1.0 : m_fadeAngle / 360.0; }

// Takes ownership of the page. Passing the current page again must do nothing, since the delete
// would otherwise destroy the object that is being kept.
void GltMediaItem::setHyperTextRender(HyperTextRender* page) {
    if (page == m_page) return;
    delete m_page;
    m_page = page;
}

// The slot owns one reference to its pixbuf. A picture still waiting there is released before the
// new one takes its place, so the latest arrival is the one uploaded.
void GltMediaItem::replaceWaitingImage(GdkPixbuf*& slot, GdkPixbuf* image) {
    if (slot) {
        g_object_unref(slot);
        std::fprintf(stderr,
                     "src/GltMediaItem: setPixBuf() in 205 : Warning! The full media data: %u"
                     "was redundancy!\n",
                     m_id);
    }
    slot = image;
}

void GltMediaItem::setPreviewPixBuf(GdkPixbuf* image) { replaceWaitingImage(m_previewImage, image); }

void GltMediaItem::setFullPixBuf(GdkPixbuf* image) { replaceWaitingImage(m_fullImage, image); }

Vector3 GltMediaItem::getMediaSize() const {
    MediaInformation* information = getActiveMediaInformation();
    if (information) {
        double width = information->getMediaWidth();
        double height = information->getMediaHeight();
        // A negative width or height means the size is not known and falls through to the other
        // sources; zero is accepted as a real size.
        if (width >= 0.0 && height >= 0.0)
            return Vector3(static_cast<float>(width), static_cast<float>(height), 0.0f);
        if (information->getTemplateIndex() == MediaInformation::ANIMATION && m_drawables)
            return Vector3(static_cast<float>(m_drawables->getPreferWidth(0)),
                           static_cast<float>(m_drawables->getPreferHeight(0)), 0.0f);
    }
    // Last resort, holding the size most recently requested through getDrawable.
    return m_mediaSize;
}

Icon* GltMediaItem::getStatusIcon(IconSet* icons) const {
    MediaInformation* information = getActiveMediaInformation();
    if (!information || !icons) return nullptr;
    if (information->getTemplateIndex() == MediaInformation::ANIMATION)
        return icons->get(IconSet::VIDEO_PLAYBACK);
    if (information->getTemplateIndex() == MediaInformation::LOCAL_FILE &&
        information->getAdditinalIconLink())
        return icons->get(IconSet::ALBUM);
    return nullptr;
}

int GltMediaItem::getMediaInformationDisplayMode() const {
    return m_page->getDisplayMode(getActiveMediaInformation(), !isPreviewed());
}

int GltMediaItem::getMediaInformationDisplayTiming() const {
    MediaInformation* information = getActiveMediaInformation();
    if (!information) return 3;
    return m_page->getDisplayTiming(information, !isPreviewed());
}

// Without information this answers true, whereas the size methods below treat the same case as not
// being in mode 2 and use the plain media size.
bool GltMediaItem::isFullInformationSize() const {
    if (!getActiveMediaInformation()) return true;
    return getMediaInformationDisplayMode() == 2;
}

bool GltMediaItem::isNeedUpdateMediaInformation(GltIconManager* icons) const {
    return getActiveMediaInformation() && m_page->isNeedRepaint(icons);
}

HyperLink* GltMediaItem::ugtUpdateMediaInfomation(const CameraParameters& camera,
                                                  GltIconManager* icons, IconSet* iconSet) {
    // Stays null unless the page's draw call stores a link through the pointer it is given.
    HyperLink* chosen = nullptr;
    m_page->ugtDrawHyperTextPage(camera, m_id, getMediaSize(), getActiveMediaInformation(), icons,
                                 iconSet, m_pageBackground, getQuadSize(camera, false),
                                 isFullInformationSize(), !isPreviewed(), &chosen);
    return chosen;
}

unsigned int GltMediaItem::gltBindMediaInforamtionTextuere() {
    unsigned int texture = m_page->gltGetTextureId(!isPreviewed());
    glBindTexture(GL_TEXTURE_2D, texture);
    return texture;
}

void GltMediaItem::dispatchEvent(const Point3& pointer, unsigned char pressed) {
    m_page->dispatchEvent(pointer, pressed);
}

// Overwrites the remembered corners, so the next interpolateQuadVertices eases from these
// positions. The argument must point to four vertices.
void GltMediaItem::setQuadVertices(const Vertex* vertices) {
    if (!m_quadVertices) m_quadVertices = new Vertex[4];
    std::memcpy(m_quadVertices, vertices, 4 * sizeof(Vertex));
}

void GltMediaItem::setInformationVertices(const Vertex* vertices) {
    if (!m_pageVertices) m_pageVertices = new Vertex[4];
    std::memcpy(m_pageVertices, vertices, 4 * sizeof(Vertex));
}

// With nothing remembered, the next interpolated page starts directly at its target rather than
// easing from an old place.
void GltMediaItem::cleanLastInformationVertices() {
    delete[] m_pageVertices;
    m_pageVertices = nullptr;
}

// Moves four remembered corners towards the target and writes the eased positions back into
// target. Only x, y and z are eased; the other vertex fields come from target unchanged.
void GltMediaItem::interpolateVertices(Vertex* target, Vertex*& stored, Point3* points, double dt,
                                       bool& changed) {
    // The first call has no earlier position to start from, so the target is stored as it is, and
    // neither points nor changed is touched.
    if (!stored) {
        stored = new Vertex[4];
        std::memcpy(stored, target, 4 * sizeof(Vertex));
        return;
    }
    double factor = kApproachRate * dt;
    for (int i = 0; i < 4; ++i) {
        Point3 next = approachPoint(Point3(stored[i].x, stored[i].y, stored[i].z),
                                    Point3(target[i].x, target[i].y, target[i].z), factor, changed);
        target[i].x = next.getX();
        target[i].y = next.getY();
        target[i].z = next.getZ();
        // Remembering the eased corner, not the goal, lets the next frame continue from where this
        // one stopped.
        stored[i] = target[i];
        if (points) points[i] = next;
    }
}

void GltMediaItem::interpolateQuadVertices(Vertex* vertices, Point3* points, double dt,
                                           bool& changed) {
    MediaInformation* information = getActiveMediaInformation();
    if (!isPreviewed() && information && information->getTemplateIndex() == MediaInformation::SHOPPING)
        dt += kShoppingFullStep;
    interpolateVertices(vertices, m_quadVertices, points, dt, changed);
}

void GltMediaItem::interpolateInformationVertices(Vertex* vertices, Point3* points, double dt,
                                                  bool& changed) {
    MediaInformation* information = getActiveMediaInformation();
    if (information && information->getTemplateIndex() == MediaInformation::SHOPPING) {
        interpolateVertices(vertices, m_pageVertices, points, dt, changed);
        return;
    }
    // Other pages are not eased, but their corners are still remembered, so a later shopping page
    // can start from them.
    setInformationVertices(vertices);
}

// Uploads a waiting pixbuf and drops its reference. If a real texture already exists, the pixbuf
// stays in its slot until that texture is gone. With no picture and no texture, the shared broken
// texture is used, so the caller has a name to bind.
void GltMediaItem::uploadWaitingImage(GdkPixbuf*& image, unsigned int& texture,
                                      unsigned char compressed) {
    // A picture that arrives after a failed load replaces the broken texture.
    if (image && (texture == 0 || texture == m_brokenTexture)) {
        texture = m_generator->gltBindTexImage(image, m_mipmap, compressed, GL_TEXTURE_2D);
        g_object_unref(image);
        image = nullptr;
    }
    if (texture == 0) texture = m_brokenTexture;
}

void GltMediaItem::gltBindTexture(double) {
    if (m_mediaType == PREVIEW && !m_playing) {
        uploadWaitingImage(m_previewImage, m_previewTexture, 1);
        glBindTexture(GL_TEXTURE_2D, m_previewTexture);
        return;
    }
    bool lent;
    void* painted = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_drawableLock);
        // Drawables are used only while playing and after getDrawable has created one; until then
        // a playing item shows its full picture, even in preview mode.
        lent = m_playing && m_drawablesCreated > 0;
        if (lent && !m_paintedDrawables.empty()) {
            painted = m_paintedDrawables.front();
            m_paintedDrawables.pop_front();
        }
    }
    if (lent) {
        // Drawables need a texture name of the item's own, because binding one to the shared
        // broken texture would affect its other users.
        if (m_fullTexture == 0 || m_fullTexture == m_brokenTexture) glGenTextures(1, &m_fullTexture);
        // No new frame has been painted since the last bind, so the existing texture is bound
        // again.
        if (!painted) {
            glBindTexture(GL_TEXTURE_2D, m_fullTexture);
            return;
        }
        // Runs after the lock is released: the handler receives this item, and a call back into
        // the queue methods would block on a mutex that is still held.
        m_drawables->bindDrawable(this, painted, m_id, m_fullTexture);
        m_boundDrawable = painted;
        return;
    }
    uploadWaitingImage(m_fullImage, m_fullTexture, m_compressFull);
    glBindTexture(GL_TEXTURE_2D, m_fullTexture);
}

void GltMediaItem::gltUnbindTexture(double) {
    if (m_drawables) m_drawables->unbindDrawable(m_boundDrawable);
    // Cleared so that a later unbind does not pass the same drawable again.
    m_boundDrawable = nullptr;
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Forgets the full texture and frees the queued drawables. Zeroing the texture name lets a waiting
// pixbuf be uploaded at the next bind, and zeroing the count lets getDrawable create a drawable
// again.
void GltMediaItem::gltDeleteFullTexture() {
    if (m_fullTexture != 0 && m_fullTexture != m_brokenTexture) glDeleteTextures(1, &m_fullTexture);
    m_fullTexture = 0;
    std::lock_guard<std::mutex> lock(m_drawableLock);
    for (void* drawable : m_readyDrawables) m_drawables->freeDrawable(drawable);
    for (void* drawable : m_paintedDrawables) m_drawables->freeDrawable(drawable);
    m_readyDrawables.clear();
    m_paintedDrawables.clear();
    m_drawablesCreated = 0;
}

// Advances the fade by 360 per unit of elapsed, so 0.25 adds 90 and a whole fade takes 1.0.
// Returns true while the fade is still running, and false on the step that completes it.
bool GltMediaItem::step(double elapsed) {
    if (!m_fadeDone) {
        m_fadeAngle += 360.0 * elapsed;
        if (m_fadeAngle >= 360.0) {
            m_fadeAngle = 0.0;
            m_fadeDone = true;
        }
    }
    // Idle time adds up only while the full texture exists unused, outside full mode and playback.
    // Any step where that does not hold starts the count again from zero.
    if (m_fullTexture != 0 && m_mediaType != FULL && !m_playing) {
        m_fullTextureIdle += elapsed;
        if (m_fullTextureIdle > kFullTextureIdleSeconds) {
            gltDeleteFullTexture();
            m_fullTextureIdle = 0.0;
        }
    } else {
        m_fullTextureIdle = 0.0;
    }
    return !m_fadeDone;
}

// Lends a drawable for painting, preferring a returned one, which is first fitted to the requested
// size.
void* GltMediaItem::getDrawable(int width, int height) {
    m_mediaSize = Vector3(static_cast<float>(width), static_cast<float>(height), 0.0f);
    m_fullTextureIdle = 0.0;
    std::lock_guard<std::mutex> lock(m_drawableLock);
    if (!m_readyDrawables.empty()) {
        void* drawable = m_readyDrawables.front();
        m_readyDrawables.pop_front();
        return m_drawables->ensureDrawableSize(drawable, width, height);
    }
    // At most one drawable is created until gltDeleteFullTexture resets the count. While that one
    // is lent out or waiting as painted, the caller gets null and must try again later.
    if (m_drawablesCreated == 0) {
        ++m_drawablesCreated;
        return m_drawables->createDrawable(width, height);
    }
    return nullptr;
}

void GltMediaItem::returnDrawable(void* drawable) {
    std::lock_guard<std::mutex> lock(m_drawableLock);
    // Added at the back while gltBindTexture takes from the front, so frames are shown in the
    // order they were painted.
    m_paintedDrawables.push_back(drawable);
}

void GltMediaItem::returnDrawableToReadyQueue(void* drawable) {
    std::lock_guard<std::mutex> lock(m_drawableLock);
    m_readyDrawables.push_back(drawable);
}

bool GltMediaItem::isNeedRepaint() {
    std::lock_guard<std::mutex> lock(m_drawableLock);
    return !m_paintedDrawables.empty();
}

Vector3 GltMediaItem::pageSize(const CameraParameters& camera, bool useMediaSize) const {
    return m_page->getBufferSize(camera, getMediaSize(), getActiveMediaInformation(),
                                 getQuadSize(camera, useMediaSize), !isPreviewed());
}

double GltMediaItem::getMediaWidth(const CameraParameters& camera) const {
    if (!getActiveMediaInformation() || getMediaInformationDisplayMode() != 2)
        return getMediaSize().getX();
    return pageSize(camera, true).getX();
}

double GltMediaItem::getFullHeight(const CameraParameters& camera) const {
    if (!getActiveMediaInformation() || getMediaInformationDisplayMode() != 2)
        return getMediaSize().getY();
    return pageSize(camera, true).getY();
}

// Differs from getFullHeight in mode 2: the page is measured against the quad shaped by the page's
// own size, not by the picture's.
double GltMediaItem::getMediaHeight(const CameraParameters& camera) const {
    if (!getActiveMediaInformation() || getMediaInformationDisplayMode() != 2)
        return getMediaSize().getY();
    return pageSize(camera, false).getY();
}

// Scales the longer side to 1 and then limits the height. With useMediaSize false it calls
// getMediaWidth and getFullHeight, which come back here with true, so the recursion ends after one
// level. Using getMediaHeight instead would recurse without end, as it passes false.
Vector3 GltMediaItem::getQuadSize(const CameraParameters& camera, bool useMediaSize) const {
    double width, height;
    if (useMediaSize) {
        Vector3 size = getMediaSize();
        width = size.getX();
        height = size.getY();
    } else {
        width = getMediaWidth(camera);
        height = getFullHeight(camera);
    }
    // A picture of no size keeps the shape of the cell's square.
    if (!(width > 0.0) || !(height > 0.0)) width = height = 1.0;
    // A 400 by 300 picture becomes 1.0 by 0.75, and a 300 by 600 one becomes 0.5 by 1.0.
    if (width >= height) {
        height /= width;
        width = 1.0;
    } else {
        width /= height;
        height = 1.0;
    }
    if (height > kCellHeight) {
        // The width shrinks by the same ratio as the height, which keeps the proportions; it must
        // be computed before height is overwritten.
        width *= kCellHeight / height;
        height = kCellHeight;
    }
    return Vector3(static_cast<float>(width), static_cast<float>(height), 0.0f);
}

Vector3 GltMediaItem::getFullSize(const CameraParameters& camera) const {
    if (getActiveMediaInformation() && getMediaInformationDisplayMode() == 2)
        return pageSize(camera, true);
    return Vector3(static_cast<float>(getMediaWidth(camera)), static_cast<float>(getFullHeight(camera)),
                   getMediaSize().getZ());
}

// The width follows the quad so that the information strip lines up with the picture, while the
// height is fixed. Without information a unit square is returned.
Vector3 GltMediaItem::getMediaInformationSize(const CameraParameters& camera) const {
    if (!getActiveMediaInformation()) return Vector3(1.0f, 1.0f, 0.0f);
    return Vector3(getQuadSize(camera, false).getX(), static_cast<float>(kInformationHeight), 0.0f);
}

Vector3 GltMediaItem::getMediaOffset(const CameraParameters& camera) const {
    if (!getActiveMediaInformation() || getMediaInformationDisplayMode() != 2)
        return Vector3(0.0f, 0.0f, 0.0f);
    return m_page->getImageOffset(camera, getMediaSize(), getFullSize(camera),
                                  getActiveMediaInformation(), getQuadSize(camera, false),
                                  !isPreviewed());
}

// Outside mode 2 the picture is not placed inside a page, so the scale is 1 on each axis, matching
// the zero offset from getMediaOffset.
Vector3 GltMediaItem::getMediaScale(const CameraParameters& camera) const {
    if (!getActiveMediaInformation() || getMediaInformationDisplayMode() != 2)
        return Vector3(1.0f, 1.0f, 1.0f);
    return m_page->getImageScale(camera, getMediaSize(), getFullSize(camera),
                                 getActiveMediaInformation(), getQuadSize(camera, false),
                                 !isPreviewed());
}

}  // namespace gallery
}  // namespace orbilan
