// Widgets of every kind on a real menu manager, theme and universe on
// DirectFB's dummy system, in a private working folder. The desktop is a
// recorder of the pointer capture; owners record the messages they get.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OBInput.h"
#include "OBInputCodes.h"
#include "capture_desktop.h"
#include "env_test_support.h"
#include "graphic_support.h"
#include "Tavlet/tavlet.h"
#include "tavlet_screen.h"
#include "TavletTheme/tavlet_theme.h"

namespace kinds_test {

// One message an owner received; notifications carry their kind.
struct Message {
    ETavletMessage msg;
    DWORD_PTR p1;
    DWORD_PTR p2;
    int notify;  // ETavletNotify of an ETavletMessage_Notify, else -1
    ITavlet* from;

    bool operator==(const Message& o) const {
        return msg == o.msg && p1 == o.p1 && p2 == o.p2 && notify == o.notify;
    }
};

inline Message Notice(DWORD id, ETavletNotify notify) {
    return Message{ETavletMessage_Notify, id, 0, notify, nullptr};
}
inline Message Command(DWORD id, DWORD_PTR value) { return Message{ETavletMessage_Command, id, value, -1, nullptr}; }

inline std::ostream& operator<<(std::ostream& os, const Message& m) {
    return os << "{msg " << m.msg << ", " << m.p1 << ", " << m.p2 << ", notify " << m.notify << "}";
}

// An owner that keeps the notifications and commands it receives (and,
// optionally, every message) and answers with `answer`.
class CRecorder final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletCallback)
            return OBAnswerInterface(static_cast<ITavletCallback*>(this), out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR p1, DWORD_PTR p2) override {
        Message m{msg, p1, p2, -1, nullptr};
        if (msg == ETavletMessage_Notify) {
            const STavletNotify* n = reinterpret_cast<const STavletNotify*>(p2);
            m.p2 = 0;
            m.notify = (int)n->type;
            m.from = n->from;
        }
        if (msg == ETavletMessage_Input) {
            inputs.push_back(std::string(reinterpret_cast<const char*>(p1), 2));
            return inputAnswer;
        }
        if (msg == ETavletMessage_MeasureItem) {
            STavletMenuDrawItem* item = reinterpret_cast<STavletMenuDrawItem*>(p1);
            measured.push_back(*item);
            item->rcItem.w = measureWidth;
            return S_OK;
        }
        if (msg == ETavletMessage_DrawItem) {
            drawn.push_back(*reinterpret_cast<const STavletMenuDrawItem*>(p2));
            return S_OK;
        }
        if (msg == ETavletMessage_Notify || msg == ETavletMessage_Command) messages.push_back(m);
        return msg == ETavletMessage_Command ? commandAnswer : S_FALSE;
    }

    std::vector<Message> messages;
    std::vector<std::string> inputs;  // first two bytes of each input record
    std::vector<STavletMenuDrawItem> measured;
    std::vector<STavletMenuDrawItem> drawn;
    HRESULT inputAnswer = S_FALSE;
    HRESULT commandAnswer = S_FALSE;
    int measureWidth = 0;

private:
    LONG m_nRef = 0;
};

using test_support::CCaptureDesktop;

inline std::string Key(int code, int modifiers = 0) {
    std::string r(2, '\0');
    r[0] = (char)code;
    r[1] = (char)modifiers;
    r.push_back('\0');
    return r;
}

inline std::string UnicodeKey(const char* utf8) {
    std::string r(1, (char)EInputCode_Unicode);
    r += utf8;
    r.push_back('\0');
    return r;
}

inline std::string Mouse(int type, int x, int y, int button = 0, int wheel = 0) {
    SOBIPMouseEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = (uint8_t)type;
    ev.button = button;
    ev.wheel = wheel;
    ev.x = x;
    ev.y = y;
    return std::string(reinterpret_cast<const char*>(&ev), sizeof ev);
}

