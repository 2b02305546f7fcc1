// An overlay panel that writes down what the overlay manager asks of it.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "interfaces/FocusableComponent.h"

namespace gallery_test {

// Writes down what the manager asks of it.
class RecordingPanel : public orbilan::gallery::FocusableComponent {
public:
    // Position, size and scale are fixed for the panel's life.
    RecordingPanel(int key, double x, double y, double width, double height, double scale = 1.0)
        : key(key), m_x(x), m_y(y), m_width(width), m_height(height), m_scale(scale) {}

    void repaint() override { note("repaint"); }
    void focusIn() override { note("focusIn"); }
    void focusOut() override { note("focusOut"); }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    // A ButtonPress, which is type 4, at 3, 4 is written as "event 4 3,4". Events that are neither
    // button nor motion events get the type number only, because the coordinates are read from the
    // union member that fits the type.
    void dispatchXEvent(const XEvent& event) override {
        std::string line = "event " + std::to_string(event.type);
        if (event.type == ButtonPress || event.type == ButtonRelease)
            line += " " + std::to_string(event.xbutton.x) + "," + std::to_string(event.xbutton.y);
        if (event.type == MotionNotify)
            line += " " + std::to_string(event.xmotion.x) + "," + std::to_string(event.xmotion.y);
        note(line);
    }
    bool isContained(double x, double y) override {
        // The scale stretches the size but leaves the corner in place, and the far edges are
        // outside. With x 10, width 20 and scale 0.5, the panel covers 10 up to but not including
        // 20.
        return x >= m_x && y >= m_y && x < m_x + m_width * m_scale && y < m_y + m_height * m_scale;
    }
    bool isVisible(const orbilan::gallery::CameraParameters&) const override { return visible; }
    // Reads and resets the flag in one atomic step, so setting it once gives one true answer, even
    // when the test sets it from another thread.
    bool isNeedUpdate(double) override { return wantsUpdate.exchange(false); }
    void gltDraw(const orbilan::gallery::CameraParameters&) override { note("draw"); }
    void ugtUpdate(const orbilan::gallery::CameraParameters&) override {
        // Counted before the possible throw, so failed updates count too. Updates appear in this
        // counter and not among the recorded calls.
        updates++;
        if (failUpdate) throw std::runtime_error("the surface went away");
    }
    double getScaleX() const override { return m_scale; }
    double getScaleY() const override { return m_scale; }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.clear();
    }

    const int key;
    bool visible = true;
    // These are atomic so that a test can change or read them while another thread drives the
    // panel.
    std::atomic<bool> wantsUpdate{false};
    std::atomic<bool> failUpdate{false};
    std::atomic<int> updates{0};

private:
    void note(const std::string& call) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    // Guards m_calls only.
    std::mutex m_lock;
    std::vector<std::string> m_calls;
    double m_x, m_y, m_width, m_height, m_scale;
};

}  // namespace gallery_test
