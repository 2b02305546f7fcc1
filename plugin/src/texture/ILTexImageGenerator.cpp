/*
 * Decodes picture files at a bounded size and uploads the pixels as GL textures. The driver's
 * limits are probed first and kept in atomics, from which loadImage picks the largest side and
 * whether odd sizes may stay. One Decoding record, shared with the loader's size callback, carries
 * the caller's box in and the chosen size out. It then decides whether the loader's own buffer is
 * returned, the file is decoded again at full size, the picture is refused, or the file is opened
 * by name because its bytes revealed no size.
 */
#include "texture/ILTexImageGenerator.h"
#include "texture/BitmapHeader.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace orbilan {
namespace gallery {

namespace {

const double LN2 = 0.6931471805599453;

const char* glExtensions() { return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)); }

void* glProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

int glMaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

const GlCapabilityQuery DEFAULT_QUERY = {glExtensions, glProcAddress, glMaxTextureSize};
// Shared by all generators. Replacing it affects later probes only; values already stored in a
// generator stay until its next gltInitOpenGL.
GlCapabilityQuery g_query = DEFAULT_QUERY;

bool probeExtension(const char* name) {
    return ILTexImageGenerator::hasExtension(g_query.extensions(), name);
}

constexpr size_t kReadChunk = 64 * 1024;

void reportLoadError(const std::string& path, const std::string& code) {
    std::fprintf(stderr,
                 "src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: %s, "
                 "errorCode:%s\n",
                 path.c_str(), code.c_str());
}

// What a decode learns from the picture's own size and what it asks of the
// loader then.
struct Decoding {
    // The box is the caller's request at first and the power-of-two decode size once
    // chooseDecodedSize has run, so that function must run once per record.
    int boxWidth, boxHeight, limit;
    bool nonPowerOfTwo;
    int width = 0, height = 0;  // natural, once known
    bool known = false;
    bool refused = false;  // declared beyond the limit
    bool whole = false;    // at its own size, by gdk_pixbuf_new_from_file
};

void reportDeclaredSize(const std::string& path, const Decoding& decoding) {
    reportLoadError(path, "declared size " + std::to_string(decoding.width) + "x" +
                              std::to_string(decoding.height) + " is beyond the limit");
}

// The box becomes the size to decode at, from the natural size; false for a
// picture declared beyond the limit.
bool chooseDecodedSize(Decoding& d) {
    // The product is taken in 64 bits because two int sides can overflow 32. A picture of
    // 8192x8192 is exactly the limit and still passes.
    const long long natural = (long long)d.width * d.height;
    if (d.width <= 0 || d.height <= 0 || natural > ILTexImageGenerator::MAX_DECLARED_PIXELS)
        return false;
    long long width = d.width, height = d.height;
    // The box is compared by area and replaces both sides, so the aspect ratio is not kept and one
    // side may even grow: 2000x100 in a 300x300 box passes the area test and is decoded at
    // 256x256.
    if (d.boxWidth > 0 && d.boxHeight > 0 && natural >= (long long)d.boxWidth * d.boxHeight) {
        width = d.boxWidth;
        height = d.boxHeight;
    }
    width = std::min<long long>(width, d.limit);
    height = std::min<long long>(height, d.limit);
    // Whole means neither box nor limit changed the size and the driver takes odd sizes. A
    // 1000x600 picture without a box then stays as it is; without that driver support it becomes
    // 512x512.
    d.whole = width == d.width && height == d.height && d.nonPowerOfTwo;
    d.boxWidth = ILTexImageGenerator::floorPowerOfTwo((int)width);
    d.boxHeight = ILTexImageGenerator::floorPowerOfTwo((int)height);
    return true;
}

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    Decoding& d = *static_cast<Decoding*>(data);
    // Only the first announced size counts, since a second run would take the reduced box for the
    // caller's request.
    if (d.known) return;
    d.width = width;
    d.height = height;
    d.known = true;
    d.refused = !chooseDecodedSize(d);
    // A size of nothing ends the decode before any pixel is reserved.
    if (d.refused || d.whole)
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    else
        gdk_pixbuf_loader_set_size(loader, d.boxWidth, d.boxHeight);
}

// Takes ownership of the error and frees it in either case. An error beside a usable pixbuf is
// dropped silently, and a null pixbuf without an error goes unreported.
GdkPixbuf* pixbufOrReport(const std::string& path, GdkPixbuf* pixbuf, GError* error) {
    if (!pixbuf && error) reportLoadError(path, error->message);
    if (error) g_error_free(error);
    return pixbuf;
}