// Theme of the tests: the DejaVu font of the language file, plain rows with
// two-unit margins, menus of 30-unit items with a check mark, and 16-unit
// scroll thumbs.
constexpr const char* kLanguage =
    "<SolvaneLanguage><FontTable>"
    "<Entry id=\"MiddleType\" font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" size=\"20\"/>"
    "</FontTable></SolvaneLanguage>";
constexpr const char* kTheme =
    "<Kinds textFont=\"MiddleType\">"
    "<ListBoxs itemMargins=\"0,2,0,2\"/>"
    "<Menus itemHeight=\"30\" iconWidth=\"20\" checkImg=\"check.png\"/>"
    "<Scrolls vbuttonWidth=\"16\" vbuttonBorders=\"4,8,4\" vbuttonImgs=\"thumb.png,thumb.png,thumb.png\""
    " hbuttonHeight=\"16\" hbuttonBorders=\"4,8,4\" hbuttonImgs=\"thumb.png,thumb.png,thumb.png\"/>"
    "<SelectionFrames color=\"#3A6EA5FF\"/>"
    "</Kinds>";

class KindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
        folder.Write("Language/en_US.xml", kLanguage);
        folder.Write("theme.uix", kTheme);
        folder.Write("thumb.png", graphic_test::SolidPng(8, 8, 0xFF808080));
        folder.Write("check.png", graphic_test::SolidPng(8, 8, 0xFF00FF00));
        ASSERT_NO_FATAL_FAILURE(OpenScreen(manager, "dummy", 1024, 600, 0, nullptr, &universe, &input));
        ASSERT_EQ(test_support::RegisterTheme(manager, "theme.uix", &theme), S_OK);
        desktop->AddRef();
        if (recordCapture) {
            ASSERT_EQ(manager->Register(Domain_Desktop, desktop), S_OK);
        }
    }

    void TearDown() override {
        test_support::DestroyTavlets(widgets);
        widgets.clear();
        for (CRecorder* r : recorders) r->Release();
        recorders.clear();
        if (recordCapture) manager->Unregister(Domain_Desktop);
        manager->Unregister(Domain_Theme);
        if (theme) {
            theme->Close();
            theme->Release();
        }
        desktop->Release();
        CloseScreen(input, manager, universe);
    }

    CRecorder* NewRecorder() {
        CRecorder* r = new CRecorder();
        r->AddRef();
        recorders.push_back(r);
        return r;
    }

    // A widget kept until the end of the test; its kind interface.
    template <class T = ITavlet>
    T* Make(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h, ITavlet* parent = nullptr,
            DWORD id = 0, ITavletCallback* cb = nullptr) {
        ITavlet* t = nullptr;
        CTavlet::CreateInstance(manager, kind, style, text, x, y, w, h, 1.0f, parent, id, cb, &t);
        EXPECT_NE(t, nullptr);
        widgets.push_back(t);
        return static_cast<T*>(t);
    }

    // A visible top-level window with a recording owner.
    ITavlet* Window(CRecorder** owner, int x = 0, int y = 0, int w = 1024, int h = 600) {
        *owner = NewRecorder();
        return Make(ETavletClass_PopUp, ETavletStyle_Visible, "", x, y, w, h, nullptr, 1, *owner);
    }

    static HRESULT Feed(ITavlet* t, const std::string& record) {
        return CTavlet::FromTavlet(t)->Process(record.data());
    }

    // The record through the real input road: filter, focused consumer.
    HRESULT Dispatch(const std::string& record) { return OBDispatchInputRecord(input, record.data()); }

    static CTavlet* Obj(ITavlet* t) { return CTavlet::FromTavlet(t); }

    // False: the fixture registers no desktop of its own.
    bool recordCapture = true;
    CScratchFolder folder;
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    CTavletTheme* theme = nullptr;
    CCaptureDesktop* desktop = new CCaptureDesktop();
    std::vector<ITavlet*> widgets;
    std::vector<CRecorder*> recorders;
};

}  // namespace kinds_test
