#include "ob_image_load.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "ob_byte_order.h"

extern char** environ;

namespace {

// wget gives up on a silent peer after one second; a peer that keeps
// trickling data is cut off after this long.
constexpr auto kDownloadLimit = std::chrono::seconds(30);

std::string TempTemplate() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path + "XXXXXX";
}

// Runs wget for the address into path; true when it exits with 0.
bool RunWget(const char* address, const char* path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"wget", "-q", "--timeout=1", "--tries=1", "-O", path, "--", address, nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "wget", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    auto deadline = std::chrono::steady_clock::now() + kDownloadLimit;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool OBIsWebAddress(const char* name) {
    return name && std::strlen(name) >= 9 && std::strncmp(name, "http://", 7) == 0;
}

COBWebImageFile::COBWebImageFile(const char* address) {
    std::string path = TempTemplate();
    int fd = mkstemp(&path[0]);
    if (fd < 0) return;
    close(fd);
    m_path = path;
    m_bOk = RunWget(address, m_path.c_str());
}

COBWebImageFile::~COBWebImageFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
}

SOBImageFit OBFitImage(int imageWidth, int imageHeight, int width, int height, BOOL keepAspect, float aspectRate) {
    int iw = imageWidth, ih = imageHeight;
    if (iw > OB_MAX_IMAGE_SIDE) {
        ih = ih * OB_MAX_IMAGE_SIDE / iw;
        iw = OB_MAX_IMAGE_SIDE;
    }
    if (ih > OB_MAX_IMAGE_SIDE) {
        iw = iw * OB_MAX_IMAGE_SIDE / ih;
        ih = OB_MAX_IMAGE_SIDE;
    }
    SOBImageFit fit;
    fit.surfaceWidth = width ? width : iw;
    fit.surfaceHeight = height ? height : ih;
    fit.dest = DFBRectangle{0, 0, fit.surfaceWidth, fit.surfaceHeight};
    // Fitting needs both target sides and a usable picture.
    if (!keepAspect || width <= 0 || height <= 0 || iw <= 0 || ih <= 0 || !(aspectRate > 0.0f)) return fit;

    float targetRatio = (float)width / (float)height;
    float imageRatio = (float)iw / ((float)ih * aspectRate);
    float scale = imageRatio > targetRatio ? (float)width / (float)iw : (float)height / ((float)ih * aspectRate);
    // A sliver of a picture still covers one pixel: DirectFB's BMP and GIF
    // loaders crash on a destination with a side of 0.
    int drawnW = std::max(1, (int)((float)iw * scale));
    int drawnH = std::max(1, (int)((float)ih * aspectRate * scale));
    fit.dest = DFBRectangle{(width - drawnW) / 2, (height - drawnH) / 2, drawnW, drawnH};
    return fit;
}

namespace {

// Walks the JPEG segments up to the first frame header.
bool ReadJpegSize(std::FILE* file, long long* width, long long* height) {
    unsigned char b[8];
    for (;;) {
        int c = std::fgetc(file);
        if (c == EOF) return false;
        if (c != 0xFF) continue;
        int marker = std::fgetc(file);
        while (marker == 0xFF) marker = std::fgetc(file);
        if (marker == EOF) return false;
        // Markers without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9) return false;
        if (std::fread(b, 1, 2, file) != 2) return false;
        long length = (long)OBGetBE16(b);
        if (length < 2) return false;
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (std::fread(b, 1, 5, file) != 5) return false;
            *height = OBGetBE16(b + 1);
            *width = OBGetBE16(b + 3);
            return true;
        }
        if (std::fseek(file, length - 2, SEEK_CUR) != 0) return false;
    }
}

