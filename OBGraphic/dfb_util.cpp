/*
 * DirectFB helpers for loading images, splitting text into lines, and rotating and mirroring
 * surfaces on the CPU. CreateRotateImage works out the turned corners and has TextureTriangle fill
 * the result as two triangles. Pixel access goes through CLockedPixels, which accepts only 4-byte
 * formats and holds the surface lock for its scope. A surface stored in an out parameter carries a
 * reference that the caller must release. Shared state is limited to the version override, kept in
 * atomics, and the table of counting calls, guarded by g_countLock.
 */
#include "dfb_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "ob_image_load.h"
#include "util.h"

namespace {

// A negative major number means that no override is set and the library's own version counts.
std::atomic<int> g_overrideMajor{-1};
std::atomic<int> g_overrideMinor{-1};

// DirectFB's own counting calls of each interface given to
// OBSerializeDirectFBReferences, by interface; an address DirectFB hands out
// again for a new interface is taken over at its own call.
struct SCountCalls {
    DirectResult (*addRef)(IDirectFB*);
    DirectResult (*release)(IDirectFB*);
};
// Recursive: the last release tears the core down under the lock.
std::recursive_mutex g_countLock;
std::unordered_map<IDirectFB*, SCountCalls> g_countCalls;

DirectResult SerializedAddRef(IDirectFB* thiz) {
    std::lock_guard<std::recursive_mutex> lock(g_countLock);
    return g_countCalls.at(thiz).addRef(thiz);
}

DirectResult SerializedRelease(IDirectFB* thiz) {
    std::lock_guard<std::recursive_mutex> lock(g_countLock);
    return g_countCalls.at(thiz).release(thiz);
}

bool IsLineEndBlank(char c) { return c == '\r' || c == '\n' || c == ' '; }

// A surface locked for the pixel operations, 4 bytes a pixel.
class CLockedPixels {
public:
    // On any failure m_data stays null, so callers must test Ok() before touching pixels, and the
    // destructor unlocks only what was really locked.
    CLockedPixels(IDirectFBSurface* surface, DFBSurfaceLockFlags flags) : m_surface(surface) {
        DFBSurfacePixelFormat format = DSPF_UNKNOWN;
        if (!surface || surface->GetPixelFormat(surface, &format) != DFB_OK || DFB_BYTES_PER_PIXEL(format) != 4)
            return;
        surface->GetSize(surface, &m_width, &m_height);
        void* data = nullptr;
        if (surface->Lock(surface, flags, &data, &m_pitch) != DFB_OK) return;
        m_data = static_cast<unsigned char*>(data);
    }
    ~CLockedPixels() {
        if (m_data) m_surface->Unlock(m_surface);
    }
    CLockedPixels(const CLockedPixels&) = delete;
    CLockedPixels& operator=(const CLockedPixels&) = delete;

