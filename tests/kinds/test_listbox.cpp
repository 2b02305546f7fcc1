// List box rows, selection, top index, keys, pointer and scroll bar; the
// drop list opened and chosen by keys and by the pointer.
#include "kinds_support.h"

using namespace kinds_test;

namespace {

// Fixture for the list box tests. List builds the window, its recorder and the list. The tests
// then act through the public interface or Feed, and compare return codes, private state and the
// recorded messages.
class ListBoxTest : public KindsTest {
protected:
    // A child list box of `rows` rows showing four rows of 20 pixels, in a
    // window whose owner records the list's notifications.
    ITavletListBox* List(int rows, DWORD style = 0) {
        // Each call creates another window and fills owner with that window's recorder, so a test
        // that calls List twice sees only the newer recorder and window through these members.
        window = Window(&owner);
        ITavletListBox* lb = Make<ITavletListBox>(ETavletClass_ListBox, ETavletStyle_Visible | ETavletStyle_Child | style,
                                                  "", 100, 100, 300, 80, window, 7);
        // A fixed row height makes the pixel arithmetic of the pointer tests independent of the
        // theme's font: 80 / 20 = 4 visible rows.
        EXPECT_EQ(lb->SetItemHeight(20), S_OK);
        for (int i = 0; i < rows; ++i) lb->AddString(("row " + std::to_string(i)).c_str(), nullptr);
        // Adding the rows already moves the selection (the first row added becomes selected), so
        // the record is emptied to leave just what the test itself causes.
        owner->messages.clear();
        return lb;
    }

    // Starts from -2 because -1 is a real answer, meaning no selection. A call that fails to write
    // its result therefore cannot pass for an empty selection.
    static int Sel(ITavletListBox* lb) {
        int v = -2;
        lb->GetCurSel(&v);
        return v;
    }
    static int Top(ITavletListBox* lb) {
        int v = -2;
        lb->GetTopIndex(&v);
        return v;
    }
    // The bar is a child the list makes for itself and the public interface has no getter for it
    // here, so it is read from the private data.
    static ITavlet* ScrollOf(ITavlet* lb) { return Obj(lb)->m_data.listbox->scroll; }
    static bool Visible(ITavlet* t) { return Obj(t)->IsVisible() != FALSE; }

    // The order matters: the changing notice comes before the change notice. Both carry identifier
    // 7, the one List gives its list box, so tests that build other controls spell out their own
    // pairs.
    std::vector<Message> SelPair() const { return {Notice(7, ETavletNotify_SelChanging), Notice(7, ETavletNotify_SelChange)}; }

