// The single view of the selected item: the item fitted to the viewport,
// zoomed and panned, the loading indicator, and the Flip, Turn and Cube
// transitions between the item shown and the one selected. Render thread.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "icons/GltIconManager.h"
#include "model/GalleryUtils.h"
#include "model/IconSet.h"
#include "model/MediaInformation.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

namespace orbilan {
namespace gallery {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {
constexpr float kLoadingSide = 72.0f;
constexpr double kPageLift = 2.0;

// Other values, including a negative index cast to unsigned, take the Cube branch of the switch.
enum TRANSITION : int { FLIP = 1, TURN = 2 };

// A quad in pixels, y up, texture's first row at the top.
void pixelQuad(Vertex* quad, float x, float y, float width, float height) {
    // The corners run counterclockwise from the bottom left, which makes the quad front-facing for
    // the back-face culling of the transitions.
    const float xs[4] = {x, x + width, x + width, x};
    const float ys[4] = {y, y, y + height, y + height};
    const float s[4] = {0, 1, 1, 0}, t[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) quad[i] = Vertex{s[i], t[i], xs[i], ys[i], 0, 1, 1, 1, 1};
}

// Keeps a picture larger than the viewport covering it; resets the offset
// of a side that fits.
void limitOffset(double viewport, double drawn, double& origin, float& offset) {
    // The negated comparison also sends a NaN size here, so the offset cannot pick it up.
    if (!(drawn > viewport)) {
        offset = 0.0f;
        return;
    }
    // Origin and offset are corrected by the same amount. With a viewport of 1000 and a drawn side
    // of 1500 centred at -250, an offset of 400 puts the origin at 150; it is pulled back to 0 and
    // the offset to 250. An offset of -400 leaves a gap of 150 and becomes -250.
    origin += offset;
    if (origin > 0.0) {
        offset -= static_cast<float>(origin);
        origin = 0.0;
    } else if (origin + drawn < viewport) {
        const double gap = viewport - (origin + drawn);
        offset += static_cast<float>(gap);
        origin += gap;
    }
}
}  // namespace

void GlWallComposer::gltDrawFullShowMedia(double elapsed) {
    const double ratio = m_selectedImageScale;
    // The scale is symmetric about 0: 1 doubles the size, -1 halves it, and both formulas meet at
    // 1 for 0.
    const double zoom = ratio > 0.0 ? 1.0 + ratio : 1.0 / (1.0 - ratio);

    // Both matrix stacks and the attributes are restored at the end of the drawing, so no early
    // return may be added in between.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_TRANSFORM_BIT | GL_POLYGON_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (m_selectedId < 0) setSelectedMediaId(m_cursorId);

    if (m_currentZoom != zoom) {
        // Each frame covers the fraction elapsed of the remaining way: from 1 towards 2 with 0.25
        // gives 1.25. With 1.5 it would give 2.5, so the product below changes sign and the target
        // itself is taken.
        const double next = m_currentZoom - (m_currentZoom - zoom) * elapsed;
        // Never past the target.
        m_currentZoom = (m_currentZoom - zoom) * (next - zoom) <= 0.0 ? zoom : next;
        repaint();
    }

    // The end of a transition is noticed one frame later: the selected item becomes the shown one
    // and this frame already draws it flat.
    if (m_transitionProgress >= 1.0) {
        m_transitionProgress = 0.0;
        m_shownId = m_selectedId.load();
    }
    if (m_shownId < 0 && m_selectedId >= 0) m_shownId = m_selectedId.load();
    // Without a transition the progress is held at the end, so the check above adopts a new
    // selection at the start of the next frame.
    if (m_transitionIndex < 0) m_transitionProgress = 1.0;

    // The largest texture side serves as the depth range. It must have been probed by now, as
    // glOrtho rejects equal near and far planes.
    const double maxDepth = m_imageGenerator.getMaxTextureSize();
    const double width = m_camera.width, height = m_camera.height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (m_shownId == m_selectedId) {
        glDisable(GL_DEPTH_TEST);
        glOrtho(0, width, 0, height, -maxDepth, maxDepth);
        glMatrixMode(GL_MODELVIEW);
        // False also covers an item drawn from its preview, so the indicator then turns on top of
        // that picture.
        if (!gltDrawFullScreen(elapsed, m_shownId, m_currentZoom, m_fullScreenPan)) {
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D,
                          m_iconManager->gltGetTexture(m_icons->get(IconSet::LOADING_WINDOW_LIGHT_0)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPushMatrix();
            glTranslated(width / 2, height / 2, 0);
            glRotated(360.0 * m_loadingTurn, 0, 0, -1);
            Vertex quad[4];
            pixelQuad(quad, -kLoadingSide / 2, -kLoadingSide / 2, kLoadingSide, kLoadingSide);
            GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, quad);
            glPopMatrix();
            // Counted in whole turns, so one unit of elapsed is one clockwise turn.
            m_loadingTurn += elapsed;
            if (m_loadingTurn > 1.0) m_loadingTurn = 0.0;
            repaint();
        }
    } else {
        glEnable(GL_DEPTH_TEST);
        // Half the height of the near plane at distance 0.1, which gives the frustum the camera's
        // opening angle.
        const double top = 0.1 * std::tan(m_camera.halfViewAngle);
        const double right = top * m_camera.aspect;
        glFrustum(-right, right, -top, top, 0.1, maxDepth);
        glMatrixMode(GL_MODELVIEW);
        gltSlideShowTransitionEffect(elapsed, static_cast<unsigned int>(m_transitionIndex));
        // Advanced after drawing, so the first frame shows the old item still facing the viewer at
        // progress 0.
        m_transitionProgress += elapsed;
        repaint();
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    std::lock_guard<std::recursive_mutex> lock(m_itemLock);
    for (auto& entry : m_tiles) {
        const int id = static_cast<int>(entry.first);
        // The shown and the selected item are left to gltDrawFullScreen, which ends their
        // previewed state once the full data is there.
        if (id == m_shownId || id == m_selectedId) continue;
        entry.second->setPreviewed(true);
        entry.second->step(elapsed);
    }
}

// Expects matrices that map units to pixels. The layout is computed with y down from the top and
// turned over only for the quads. The offset is read, moved by dragging and written back within
// its limits; the result is true only when the full data is loaded.
bool GlWallComposer::gltDrawFullScreen(double elapsed, int id, double zoom, Vector3& offset) {
    if (id < 0) return false;
    loadFullData(static_cast<unsigned int>(id) + 1);
    GltMediaItem* tile = findMediaItem(static_cast<unsigned int>(id));
    if (!tile) {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        const int selected = m_selectedId;
        // It is the selected item that is requested here, even when id is the one being left. An
        // entry already waiting keeps its value.
        if (selected >= 0 && m_pending.find(static_cast<unsigned int>(selected)) == m_pending.end())
            m_pending[static_cast<unsigned int>(selected)] = 1;
        return false;
    }

    const bool fullPage = tile->getMediaInformationDisplayMode() == 2;
    double mediaWidth, mediaHeight;
    if (fullPage) {
        const Vector3 size = tile->getFullSize(m_camera);
        mediaWidth = size.getX();
        mediaHeight = size.getY();
    } else {
        mediaWidth = tile->getMediaWidth(m_camera);
        mediaHeight = tile->getMediaHeight(m_camera);
    }
    const double width = m_camera.width, height = m_camera.height;
    // The pointer runs from -1 to 1 with y up. In a 1000x800 viewport (0.5, 0.5) becomes px 750
    // and py 200.
    const double px = (m_pointer.getX() + 1.0) * 0.5 * width;
    const double py = (1.0 - (m_pointer.getY() + 1.0) * 0.5) * height;

    {
        std::lock_guard<std::recursive_mutex> lock(m_itemLock);
        if (!tile->hasFullMediaData()) {
            if (m_pending.find(static_cast<unsigned int>(id)) == m_pending.end())
                m_pending[static_cast<unsigned int>(id)] = 0;
        } else {
            tile->setPreviewed(false);
        }
    }

    MediaInformation* information = tile->getActiveMediaInformation();
    if (information && information->getTemplateIndex() == MediaInformation::LOCAL_FILE) {
        if (m_leftButton) {
            // A negative x marks that no drag is under way, so the first frame with the button
            // down only records the point and the picture does not jump.
            if (m_lastDragPoint.getX() >= 0.0f && px >= 0.0) {
                offset.setX(offset.getX() + static_cast<float>(px - m_lastDragPoint.getX()));
                offset.setY(offset.getY() + static_cast<float>(py - m_lastDragPoint.getY()));
            }
            m_lastDragPoint = Point3(static_cast<float>(px), static_cast<float>(py), 0.0f);
        } else {
            m_lastDragPoint = Point3(-1.0f, -1.0f, -1.0f);
        }
    }

    // Fitted to the width first, then to the height if too tall: a 500x500 item in 1000x800 would
    // be 1000x1000 and becomes 800x800. Zoom is applied after the fit, so 1 means fitted.
    double drawWidth = width, drawHeight = mediaWidth > 0.0 ? width / mediaWidth * mediaHeight : height;
    if (drawHeight > height) {
        drawWidth = mediaHeight > 0.0 ? height / mediaHeight * mediaWidth : width;
        drawHeight = height;
    }
    drawWidth *= zoom;
    drawHeight *= zoom;
    double x0 = (width - drawWidth) / 2.0, y0 = (height - drawHeight) / 2.0;
    float offsetX = offset.getX(), offsetY = offset.getY();
    limitOffset(width, drawWidth, x0, offsetX);
    limitOffset(height, drawHeight, y0, offsetY);
    offset.setX(offsetX);
    offset.setY(offsetY);

    // The pointer as a fraction of the drawn item from its top left; outside the item the values
    // fall below 0 or above 1 and are passed on unclamped.
    const double u = drawWidth > 0.0 ? (px - x0) / drawWidth : 0.0;
    const double v = drawHeight > 0.0 ? (py - y0) / drawHeight : 0.0;
    const Point3 onItem(static_cast<float>(u), static_cast<float>(v), 0.0f);
    if (tile->isRequireControl()) gltDispatchXEvents(tile, onItem);
    tile->dispatchEvent(onItem, m_leftButton);

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    Vertex quad[4];
    // The quad wants its bottom edge with y up: for a height of 800, y0 of 100 and a drawn height
    // of 500 that is 200.
    pixelQuad(quad, static_cast<float>(x0), static_cast<float>(height - y0 - drawHeight),
              static_cast<float>(drawWidth), static_cast<float>(drawHeight));
    // Wrapping belongs to the bound texture, so this follows each bind. With the repeat mode of
    // gltSetUploadState, linear filtering would blend in the opposite edge at the borders.
    auto clampTexture = [] {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    if (fullPage) {
        if (tile->isNeedUpdateMediaInformation(m_iconManager))
            m_informationUpdates.push_back(static_cast<unsigned int>(id));
        tile->gltBindMediaInforamtionTextuere();
        clampTexture();
        GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, quad);
        const Vector3 imageOffset = tile->getMediaOffset(m_camera);
        const Vector3 imageScale = tile->getMediaScale(m_camera);
        // Offset and scale are fractions of the drawn page, so the picture follows its zoom and
        // pan: on a page 1000 wide at x0 0, offset 0.1 and scale 0.5 give x 100 and width 500.
        const double imageWidth = drawWidth * imageScale.getX();
        const double imageHeight = drawHeight * imageScale.getY();
        const double imageX = x0 + drawWidth * imageOffset.getX();
        const double imageY = y0 + drawHeight * imageOffset.getY();
        Vertex image[4];
        pixelQuad(image, static_cast<float>(imageX), static_cast<float>(height - imageY - imageHeight),
                  static_cast<float>(imageWidth), static_cast<float>(imageHeight));
        // The transitions draw with the depth test on, where a picture in the same plane as its
        // page could lose to it.
        for (Vertex& corner : image) corner.z = static_cast<float>(kPageLift);
        tile->gltBindTexture(0);
        clampTexture();
        GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, image);
    } else {
        tile->gltBindTexture(0);
        clampTexture();
        GalleryUtils::gltDrawArray(GL_QUADS, 0, 4, quad);
    }
    tile->gltUnbindTexture(elapsed);
    glPopAttrib();
    return tile->hasFullMediaData();
}

void GlWallComposer::gltSlideShowTransitionEffect(double elapsed, unsigned int index) {
    const double width = m_camera.width, height = m_camera.height;
    const double halfVertical = m_camera.halfViewAngle;
    const double halfHorizontal = std::atan(std::tan(halfVertical) * m_camera.aspect);
    // Dividing by the sine instead of the tangent stands the page a little farther off than an
    // exact fit: for a height of 800 and a half angle of 30 degrees, 800 instead of about 693.
    const double distance =
        std::min((height / 2) / std::sin(halfVertical), (width / 2) / std::sin(halfHorizontal));
    const double p = m_transitionProgress;
    const int oldId = m_shownId, newId = m_selectedId;
    const bool forward = oldId < newId;
    const double zoom = m_currentZoom;

    // A page turned more than 90 degrees away shows its back and is not drawn; Flip relies on this
    // to change from one item to the other.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glTranslated(-width / 2, -height / 2, -distance);
    auto draw = [&](int id) {
        // Both items are drawn unpanned, and a drag during the transition moves only this
        // temporary offset, not m_fullScreenPan.
        Vector3 still(0, 0, 0);
        gltDrawFullScreen(elapsed, id, zoom, still);
    };
    // Turns the pixel page about the vertical axis through its centre, or
    // through a point `depth` behind it.
    auto turn = [&](double degrees, double depth) {
        // GL applies the last call to the vertices first: the axis is moved to the origin, the
        // page rotated, then moved back.
        glTranslated(width / 2, 0, -depth);
        glRotated(degrees, 0, -1, 0);
        glTranslated(-width / 2, 0, depth);
    };

    switch (index) {
    case FLIP: {
        const double degrees = (forward ? 1 : -1) * 180.0 * p;
        glPushMatrix();
        turn(degrees, 0);
        draw(oldId);
        glPopMatrix();
        glPushMatrix();
        // The new page starts with its back to the viewer, half a turn from the old one. Both
        // stand edge-on at progress 0.5, and after that only the new one shows its front.
        turn(degrees + (forward ? 180.0 : -180.0), 0);
        glTranslated(0, 0, 1.0);
        draw(newId);
        glPopMatrix();
        break;
    }
    case TURN: {
        auto onEllipse = [&](double angle) {
            // Angle 0 is the front position, and half a turn lies four widths behind it. The pages
            // travel half an ellipse apart without rotating, the old one leaving the front as the
            // new one reaches it.
            glTranslated(width / 2 * std::sin(angle), 0, 2 * width * (std::cos(angle) - 1));
        };
        glPushMatrix();
        onEllipse(forward ? p * M_PI : -p * M_PI);
        draw(oldId);
        glPopMatrix();
        onEllipse(forward ? p * M_PI - M_PI : (1 - p) * M_PI);
        draw(newId);
        break;
    }
    default: {
        // The pages are adjoining sides of a cube as deep as the page is wide, turned about its
        // centre. Going forward at progress 0.5 the old one stands at 45 degrees and the new one
        // at 315.
        const double half = width / 2;
        glPushMatrix();
        turn(forward ? 90.0 * p : -90.0 * p, half);
        draw(oldId);
        glPopMatrix();
        // The second page needs no matrix push of its own, because gltDrawFullShowMedia restores
        // the modelview matrix after the transition.
        turn(forward ? 360.0 - 90.0 * (1 - p) : 90.0 * (1 - p), half);
        draw(newId);
        break;
    }
    }
}

}  // namespace gallery
}  // namespace orbilan
