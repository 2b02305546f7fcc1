// Picture files of any content, opened as the shell opens them (DirectFB's
// dummy system): loading into a surface at the file's size and at a drawn
// size, and through an image decoder, never crash, and nothing larger than
// the surface limits is ever made.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OBGraphic.h"
#include "ob_image_load.h"
#include "temp_dir_support.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "picture loading broken: %s\n", what);
        std::abort();
    }
}

IOBGraphicUniverse* OpenUniverse() {
    IOBGraphicUniverse* universe = nullptr;
    Check(OBCreateGraphicUniverse(&universe) == S_OK, "universe");
    universe->SetOption("System", "dummy");
    Check(universe->Open(1024, 600, 0) == S_OK, "open");
    return universe;
}

void CheckSize(IOBGraphicSurface* surface) {
    int width = 0, height = 0;
    surface->GetSize(&width, &height);
    Check(OBSurfaceSizeAllowed(width, height), "surface within the limits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IOBGraphicUniverse* universe = OpenUniverse();
    static test_support::TempDir* dir = new test_support::TempDir;
    static const std::string path = *dir / "picture";
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "picture file");
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // At its own size, as wallpapers and icons are read, and fitted to a
    // drawn size with and without its aspect.
    const struct {
        int width, height;
        BOOL keepAspect;
    } fits[] = {{0, 0, FALSE}, {120, 80, TRUE}, {33, 0, FALSE}};
    for (const auto& fit : fits) {
        IOBGraphicSurface* surface = nullptr;
        if (universe->CreateSurfaceFromFile(path.c_str(), fit.width, fit.height, &surface, fit.keepAspect, 1.0f) ==
            S_OK) {
            CheckSize(surface);
            surface->Release();
        }
    }

    IOBGraphicImageDecoder* decoder = nullptr;
    if (universe->CreateImageDecoder(path.c_str(), &decoder) == S_OK) {
        SOBSurfaceDescription desc = {};
        Check(decoder->GetSurfaceDescription(&desc) == S_OK, "description of an opened picture");
        Check(desc.width > 0 && desc.height > 0 && desc.width <= OB_MAX_PICTURE_SIDE &&
                  desc.height <= OB_MAX_PICTURE_SIDE && (long long)desc.width * desc.height <= OB_MAX_PICTURE_PIXELS,
              "picture within the limits");
        SOBSurfaceDescription target = {};
        target.flags = EOBSurfaceDescription_Width | EOBSurfaceDescription_Height | EOBSurfaceDescription_PixelFormat;
        target.width = 64;
        target.height = 48;
        IOBGraphicSurface* surface = nullptr;
        if (universe->CreateSurface(&target, &surface) == S_OK) {
            decoder->RenderTo(surface, nullptr);
            surface->Release();
        }
        decoder->Release();
    }
    return 0;
}
