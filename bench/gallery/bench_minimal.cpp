// The wall's quads drawn by bare GL, as the baseline of gallery_frame_bench:
// a 1024x600 window, the wall's projection and camera, three rows of 256x160
// textures one unit a column, each tile its picture and its shadow (one
// shared shadow texture, behind by polygon offset), the bottom row its
// reflection; client vertex arrays, blending and the depth test as the wall
// draws them. Textures are made once; each frame is the drawing and
// glFinish (no buffer swap). Prints the median and minimum frame time for
// N tiles (default 240). With --offset-per-tile every tile gets polygon
// offsets of its own, as the wall once gave them: llvmpipe builds triangle
// set-up code for each offset and keeps a limited number, so with many
// tiles it builds them again every frame. With --compressed the textures
// are stored as the wall stores its previews and icons, GL_COMPRESSED_RGBA
// (S3TC on llvmpipe, whose sampling costs about twice the plain RGBA's).
//   bench_gallery_minimal [--tiles N] [--frames F] [--offset-per-tile] [--compressed]
//                                                      (needs an X display)
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 600;
constexpr int kRows = 3;
constexpr float kCellHeight = 0.624f;
constexpr float kShadowGrowth = 0.05349794f;
constexpr float kReflectionGap = 0.175f;
constexpr double kViewAngle = 45.0;
constexpr double kCameraDistance = 2.75;

struct Vertex {
    float s, t, x, y, z, r, g, b, a;
};

void drawQuad(const Vertex* quad) {
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &quad[0].s);
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &quad[0].x);
    glColorPointer(4, GL_FLOAT, sizeof(Vertex), &quad[0].r);
    glDrawArrays(GL_QUADS, 0, 4);
}

void makeQuad(Vertex* quad, float left, float top, float right, float bottom, float alphaTop,
              float alphaBottom) {
    const float corners[4][4] = {{left, top, 0, 0}, {right, top, 1, 0}, {right, bottom, 1, 1},
                                 {left, bottom, 0, 1}};
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex{corners[i][2], corners[i][3], corners[i][0], corners[i][1], 0.0f,
                         1.0f, 1.0f, 1.0f, i < 2 ? alphaTop : alphaBottom};
}

GLuint makeTexture(int width, int height, const std::vector<unsigned char>& rgba, bool compressed) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, compressed ? GL_COMPRESSED_RGBA : GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// offsetPerTile: each tile's picture and shadow get their own polygon
// offset; otherwise one for every shadow, as the wall draws them.
std::vector<double> timeQuads(int count, int frames, bool offsetPerTile, bool compressed) {
    std::vector<GLuint> pictures;
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> rgba(256 * 160 * 4);
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = static_cast<unsigned char>((i * 37) % 256);
            rgba[p + 1] = static_cast<unsigned char>((i * 91) % 256);
            rgba[p + 2] = 160;
            rgba[p + 3] = 255;
        }
        pictures.push_back(makeTexture(256, 160, rgba, compressed));
    }
    // The shadow: black, its alpha falling off towards the edges.
    std::vector<unsigned char> shade(64 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
            shade[(y * 64 + x) * 4 + 3] = static_cast<unsigned char>(std::min(255, edge * 32));
        }
    const GLuint shadow = makeTexture(64, 64, shade, compressed);

    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double top = 0.1 * std::tan(kViewAngle * M_PI / 180.0 * 0.5);
    const double right = top * kWidth / kHeight;
    glFrustum(-right, right, -top, top, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The wall's starting camera: in front of the first column, level with
    // the middle row.
    glTranslated(-0.5, kCellHeight * kRows * 0.5, -kCameraDistance);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    // The first frames build the driver's code for this state: not timed.
    const int warmUp = 20;
    std::vector<double> times;
    for (int frame = 0; frame < warmUp + frames; ++frame) {
        const Clock::time_point start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int n = 0; n < count; ++n) {
            const int column = n / kRows, row = n % kRows;
            const float left = static_cast<float>(column), rightEdge = left + 1.0f;
            const float tileTop = -row * kCellHeight, tileBottom = tileTop - kCellHeight;
            Vertex quad[4];
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.0f, offsetPerTile ? 0.5f * (n + 1) : 0.0f);
            glBindTexture(GL_TEXTURE_2D, pictures[n]);
            makeQuad(quad, left, tileTop, rightEdge, tileBottom, 1.0f, 1.0f);
            drawQuad(quad);
            glPolygonOffset(0.0f, offsetPerTile ? 0.5f * (n + 1) + 32 : 32.0f);
            glBindTexture(GL_TEXTURE_2D, shadow);
            makeQuad(quad, left - kShadowGrowth, tileTop + kShadowGrowth, rightEdge + kShadowGrowth,
                     tileBottom - kShadowGrowth, 1.0f, 1.0f);
            drawQuad(quad);
            if (row == kRows - 1) {
                glPolygonOffset(0.0f, 32.0f);
                glBindTexture(GL_TEXTURE_2D, pictures[n]);
                const float shift = -(kCellHeight + kReflectionGap);
                makeQuad(quad, left, tileBottom + shift, rightEdge, tileTop + shift, 0.0f, 0.3f);
                // Upside down: the picture's bottom edge nearest the tile.
                std::swap(quad[0].t, quad[3].t);
                std::swap(quad[1].t, quad[2].t);
                drawQuad(quad);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glFinish();
        if (frame >= warmUp)
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    glDeleteTextures(static_cast<GLsizei>(pictures.size()), pictures.data());
    glDeleteTextures(1, &shadow);
    return times;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 240, frames = 200;
    bool offsetPerTile = false, compressed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tiles") == 0 && i + 1 < argc) count = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--offset-per-tile") == 0) offsetPerTile = true;
        if (std::strcmp(argv[i], "--compressed") == 0) compressed = true;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_gallery_minimal: cannot open the X display\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                        GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        std::fprintf(stderr, "bench_gallery_minimal: no RGBA visual with depth\n");
        return 1;
    }
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes set = {};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    const Window window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth,
                                        InputOutput, visual->visual, CWColormap, &set);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    XMapWindow(display, window);
    XSync(display, False);
    if (!context || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "bench_gallery_minimal: no GL context\n");
        return 1;
    }
    const std::vector<double> times = timeQuads(count, frames, offsetPerTile, compressed);
    std::printf("minimal tiles %d median %.3f ms min %.3f ms\n", count, median(times),
                *std::min_element(times.begin(), times.end()));
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFreeColormap(display, set.colormap);
    XCloseDisplay(display);
    return 0;
}
