// The dialog in the middle of the gallery window while the host waits: a
// turning light (the light look) or the model's message on a plate (the
// text look), with a close button that cancels the wait. It is painted at
// its natural size and drawn scaled by the factors the gallery sets.
#pragma once

#include <atomic>

#include "panels/ProtocolPanel.h"

namespace orbilan {
namespace gallery {

class IconSet;
class MessageBundle;
class WaitDialogModel;

class GltWaitDialog : public ProtocolPanel {
public:
    // The close button's left edge in the dialog.
    static constexpr double CLOSE_X = 410;

    GltWaitDialog(GltIconManager* icons, IconSet* iconSet, MessageBundle* messages);
    ~GltWaitDialog() override;

    // Not owned; the dialog is painted once it has one.
    void setWaitDialogModel(WaitDialogModel* model);
    WaitDialogModel* getWaitDialogModel() const { return m_model; }
    void setScaleX(double scale) { m_scaleX = scale; }
    void setScaleY(double scale) { m_scaleY = scale; }
    double getScaleX() const override { return m_scaleX; }
    double getScaleY() const override { return m_scaleY; }

    void focusIn() override {}
    void focusOut() override {}
    bool isContained(double x, double y) override;
    // While the model shows the dialog.
    bool isVisible(const CameraParameters&) const override;
    bool isNeedUpdate(double elapsedSeconds) override;
    void gltDraw(const CameraParameters& camera) override;
    void ugtUpdate(const CameraParameters& camera) override;
    // The size on screen.
    double getMenuWidth() const override { return m_width * m_scaleX; }
    double getMenuHeight() const override { return m_height * m_scaleY; }
    // The light's turn, 0 to 1.
    double getLightPhase() const { return m_lightPhase; }

private:
    // Paints one picture of the dialog; true when the close button took a press.
    bool paintDialog(const CameraParameters& camera, double clickX, double clickY);

    std::atomic<WaitDialogModel*> m_model{nullptr};
    GltIconManager* m_icons;
    IconSet* m_iconSet;
    double m_pointerX = -1, m_pointerY = -1;
    std::atomic<double> m_lightPhase{0};
    // Turns a second.
    const double m_lightSpeed = 1.0;
    std::atomic<double> m_scaleX{1.0};
    std::atomic<double> m_scaleY{1.0};
};

}  // namespace gallery
}  // namespace orbilan