    CRecorder* owner = nullptr;
    ITavlet* window = nullptr;
};

// Inserting keeps the selection on the same row silently, while deleting the selected row has to
// pick another and tell the owner. An index outside the rows appends on insert but is an error for
// the other operations.
TEST_F(ListBoxTest, RowsAndSelectionFollowInsertAndDelete) {
    ITavletListBox* lb = List(0);
    int index = -1;
    EXPECT_EQ(lb->AddString("first", &index), S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Sel(lb), 0);
    EXPECT_EQ(lb->InsertString(-1, "last", &index), S_OK);
    EXPECT_EQ(index, 1);
    // 99 is past the two existing rows, so the row is appended and the index returned is the real
    // one, 2.
    EXPECT_EQ(lb->InsertString(99, "after", &index), S_OK);
    EXPECT_EQ(index, 2);
    const char* text = nullptr;
    ASSERT_EQ(lb->GetString(2, &text), S_OK);
    EXPECT_STREQ(text, "after");

    ASSERT_EQ(lb->SetCurSel(1), S_OK);
    owner->messages.clear();
    // Rows are first, last, after with row 1 selected. A new row 0 pushes "last" to index 2 and
    // the selection goes with it; the selected text is unchanged, hence no notices.
    EXPECT_EQ(lb->InsertString(0, "top", nullptr), S_OK);
    EXPECT_EQ(Sel(lb), 2) << "inserting above the selection moves it down";
    EXPECT_TRUE(owner->messages.empty()) << "without notifications";

    EXPECT_EQ(lb->SetItemData(3, 42), S_OK);
    DWORD data = 0;
    EXPECT_EQ(lb->GetItemData(3, &data), S_OK);
    EXPECT_EQ(data, 42u);
    int count = 0;
    lb->GetCount(&count);
    // With four rows this tries -1 and 4, the nearest index on either side of the valid range 0 to
    // 3.
    for (int bad : {-1, count}) {
        EXPECT_EQ(lb->SetCurSel(bad), E_FAIL) << bad;
        EXPECT_EQ(lb->GetString(bad, &text), E_FAIL) << bad;
        EXPECT_EQ(lb->SetString(bad, "x"), E_FAIL) << bad;
        EXPECT_EQ(lb->GetItemData(bad, &data), E_FAIL) << bad;
        EXPECT_EQ(lb->DeleteString(bad), E_FAIL) << bad;
    }

    // Deleting the selected last row selects the new last row.
    ASSERT_EQ(lb->SetCurSel(3), S_OK);
    owner->messages.clear();
    EXPECT_EQ(lb->DeleteString(3), S_OK);
    EXPECT_EQ(Sel(lb), 2);
    // Unlike the insertion above, the selection now rests on a different row, so the pair is sent.
    EXPECT_EQ(owner->messages, SelPair());
    // Three rows are left, and removing row 0 three times empties the list whichever row is
    // selected in between.
    lb->DeleteString(0);
    lb->DeleteString(0);
    lb->DeleteString(0);
    EXPECT_EQ(Sel(lb), -1) << "deleting the only row";
}

TEST_F(ListBoxTest, HotItemAndReset) {
    ITavletListBox* lb = List(10);
    // Ten rows end at index 9, so 10 is out of range. The hot item accepts that and becomes -1,
    // with notices, where SetCurSel would return E_FAIL.
    EXPECT_EQ(lb->SetHotItem(10), S_OK);
    // Starts at 0 so that the -1 expected below must have been written by the call.
    int hot = 0;
    lb->GetHotItem(&hot);
    EXPECT_EQ(hot, -1);
    EXPECT_EQ(owner->messages,
              (std::vector<Message>{Notice(7, ETavletNotify_HotChanging), Notice(7, ETavletNotify_HotChange)}));

    // Selection and top index are both moved off 0 first; otherwise the zeros checked after the
    // reset would prove nothing.
    ASSERT_EQ(lb->SetCurSel(5), S_OK);
    ASSERT_EQ(lb->SetTopIndex(3), S_OK);
    EXPECT_TRUE(Visible(ScrollOf(lb)));
    EXPECT_EQ(lb->ResetContent(), S_OK);
    int count = -1;
    lb->GetCount(&count);
    EXPECT_EQ(count, 0);
    // After a reset the selection reads 0 although there are no rows, whereas deleting the rows
    // one by one ends at -1. Code that reads the selection has to look at the count as well.
    EXPECT_EQ(Sel(lb), 0);
    EXPECT_EQ(Top(lb), 0);
    EXPECT_FALSE(Visible(ScrollOf(lb)));
}

TEST_F(ListBoxTest, TopIndexStaysWithinTheRows) {
    ITavletListBox* lb = List(10);
    int visible = 0;
    lb->GetVisibleCount(&visible);
    ASSERT_EQ(visible, 4);
    EXPECT_TRUE(Visible(ScrollOf(lb)));
    // The limit is rows minus visible rows, 10 - 4 = 6, so 100 is accepted and cut to 6 and the
    // last page stays full.
    EXPECT_EQ(lb->SetTopIndex(100), S_OK);
    EXPECT_EQ(Top(lb), 6);

    // Ten rows showing four, top index 6: deleting row 9 pulls it to 5.
    EXPECT_EQ(lb->DeleteString(9), S_OK);
    EXPECT_EQ(Top(lb), 5);
}

// A rejected height must leave the old one in force: still 80 / 20 = 4 rows after the two errors,
// then 80 / 40 = 2 once a valid height is set.
TEST_F(ListBoxTest, RowHeightMustBePositive) {
    ITavletListBox* lb = List(10);
    EXPECT_EQ(lb->SetItemHeight(0), E_INVALIDARG);
    EXPECT_EQ(lb->SetItemHeight(-5), E_INVALIDARG);
    int visible = 0;
    lb->GetVisibleCount(&visible);
    EXPECT_EQ(visible, 4);
    EXPECT_EQ(lb->SetItemHeight(40), S_OK);
    lb->GetVisibleCount(&visible);
    EXPECT_EQ(visible, 2);
}

// Reading stops at the first part that is not a number and the remaining margins stay 0. In
// "3,x,5,6" the 5 and 6 are therefore dropped although they would parse.
TEST_F(ListBoxTest, ItemMarginsKeepTheNumbersThatParse) {
    struct Case {
        const char* text;
        int margins[4];
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}},
        {"4,5", {4, 5, 0, 0}},
        {"7", {7, 0, 0, 0}},
        {"3,x,5,6", {3, 0, 0, 0}},
        {"none", {0, 0, 0, 0}},
    };
    IXmlElement* section = nullptr;
    ASSERT_EQ(theme->GetCustomTheme("ListBoxs", &section), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The attribute has to be set before the list is made, and each case makes a new list,
        // because the margins are taken from the theme during creation.
        ASSERT_EQ(section->SetAttribute("itemMargins", c.text), S_OK);
        ITavlet* lb = Make<ITavlet>(ETavletClass_ListBox, ETavletStyle_Visible, "", 0, 0, 300, 80);
        ASSERT_TRUE(lb);
        const _tagSListBoxData* data = Obj(lb)->m_data.listbox;
        EXPECT_EQ(std::vector<int>(data->nItemMargins, data->nItemMargins + 4),
                  std::vector<int>(c.margins, c.margins + 4));
        // Only the second and fourth margins add to the row height: "1,2,3,4" gives the font
        // height plus 6, "4,5" the font height plus 5.
        EXPECT_EQ(data->nItemHeight, data->nFontHeight + c.margins[1] + c.margins[3]);
    }
    // GetCustomTheme handed out a reference, which the test has to give back.
    section->Release();
}

