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
GlCapabilityQuery g_query = DEFAULT_QUERY;

bool probeExtension(const char* name) {
    return ILTexImageGenerator::hasExtension(g_query.extensions(), name);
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
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

int ILTexImageGenerator::floorPowerOfTwo(int v) {
    if (v < 1) return 0;
    const double exponent = std::floor(std::log((double)v) / LN2);
    return (int)std::pow(2.0, exponent);
}

void ILTexImageGenerator::gltInitOpenGL() {
    m_cubeMap = probeExtension("GL_ARB_texture_cube_map");
    m_nonPowerOfTwo = probeExtension("GL_ARB_texture_non_power_of_two");
    m_stringMarker =
        probeExtension("GL_GREMEDY_string_marker") && g_query.procAddress("glStringMarkerGREMEDY");
    m_maxTextureSize = g_query.maxTextureSize();
}

GdkPixbuf* ILTexImageGenerator::loadImage(const std::string& path, Vectormath::Aos::Vector3& size,
                                          unsigned long long& fileLength, int boxWidth,
                                          int boxHeight) {
    gint width0 = 0, height0 = 0;
    if (hasOversizedBitmapHeader(path)) {
        std::fprintf(stderr,
                     "src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: %s, "
                     "errorCode:bitmap header beyond the limit\n",
                     path.c_str());
        return nullptr;
    }
    if (!gdk_pixbuf_get_file_info(path.c_str(), &width0, &height0)) return nullptr;

    size.setX((float)width0);
    size.setY((float)height0);
    struct stat info;
    fileLength = stat(path.c_str(), &info) == 0 ? (unsigned long long)info.st_size : 0;

    const long long natural = (long long)width0 * height0;
    if (width0 <= 0 || height0 <= 0 || natural > MAX_DECLARED_PIXELS) {
        std::fprintf(stderr,
                     "src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: %s, "
                     "errorCode:declared size %dx%d is beyond the limit\n",
                     path.c_str(), width0, height0);
        return nullptr;
    }

    long long targetWidth = width0, targetHeight = height0;
    if (boxWidth > 0 && boxHeight > 0 && natural >= (long long)boxWidth * boxHeight) {
        targetWidth = boxWidth;
        targetHeight = boxHeight;
    }
    // An unprobed generator (maximum 0) still gets the fixed side limit.
    const int limit = m_maxTextureSize > 0 ? std::min(m_maxTextureSize.load(), MAX_DECODED_SIDE)
                                           : MAX_DECODED_SIDE;
    targetWidth = std::min<long long>(targetWidth, limit);
    targetHeight = std::min<long long>(targetHeight, limit);

    GError* error = nullptr;
    GdkPixbuf* pixbuf;
    if (targetWidth == width0 && targetHeight == height0 && m_nonPowerOfTwo) {
        pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    } else {
        pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), floorPowerOfTwo((int)targetWidth),
                                                   floorPowerOfTwo((int)targetHeight), FALSE,
                                                   &error);
    }
    if (pixbuf) {
        if (error) g_error_free(error);
        return pixbuf;
    }
    if (error) {
        std::fprintf(stderr,
                     "src/ILTexImageGenerator: loadImage() in 154 : Error in loading image: %s, "
                     "errorCode:%s\n",
                     path.c_str(), error->message);
        g_error_free(error);
    }
    return nullptr;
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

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
    delete[] packed;
    return texture;
}

}  // namespace gallery
}  // namespace orbilan
