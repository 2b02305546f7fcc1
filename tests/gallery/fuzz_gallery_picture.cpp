// Arbitrary bytes as a picture file: decoded as the gallery decodes wall
// pictures and icons, with and without a box and for drivers with and
// without non-power-of-two textures, then turned into an icon surface.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <fstream>
#include <string>

#include "icons/GltIconManager.h"
#include "text/GltPangoCairoRender.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;

namespace {

const std::string& picture() {
    static const std::string path = [] {
        char pattern[] = "/tmp/gallery-picture-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) abort();
        return std::string(made) + "/picture";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(picture(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    ILTexImageGenerator generator;
    generator.m_nonPowerOfTwo = size % 2 == 0;
    generator.m_maxTextureSize = 2048;
    const int boxes[][2] = {{-1, -1}, {64, 64}, {256, 0}};
    for (const auto& box : boxes) {
        Vectormath::Aos::Vector3 natural;
        unsigned long long length = 0;
        GdkPixbuf* pixbuf = generator.loadImage(picture(), natural, length, box[0], box[1]);
        if (!pixbuf) continue;
        if (gdk_pixbuf_get_width(pixbuf) > ILTexImageGenerator::MAX_DECODED_SIDE ||
            gdk_pixbuf_get_height(pixbuf) > ILTexImageGenerator::MAX_DECODED_SIDE)
            abort();
        GltPangoCairoRender::deleteSurface(GltIconManager::createCairoSurface(pixbuf));
        delete[] generator.getNoPaddingData(pixbuf);
        g_object_unref(pixbuf);
    }
    return 0;
}