// The header and the decode each read by the file's name.
GdkPixbuf* loadByName(const std::string& path, Decoding& decoding, Vectormath::Aos::Vector3& size,
                      unsigned long long& fileLength) {
    // When even the name gives no format, size and fileLength are left as the caller had them.
    if (!gdk_pixbuf_get_file_info(path.c_str(), &decoding.width, &decoding.height)) return nullptr;
    size.setX((float)decoding.width);
    size.setY((float)decoding.height);
    struct stat info;
    fileLength = stat(path.c_str(), &info) == 0 ? (unsigned long long)info.st_size : 0;
    // The size callback has not run on this path, so the box still holds the caller's request.
    if (!chooseDecodedSize(decoding)) {
        reportDeclaredSize(path, decoding);
        return nullptr;
    }
    GError* error = nullptr;
    GdkPixbuf* pixbuf =
        decoding.whole ? gdk_pixbuf_new_from_file(path.c_str(), &error)
                       : gdk_pixbuf_new_from_file_at_scale(path.c_str(), decoding.boxWidth,
                                                           decoding.boxHeight, FALSE, &error);
    return pixbufOrReport(path, pixbuf, error);
}

}  // namespace

ILTexImageGenerator::ILTexImageGenerator()
    : m_cubeMap(false), m_nonPowerOfTwo(false), m_stringMarker(false), m_maxTextureSize(0) {}

ILTexImageGenerator::~ILTexImageGenerator() {}

void ILTexImageGenerator::setCapabilityQuery(const GlCapabilityQuery& query) { g_query = query; }

void ILTexImageGenerator::resetCapabilityQuery() { g_query = DEFAULT_QUERY; }

bool ILTexImageGenerator::hasExtension(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer word is skipped and the search goes on: for GL_EXT_texture in
    // "GL_EXT_texture3D GL_EXT_texture" the first hit is followed by 3, the second by the end of
    // the list.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

int ILTexImageGenerator::floorPowerOfTwo(int v) {
    if (v < 1) return 0;
    // For 1000 the logarithm is about 9.97, floored to 9, which gives 512. Zero and negative
    // values have already returned 0.
    const double exponent = std::floor(std::log((double)v) / LN2);
    return (int)std::pow(2.0, exponent);
}

void ILTexImageGenerator::gltInitOpenGL() {
    m_cubeMap = probeExtension("GL_ARB_texture_cube_map");
    m_nonPowerOfTwo = probeExtension("GL_ARB_texture_non_power_of_two");
    // Both tests are needed: glXGetProcAddress may return a non-null pointer for a function the
    // driver does not support.
    m_stringMarker =
        probeExtension("GL_GREMEDY_string_marker") && g_query.procAddress("glStringMarkerGREMEDY");
    m_maxTextureSize = g_query.maxTextureSize();
}

GdkPixbuf* ILTexImageGenerator::loadImage(const std::string& path, Vectormath::Aos::Vector3& size,
                                          unsigned long long& fileLength, int boxWidth,
                                          int boxHeight) {
    // An unprobed generator (maximum 0) still gets the fixed side limit.
    const int limit = m_maxTextureSize > 0 ? std::min(m_maxTextureSize.load(), MAX_DECODED_SIDE)
                                           : MAX_DECODED_SIDE;
    Decoding decoding{boxWidth, boxHeight, limit, m_nonPowerOfTwo};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    std::vector<unsigned char> chunk(kReadChunk);
    size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    struct stat info;
    // An unknown length is -1 here, which makes a bitmap count as oversized; for other formats it
    // is handed out as 0.
    const long long length = fstat(fileno(file), &info) == 0 ? (long long)info.st_size : -1;
    // This check comes before the loader sees a byte. An empty file passes it, feeds the loader
    // nothing and ends up in loadByName.
    if (hasOversizedBitmapHeader(chunk.data(), got, length)) {
        std::fclose(file);
        reportLoadError(path, "bitmap header beyond the limit");
        return nullptr;
    }

    // The file is read once: the loader tells the picture's size before it
    // reserves any pixel and decodes at the size asked for then.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The callback writes into this local through a plain pointer, so writing and closing must be
    // finished before the method returns.
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &decoding);
    GError* error = nullptr;
    bool written = true, framed = false;
    while (got > 0 && !framed) {
        if (!gdk_pixbuf_loader_write(loader, chunk.data(), got, &error)) {
            written = false;
            break;
        }
        // Of an animation, the first frame is the picture.
        if (GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader)) {
            GdkPixbufAnimationIter* frames = gdk_pixbuf_animation_get_iter(animation, nullptr);
            // Once the iterator has left the frame still being loaded, the first frame is complete
            // and the rest of the file need not be read.
            framed = !gdk_pixbuf_animation_iter_on_currently_loading_frame(frames);
            g_object_unref(frames);
        }
        got = std::fread(chunk.data(), 1, chunk.size(), file);
    }
    std::fclose(file);
    // A loader must be closed before its last reference goes. An error from a failed write is
    // kept, because a GError that is already set must not be passed in again.
    const bool closed = gdk_pixbuf_loader_close(loader, error ? nullptr : &error);
    GdkPixbuf* pixbuf = nullptr;
    // After an early stop at the first frame, close may fail on the unfinished file; framed
    // accepts the picture all the same.
    if (decoding.known && !decoding.refused && !decoding.whole && written && (closed || framed)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf it returns, so without this reference it would go with the
        // loader below.
        if (pixbuf) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    // In these cases the loader's error is only a result of the decode being cut short or of
    // unrecognised bytes, so it is not reported as a load error.
    if (!decoding.known || decoding.refused || decoding.whole) {
        if (error) g_error_free(error);
        error = nullptr;
    }
    // Formats the name tells rather than the bytes.
    if (!decoding.known) return loadByName(path, decoding, size, fileLength);

    // The natural size and the length are set even if the picture is then refused or fails to
    // decode; only the returned pointer tells success.
    size.setX((float)decoding.width);
    size.setY((float)decoding.height);
    fileLength = length < 0 ? 0 : (unsigned long long)length;
    if (decoding.refused) {
        reportDeclaredSize(path, decoding);
        return nullptr;
    }
    if (decoding.whole) pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    return pixbufOrReport(path, pixbuf, error);
}

