// Loading of image files and web images into new surfaces, shared by the
// universe and the image utilities.
#pragma once

#include <directfb.h>

#include <string>

#include "OBTypes.h"
#include "ob_surface_limits.h"

// Largest image side kept; bigger images are scaled down to it.
constexpr int OB_MAX_IMAGE_SIDE = 4096;

// The decoders hold a whole picture while they scale it, and their scaling
// arithmetic does not take sides much beyond this: a picture that declares
// more pixels or a longer side is refused as unreadable.
constexpr int OB_MAX_PICTURE_SIDE = 16384;
constexpr long long OB_MAX_PICTURE_PIXELS = 64LL * 1024 * 1024;

// The size a PNG, JPEG, GIF or BMP file declares in its header, read without
// decoding (some decoders take the whole picture in when they open it);
// false for other or unreadable files.
bool OBReadPictureSize(const char* file, long long* width, long long* height);

// False, said on standard error, when the file declares a size beyond the
// picture limits or no picture at all (a side of 0); true for every other file.
bool OBPictureWithinLimits(const char* file);

// Opens a picture file and reads its size into *dsc. Null when the file does
// not open as a picture, declares no size, or exceeds the picture limits in
// its header or as opened (said on standard error).
IDirectFBImageProvider* OBOpenPicture(IDirectFB* dfb, const char* file, DFBSurfaceDescription* dsc);

// True for names of at least 9 characters that begin with "http://".
bool OBIsWebAddress(const char* name);

// A web image downloaded with wget into a private temporary file, removed
// again when the object goes. The address is handed to wget as one argument.
class COBWebImageFile {
public:
    explicit COBWebImageFile(const char* address);
    ~COBWebImageFile();
    COBWebImageFile(const COBWebImageFile&) = delete;
    COBWebImageFile& operator=(const COBWebImageFile&) = delete;

    // The download ended with success.
    bool Ok() const { return m_bOk; }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_path;
    bool m_bOk = false;
};

// Size of the surface and where the picture goes in it.
struct SOBImageFit {
    int surfaceWidth;
    int surfaceHeight;
    DFBRectangle dest;
};

// Clamps the image to OB_MAX_IMAGE_SIDE, takes the image's size for a width
// or height of 0 and, with keepAspect (and a non-zero width and height),
// fits and centres the picture for pixels of the given aspect; otherwise
// the picture fills the surface.
SOBImageFit OBFitImage(int imageWidth, int imageHeight, int width, int height, BOOL keepAspect, float aspectRate);

// A new premultiplied ARGB surface, cleared to transparent black; null when
// the size is not allowed.
IDirectFBSurface* OBCreateArgbSurface(IDirectFB* dfb, int width, int height);

// Loads a file or web image into a new surface fitted by OBFitImage; null
// when the image cannot be fetched, opened or decoded.
IDirectFBSurface* OBLoadImageSurface(IDirectFB* dfb, const char* name, int width, int height, BOOL keepAspect,
                                     float aspectRate);
