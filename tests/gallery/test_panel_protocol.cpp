// The overlay panels' protocol with a small panel of the tests: events wait
// for the paint, repaints asked for during a paint are kept, a finished
// picture is uploaded once and drawn at the panel's place (GL tests under
// with-xvfb.sh on Mesa llvmpipe).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <cairo.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "GlTestContext.h"
#include "icons/GltIconManager.h"
#include "interfaces/CameraParameters.h"
#include "model/GalleryException.h"
#include "model/IconSet.h"
#include "panels/PangoCairoPanel.h"
#include "panels/PanelProtocol.h"
#include "texture/ILTexImageGenerator.h"

using namespace orbilan::gallery;
using gallery_test::GlTestContext;

namespace {

const int WIDTH = 20, HEIGHT = 10;

// Paints itself in one colour: red until it has handled a button press,
// green after. Its paint can be made to throw or to ask for more.
class ColourPanel : public PangoCairoPanel {
public:
    ColourPanel(GltIconManager* icons, double x, double y)
        : PangoCairoPanel(icons, 14), m_x(x), m_y(y) {}

    void repaint() override { m_protocol.repaint(); }
    void focusIn() override { repaint(); }
    void focusOut() override { repaint(); }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    void dispatchXEvent(const _XEvent& event) override { m_protocol.queueEvent(event); }
    bool isContained(double x, double y) override {
        return x >= m_x && y >= m_y && x < m_x + WIDTH && y < m_y + HEIGHT;
    }
    bool isVisible(const CameraParameters&) const override { return true; }
    bool isNeedUpdate(double) override { return m_protocol.isPaintWanted(); }
    void gltDraw(const CameraParameters& camera) override {
        m_protocol.gltUploadAndDraw(*this, camera, m_x, m_y, WIDTH, HEIGHT, m_surfaceWidth,
                                    m_surfaceHeight);
    }
    void ugtUpdate(const CameraParameters&) override {
        m_protocol.ugtPaint(
            *this, WIDTH, HEIGHT,
            [this](const XEvent& event) {
                handled.push_back(event.xbutton.x);
                if (event.type == ButtonPress) pressed = true;
            },
            [this] {
                ++paints;
                if (duringPaint) duringPaint();
                clearSurface(pressed ? Color(0, 255, 0, 255) : Color(255, 0, 0, 255));
            });
    }
    void setX(double x) override { m_x = x; }
    bool isHasNewSurface() const override { return m_protocol.hasNewSurface(); }
    double getMenuWidth() const override { return WIDTH; }
    double getMenuHeight() const override { return HEIGHT; }

