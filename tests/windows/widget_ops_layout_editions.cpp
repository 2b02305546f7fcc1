// Where the earlier WELKARA build's layouts differ from the installer's:
// style keys and client borders it does not read, and positions measured
// against the parent's whole size while sizes keep its client area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "Tavlet/tavlet.h"
#include "widget_world_win.h"

namespace {

#ifndef WELKARA
// The one switch that the expectations below use, so the same test bodies compile for both builds
// and differ only in the values they expect.
const bool kReadsEveryKey = true;
#else
const bool kReadsEveryKey = false;
#endif

class LayoutEditions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.ThemeRead());
        core = world.Lookup<ITavletCore>(Domain_TavletCore, IID_ITavletCore);
        parser = world.Lookup<IXmlParser>(Domain_GlobalService, IID_IXmlParser);
        ASSERT_TRUE(core && parser);
        // 400 x 300 with client borders of 10 on every side.
        parent.Attach(world.Create(ETavletClass_PopUp, 0x22, "", 0, 0, 400, 300));
        // Stops before the borders are set on a null widget. The pointer was attached, not
        // assigned, so it takes over the reference that Create returned.
        ASSERT_TRUE(parent);
        // The borders leave a client area of 380 x 280, which differs from the whole size in both
        // directions, so percentages reveal which of the two was used.
        parent->SetClientBorders(10, 10, 10, 10);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at an early assertion, so the parent may still be
        // null.
        if (parent) parent->Destroy();
    }

    CComPtr<IXmlElement> Element(const char* xml) {
        CComPtr<IXmlElement> root;
        EXPECT_TRUE(SUCCEEDED(parser->StringRead(xml, &root))) << xml;
        return root;
    }

    // Each widget becomes a child of the bordered parent. S_OK is expected in both builds, because
    // a key that is not read is ignored rather than refused.
    CComPtr<ITavlet> Build(const char* xml) {
        CComPtr<ITavlet> widget;
        EXPECT_EQ(S_OK, core->OBCreateTavlet(world.host, Element(xml), nullptr, parent, &widget)) << xml;
        return widget;
    }

    test_support::CWidgetWorld world;
    CComPtr<ITavletCore> core;
    CComPtr<IXmlParser> parser;
    CComPtr<ITavlet> parent;
};

TEST_F(LayoutEditions, StyleKeysOfTheLaterEditionOnly) {
    struct Case {
        const char* xml;
        DWORD bit;
    } cases[] = {
        {"<Label pos='0,0,100,40' text='Long' ellipsis='1'/>", ETavletStaticStyle_Ellipsis},
        {"<Scroll pos='0,0,20,100' silentDrag='1'/>", ETavletScrollStyle_CommitOnRelease},
    };
    for (const Case& c : cases) {
        CComPtr<ITavlet> widget = Build(c.xml);
        ASSERT_TRUE(widget) << c.xml;
        DWORD style = 0;
        widget->GetStyle(&style);
        // The bit must be set in one build and clear in the other, so a key read by the wrong
        // build fails as well.
        EXPECT_EQ(kReadsEveryKey, (style & c.bit) != 0) << c.xml;
    }
}

TEST_F(LayoutEditions, ClientBordersOfTheLaterEditionOnly) {
    // The same window without the key gives the borders that remain when the key is ignored, so no
    // number has to be assumed for the earlier build.
    CComPtr<ITavlet> plain = Build("<PopUp pos='0,0,100,100' frame='1'/>");
    CComPtr<ITavlet> bordered = Build("<PopUp pos='0,0,100,100' frame='1' clientBorders='1,2,3,4'/>");
    ASSERT_TRUE(plain && bordered);
    auto borders = [](ITavlet* widget) {
        int left = -1, top = -1, right = -1, bottom = -1;
        widget->GetClientBorders(&left, &top, &right, &bottom);
        return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
               std::to_string(bottom);
    };
    EXPECT_EQ(kReadsEveryKey ? "1,2,3,4" : borders(plain), borders(bordered));
}

TEST_F(LayoutEditions, PositionsAndSizesAgainstTheParent) {
    // The later edition measures both against the client area (380 x 280);
    // the earlier one positions against the whole 400 x 300.
    const int positionW = kReadsEveryKey ? 190 : 200, positionH = kReadsEveryKey ? 140 : 150;
    // `pos` asks for half the width and height at 0,0, and the origin 0.5 then moves x by half the
    // reference width, which is why x equals the width in the expected values. `size` serves the
    // OBGetSize calls below.
    CComPtr<IXmlElement> element = Element("<Label pos='0,0,50%,50%' size='50%' origin='0.5,0'/>");
    CComPtr<ITreeItem> item;
    CComPtr<INamedValues> values;
    // Reaches the element's attributes as named values, so both overloads are fed from the same
    // source and must agree.
    ASSERT_TRUE(SUCCEEDED(element->QueryInterface(IID_ITreeItem, reinterpret_cast<void**>(&item))));
    ASSERT_TRUE(SUCCEEDED(item->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values))));

    int x = -1, y = -1, w = -1, h = -1;
    ASSERT_EQ(S_OK, core->OBGetPosition(element, &x, &y, &w, &h, parent));
    EXPECT_EQ((std::vector<int>{positionW, 0, positionW, positionH}), (std::vector<int>{x, y, w, h}));
    // Reset so that results left by the first overload cannot pass for those of the second.
    x = y = w = h = -1;
    ASSERT_EQ(S_OK, core->OBGetPosition(values, &x, &y, &w, &h, parent));
    EXPECT_EQ((std::vector<int>{positionW, 0, positionW, positionH}), (std::vector<int>{x, y, w, h}));

    for (bool named : {false, true}) {
        w = h = -1;
        ASSERT_EQ(S_OK, named ? core->OBGetSize(values, &w, &h, parent) : core->OBGetSize(element, &w, &h, parent));
        // The single 50% applies to both directions, and both builds measure it against the client
        // area.
        EXPECT_EQ((std::vector<int>{190, 140}), (std::vector<int>{w, h})) << (named ? "named values" : "element");
    }
}

}  // namespace
