// Decodes a picture as the gallery does, uploads it as a texture and reads
// the texture back: gallery_image_probe FILE [--box W H] [--out PNG]
// Needs an X display with GL (tests/support/with-xvfb.sh).
#include <GL/gl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GlTestContext.h"
#include "texture/ILTexImageGenerator.h"

using orbilan::gallery::ILTexImageGenerator;

namespace {

// Formats outside these two come back as "other"; main prints the raw value in hex beside the
// name, so an unexpected format can still be identified.
const char* formatName(GLint format) {
    switch (format) {
    case GL_RGB8: return "GL_RGB8";
    case GL_RGBA8: return "GL_RGBA8";
    default: return "other";
    }
}

int usage() {
    std::fprintf(stderr, "usage: gallery_image_probe FILE [--box W H] [--out PNG]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string path = argv[1];
    int boxWidth = -1, boxHeight = -1;
    std::string out = "texture.png";
    for (int i = 2; i < argc; ++i) {
        // Both numbers must follow, hence the test on i + 2. "FILE --box 64" has argc 4 and i 2,
        // so 4 < 4 fails and the option falls through to the usage text.
        if (!std::strcmp(argv[i], "--box") && i + 2 < argc) {
            boxWidth = std::atoi(argv[++i]);
            boxHeight = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else {
            return usage();
        }
    }
    // A 16x16 window is enough because the result is read from the texture itself and not from the
    // framebuffer. The context has to exist before any GL call below and stays alive until main
    // returns.
    gallery_test::GlTestContext gl(16, 16);
    if (!gl.ok()) {
        std::fprintf(stderr, "gallery_image_probe: %s\n", gl.error().c_str());
        return 1;
    }
    ILTexImageGenerator generator;
    generator.gltInitOpenGL();
    std::printf("max texture: %d\nnon-power-of-two: %s\n", generator.getMaxTextureSize(),
                generator.m_nonPowerOfTwo ? "yes" : "no");

    Vectormath::Aos::Vector3 size;
    unsigned long long length = 0;
    GdkPixbuf* pixbuf = generator.loadImage(path, size, length, boxWidth, boxHeight);
    if (!pixbuf) {
        std::printf("not decoded\n");
        return 1;
    }
    std::printf("natural: %.0fx%.0f\nfile length: %llu\n", size.getX(), size.getY(), length);
    std::printf("decoded: %dx%d, %d channels\n", gdk_pixbuf_get_width(pixbuf),
                gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_n_channels(pixbuf));

    // The queries below name only the target, so they read whatever texture this call leaves bound
    // to GL_TEXTURE_2D.
    const GLuint texture = generator.gltBindTexImage(pixbuf, 0, 0, GL_TEXTURE_2D);
    g_object_unref(pixbuf);
    GLint width = 0, height = 0, internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    std::printf("uploaded: %dx%d\ninternal format: 0x%04x %s\n", width, height, (unsigned)internal,
                formatName(internal));

    // The readback asks for RGBA whatever the internal format, so each pixel takes four bytes:
    // 300x200 needs 240000. The cast comes first to keep the product out of int.
    std::vector<guchar> pixels((size_t)width * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glDeleteTextures(1, &texture);
    // The pixbuf borrows the vector's memory and gets no destroy function, so pixels must outlive
    // it. The row stride of width * 4 matches the unpadded rows read above.
    GdkPixbuf* back = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, width,
                                               height, width * 4, nullptr, nullptr);
    GError* error = nullptr;
    // When no pixbuf was made, the save is skipped and error stays null, which is why the message
    // below has a fallback text.
    const bool saved = back && gdk_pixbuf_save(back, out.c_str(), "png", &error, nullptr);
    if (back) g_object_unref(back);
    if (!saved) {
        std::fprintf(stderr, "gallery_image_probe: cannot save %s: %s\n", out.c_str(),
                     error ? error->message : "no texture");
        if (error) g_error_free(error);
        return 1;
    }
    std::printf("saved: %s\n", out.c_str());
    return 0;
}