TEST_F(ListBoxTest, ScrollBarWithoutTravelTakesClicksAndDrags) {
    window = Window(&owner);
    // A range of one value and a thumb as long as the bar leave the thumb
    // nowhere to go: clicks and drags keep the position.
    ITavletScroll* bar = Make<ITavletScroll>(ETavletClass_Scroll, ETavletStyle_Visible | ETavletStyle_Child, "", 0, 0,
                                             24, 200, window, 9);
    bar->SetScrollRange(0, 0);
    bar->SetFullness(1.0f);
    Feed(window, Mouse(EInputCode_MouseDown, 12, 100));
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Click, 12, 100)), S_OK);
    // After the press, records go straight to the bar, as a captured pointer would deliver them.
    // The bar sits at 0, 0 of the window, so the same numbers fit both coordinate systems.
    Feed(bar, Mouse(EInputCode_MouseMove, 12, 150));
    Feed(bar, Mouse(EInputCode_MouseUp, 12, 150));
    int pos = -1;
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 0);
}

// Ten rows do not fit in four, which shows the bar in a list without this style, so only the style
// can account for the hidden bar.
TEST_F(ListBoxTest, NoScrollStyleNeverShowsTheBar) {
    ITavletListBox* lb = List(10, ETavletListBoxStyle_NoScroll);
    EXPECT_FALSE(Visible(ScrollOf(lb)));
}

// Keys move the selection and scroll just enough of the list to keep it in view. A key that cannot
// move the selection returns S_FALSE and sends no notices.
TEST_F(ListBoxTest, MovementKeys) {
    struct Case {
        int first, sel, key;
        HRESULT result;
        int wantSel, wantFirst;
    };
    // The page cases fit a step of four rows for selection and top index, then a limit. PageDown
    // from 7 with top 4 gives 11 and 8, cut to 9 and 6; PageUp from 9 with top 6 gives 5 and 2.
    // Single steps scroll by one when the row leaves the view: Down to row 4 needs top 4 - 3 = 1.
    const Case cases[] = {
        {4, 7, EInputCode_PageDown, S_OK, 9, 6},
        {0, 0, EInputCode_Up, S_FALSE, 0, 0},       // already at the top: the parent may move on
        {0, 3, EInputCode_Down, S_OK, 4, 1},        // kept visible
        {6, 9, EInputCode_Down, S_FALSE, 9, 6},
        {6, 9, EInputCode_PageUp, S_OK, 5, 2},
        {0, 2, EInputCode_PageUp, S_OK, 0, 0},
        {2, 2, EInputCode_Up, S_OK, 1, 1},
    };
    for (const Case& c : cases) {
        ITavletListBox* lb = List(10);
        // In each case the selected row lies within the four rows from first, so setting the
        // selection afterwards has no need to scroll away from the top index set here.
        lb->SetTopIndex(c.first);
        lb->SetCurSel(c.sel);
        owner->messages.clear();
        EXPECT_EQ(Feed(lb, Key(c.key)), c.result) << c.key << " from " << c.sel;
        EXPECT_EQ(Sel(lb), c.wantSel) << c.key << " from " << c.sel;
        EXPECT_EQ(Top(lb), c.wantFirst) << c.key << " from " << c.sel;
        if (c.wantSel != c.sel) EXPECT_EQ(owner->messages, SelPair());
        else EXPECT_TRUE(owner->messages.empty());
    }
}

