// Bytes become a search tree of any shape, side menu rows, a wait dialog's
// content, a wall's row count and items of any template, and a run of
// pointer, wheel and key events with extreme coordinates, fed to the three
// menu panels and the three bars (bottom bar, slideshow player and
// information bar) headless between their update tests and paints: every
// paint returns and nothing crashes.
#include <X11/Xlib.h>

#include <X11/keysym.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeMediaSource.h"
#include "FakeMenuModels.h"
#include "FuzzBytes.h"
#include "PictureFolderIcons.h"
#include "TestPictures.h"
#include "interfaces/CameraParameters.h"
#include "interfaces/KeySymbolHelper.h"
#include "model/Icon.h"
#include "model/MenuTreeNode.h"
#include "panels/BottomBar.h"
#include "panels/SearchMenu.h"
#include "panels/SideMenu.h"
#include "panels/SlideShowBottomBar.h"
#include "panels/SlideShowPlayer.h"
#include "panels/WaitDialog.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "wall/GlWallComposer.h"
#include "wall/GltMediaItem.h"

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

// Key events carry their key symbol in the keycode field.
class CodeIsSymbol : public KeySymbolHelper {
public:
    unsigned long getKeySymbol(XEvent& event) override { return event.xkey.keycode; }
};

// A wall for each item template over a few pictures, its first item the
// picked one, made once: the bars read the picked item's record.
class TemplateWalls {
public:
    static constexpr int kTemplates = 4;
    TemplateWalls() {
        for (int i = 0; i < 3; ++i)
            gallery_test::makePicture(m_pictures.Path() + "/0" + std::to_string(i) + ".png", 40 + 20 * i, 30);
        for (int t = 0; t < kTemplates; ++t) {
            m_sources[t].reset(new gallery_test::FakeMediaSource(m_pictures.Path()));
            m_sources[t]->setTemplate(static_cast<MediaInformation::TEMPLATE>(t));
            m_sources[t]->setMediaCount(12);
            m_walls[t].reset(new GlWallComposer(&m_iconSet));
            GlWallComposer& wall = *m_walls[t];
            wall.setMediaSource(m_sources[t].get());
            test_support::WaitUntil([&] { return wall.getMediaSource() == m_sources[t].get(); });
            wall.stopRequestThread();
            wall.setPendingRequest(0, 1);
            test_support::WaitUntil([&] {
                wall.iltRequestMedias();
                wall.lockMediaItems();
                GltMediaItem* tile = wall.getLastPickMediaItem();
                const bool ready = tile && tile->getActiveMediaInformation();
                wall.unLockMediaItems();
                return ready;
            });
        }
    }
    GlWallComposer& wall(int templateIndex) { return *m_walls[templateIndex % kTemplates]; }

private:
    test_support::TempDir m_pictures;
    IconSet m_iconSet;
    std::unique_ptr<gallery_test::FakeMediaSource> m_sources[kTemplates];
    std::unique_ptr<GlWallComposer> m_walls[kTemplates];
};

TemplateWalls& walls() {
    // Never destroyed: the walls' threads outlive the runs.
    static TemplateWalls* made = new TemplateWalls();
    return *made;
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
    if (e.type == KeyPress) {
        // The keys the panels act on, or any other.
        const unsigned long keys[] = {XK_Left, XK_Right, XK_Up, XK_Down, XK_Return, XK_Escape};
        e.xkey.keycode = in.flag() ? keys[in.byte() % 6] : in.raw<uint32_t>();
        return e;
    }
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

    GlWallComposer& wall = walls().wall(in.byte());
    wall.setWallHeight(in.flag() ? in.raw<uint32_t>() : in.byte() % 9);
    wall.setDisplayMode(in.flag() ? GlWallComposer::SINGLE : GlWallComposer::WALL);
    wall.setLastPickMediaRect({in.raw<float>(), in.raw<float>(), in.raw<float>(), in.raw<float>()});
    CodeIsSymbol keys;
    GltBottomBar bottom(&wall, &p.icons, &p.iconSet);
    GltSlideShowBottomBar information(&wall, &p.icons, &p.iconSet, &keys);
    GltSlideShowPlayer player(&wall, &information, &p.icons, &p.iconSet, &keys);
    bottom.setVisible(in.flag());
    information.setIdled(in.flag());
    player.setIdled(in.flag());
    std::vector<FocusableComponent*> panels{&side, &menu, &dialog, &bottom, &information, &player};

    for (int step = 0; step < 64 && !in.done(); ++step) {
        FocusableComponent* panel = panels[in.byte() % panels.size()];
        switch (in.byte() % 10) {
        case 0: search.requestOpen(); break;
        case 1: search.requestClose(); break;
        case 2: panel->focusOut(); break;
        case 3: side.show(); break;
        case 4: panel->isContained(in.raw<int16_t>(), in.raw<int16_t>()); break;
        case 5: information.setClosed(in.flag()); break;
        case 6: wall.setDisplayMode(in.flag() ? GlWallComposer::SINGLE : GlWallComposer::WALL); break;
        default: panel->dispatchXEvent(event(in)); break;
        }
        // Frames of up to ten minutes: any speed the bottom bar reaches.
        const double elapsed = in.flag() ? in.raw<uint16_t>() / 100.0 : in.byte() / 100.0;
        for (FocusableComponent* each : panels)
            if (each->isNeedUpdate(elapsed)) each->ugtUpdate(camera);
    }
    return 0;
}
