// End to end on DirectFB's x11 system under a private Xvfb: a dialog laid
// out from XML through the factory is driven by keys and a click that
// xdotool makes, through the real input provider, the input thread, the
// screen's input filter and the desktop; the owner reads back which button
// was chosen. Run through tests/support/with-xvfb.sh.

#include <cstring>
#include <mutex>

#include "core_test_support.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "ob_xml_reader.h"
#include "xdotool.h"

using namespace core_test;
using test_support::Xdotool;

namespace {

// The dialog's owner: keeps the identifiers of the buttons chosen.
class CDialogOwner : public CTestOwner {
public:
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR p1, DWORD_PTR) override {
        if (msg != ETavletMessage_Command) return S_FALSE;
        std::lock_guard<std::mutex> lock(mutex);
        chosen.push_back((DWORD)p1);
        return S_OK;
    }
    std::vector<DWORD> Chosen() {
        std::lock_guard<std::mutex> lock(mutex);
        return chosen;
    }

private:
    std::mutex mutex;
    std::vector<DWORD> chosen;
};

const char kLayout[] =
    "<Dialog pos=\"-300,-150,600,300\" origin=\"0.5,0.5\" title=\"Confirm_Message_Title\">"
    "  <Label pos=\"20,20,520,40\" text=\"Confirm_Message_Content\"/>"
    "  <Button id=\"1\" pos=\"20,180,150,50\" text=\"Yes\" frame=\"1\" hoverFocus=\"0\"/>"
    "  <Button id=\"2\" pos=\"200,180,150,50\" text=\"No\" frame=\"1\"/>"
    "</Dialog>";

class X11DialogTest : public CoreTest {
protected:
    void SetUp() override {
        ASSERT_NE(getenv("DISPLAY"), nullptr) << "run under tests/support/with-xvfb.sh";
        Open("x11");
        universe->SetCycleTime(20000);
        universe->Start();
        ASSERT_EQ(OBCreateGraphicInputProvider(universe, &provider), S_OK);
        provider->Open(input);
        manager->Register(Domain_InputProvider, provider);
        manager->SetInputProvider(provider);
        manager->Start();
    }
    void TearDown() override {
        provider->Close();
        manager->SetInputProvider(nullptr);
        manager->Unregister(Domain_InputProvider);
        provider->Release();
    }

    // Builds the dialog and its controls from the layout; the dialog is kept
    // by the test, the controls by the dialog.
    ITavlet* Build(ITavletCallback* owner) {
        CComPtr<ITreeItem> root;
        EXPECT_TRUE(CReadXmlFormat::StringRead(kLayout, &root));
        CComPtr<INamedValues> values;
        root->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values));
        int x, y, w, h;
        EXPECT_EQ(OBGetPosition(values, &x, &y, &w, &h, nullptr), S_OK);
        const char* title = nullptr;
        values->GetString("title", &title);
        CComPtr<IOBXmbResourceManager> resources;
        manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
        resources->LoadString(title, &title);
        ITavlet* dialog = nullptr;
        EXPECT_EQ(OBCreateTavlet(manager, ETavletClass_PopUp, 0x23, title, x, y, w, h, 1.0f, nullptr, 0, owner,
                                 &dialog),
                  S_OK);
        Keep(dialog);
        for (UINT i = 0; i < root->GetChildCount(); ++i) {
            CComPtr<ITreeItem> item;
            root->GetChildItem(i, &item);
            const char* kind = nullptr;
            item->GetName(&kind);
            CComPtr<ITavlet> control;
            if (strcmp(kind, "Button") == 0) {
                EXPECT_EQ(OBCreateButtonTavlet(manager, item, dialog, &control), S_OK);
                CComPtr<INamedValues> attributes;
                item->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&attributes));
                const char* id = nullptr;
                attributes->GetString("id", &id);
                if (control && id) control->SetCtrlId((DWORD)atoi(id));
            } else {
                EXPECT_EQ(OBCreateLabelTavlet(manager, item, dialog, &control), S_OK);
            }
        }
        return dialog;
    }

    // The screen pixel at the centre of a control.
    static std::pair<int, int> Centre(ITavlet* control) {
        DFBRectangle rc;
        control->GetClientRect(&rc);
        int x = 0, y = 0;
        control->ClientToScreen(rc.w / 2, rc.h / 2, &x, &y);
        return {x, y};
    }

    IOBInputProvider* provider = nullptr;
};

}  // namespace

TEST_F(X11DialogTest, KeysAndAClickChooseButtonsOfADialogBuiltFromXml) {
    CComPtr<CDialogOwner> owner(new CDialogOwner());
    ITavlet* dialog = Build(owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(NameOf(dialog), "System Recovery");
    CComPtr<ITavlet> yes, no;
    ASSERT_EQ(dialog->GetChildById(1, &yes), S_OK);
    ASSERT_EQ(dialog->GetChildById(2, &no), S_OK);
    EXPECT_EQ(NameOf(no), "No");
    int x, y, alpha;
    float scale;
    dialog->GetPosition(&x, &y, &scale, &alpha);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(212, 150)) << "centred by its origin";
    yes->SetFocus();

    // X gives the keyboard to the window under the pointer: the pointer
    // rests on the dialog away from the buttons.
    auto [tx, ty] = Centre(dialog);
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(tx), std::to_string(ty - 100)}));
    ASSERT_TRUE(Xdotool({"key", "--delay", "50", "Return"}));
    ASSERT_TRUE(WaitFor([&] { return owner->Chosen().size() == 1; })) << "Return on the focused button";
    EXPECT_EQ(owner->Chosen()[0], 1u);

    auto [nx, ny] = Centre(no);
    ASSERT_TRUE(Xdotool({"mousemove", std::to_string(nx), std::to_string(ny)}));
    ASSERT_TRUE(WaitFor([&] { return (StateOf(no) & ETavletState_Hovered) != 0; })) << "the pointer hovers No";
    ASSERT_TRUE(Xdotool({"click", "1"}));
    ASSERT_TRUE(WaitFor([&] { return owner->Chosen().size() == 2; })) << "a click on No";
    EXPECT_EQ(owner->Chosen()[1], 2u);
    CComPtr<ITavlet> focused;
    dialog->GetFocusedCtrl(&focused);
    EXPECT_EQ(focused.p, no.p) << "the press gave No the focus";

    ASSERT_TRUE(Xdotool({"key", "--delay", "50", "space"}));
    ASSERT_TRUE(WaitFor([&] { return owner->Chosen().size() == 3; })) << "Space on the clicked button";
    EXPECT_EQ(owner->Chosen()[2], 2u);
}