    bool Ok() const { return m_data != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Rows are m_pitch bytes apart, which can be more than four times the width.
    unsigned char* Row(int y) const { return m_data + (size_t)y * (size_t)m_pitch; }
    unsigned char* Pixel(int x, int y) const { return Row(y) + (size_t)x * 4; }

private:
    IDirectFBSurface* m_surface;
    unsigned char* m_data = nullptr;
    int m_pitch = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace

BOOL OBDirectFBNeedsBreakCorrection() {
    int major = g_overrideMajor.load();
    int minor = g_overrideMinor.load();
    if (major < 0) {
        major = (int)directfb_major_version;
        minor = (int)directfb_minor_version;
    }
    return major == 1 && minor == 0;
}

void OBSetDirectFBVersionOverride(int major, int minor) {
    // The minor number is stored first because the reader loads the major number first: whoever
    // sees the new major also sees the minor that belongs to it.
    g_overrideMinor.store(minor);
    g_overrideMajor.store(major);
}

void OBSerializeDirectFBReferences(IDirectFB* dfb) {
    if (!dfb) return;
    std::lock_guard<std::recursive_mutex> lock(g_countLock);
    // A second call for the same interface must stop here. Otherwise the replacements would be
    // saved as the original calls and would call themselves without end.
    if (dfb->AddRef == SerializedAddRef) return;
    // The original calls are saved before they are replaced, because the replacements look them up
    // with at(), which throws for an unknown interface.
    g_countCalls[dfb] = SCountCalls{dfb->AddRef, dfb->Release};
    dfb->AddRef = SerializedAddRef;
    dfb->Release = SerializedRelease;
}

// With a null out the image is loaded and released again, so the result only tells whether it can
// be loaded.
BOOL CreateImageSurface(IDirectFB* dfb, const char* szFileName, int width, int height, IDirectFBSurface** out,
                        BOOL bKeepAspect, float fAspectRate) {
    IDirectFBSurface* surface = OBLoadImageSurface(dfb, szFileName, width, height, bKeepAspect, fAspectRate);
    if (!surface) {
        std::printf("%s cannot be load\n", szFileName ? szFileName : "(null)");
        return FALSE;
    }
    if (out)
        *out = surface;
    else
        surface->Release(surface);
    return TRUE;
}

// Each entry is a byte offset and a byte length without trailing blanks. If "ab cd" breaks before
// "cd", the entries are (0, 2) and (3, 2). Null or empty text, or a null font, still yields one
// empty line, so callers find at least one entry.
int GetLineInfo(IDirectFBFont* font, const char* text, int width, OBLineInfoVector& lines) {
    lines.clear();
    const int total = text ? (int)std::strlen(text) : 0;
    int start = 0;
    while (font && start < total) {
        const char* line = text + start;
        int lineWidth = 0, chars = 0;
        const char* next = nullptr;
        // A failed call is handled like a width in which no character fits.
        if (font->GetStringBreak(font, line, -1, width, &lineWidth, &chars, &next) != DFB_OK) chars = 0;
        if (chars == 0) {
            // Nothing fits: the rest stays on one line.
            lines.emplace_back(start, total - start);
            break;
        }
        // A null next marks the last line. The extra character is harmless where the count was
        // already complete, since the loop below stops at the end of the text.
        if (!next && OBDirectFBNeedsBreakCorrection()) chars++;

        int bytes = 0;
        // DirectFB counts characters while the entries need bytes, so the length is summed
        // character by character.
        for (int i = 0; i < chars && start + bytes < total; i++)
            bytes += Utf8GetWordLength(line + bytes);
        // A multi-byte character cut off at the end of the text could otherwise push the length
        // past the terminator.
        if (start + bytes > total) bytes = total - start;
        while (bytes > 0 && IsLineEndBlank(line[bytes - 1])) bytes--;
        lines.emplace_back(start, bytes);

        // Stop at the end, and on a break that does not move forward.
        if (!next || next <= line || next > text + total) break;
        // The next line starts where DirectFB says, not at start + bytes, because the trimmed
        // blanks have to be skipped as well.
        start = (int)(next - text);
    }
    if (lines.empty()) lines.emplace_back(0, 0);
    return 0;
}

// Finds for each pixel its weights b1 towards q and b2 towards r, and interpolates the texture
// position with them. With q 10 below p and r 10 to its right, det is 100. The pixel 3 right and 4
// down gets b2 = 0.3 and b1 = 0.4, and lies inside because neither is negative and their sum is at
// most 1.
BOOL TextureTriangle(IDirectFBSurface* dst, IDirectFBSurface* texture, const DFBVertex& p, const DFBVertex& q,
                     const DFBVertex& r, BOOL bFilter) {
    const int px0 = (int)p.x, py0 = (int)p.y;
    const int dx1 = (int)(q.x - px0), dy1 = (int)(q.y - py0);
    const int dx2 = (int)(r.x - px0), dy2 = (int)(r.y - py0);
    const double det = (double)dx2 * dy1 - (double)dy2 * dx1;
    // A triangle without area covers no pixel.
    if (det == 0.0) return TRUE;
    const double ds1 = q.s - p.s, ds2 = r.s - p.s;
    const double dt1 = q.t - p.t, dt2 = r.t - p.t;

    CLockedPixels tex(texture, DSLF_READ);
    if (!tex.Ok()) return FALSE;
    CLockedPixels out(dst, DSLF_WRITE);
    if (!out.Ok()) return FALSE;
    // Texture coordinates 0 to 1 span the first to the last texel. For a width of 64, s = 0.5
    // gives 31.5: unfiltered this rounds to texel 32, filtered it mixes 31 and 32 equally.
    const int sw = tex.Width() - 1, sh = tex.Height() - 1;

    int minX = std::min(px0, std::min((int)q.x, (int)r.x));
    int minY = std::min(py0, std::min((int)q.y, (int)r.y));
    int maxX = std::max(px0, std::max((int)q.x, (int)r.x));
    int maxY = std::max(py0, std::max((int)q.y, (int)r.y));
    // Clips the bounding box to the target; a triangle wholly outside leaves an empty range and
    // the loops do not run.
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, out.Width() - 1);
    maxY = std::min(maxY, out.Height() - 1);

    for (int y = minY; y <= maxY; y++) {
        for (int x = minX; x <= maxX; x++) {
            const double dx = x - px0, dy = y - py0;
            const double b2 = (dy1 * dx - dx1 * dy) / det;
            // Divides by whichever component of the first edge is not zero. Both cannot be zero
            // here, since det would then be zero too.
            const double b1 = dx1 != 0 ? (dx - dx2 * b2) / dx1 : (dy - dy2 * b2) / dy1;
            // The small tolerance keeps pixels on an edge shared by two triangles from being
            // missed by both through rounding.
            if (b1 < -0.00001 || b2 < -0.00001 || b1 + b2 > 1.0000001) continue;

            // Texel position, kept inside the texture.
            double s = (ds1 * b1 + ds2 * b2 + p.s) * sw;
            double t = (dt1 * b1 + dt2 * b2 + p.t) * sh;
            s = std::min(std::max(s, 0.0), (double)sw);
            t = std::min(std::max(t, 0.0), (double)sh);
            unsigned char* target = out.Pixel(x, y);
            if (!bFilter) {
                int tx = std::min((int)(s + 0.5), sw), ty = std::min((int)(t + 0.5), sh);
                std::memcpy(target, tex.Pixel(tx, ty), 4);
                continue;
            }
            const int tx = (int)s, ty = (int)t;
            // In the last column or row there is no neighbour. The weight is 0 there, so the
            // substitute texels below do not affect the result.
            const double fx = tx < sw ? s - tx : 0.0, fy = ty < sh ? t - ty : 0.0;
            const unsigned char* t00 = tex.Pixel(tx, ty);
            const unsigned char* t10 = tx < sw ? tex.Pixel(tx + 1, ty) : t00;
            const unsigned char* t01 = ty < sh ? tex.Pixel(tx, ty + 1) : t00;
            const unsigned char* t11 = (tx < sw && ty < sh) ? tex.Pixel(tx + 1, ty + 1) : t00;
            for (int c = 0; c < 4; c++) {
                double top = t00[c] + (t10[c] - t00[c]) * fx;
                double bottom = t01[c] + (t11[c] - t01[c]) * fx;
                target[c] = (unsigned char)(top + (bottom - top) * fy + 0.5);
            }
        }
    }
    return TRUE;
}

// The angle is in radians and turns the image counter-clockwise on the screen, where y grows
// downwards. The new surface is sized to hold all four turned corners.
BOOL CreateRotateImage(IDirectFB* dfb, IDirectFBSurface* src, double angle, IDirectFBSurface** out, BOOL bFilter) {
    if (!dfb || !src || !out || !std::isfinite(angle)) return FALSE;
    const double kTwoPi = 6.2831853071794;
    angle = std::fmod(angle, kTwoPi);
    // fmod keeps the sign, so a negative angle is moved up by one turn. For a tiny negative angle
    // that sum can round to a full turn, which the next line brings back to 0.
    if (angle < 0) angle += kTwoPi;
    if (angle >= kTwoPi) angle -= kTwoPi;

    int w = 0, h = 0;
    src->GetSize(src, &w, &h);
    const double c = std::cos(angle), s = std::sin(angle);
    const double cx[4] = {0, (double)w, (double)w, 0};
    const double cy[4] = {0, 0, (double)h, (double)h};
    double rx[4], ry[4];
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; i++) {
        rx[i] = cx[i] * c + cy[i] * s;
        ry[i] = -cx[i] * s + cy[i] * c;
        minX = i ? std::min(minX, rx[i]) : rx[i];
        minY = i ? std::min(minY, ry[i]) : ry[i];
    }
    // Shifts the corners so that the smallest coordinates become 0, since turning moves some of
    // them to negative positions.
    for (int i = 0; i < 4; i++) {
        rx[i] -= minX;
        ry[i] -= minY;
        maxX = std::max(maxX, rx[i]);
        maxY = std::max(maxY, ry[i]);
    }
    // One pixel is added because the corner coordinates themselves are drawn: at angle 0 a 100 by
    // 50 image gives 101 by 51.
    IDirectFBSurface* surface = OBCreateArgbSurface(dfb, (int)(maxX + 1), (int)(maxY + 1));
    if (!surface) return FALSE;

