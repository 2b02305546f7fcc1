// Bytes become a search tree of any shape, side menu rows, a wait dialog's
// content and a run of pointer, wheel and key events with extreme
// coordinates, fed to the three menu panels headless between their update
// tests and paints: every paint returns and nothing crashes.
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "FakeMenuModels.h"
#include "FuzzBytes.h"
#include "PictureFolderIcons.h"
#include "interfaces/CameraParameters.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/WaitDialog.h"

using namespace orbilan::gallery;
using gallery_test::FuzzBytes;

namespace {

gallery_test::PictureFolderIcons& pictures() {
    static gallery_test::PictureFolderIcons* loaded = [] {
        auto* made = new gallery_test::PictureFolderIcons();
        made->icons.preload();
        made->load();
        return made;
    }();
    return *loaded;
}

Icon* maybeIcon(FuzzBytes& in) {
    // Ids of the table, a title and its hover picture, or none at all.
    const uint8_t choice = in.byte();
    if (choice < 128) return nullptr;
    return new Icon(gallery_test::PictureFolderIcons::FIRST_ID + in.byte() % 100);
}

MenuTreeNode* tree(FuzzBytes& in, int depth) {
    MenuTreeNode* node = new MenuTreeNode(in.text(24), maybeIcon(in), in.text(12));
    node->setDefaultChildIndex((int8_t)in.byte());
    const int children = depth < 4 ? in.byte() % 14 : 0;
    for (int i = 0; i < children && !in.done(); ++i) node->addChild(tree(in, depth + 1));
    return node;
}

XEvent event(FuzzBytes& in) {
    XEvent e = {};
    const int kinds[] = {ButtonPress, ButtonRelease, MotionNotify, KeyPress, FocusOut};
    e.type = kinds[in.byte() % 5];
    const int x = in.flag() ? in.raw<int32_t>() : in.raw<int16_t>() % 400;
    const int y = in.flag() ? in.raw<int32_t>() : in.raw<int16_t>() % 400;
    if (e.type == MotionNotify) {
        e.xmotion.x = x;
        e.xmotion.y = y;
    } else {
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = 1 + in.byte() % 5;
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    gallery_test::PictureFolderIcons& p = pictures();
    CameraParameters camera;
    camera.width = in.raw<int16_t>();
    camera.height = in.raw<int16_t>();

    gallery_test::FakeUserMenuListModel rows;
    std::vector<gallery_test::FakeUserMenuListModel::Row> menuRows;
    const int count = in.byte() % 30;
    for (int i = 0; i < count; ++i)
        menuRows.push_back({in.text(24), in.byte() % 4, in.flag(),
                         in.flag() ? gallery_test::PictureFolderIcons::FIRST_ID + in.byte() % 100 : 0});
    rows.setRows(menuRows);
    rows.setScrollableGroup((int8_t)in.byte(), (int8_t)in.byte());
    if (count) rows.setSelectIndex(in.byte() % count);

    gallery_test::FakeSearchMenuModel search;
    search.setRoot(in.flag() ? tree(in, 0) : nullptr);
    gallery_test::FakeWaitDialogModel wait;
    wait.setText(in.text(64));
    wait.setFontSize(in.byte() % 80);
    wait.setTextWeight(100 * (1 + in.byte() % 9));
    wait.setProgress(in.flag() ? -1 : in.byte() / 255.0);
    wait.setProgressBarVisible(in.flag());
    wait.setSearchMode(in.flag());
    wait.setVisible(true);

    GltSideMenu side(&rows, &p.icons, &p.iconSet, nullptr);
    GltSearchMenu menu(&p.icons, &p.iconSet, nullptr);
    GltWaitDialog dialog(&p.icons, &p.iconSet, nullptr);
    menu.setSearchMenuModel(&search);
    dialog.setWaitDialogModel(&wait);
    side.setMaxHeight(in.flag() ? in.raw<int32_t>() : 600);
    dialog.setScaleX(in.byte() / 64.0);
    dialog.setScaleY(in.byte() / 64.0);
    std::vector<FocusableComponent*> panels{&side, &menu, &dialog};

    for (int step = 0; step < 64 && !in.done(); ++step) {
        FocusableComponent* panel = panels[in.byte() % 3];
        switch (in.byte() % 8) {
        case 0: search.requestOpen(); break;
        case 1: search.requestClose(); break;
        case 2: panel->focusOut(); break;
        case 3: side.show(); break;
        case 4: side.isContained(in.raw<int16_t>(), in.raw<int16_t>()); break;
        default: panel->dispatchXEvent(event(in)); break;
        }
        const double elapsed = in.byte() / 100.0;
        for (FocusableComponent* each : panels)
            if (each->isNeedUpdate(elapsed)) each->ugtUpdate(camera);
    }
    return 0;
}
