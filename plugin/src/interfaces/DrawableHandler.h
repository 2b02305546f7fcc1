// The GLX context's side of lent drawables: making them and capturing
// their pictures into textures.
#pragma once

namespace orbilan {
namespace gallery {

class DrawableItem;

class DrawableHandler {
public:
    virtual ~DrawableHandler() = default;

    virtual void* createDrawable(int width, int height) = 0;
    virtual void freeDrawable(void* drawable) = 0;
    virtual void unbindDrawable(void* drawable) = 0;
    // Captures the drawable's picture into the texture, then gives the
    // drawable back to the item.
    virtual void bindDrawable(DrawableItem* item, void* drawable, unsigned int id,
                              unsigned int texture) = 0;
    // A drawable of that size; the same one when it fits.
    virtual void* ensureDrawableSize(void* drawable, int width, int height) = 0;
    // A drawable was painted: the frame must be redrawn.
    virtual void notifyRepaint(unsigned int id, void* drawable) = 0;
    // The window size changed.
    virtual void notifyResize() = 0;
    virtual int getPreferWidth(int hint) = 0;
    virtual int getPreferHeight(int hint) = 0;
    virtual void clearDrawable(void* drawable) = 0;
};

}  // namespace gallery
}  // namespace orbilan