// Whether the decoder can follow the LZW codes of a GIF image that start at
// the file's position. It takes a code beyond the next entry of its table as
// that entry, so such codes can make entries that lead to one another, and
// following them it fills its stack past its end. So every code names an
// entry that is there or the one made next, the first after a clear is a
// colour, and no code takes bits its blocks do not give (the decoder reads
// one block at a time and would take the rest from old bytes). The codes are
// read as the decoder reads them, to the end code or the empty block; data
// cut off before either is refused, as the decoder then reads old bytes too.
bool GifCodesFollowable(std::FILE* file, int minCodeSize) {
    constexpr int kMaxCodeSize = 12;
    const int clear = 1 << minCodeSize, end = clear + 1;
    int codeSize = minCodeSize + 1, next = clear + 2;
    bool coloured = false;  // clears before the first colour are passed over, later ones not
    bool first = true;      // the next code is the first of a table
    unsigned char buffer[2 + 255] = {};
    int bytes = 2, bit = 0, bits = 0;
    bool blocksEnded = false;
    for (;;) {
        if (bit + codeSize >= bits) {
            if (blocksEnded) return true;  // the decoder's end of data
            buffer[0] = buffer[bytes - 2];
            buffer[1] = buffer[bytes - 1];
            const int count = std::fgetc(file);
            if (count == EOF || (size_t)count != std::fread(buffer + 2, 1, (size_t)count, file)) return false;
            blocksEnded = count == 0;
            bytes = 2 + count;
            bit = bit - bits + 16;
            bits = bytes * 8;
            // A last code cut short ends the data: the decoder reads no code
            // after it, so its old bits cannot lead the table anywhere.
            if (bit + codeSize > bits) return blocksEnded;
        }
        int code = 0;
        for (int i = 0; i < codeSize; ++i, ++bit) code |= ((buffer[bit / 8] >> (bit % 8)) & 1) << i;

        if (first) {
            if (code == clear && !coloured) continue;
            if (code >= clear) return false;
            first = false;
            coloured = true;
            continue;
        }
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (code == end) return true;
        if (next < (1 << kMaxCodeSize)) {
            if (code > next) return false;
            ++next;
            if (next >= (1 << codeSize) && codeSize < kMaxCodeSize) ++codeSize;
        }
    }
}

// The logical screen of a GIF file, which the decoder accepts after "GIF8"
// whatever the version and draws its first image into. Like the decoder,
// bytes that start no block are passed over. A file that ends before its
// first image (the decoder would search past its end for ever), a screen or
// an image with a side of 0, an image that does not lie within the screen,
// whose data has a code size beyond 8 bits or codes the decoder cannot
// follow (it writes past its buffers for these) declares 0 x 0.
bool ReadGifSize(std::FILE* file, const unsigned char* header, size_t got, long long* width, long long* height) {
    long offset = 13;
    if (header[10] & 0x80) offset += 3L << ((header[10] & 7) + 1);  // global colour table
    *width = *height = 0;
    if (got < 13 || std::fseek(file, offset, SEEK_SET) != 0) return true;
    for (int c = std::fgetc(file); c != EOF && c != ';'; c = std::fgetc(file)) {
        if (c == ',') {
            unsigned char b[9];  // place, size, flags
            if (std::fread(b, 1, sizeof b, file) != sizeof b) return true;
            // The code size of the image's data: the decoder's tables hold 8 bits.
            if (b[8] & 0x80 && std::fseek(file, 3L << ((b[8] & 7) + 1), SEEK_CUR) != 0) return true;
            const int codeSize = std::fgetc(file);
            if (codeSize < 1 || codeSize > 8) return true;
            const uint32_t screenWidth = OBGetLE16(header + 6), screenHeight = OBGetLE16(header + 8);
            const uint32_t left = OBGetLE16(b), top = OBGetLE16(b + 2);
            const uint32_t imageWidth = OBGetLE16(b + 4), imageHeight = OBGetLE16(b + 6);
            if (imageWidth == 0 || imageHeight == 0 || left + imageWidth > screenWidth ||
                top + imageHeight > screenHeight || !GifCodesFollowable(file, codeSize))
                return true;
            *width = screenWidth;
            *height = screenHeight;
            return true;
        }
        if (c != '!' || std::fgetc(file) == EOF) continue;
        // An extension: data blocks up to an empty one.
        for (int length = std::fgetc(file); length > 0; length = std::fgetc(file))
            if (std::fseek(file, length, SEEK_CUR) != 0) return true;
    }
    return true;
}

// The sides of a bitmap. The decoder reads its header and colour table
// from memory without looking at the file's length: a header of no size it
// knows, a table with more colours than the depth holds or one that runs
// past the end of the file, or pixels said to start past it declare 0 x 0.
bool ReadBmpSize(std::FILE* file, long long* width, long long* height) {
    *width = *height = 0;
    if (std::fseek(file, 0, SEEK_END) != 0) return true;
    const long long size = std::ftell(file);
    unsigned char h[50] = {};
    if (size < 26 || std::fseek(file, 0, SEEK_SET) != 0) return true;
    const size_t got = std::fread(h, 1, sizeof h, file);
    const uint32_t headerSize = OBGetLE32(h + 14);
    const bool core = headerSize == 12;  // 16-bit sides, three-byte colours
    if ((!core && (headerSize < 40 || headerSize > 124 || got < sizeof h)) || 14 + headerSize > size) return true;
    const uint32_t bits = OBGetLE16(h + (core ? 24 : 28));
    uint64_t colours = core ? 0 : OBGetLE32(h + 46);
    if (bits >= 1 && bits <= 8) {
        if (colours == 0) colours = 1u << bits;
        if (colours > (1u << bits)) return true;
    }
    if (14 + headerSize + colours * (core ? 3 : 4) > (uint64_t)size || OBGetLE32(h + 10) > size) return true;
    const long long w = core ? OBGetLE16(h + 18) : (int32_t)OBGetLE32(h + 18);
    const long long t = core ? OBGetLE16(h + 20) : (int32_t)OBGetLE32(h + 22);  // negative: rows top-down
    *width = w < 0 ? -w : w;
    *height = t < 0 ? -t : t;
    return true;
}

}  // namespace

