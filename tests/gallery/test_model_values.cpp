// Colours, menu rows and trees, icons, links and the gallery's exception.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/Color.h"
#include "model/Credit.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/Icon.h"
#include "model/IconSet.h"
#include "model/LabelItem.h"
#include "model/MenuTreeNode.h"

using namespace orbilan::gallery;

namespace {

// Checks the gallery's small value types through their public calls: colour arithmetic, label
// rows, the menu tree, the icon table, links, credits and the exception. Colour results are
// compared whole, and this helper turns them into text through operator<< for the failure
// messages. Ownership is checked by handing over heap objects and counting destructor calls in one
// shared counter, which a test must zero before it starts. The tree tests compare node addresses,
// so a copied node would not pass for the original.
std::string text(const Color& c) {
    std::ostringstream out;
    out << c;
    return out.str();
}

struct ColorCase {
    const char* what;
    Color result;
    Color expected;
};

TEST(ColorTest, ConstructionAndArithmetic) {
    // The sums run while the table is built; the loop just compares. 200 + 100 = 300 clamps to
    // 255, while alphas 10 and 20 give 255 instead of 30. Scaling keeps alpha: 100 * 2.6 = 260
    // clamps to 255 and 33 stays. 2147483647 doubled does not fit an int, so the parts cannot be
    // added as plain ints before clamping.
    const ColorCase cases[] = {
        {"default", Color(), Color(0, 0, 0, 255)},
        {"from 0x123456", Color(0x123456), Color(18, 52, 86, 255)},
        {"high byte ignored", Color((int)0xFF010203), Color(1, 2, 3, 255)},
        {"four ints unclamped", Color(300, -4, 0, 0), Color(300, -4, 0, 0)},
        {"sum clamps, alpha opaque", Color(200, 100, 50, 10) + Color(100, 200, 10, 20),
         Color(255, 255, 60, 255)},
        {"difference clamps", Color(10, 10, 10, 7) - Color(20, 5, 10, 9), Color(0, 5, 0, 255)},
        {"sum of out-of-range parts", Color(-50, 2147483647, 0, 1) + Color(-50, 2147483647, 0, 1),
         Color(0, 255, 0, 255)},
        {"times 2.6", Color(100, 100, 100, 33) * 2.6f, Color(255, 255, 255, 33)},
        {"times 0.5 truncates", Color(3, 5, 7, 1) * 0.5f, Color(1, 2, 3, 1)},
        {"times -1", Color(10, 200, 255, 77) * -1.0f, Color(0, 0, 0, 77)},
        {"times a huge factor", Color(1, 0, 2, 5) * 1e30f, Color(255, 0, 255, 5)},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what << ": " << text(c.result);
    }
}

TEST(ColorTest, EqualityComparesAlphaToo) {
    EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 3, 5));
    EXPECT_FALSE(Color(1, 2, 3, 4) == Color(1, 2, 3, 5));
    EXPECT_EQ(Color(1, 2, 3, 4), Color(1, 2, 3, 4));
}

TEST(ColorTest, WritesItsComponents) {
    EXPECT_EQ(text(Color(18, 52, -86, 255)), "Color [r = 18, g = 52, b = -86, a = 255]");
}

TEST(LabelItemTest, KeepsTextAndIcon) {
    LabelItem empty;
    EXPECT_EQ(empty.getText(), "");
    EXPECT_EQ(empty.getIcon(), nullptr);
    LabelItem row(new Icon(42), "Pictures");
    EXPECT_EQ(row.getText(), "Pictures");
    ASSERT_NE(row.getIcon(), nullptr);
    EXPECT_EQ(row.getIcon()->getId(), 42u);
    EXPECT_EQ(row.getIcon()->getType(), UUID::ICON);
    EXPECT_EQ(row.getIcon()->getValue(), row.getIcon());
}

// Lists the children in index order as borrowed pointers, so comparing two lists checks identity
// and order at once.
std::vector<MenuTreeNode*> children(const MenuTreeNode& node) {
    std::vector<MenuTreeNode*> list;
    for (unsigned i = 0; i < node.numChildren(); ++i) list.push_back(node.getChildAt(i));
    return list;
}