TEST_F(ListBoxTest, ReturnChoosesAndReleasesAreIgnored) {
    ITavletListBox* lb = List(10);
    lb->SetCurSel(3);
    owner->messages.clear();
    // Return leaves the selection alone and sends a command whose value is the selected row, 3.
    EXPECT_EQ(Feed(lb, Key(13)), S_OK);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(7, 3)}));
    owner->messages.clear();
    // S_FALSE hands the record on; taking releases or Tab here would keep them from whoever
    // handles them next.
    EXPECT_EQ(Feed(lb, Key(EInputCode_Release)), S_FALSE);
    EXPECT_EQ(Feed(lb, Key(9)), S_FALSE) << "no kind acts on Tab";
    EXPECT_TRUE(owner->messages.empty());
}

TEST_F(ListBoxTest, PointerChoosesRowsAndWheelScrolls) {
    ITavletListBox* lb = List(10);
    // Rows are 20 pixels; the list sits at 100, 100 of the window's client area.
    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseDown, 150, 145)), S_FALSE);
    // 145 - 100 = 45 pixels into the list, and 45 / 20 gives row 2. The press alone is not taken;
    // the click selects.
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Click, 150, 145)), S_OK);
    EXPECT_EQ(Sel(lb), 2);
    EXPECT_EQ(owner->messages, SelPair());

    owner->messages.clear();
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Click, 150, 145)), S_OK);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(7, 2)})) << "a click on the selected row chooses it";

    // One wheel step scrolls three rows: 0 to 3, then 3 to 6, which is the limit for ten rows
    // showing four.
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 150, 145, 0, 1)), S_OK);
    EXPECT_EQ(Top(lb), 3);
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 150, 145, 0, 1)), S_OK);
    EXPECT_EQ(Top(lb), 6);
    // Fed to the list itself, so that S_FALSE is the list's own answer and not the window's.
    EXPECT_EQ(Feed(lb, Mouse(EInputCode_Wheel, 150, 145, 0, 1)), S_FALSE) << "at the end";
    EXPECT_EQ(Feed(window, Mouse(EInputCode_Wheel, 150, 145, 0, -1)), S_OK);
    EXPECT_EQ(Top(lb), 3);

    // Below the last row of a short list: taken, nothing changes.
    ITavletListBox* shortList = List(2);
    owner->messages.clear();
    // 170 - 100 = 70 pixels would be row 3, but two rows end at 40 pixels.
    Feed(shortList, Mouse(EInputCode_MouseDown, 150, 170));
    EXPECT_EQ(Feed(shortList, Mouse(EInputCode_Click, 150, 170)), S_OK);
    EXPECT_EQ(Sel(shortList), 0);
    EXPECT_TRUE(owner->messages.empty());
}