bool OBReadPictureSize(const char* path, long long* width, long long* height) {
    if (!path || !width || !height) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char h[26] = {};
    size_t got = std::fread(h, 1, sizeof h, file);
    bool known = false;
    if (got >= 24 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0) {
        *width = OBGetBE32(h + 16);
        *height = OBGetBE32(h + 20);
        known = true;
    } else if (got >= 4 && std::memcmp(h, "GIF8", 4) == 0) {
        known = ReadGifSize(file, h, got, width, height);
    } else if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
        known = ReadBmpSize(file, width, height);
    } else if (got >= 2 && h[0] == 0xFF && h[1] == 0xD8) {
        known = std::fseek(file, 2, SEEK_SET) == 0 && ReadJpegSize(file, width, height);
    }
    std::fclose(file);
    return known;
}

namespace {

bool WithinPictureLimits(const char* file, long long width, long long height) {
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "Picture %s is refused: it declares no picture\n", file);
        return false;
    }
    if (width <= OB_MAX_PICTURE_SIDE && height <= OB_MAX_PICTURE_SIDE && width * height <= OB_MAX_PICTURE_PIXELS)
        return true;
    std::fprintf(stderr, "Picture %s is refused: %lld x %lld pixels is more than the shell decodes\n", file, width,
                 height);
    return false;
}

}  // namespace

bool OBPictureWithinLimits(const char* file) {
    long long width = 0, height = 0;
    return !OBReadPictureSize(file, &width, &height) || WithinPictureLimits(file, width, height);
}

IDirectFBImageProvider* OBOpenPicture(IDirectFB* dfb, const char* file, DFBSurfaceDescription* dsc) {
    if (!dfb || !file || !dsc || !OBPictureWithinLimits(file)) return nullptr;
    IDirectFBImageProvider* provider = nullptr;
    if (dfb->CreateImageProvider(dfb, file, &provider) != DFB_OK || !provider) return nullptr;
    std::memset(dsc, 0, sizeof *dsc);
    if (provider->GetSurfaceDescription(provider, dsc) != DFB_OK || !(dsc->flags & DSDESC_WIDTH) ||
        !(dsc->flags & DSDESC_HEIGHT) || dsc->width <= 0 || dsc->height <= 0) {
        provider->Release(provider);
        return nullptr;
    }
    if (!WithinPictureLimits(file, dsc->width, dsc->height)) {
        provider->Release(provider);
        return nullptr;
    }
    return provider;
}

IDirectFBSurface* OBCreateArgbSurface(IDirectFB* dfb, int width, int height) {
    if (!dfb || !OBSurfaceSizeAllowed(width, height)) return nullptr;
    DFBSurfaceDescription dsc;
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    dsc.caps = DSCAPS_PREMULTIPLIED;
    dsc.width = width;
    dsc.height = height;
    dsc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* surface = nullptr;
    if (dfb->CreateSurface(dfb, &dsc, &surface) != DFB_OK) return nullptr;
    surface->Clear(surface, 0, 0, 0, 0);
    return surface;
}

IDirectFBSurface* OBLoadImageSurface(IDirectFB* dfb, const char* name, int width, int height, BOOL keepAspect,
                                     float aspectRate) {
    if (!dfb || !name) return nullptr;
    std::unique_ptr<COBWebImageFile> download;
    const char* file = name;
    if (OBIsWebAddress(name)) {
        download.reset(new COBWebImageFile(name));
        if (!download->Ok()) return nullptr;
        file = download->Path();
    }

    DFBSurfaceDescription dsc;
    IDirectFBImageProvider* provider = OBOpenPicture(dfb, file, &dsc);
    if (!provider) return nullptr;
    SOBImageFit fit = OBFitImage(dsc.width, dsc.height, width, height, keepAspect, aspectRate);
    IDirectFBSurface* surface = OBCreateArgbSurface(dfb, fit.surfaceWidth, fit.surfaceHeight);
    // A picture that does not decode to the end gives no surface.
    if (surface && provider->RenderTo(provider, surface, &fit.dest) != DFB_OK) {
        surface->Release(surface);
        surface = nullptr;
    }
    provider->Release(provider);
    return surface;
}