TEST(MenuTreeNodeTest, NewNodeIsAnUnattachedLeaf) {
    MenuTreeNode node;
    EXPECT_EQ(node.getText(), "");
    EXPECT_EQ(node.getLink(), "");
    EXPECT_EQ(node.icon, nullptr);
    EXPECT_EQ(node.getParent(), nullptr);
    EXPECT_TRUE(node.isLeaf());
    EXPECT_EQ(node.getDefaultChildIndex(), -1);
    EXPECT_EQ(node.getChildAt(0), nullptr);
}

TEST(MenuTreeNodeTest, ChildMovesAndReAdds) {
    // The parents live on the stack and the children on the heap because a parent deletes the
    // children it still holds. Here x goes with a, y goes in b.deleteAllChildren(), and z, once
    // removed, is deleted by hand.
    MenuTreeNode a, b;
    MenuTreeNode* x = new MenuTreeNode("x", nullptr, "link-x");
    MenuTreeNode* y = new MenuTreeNode("y", new Icon(3), "link-y");
    MenuTreeNode* z = new MenuTreeNode();
    a.addChild(x);
    a.addChild(y);
    a.addChild(z);
    EXPECT_EQ(children(a), (std::vector<MenuTreeNode*>{x, y, z}));
    // With three children the valid indexes are 0 to 2; one past the end gives null.
    EXPECT_EQ(a.getChildAt(3), nullptr);
    EXPECT_FALSE(a.isLeaf());

    // Re-adding keeps one entry at the old place.
    a.addChild(x);
    EXPECT_EQ(children(a), (std::vector<MenuTreeNode*>{x, y, z}));
    EXPECT_EQ(x->getParent(), &a);

    // Adding to another parent moves the child.
    b.addChild(y);
    EXPECT_EQ(children(a), (std::vector<MenuTreeNode*>{x, z}));
    EXPECT_EQ(children(b), (std::vector<MenuTreeNode*>{y}));
    EXPECT_EQ(y->getParent(), &b);

    // Removing a node that is not a child changes nothing but clears a
    // parent that names this node.
    MenuTreeNode stray;
    EXPECT_FALSE(a.removeChild(&stray));
    EXPECT_EQ(children(a), (std::vector<MenuTreeNode*>{x, z}));
    // The parent of y is b, not a, so the failed removal must leave that pointer alone.
    EXPECT_FALSE(a.removeChild(y));
    EXPECT_EQ(y->getParent(), &b);

    EXPECT_TRUE(a.removeChild(z));
    EXPECT_EQ(z->getParent(), nullptr);
    EXPECT_EQ(children(a), (std::vector<MenuTreeNode*>{x}));
    delete z;

    b.deleteAllChildren();
    EXPECT_TRUE(b.isLeaf());
    // a deletes x when it goes.
}

TEST(MenuTreeNodeTest, SettersReplaceTheIcon) {
    MenuTreeNode node("t", new Icon(1), "l");
    node.setIcon(new Icon(2));
    ASSERT_NE(node.getIcon(), nullptr);
    EXPECT_EQ(node.getIcon()->getId(), 2u);
    node.setText(static_cast<const char*>(nullptr));
    node.setLink("http://x/");
    // Stored as given: the node has no children, yet index 7 is kept.
    node.setDefaultChildIndex(7);
    EXPECT_EQ(node.getText(), "");
    EXPECT_EQ(node.getLink(), "http://x/");
    EXPECT_EQ(node.getDefaultChildIndex(), 7);
}

int g_iconsDeleted = 0;

// Counts deletions made through an Icon pointer, which works because Icon's destructor is virtual,
// as the override requires.
class CountedIcon : public Icon {
public:
    explicit CountedIcon(unsigned id) : Icon(id) {}
    ~CountedIcon() override { ++g_iconsDeleted; }
};

// The count goes 0, then 1 when the second icon displaces the first, stays 1 when the same icon is
// put again, and reaches 3 when the set goes out of scope with two icons left.
TEST(IconSetTest, PutReplacesAndDeletes) {
    g_iconsDeleted = 0;
    {
        IconSet set;
        EXPECT_EQ(set.get(IconSet::BROKEN_IMAGE), nullptr);
        Icon* first = new CountedIcon(1);
        Icon* second = new CountedIcon(2);
        set.put(IconSet::LOADING, first);
        EXPECT_EQ(set.get(IconSet::LOADING), first);
        set.put(IconSet::LOADING, second);
        EXPECT_EQ(g_iconsDeleted, 1);
        EXPECT_EQ(set.get(IconSet::LOADING), second);
        set.put(IconSet::LOADING, second);  // the same icon again stays
        EXPECT_EQ(g_iconsDeleted, 1);
        set.put(IconSet::NAVIGATION_BAR_LAST, new CountedIcon(3));
        // A copy of the map, so operator[] below cannot add entries to the set itself.
        auto map = set.getIconMap();
        EXPECT_EQ(map.size(), 2u);
        EXPECT_EQ(map[IconSet::LOADING], second);
        EXPECT_EQ(set.get(IconSet::SCROLLBAR_MIDDLE), nullptr);
    }
    EXPECT_EQ(g_iconsDeleted, 3);
}