// With these two styles a move alone selects the row below the pointer (25 / 20 is row 1), and one
// click both selects and chooses. Without them the choice takes a second click on the selected
// row.
TEST_F(ListBoxTest, SelectionFollowsThePointerAndAClickChooses) {
    ITavletListBox* lb = List(10, ETavletListBoxStyle_TrackPointer | ETavletListBoxStyle_NotifyClick);
    EXPECT_EQ(Feed(lb, Mouse(EInputCode_MouseMove, 150, 125)), S_OK);
    EXPECT_EQ(Sel(lb), 1);
    EXPECT_EQ(owner->messages, SelPair());
    owner->messages.clear();
    Feed(lb, Mouse(EInputCode_MouseDown, 150, 165));
    EXPECT_EQ(Feed(lb, Mouse(EInputCode_Click, 150, 165)), S_OK);
    // Row 3 (65 / 20) differs from row 1, so the selection pair comes first and the command with
    // the new row follows it.
    std::vector<Message> want = SelPair();
    want.push_back(Command(7, 3));
    EXPECT_EQ(owner->messages, want);
}

TEST_F(ListBoxTest, ScrollThumbPressAndDragMoveTheTopIndex) {
    ITavletListBox* lb = List(10);
    ITavlet* scroll = ScrollOf(lb);
    DFBRectangle bar;
    Obj(scroll)->GetRect(&bar);
    int tw = 0, th = 0;
    // The thumb is drawn from this image, so its height tells where the thumb ends and how far it
    // can travel.
    IDirectFBSurface* thumb = Obj(scroll)->m_surfaceBgNormal;
    ASSERT_NE(thumb, nullptr);
    thumb->GetSize(thumb, &tw, &th);
    ASSERT_GT(th, 0);
    // A thumb as long as the bar would have no travel, and the drag below could not change
    // anything.
    ASSERT_LT(th, bar.h);

    // Pressing beside the thumb takes nothing; on the thumb captures.
    // The list's records are in the window's client coordinates, the
    // captured bar's in the list's.
    const int x = bar.x + bar.w / 2;
    // The top index is 0, so the thumb is at the upper end and a point two pixels above the lower
    // end lies beside it.
    EXPECT_EQ(Feed(lb, Mouse(EInputCode_MouseDown, 100 + x, 100 + bar.y + bar.h - 2)), S_FALSE);
    EXPECT_TRUE(desktop->captures.empty());
    // The press takes the thumb by its middle. That grip is what makes the later middle position
    // come out exactly.
    Feed(lb, Mouse(EInputCode_MouseDown, 100 + x, 100 + bar.y + th / 2));
    ASSERT_EQ(desktop->captures, std::vector<ITavlet*>{scroll});
    EXPECT_TRUE(Obj(scroll)->HasState(ETavletState_Pressed));

    // Moves reach the captured bar even beyond it: to the bottom end, then
    // back to the middle.
    Feed(scroll, Mouse(EInputCode_MouseMove, x, bar.y + bar.h + 40));
    EXPECT_EQ(Top(lb), 6);
    // Held by its middle, the thumb is centred when the pointer is at bar.h / 2. That is half the
    // travel, so half of 6: top index 3.
    Feed(scroll, Mouse(EInputCode_MouseMove, x, bar.y + bar.h / 2));
    EXPECT_EQ(Top(lb), 3);
    Feed(scroll, Mouse(EInputCode_MouseUp, x, bar.y + bar.h / 2));
    // The second entry, a null, is the release of the capture.
    EXPECT_EQ(desktop->captures, (std::vector<ITavlet*>{scroll, nullptr}));
    EXPECT_FALSE(Obj(scroll)->HasState(ETavletState_Pressed));
}

// With this style a drag moves only the drawn thumb, kept as a pixel offset, and the position is
// set once on release. The list's own bar in the test above scrolls during the drag instead.
TEST_F(ListBoxTest, CommitOnReleaseKeepsThePositionWhileDragging) {
    window = Window(&owner);
    ITavletScroll* bar = Make<ITavletScroll>(ETavletClass_Scroll,
                                             ETavletStyle_Visible | ETavletStyle_Child | ETavletScrollStyle_CommitOnRelease,
                                             "", 0, 0, 24, 200, window, 9);
    bar->SetScrollRange(0, 10);
    bar->SetFullness(0.2f);
    int pos = -1;
    Feed(window, Mouse(EInputCode_MouseDown, 12, 5));
    ASSERT_TRUE(Obj(bar)->HasState(ETavletState_Pressed));
    Feed(bar, Mouse(EInputCode_MouseMove, 12, 180));
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 0) << "not committed while dragging";
    EXPECT_GT(Obj(bar)->m_data.scroll->nOffsetPixel, 0) << "the drawn thumb follows";
    // A release near the lower end commits the end of the range, 10, and the offset returns to 0
    // because the thumb is now drawn from the position itself.
    Feed(bar, Mouse(EInputCode_MouseUp, 12, 199));
    bar->GetScrollPos(&pos);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(Obj(bar)->m_data.scroll->nOffsetPixel, 0);
    EXPECT_EQ(owner->messages, (std::vector<Message>{Command(9, 10)})) << "one position, on the release";
}

