/*
 * Passes a panel's picture from the thread that paints it to the thread that draws it with OpenGL.
 * Painting fills the surface under the panel lock and raises the new-surface flag. The next draw
 * takes the same lock, lowers the flag and copies the pixels to a texture, which later draws reuse
 * until another picture is flagged. The last two functions turn a paint's failures into lines on
 * standard error.
 */
#include "panels/PanelProtocol.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cairo.h>

#include <algorithm>

#include <cstdio>
#include <exception>

#include "interfaces/CameraParameters.h"
#include "model/GalleryException.h"
#include "text/GltPangoCairoRender.h"
#include "texture/ILTexImageGenerator.h"

namespace orbilan {
namespace gallery {

PanelProtocol::PanelProtocol(bool paintFirst) : m_repaint(paintFirst) {}

void PanelProtocol::ugtPaint(GltPangoCairoRender& surface, int width, int height,
                             const std::function<void(const XEvent&)>& handleEvent,
                             const std::function<void()>& paint) {
    drainEvents(handleEvent);
    // Cleared after the events, so a repaint that a handler asks for is met by the paint that
    // follows.
    clearRepaint();
    paintSurface(surface, width, height, paint);
}

void PanelProtocol::drainEvents(const std::function<void(const XEvent&)>& handleEvent) {
    XEvent event;
    while (takeEvent(event)) handleEvent(event);
}

void PanelProtocol::paintSurface(GltPangoCairoRender& surface, int width, int height,
                                 const std::function<void()>& paint) {
    std::lock_guard<std::mutex> panel(m_lock);
    // The panel lock is taken first and the text lock second. Both are released if paint throws,
    // and the flag below then stays as it was.
    PangoCairoLockGuard text;
    surface.ugtSwitchToOutputBufferMode(width, height);
    paint();
    m_newSurface = true;
}

void PanelProtocol::gltUploadAndDraw(GltPangoCairoRender& surface, const CameraParameters& camera,
                                     double x, double y, double drawnWidth, double drawnHeight,
                                     int textureWidth, int textureHeight, double scaleX,
                                     double scaleY) {
    gltUploadAndDraw(
        surface, camera, x, y, [&] { return Sizes{drawnWidth, drawnHeight, textureWidth, textureHeight}; },
        scaleX, scaleY);
}

// Panel y counts from the top: in a window 1080 high, y 10 and drawn height 100 at scale 1 put the
// lower edge at 970.
void PanelProtocol::gltUploadAndDraw(GltPangoCairoRender& surface, const CameraParameters& camera,
                                     double x, double y, const std::function<Sizes()>& sizes,
                                     double scaleX, double scaleY) {
    // The texture name is made on the first draw, since OpenGL calls need the context that is
    // current on this thread.
    if (!surface.m_textureId) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        ILTexImageGenerator::gltSetUploadState(GL_TEXTURE_2D);
        surface.m_textureId = texture;
    }
    std::lock_guard<std::mutex> panel(m_lock);
    const Sizes size = sizes();
    const double drawnWidth = size.drawnWidth, drawnHeight = size.drawnHeight;
    int textureWidth = size.textureWidth, textureHeight = size.textureHeight;
    if (m_newSurface) {
        // Lowered even when a side is below 1: that picture is dropped, and the texture uploaded
        // before goes on being drawn.
        m_newSurface = false;
        if (textureWidth > 0 && textureHeight > 0) {
            if (!surface.m_buffer)
                throw GalleryException(
                    "copyToTexture() - No valid pointer to surface-data passed\n");
            // Never read past the buffer held now.
            if (surface.m_surface) {
                cairo_surface_flush(surface.m_surface);
                // Sizes of 300 x 200 over a surface of 256 x 200 upload 256 x 200.
                textureWidth = std::min(textureWidth, cairo_image_surface_get_width(surface.m_surface));
                textureHeight = std::min(textureHeight, cairo_image_surface_get_height(surface.m_surface));
            }
            glBindTexture(GL_TEXTURE_2D, surface.m_textureId);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, surface.m_buffer);
            // Later draws need the size the texture really has, which the clamp may have made
            // smaller than the size asked for.
            m_uploadedWidth = textureWidth;
            m_uploadedHeight = textureHeight;
        }
    }
    if (m_uploadedWidth < 1 || m_uploadedHeight < 1) return;
    const bool immediate = surface.m_generator && surface.m_generator->isSupportGREMEDY();
    // OpenGL counts y from the bottom of the window.
    GltPangoCairoRender::gltDrawTexture2D(surface.m_textureId, 0, 0, x,
                                          camera.height - y - drawnHeight * scaleY, drawnWidth,
                                          drawnHeight, m_uploadedWidth, m_uploadedHeight,
                                          immediate, drawnWidth * scaleX, drawnHeight * scaleY);
}

void writePanelError(const char* source, int line, const char* function, const std::string& message) {
    std::fprintf(stderr, "%s: %d: In member function '%s': %s\n", source, line, function, message.c_str());
}

// What paint throws goes no further than this: a standard exception adds its what() text to the
// line, anything else gives the message alone.
void paintReportingFailure(const char* source, int line, const char* panel, const std::function<void()>& paint) {
    const std::string message = std::string("Unknow error in updating ") + panel + "!";
    try {
        paint();
    } catch (const std::exception& error) {
        writePanelError(source, line, "ugtUpdate", message + " " + error.what());
    } catch (...) {
        writePanelError(source, line, "ugtUpdate", message);
    }
}

}  // namespace gallery
}  // namespace orbilan