// Pins the enum's numbers: a name inserted before STAR, for example, would move STAR from 38 to 39
// and shift the names that follow it.
TEST(IconSetTest, NumbersFollowThePictureList) {
    const std::pair<IconSet::ICON_NAME, int> cases[] = {
        {IconSet::SCROLLBAR_MIDDLE, 0},        {IconSet::SIDE_MENU_TOP_TITLE, 8},
        {IconSet::BROKEN_IMAGE, 9},            {IconSet::WALL_LOADING_LIGHT, 13},
        {IconSet::BOTTOM_BAR_SLIDESHOW_CLICK, 30}, {IconSet::LOADING_WINDOW_LIGHT_0, 35},
        {IconSet::LOADING_WINDOW_BG_NO_PROGRESS, 37}, {IconSet::STAR, 38},
        {IconSet::STAR_EMPTY, 39},             {IconSet::VIDEO_PLAYBACK, 46},
        {IconSet::ALBUM, 47},                  {IconSet::SEARCH_MENU_MORE, 59},
        {IconSet::SLIDESHOW_BOTTOM_TOP_LINE, 66}, {IconSet::SLIDESHOW_PLAYER_MO_HOVER, 91},
        {IconSet::LOGO_WITH_NAME, 92},         {IconSet::LOADING, 93},
        {IconSet::NAVIGATION_BAR_FIRST, 94},   {IconSet::NAVIGATION_BAR_LAST, 174},
    };
    for (const auto& c : cases) EXPECT_EQ((int)c.first, c.second);
}

TEST(LinkAndCreditTest, OwnTheirIconsAndValues) {
    g_iconsDeleted = 0;
    {
        HyperLink textLink("More", "http://a/", 5);
        EXPECT_TRUE(textLink.isTextLink());
        EXPECT_EQ(textLink.getIcon(), nullptr);
        EXPECT_EQ(textLink.getId(), 5u);
        EXPECT_EQ(textLink.getType(), UUID::HYPERLINK);
        HyperLink iconLink(new CountedIcon(9), "http://b/", 6);
        EXPECT_FALSE(iconLink.isTextLink());
        EXPECT_EQ(iconLink.getText(), "");
        EXPECT_EQ(iconLink.getHref(), "http://b/");
        EXPECT_EQ(iconLink.getValue(), &iconLink);
        Credit credit(3.5, 8);
        // The credit takes ownership through this plain field. Its icon and the one in iconLink
        // make the two deletions counted after the scope.
        credit.first = new CountedIcon(1);
        EXPECT_EQ(credit.getRating(), 3.5);
        EXPECT_EQ(credit.getId(), 8u);
        EXPECT_EQ(credit.getType(), UUID::CREDIT);
    }
    EXPECT_EQ(g_iconsDeleted, 2);
}

TEST(GalleryExceptionTest, CopiesItsMessage) {
    std::string message = "first";
    GalleryException e(message.c_str());
    // An exception that had kept the caller's pointer would now show the new text or point at
    // freed memory.
    message = "changed";
    EXPECT_STREQ(e.what(), "first");
    EXPECT_EQ(e.getExceptionCode(), 0);

    GalleryException coded(7, "coded");
    GalleryException copy(coded);
    // Changing the source after the copy shows that the two do not share their message.
    coded.setMessage("moved on");
    EXPECT_STREQ(copy.what(), "coded");
    EXPECT_EQ(copy.getExceptionCode(), 7);
    EXPECT_STREQ(coded.what(), "moved on");

    coded.setMessage(nullptr);
    EXPECT_STREQ(coded.what(), "");
    // The temporary lives until the end of the full expression, so the pointer from what() is
    // still valid during the comparison.
    EXPECT_STREQ(GalleryException(nullptr).what(), "");

    try {
        throw GalleryException(3, "thrown");
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "thrown");
    }
}

}  // namespace