    PanelProtocol m_protocol;
    std::vector<int> handled;
    bool pressed = false;
    int paints = 0;
    std::function<void()> duringPaint;

private:
    double m_x, m_y;
};

XEvent button(int type, int x) {
    XEvent event = {};
    event.type = type;
    event.xbutton.x = x;
    event.xbutton.y = 1;
    return event;
}

struct Fixture {
    Fixture() : icons(&set, &generator, 0) {
        generator.m_nonPowerOfTwo = true;
        generator.m_maxTextureSize = 4096;
    }
    ILTexImageGenerator generator;
    IconSet set;
    GltIconManager icons;
    CameraParameters camera;
};

TEST(PanelProtocol, EventsWaitForThePaintAndAreHandledInOrder) {
    Fixture f;
    ColourPanel panel(&f.icons, 0, 0);
    EXPECT_TRUE(panel.isNeedUpdate(0.016)) << "a new panel paints before it is drawn";
    panel.ugtUpdate(f.camera);
    EXPECT_FALSE(panel.isNeedUpdate(0.016));
    EXPECT_TRUE(panel.isHasNewSurface());

    panel.dispatchXEvent(button(MotionNotify, 3));
    panel.dispatchXEvent(button(ButtonPress, 4));
    EXPECT_TRUE(panel.handled.empty()) << "dispatching only queues";
    EXPECT_TRUE(panel.isNeedUpdate(0.016));
    panel.ugtUpdate(f.camera);
    EXPECT_EQ(panel.handled, (std::vector<int>{3, 4}));
    EXPECT_EQ(panel.paints, 2);
    EXPECT_FALSE(panel.isNeedUpdate(0.016));
}

TEST(PanelProtocol, WhatArrivesDuringAPaintIsPaintedNext) {
    struct Case {
        const char* what;
        std::function<void(ColourPanel&)> arrive;
    } cases[] = {
        {"repaint", [](ColourPanel& p) { p.repaint(); }},
        {"event", [](ColourPanel& p) { p.dispatchXEvent(button(MotionNotify, 9)); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        ColourPanel panel(&f.icons, 0, 0);
        panel.duringPaint = [&] { c.arrive(panel); };
        panel.ugtUpdate(f.camera);
        EXPECT_TRUE(panel.isNeedUpdate(0.016)) << c.what;
        panel.duringPaint = nullptr;
        panel.ugtUpdate(f.camera);
        EXPECT_FALSE(panel.isNeedUpdate(0.016)) << c.what;
    }
}

TEST(PanelProtocol, AFailedPaintLeavesNoLockHeldAndNoPictureFlagged) {
    Fixture f;
    ColourPanel panel(&f.icons, 0, 0);
    panel.duringPaint = [] { throw GalleryException("paint failed"); };
    EXPECT_THROW(panel.ugtUpdate(f.camera), GalleryException);
    EXPECT_FALSE(panel.isHasNewSurface());
    ASSERT_EQ(pthread_mutex_trylock(&GltPangoCairoRender::PANGO_CAIRO_LOCK), 0);
    pthread_mutex_unlock(&GltPangoCairoRender::PANGO_CAIRO_LOCK);
    // The panel lock is free too: this would deadlock otherwise.
    std::lock_guard<PanelProtocol> held(panel.m_protocol);
}

// The colour at window pixel (x, y), y from the bottom.
std::vector<int> pixel(int x, int y) {
    unsigned char rgba[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

const std::vector<int> RED{255, 0, 0}, GREEN{0, 255, 0}, BLACK{0, 0, 0};

TEST(PanelProtocolGl, PictureIsUploadedOnceAndDrawnAtThePanelsPlace) {
    GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    f.camera.width = 64;
    f.camera.height = 64;
    ColourPanel panel(&f.icons, 4, 4);  // window pixels from the top left
    const auto frame = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        panel.gltDraw(f.camera);
    };
    frame();
    EXPECT_EQ(pixel(10, 55), BLACK) << "nothing painted yet, nothing drawn";
    EXPECT_NE(panel.getTextureId(), 0u);

    panel.ugtUpdate(f.camera);
    frame();
    // Rows 4 to 13 from the top are rows 50 to 59 from the bottom.
    EXPECT_EQ(pixel(10, 55), RED);
    EXPECT_EQ(pixel(10, 9), BLACK);
    EXPECT_EQ(pixel(2, 55), BLACK);
    EXPECT_FALSE(panel.isHasNewSurface());

    // Pixels changed behind the protocol's back are not uploaded.
    panel.clearSurface(Color(0, 0, 255, 255));
    frame();
    EXPECT_EQ(pixel(10, 55), RED);

    panel.dispatchXEvent(button(ButtonPress, 2));
    ASSERT_TRUE(panel.isNeedUpdate(0.016));
    panel.ugtUpdate(f.camera);
    frame();
    EXPECT_EQ(pixel(10, 55), GREEN);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The render thread may read a panel's size before a paint that changed it
// (the side menu expanding): the picture's rows are still read as long as
// its buffer's, not sheared into noise.
TEST(PanelProtocolGl, APictureIsUploadedAtItsBuffersRowLength) {
    GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    f.camera.width = 64;
    f.camera.height = 64;
    ColourPanel panel(&f.icons, 0, 0);
    panel.ugtUpdate(f.camera);
    // Column 0 green, the rest red.
    cairo_t* cr = cairo_create(panel.m_surface);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_rectangle(cr, 0, 0, 1, HEIGHT);
    cairo_fill(cr);
    cairo_destroy(cr);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A texture width narrower than the buffer, as an earlier paint's.
    panel.m_protocol.gltUploadAndDraw(panel, f.camera, 0, 0, 8, HEIGHT, 8, HEIGHT);
    // Rows 1 and 5 from the top start with the buffer's column 0.
    for (int row : {62, 58}) {
        EXPECT_EQ(pixel(0, row), GREEN) << row;
        EXPECT_EQ(pixel(1, row), RED) << row;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(PanelProtocolGl, PictureWithoutPixelsThrowsWithThePanelLockFree) {
    GlTestContext gl(64, 64);
    ASSERT_TRUE(gl.ok()) << gl.error();
    Fixture f;
    f.camera.height = 64;
    ColourPanel panel(&f.icons, 0, 0);
    panel.ugtUpdate(f.camera);
    panel.gltClearSurface();
    try {
        panel.gltDraw(f.camera);
        FAIL() << "no exception";
    } catch (const GalleryException& e) {
        EXPECT_STREQ(e.what(), "copyToTexture() - No valid pointer to surface-data passed\n");
    }
    std::lock_guard<PanelProtocol> held(panel.m_protocol);
}

}  // namespace