unsigned char* ILTexImageGenerator::getNoPaddingData(GdkPixbuf* pixbuf) {
    if (!pixbuf) return nullptr;
    const size_t width = gdk_pixbuf_get_width(pixbuf);
    const size_t height = gdk_pixbuf_get_height(pixbuf);
    const size_t channels = gdk_pixbuf_get_n_channels(pixbuf);
    const size_t stride = gdk_pixbuf_get_rowstride(pixbuf);
    const size_t row = width * channels;
    unsigned char* packed = new (std::nothrow) unsigned char[height * row];
    if (!packed) {
        std::fprintf(stderr,
                     "src/ILTexImageGenerator: getNoPaddingData() in 95 : Error in allocating "
                     "image data!\n");
        return nullptr;
    }
    const unsigned char* source = gdk_pixbuf_read_pixels(pixbuf);
    // Rows are copied one by one because the last one may be shorter than the stride. A 3-pixel
    // RGB row takes 9 bytes even where the stride is 12.
    for (size_t y = 0; y < height; ++y) std::memcpy(packed + y * row, source + y * stride, row);
    return packed;
}

void ILTexImageGenerator::gltSetUploadState(unsigned int target) {
    if (target == GL_TEXTURE_2D) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else if (target == GL_TEXTURE_CUBE_MAP) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // GL's default alignment of 4 would read a 9-byte row as 12 and skew the picture. These
    // settings are context state and stay in force after the call.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

// The new texture stays bound to the target on return, and the caller owns its name.
unsigned int ILTexImageGenerator::gltBindTexImage(GdkPixbuf* pixbuf, unsigned char mipmap,
                                                  unsigned char compressed, unsigned int target) {
    if (!pixbuf) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    gltSetUploadState(target);

    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const GLint internal = compressed ? GL_COMPRESSED_RGBA : (alpha ? GL_RGBA8 : GL_RGB8);
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    unsigned char* packed = nullptr;
    const void* pixels;
    // Rows without padding are uploaded straight from the pixbuf; others are packed first, since
    // the unpack state expects no gaps.
    if (gdk_pixbuf_get_rowstride(pixbuf) == width * channels) {
        pixels = gdk_pixbuf_read_pixels(pixbuf);
    } else {
        packed = getNoPaddingData(pixbuf);
        pixels = packed;
    }
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    if (mipmap) {
        gluBuild2DMipmaps(target, internal, width, height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(target, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    // GL has taken its copy of the pixels by now. On the direct path packed is null and the delete
    // does nothing.
    delete[] packed;
    return texture;
}

}  // namespace gallery
}  // namespace orbilan
