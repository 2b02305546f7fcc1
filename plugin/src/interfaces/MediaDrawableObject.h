// The wall's lender of X drawables to media that the host plays.
#pragma once

namespace orbilan {
namespace gallery {

class MediaDrawableObject {
public:
    virtual ~MediaDrawableObject() = default;

    // An X drawable for the item's tile, or 0 when the item has no tile or
    // no drawable is free.
    virtual void* getDrawable(unsigned int id, int width, int height) = 0;
    // Hands back a painted drawable; the tile shows it, or the drawable is
    // freed when the tile is gone.
    virtual void returnDrawable(unsigned int id, void* drawable) = 0;
    virtual void startPlay(unsigned int id) = 0;
    virtual void stopPlay(unsigned int id) = 0;
    // The drawable size the renderer prefers; the argument is unused.
    virtual int getPreferWidth(int hint) = 0;
    virtual int getPreferHeight(int hint) = 0;
};

}  // namespace gallery
}  // namespace orbilan