// ---- drop list -----------------------------------------------------------------

class DropListTest : public ListBoxTest {
protected:
    // Identifier 5 at 50, 50, with the bottom edge at 90. The optional recorder own hears the
    // inner list, while the window's recorder hears the drop list. Messages are not cleared here,
    // so tests that compare them clear them first.
    ITavletDropList* Drop(CRecorder* own) {
        window = Window(&owner);
        ITavletDropList* dl = Make<ITavletDropList>(ETavletClass_DropList, ETavletStyle_Visible | ETavletStyle_Child |
                                                                              ETavletStyle_NeedFocus,
                                                    "", 50, 50, 200, 40, window, 5, own);
        for (const char* s : {"red", "green", "blue"}) dl->AddString(s, nullptr);
        return dl;
    }
    static ITavlet* Popup(ITavlet* dl) { return Obj(dl)->m_data.droplist->lb; }

    // Hides the base class's Top(lb) within this class. The reference from GetFocusedConsumer is
    // dropped at once, so the result is for comparing only and may be null.
    IOBInputConsumer* Top() {
        IOBInputConsumer* c = nullptr;
        input->GetFocusedConsumer(&c);
        if (c) c->Release();
        return c;
    }
    // The cast is needed because the consumer base may lie at another address inside the object
    // than the ITavlet base; the raw pointers need not compare equal.
    static IOBInputConsumer* ConsumerOf(ITavlet* t) { return static_cast<IOBInputConsumer*>(Obj(t)); }
};

TEST_F(DropListTest, ReturnOpensDownAndReturnChoose) {
    CRecorder* own = NewRecorder();
    ITavletDropList* dl = Drop(own);
    // The window must come first: it is the consumer that receives dispatched keys, and it passes
    // them to its focused child.
    window->SetFocus();
    dl->SetFocus();
    ASSERT_EQ(Top(), ConsumerOf(window));

    EXPECT_EQ(Dispatch(Key(13)), S_FALSE) << "opening leaves the record not taken";
    ITavlet* popup = Popup(dl);
    EXPECT_TRUE(Visible(popup));
    EXPECT_EQ(Top(), ConsumerOf(popup)) << "the open list has the keys";
    int x = 0, y = 0, wx = 0, wy = 0;
    Obj(popup)->GetPosition(&x, &y, nullptr, nullptr);
    // The drop list is 40 pixels high, so 0, 40 is its lower left corner, given in screen
    // coordinates like the popup's position.
    dl->ClientToScreen(0, 40, &wx, &wy);
    EXPECT_EQ(x, wx);
    EXPECT_EQ(y, wy) << "opened below the drop list";

    // Opening sends messages of its own; clearing them lets the first four entries be the row
    // moves.
    own->messages.clear();
    owner->messages.clear();
    // Two steps that end on row 2 mean the inner list began on row 0, even though the drop list
    // had no choice yet.
    EXPECT_EQ(Dispatch(Key(EInputCode_Down)), S_OK);
    EXPECT_EQ(Dispatch(Key(EInputCode_Down)), S_OK);
    EXPECT_EQ(Dispatch(Key(13)), S_OK);

    EXPECT_FALSE(Visible(popup));
    EXPECT_EQ(Top(), ConsumerOf(window));
    int sel = -1;
    dl->GetCurSel(&sel);
    EXPECT_EQ(sel, 2);
    // The drop list's owner hears its list's row changes and then the
    // choice; the window hears the drop list's own selection change.
    ASSERT_GE(own->messages.size(), 5u);
    // Only the first four and the last entry are compared, since closing may put other messages
    // between them. The inner list reports under its own identifier, 0x10000, not under 5.
    const std::vector<Message> moves(own->messages.begin(), own->messages.begin() + 4);
    EXPECT_EQ(moves, (std::vector<Message>{Notice(0x10000, ETavletNotify_SelChanging),
                                            Notice(0x10000, ETavletNotify_SelChange),
                                            Notice(0x10000, ETavletNotify_SelChanging),
                                            Notice(0x10000, ETavletNotify_SelChange)}));
    EXPECT_EQ(own->messages.back(), Command(0x10000, 2));
    EXPECT_EQ(owner->messages,
              (std::vector<Message>{Notice(5, ETavletNotify_SelChanging), Notice(5, ETavletNotify_SelChange)}));
}