    const float ts[4] = {0, 1, 1, 0};
    const float tt[4] = {0, 0, 1, 1};
    DFBVertex v[4];
    for (int i = 0; i < 4; i++) v[i] = DFBVertex{(float)rx[i], (float)ry[i], 0, 1, ts[i], tt[i]};
    // The two triangles share the diagonal from corner 0 to corner 2 and together cover the turned
    // rectangle.
    TextureTriangle(surface, src, v[0], v[1], v[2], bFilter);
    TextureTriangle(surface, src, v[0], v[2], v[3], bFilter);
    *out = surface;
    return TRUE;
}

BOOL CreateReflectionImage(IDirectFB* dfb, IDirectFBSurface* src, int height, IDirectFBSurface** out) {
    if (!dfb || !src || !out) return FALSE;
    int w = 0, h = 0;
    src->GetSize(src, &w, &h);
    // The reflection is never taller than the source, so the row index h - 1 - i below stays
    // valid.
    const int rh = std::min(h, height);
    IDirectFBSurface* surface = OBCreateArgbSurface(dfb, w, rh);
    if (!surface) return FALSE;
    bool written = false;
    {
        // Both locks end with this block, before the surface is released or handed out.
        CLockedPixels from(src, DSLF_READ);
        CLockedPixels to(surface, DSLF_WRITE);
        if (from.Ok() && to.Ok()) {
            for (int i = 0; i < rh; i++) {
                // Rows are taken from the bottom up. With rh 40, a byte of 200 stays 200 in row 0,
                // becomes 150 in row 10 and 5 in row 39; all four bytes of a pixel fade alike.
                const unsigned char* row = from.Row(h - 1 - i);
                unsigned char* target = to.Row(i);
                // Row i keeps (rh - i) / rh of each byte: a linear fade.
                for (int b = 0; b < w * 4; b++) target[b] = (unsigned char)((unsigned)row[b] * (rh - i) / rh);
            }
            written = true;
        }
    }
    if (!written) {
        // No surface goes out with a failure.
        surface->Release(surface);
        return FALSE;
    }
    *out = surface;
    return TRUE;
}