TEST_F(DropListTest, EscapeClosesWithoutChoosing) {
    CRecorder* own = NewRecorder();
    ITavletDropList* dl = Drop(own);
    dl->SetCurSel(1);
    window->SetFocus();
    dl->SetFocus();
    Dispatch(Key(' '));
    ITavlet* popup = Popup(dl);
    ASSERT_TRUE(Visible(popup));
    int listSel = -1;
    static_cast<ITavletListBox*>(popup)->GetCurSel(&listSel);
    EXPECT_EQ(listSel, 1) << "the open list starts on the drop list's row";
    Dispatch(Key(EInputCode_Down));
    Dispatch(Key(EInputCode_Escape));
    EXPECT_FALSE(Visible(popup));
    int sel = -1;
    dl->GetCurSel(&sel);
    EXPECT_EQ(sel, 1);
    static_cast<ITavletListBox*>(popup)->GetCurSel(&listSel);
    EXPECT_EQ(listSel, 1) << "the list's selection goes back to the drop list's";
    // The last message is the loss of focus, where a choice would have ended with a command.
    EXPECT_EQ(own->messages.back(), Notice(0x10000, ETavletNotify_LostFocus));
}

TEST_F(DropListTest, PressAndReleaseOpen) {
    ITavletDropList* dl = Drop(nullptr);
    // 60, 60 lies inside the drop list. The press only captures the pointer; opening waits for the
    // release.
    EXPECT_EQ(Feed(window, Mouse(EInputCode_MouseDown, 60, 60)), S_OK);
    ASSERT_EQ(desktop->captures, std::vector<ITavlet*>{dl});
    EXPECT_FALSE(Visible(Popup(dl)));
    // The captured release arrives in the window's client coordinates.
    EXPECT_EQ(Feed(dl, Mouse(EInputCode_MouseUp, 61, 61)), S_OK);
    EXPECT_EQ(desktop->captures, (std::vector<ITavlet*>{dl, nullptr}));
    EXPECT_TRUE(Visible(Popup(dl)));

    // A release outside closes nothing and opens nothing.
    Popup(dl)->Show(EShowTavlet_Hide);
    Feed(window, Mouse(EInputCode_MouseDown, 60, 60));
    EXPECT_EQ(Feed(dl, Mouse(EInputCode_MouseUp, 600, 500)), S_FALSE);
    EXPECT_FALSE(Visible(Popup(dl)));
}

TEST_F(DropListTest, OperationsForwardToTheList) {
    ITavletDropList* dl = Drop(nullptr);
    int count = 0;
    dl->GetCount(&count);
    EXPECT_EQ(count, 3);
    int sel = 0;
    dl->GetCurSel(&sel);
    // The inner list selects its first row as soon as it is added, but the drop list keeps its own
    // selection, which stays -1 until something is chosen.
    EXPECT_EQ(sel, -1) << "nothing chosen yet";
    EXPECT_EQ(dl->SetCurSel(3), E_FAIL);
    EXPECT_EQ(dl->SetCurSel(2), S_OK);
    dl->GetCurSel(&sel);
    EXPECT_EQ(sel, 2);
    // Row 2 of three moves to 3 when a row goes in above it; deleting row 3, then the last, falls
    // back to 2.
    EXPECT_EQ(dl->InsertString(0, "black", nullptr), S_OK);
    dl->GetCurSel(&sel);
    EXPECT_EQ(sel, 3);
    EXPECT_EQ(dl->DeleteString(3), S_OK);
    dl->GetCurSel(&sel);
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(dl->ResetContent(), S_OK);
    dl->GetCurSel(&sel);
    // A reset returns to -1 here, where the plain list box reports 0.
    EXPECT_EQ(sel, -1);
}

}  // namespace
