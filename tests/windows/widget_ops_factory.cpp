// The factory's layouts: widget trees from XML text, files and "http://"
// addresses, the element position and size readers against the parent's
// client area, the creator list, scripts as owners with the script console
// of the framework's start and the script-call operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "TavletScriptConsole.h"
#include "layout_dump.h"
#include "Tavlet/tavlet.h"
#include "tavlet_later_fakes.h"
#include "widget_world_win.h"

#ifndef WELKARA
namespace {

// Binary mode keeps line ends as they are stored, so the text can be compared byte for byte with
// strings that use "\n". A file that cannot be opened gives an empty string, which then shows up
// as a mismatch in the comparison.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LayoutFactory : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests use core and parser
    // without checking them.
    void SetUp() override {
        ASSERT_TRUE(world.ThemeRead());
        ASSERT_TRUE(SUCCEEDED(world.host->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core))));
        ASSERT_TRUE(SUCCEEDED(
            world.host->Lookup(Domain_GlobalService, IID_IXmlParser, reinterpret_cast<void**>(&parser))));
    }

    // Returns a value, so a parse failure can only be reported with EXPECT and not ASSERT. The
    // test then goes on with whatever root holds, and the failing XML is in the message.
    CComPtr<IXmlElement> Element(const std::string& xml) {
        CComPtr<IXmlElement> root;
        EXPECT_TRUE(SUCCEEDED(parser->StringRead(xml.c_str(), &root))) << xml;
        return root;
    }

    // A window of 400 x 300 with client borders of 10 on every side.
    CComPtr<ITavlet> BorderedParent() {
        CComPtr<ITavlet> parent;
        // Attach takes over the reference that Create hands out and adds none of its own.
        parent.Attach(world.Create(ETavletClass_PopUp, 0x22, "", 0, 0, 400, 300));
        parent->SetClientBorders(10, 10, 10, 10);
        return parent;
    }

    // Declared before the interface pointers on purpose: members are destroyed in reverse order,
    // so parser and core are released while the world still stands.
    test_support::CWidgetWorld world;
    CComPtr<ITavletCore> core;
    CComPtr<IXmlParser> parser;
};

// Percentages count against the parent's size less its borders: 400 - 20 = 380, so 50% is 190, and
// 300 - 20 = 280 is the full height. Without a parent the reference is 1024 x 600. The origin adds
// that share of the reference to the position: 0.5 * 1024 - 100 = 412 and 0.5 * 600 - 50 = 250.
// Results are relative to the client area, so the border of 10 is not added to x or y.
TEST_F(LayoutFactory, PositionsMeasureTheParentsClientArea) {
    CComPtr<ITavlet> bordered = BorderedParent();
    struct Case {
        const char* attributes;
        bool underParent;
        HRESULT result;
        int x, y, w, h;
    } cases[] = {
        {"pos='10,20'", false, S_OK, 10, 20, 0, 0},
        {"pos='10'", false, S_OK, 10, 0, 0, 0},
        {"pos='0,0,50%,100%'", true, S_OK, 0, 0, 190, 280},
        {"pos='0,0,50%,50%'", false, S_OK, 0, 0, 512, 300},
        {"pos='-100,-50,200,100' origin='0.5,0.5'", false, S_OK, 412, 250, 200, 100},
        {"pos='0,0,10,10' origin='0.5,0.5'", true, S_OK, 190, 140, 10, 10},
        {"size='1,2'", false, E_FAIL, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CComPtr<IXmlElement> e = Element(std::string("<Label ") + c.attributes + "/>");
        // Starting from -1 shows which values the reader writes. Numbers left out of pos come back
        // as 0, and an element with no pos at all fails but still has all four set to 0.
        int x = -1, y = -1, w = -1, h = -1;
        EXPECT_EQ(c.result, core->OBGetPosition(e, &x, &y, &w, &h, c.underParent ? bordered.p : nullptr))
            << c.attributes;
        EXPECT_EQ(c.x, x) << c.attributes;
        EXPECT_EQ(c.y, y) << c.attributes;
        EXPECT_EQ(c.w, w) << c.attributes;
        EXPECT_EQ(c.h, h) << c.attributes;
    }
}

// A single value serves both axes, and a percentage is taken from each axis on its own: 30% of
// 1000 x 500 is 300 x 150, while '64' gives 64 x 64. Unlike OBGetPosition, a failing OBGetSize
// leaves the caller's values alone.
TEST_F(LayoutFactory, SizesMeasureTheParentsClientArea) {
    CComPtr<ITavlet> parent;
    parent.Attach(world.Create(ETavletClass_PopUp, 0x22, "", 0, 0, 1010, 520));
    parent->SetClientBorders(4, 10, 6, 10);  // 1000 x 500 inside
    struct Case {
        const char* attributes;
        HRESULT result;
        int w, h;
    } cases[] = {
        {"size='30%'", S_OK, 300, 150},
        {"size='64'", S_OK, 64, 64},
        {"size='10%,20'", S_OK, 100, 20},
        {"pos='1,2'", E_FAIL, -1, -1},  // untouched
    };
    for (const Case& c : cases) {
        CComPtr<IXmlElement> e = Element(std::string("<Label ") + c.attributes + "/>");
        int w = -1, h = -1;
        EXPECT_EQ(c.result, core->OBGetSize(e, &w, &h, parent)) << c.attributes;
        EXPECT_EQ(c.w, w) << c.attributes;
        EXPECT_EQ(c.h, h) << c.attributes;
        // Reset so that the second reader cannot pass on the first one's results. OBGetUserSize
        // takes the attribute's name, and given "size" it must agree with OBGetSize, failure
        // included.
        w = h = -1;
        EXPECT_EQ(c.result, OBGetUserSize(e, "size", &w, &h, parent)) << c.attributes;
        EXPECT_EQ(c.w, w) << c.attributes;
    }
}

// Every kind and attribute of the layout format, against its golden dump.
TEST_F(LayoutFactory, AFileLayoutBuildsItsWholeTree) {
    CComPtr<ITavlet> window;
    // The same argument takes a file path, an address or XML text; here it is a path relative to
    // the working folder.
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, "layouts/every_kind.xml", nullptr, nullptr, &window));
    ASSERT_TRUE(window);
    EXPECT_EQ(ReadFile("layouts/every_kind.dump"), DumpWidgetTree(window));
    window->Destroy();
}

// The dump is a single line, so neither the Label nor the Other element became a child or an item.
// The pos and depth given in the XML do not show either: the menu stays at 0,0,0,0 with depth 9.
// Item flags follow the attributes, 0x9 for the checked separator and 0x10 for the disabled entry,
// and an item without an id gets 0.
TEST_F(LayoutFactory, MenusTakeTheirItemsAndNoPosition) {
    const char* xml =
        "<Menu pos='5,5,50,50' depth='2'><String text='Open' id='21'/><Separator checked='1'/>"
        "<String text='Gone' disabled='1' id='23'/><Other text='ignored'/>"
        "<Label pos='0,0,10,10' text='not a widget'/></Menu>";
    CComPtr<ITavlet> menu;
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, xml, nullptr, nullptr, &menu));
    EXPECT_EQ("Menu style=0x10202 pos=0,0,0,0 depth=9 alpha=255 color=#FFFFFFFF bg=#00000000 id=0 text=\"Menu\" "
              "borders=8,8,8,8 images=--- owner=none items=[21:0x0:\"Open\",0:0x9:\"\",23:0x10:\"Gone\"]\n",
              DumpWidgetTree(menu));
    menu->Destroy();
}

TEST_F(LayoutFactory, TextLayoutsUsePathsAsWritten) {
    // From the working folder the relative picture loads; from the layout
    // file's folder it would not.
    const char* xml = "<Image pos='0,0,48,48' src='theme/busy_0.png'/>";
    CComPtr<ITavlet> image;
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, xml, nullptr, nullptr, &image));
    // The picture becomes the widget's normal background surface, so a set pointer is the proof
    // that the relative path was found.
    EXPECT_TRUE(CTavlet::FromTavlet(image)->m_surfaceBgNormal);
    image->Destroy();
}

// The rows are a missing pos, two missing picture sources, a name nobody builds, a kind argument
// that overrides the element's name, and text that is neither XML nor a file. The fifth row would
// build as a Label if the kind were not given.
TEST_F(LayoutFactory, ElementsThatCannotBeBuiltFail) {
    struct Case {
        const char* xml;
        const char* kind;
    } cases[] = {
        {"<Label text='no pos'/>", nullptr},
        {"<Image pos='0,0,10,10'/>", nullptr},
        {"<BusyAnime pos='0,0,10,10'/>", nullptr},
        {"<Gauge pos='0,0,10,10'/>", nullptr},
        {"<Label pos='0,0,10,10'/>", "Gauge"},
        {"not xml and no file", nullptr},
    };
    for (const Case& c : cases) {
        // A pointer that is not null shows that the factory clears the output on failure. It has
        // to be a raw pointer, since a CComPtr would try to release address 1.
        ITavlet* out = reinterpret_cast<ITavlet*>(1);
        EXPECT_EQ(E_FAIL, core->OBCreateTavlet(world.host, c.xml, c.kind, nullptr, &out)) << c.xml;
        EXPECT_EQ(nullptr, out) << c.xml;
    }
}

// Creators record the names they were asked for; the gauge maker builds one.
std::vector<std::string> g_asked;
// Creators are plain functions with no context argument, so they report through the global
// g_asked, which a test clears before it counts on the contents.
HRESULT RefusingCreator(IOBXmbGuiManager*, IXmlElement*, const char* name, ITavlet*, ITavlet**) {
    g_asked.push_back(std::string("refuse:") + name);
    return S_OK;  // but no widget: the next creator is asked
}
// Reads the position itself, because it passes the numbers on to the creating call, but leaves id
// and color alone so that the test can see the factory apply them.
HRESULT GaugeCreator(IOBXmbGuiManager* gui, IXmlElement* element, const char* name, ITavlet* parent, ITavlet** out) {
    g_asked.push_back(std::string("gauge:") + name);
    int x = 0, y = 0, w = 0, h = 0;
    CComPtr<ITavletCore> core;
    gui->Lookup(Domain_TavletCore, IID_ITavletCore, reinterpret_cast<void**>(&core));
    core->OBGetPosition(element, &x, &y, &w, &h, parent);
    return core->OBCreateTavlet(gui, ETavletClass_Static, 0x4041, "gauge", x, y, w, h, 0.0f, parent, 0, nullptr, out);
}

TEST_F(LayoutFactory, UnknownNamesGoToTheCreatorsInOrder) {
    g_asked.clear();
    const char* xml = "<Gauge pos='1,2,3,4' id='0x2A' color='#102030'/>";
    // With no creator registered the unknown name fails. The output pointer may be null, here and
    // in the successful call further down.
    EXPECT_EQ(E_FAIL, core->OBCreateTavlet(world.host, xml, nullptr, nullptr, nullptr));

    EXPECT_EQ(S_OK, core->AddCreator(RefusingCreator));
    EXPECT_EQ(S_OK, core->AddCreator(GaugeCreator));
    // The same function may be registered twice, and each entry counts on its own.
    EXPECT_EQ(S_OK, core->AddCreator(RefusingCreator));
    CComPtr<ITavlet> gauge;
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, xml, nullptr, nullptr, &gauge));
    // The first creator answers S_OK without a widget, the second builds one, and the third is not
    // asked any more.
    EXPECT_EQ((std::vector<std::string>{"refuse:Gauge", "gauge:Gauge"}), g_asked);
    // The factory gives a creator's widget the common attributes.
    DWORD id = 0;
    gauge->GetCtrlId(&id);
    EXPECT_EQ(0x2Au, id);
    BYTE r, g, b, a;
    gauge->GetTextColor(&r, &g, &b, &a);
    // A color of three bytes gets full alpha.
    EXPECT_EQ((std::vector<int>{0x10, 0x20, 0x30, 255}), (std::vector<int>{r, g, b, a}));
    gauge->Destroy();

    // Of the two refusing entries only the first goes.
    g_asked.clear();
    EXPECT_EQ(S_OK, core->RemoveCreator(RefusingCreator));
    EXPECT_EQ(S_OK, core->OBCreateTavlet(world.host, xml, nullptr, nullptr, nullptr));
    // The list is now gauge, refuse. Had the later refusing entry been removed instead,
    // "refuse:Gauge" would still come first in the record.
    EXPECT_EQ((std::vector<std::string>{"gauge:Gauge"}), g_asked);
    EXPECT_EQ(S_OK, core->RemoveCreator(RefusingCreator));
    // Both refusing entries are gone by now, and removing a creator that is not listed answers
    // S_FALSE rather than an error.
    EXPECT_EQ(S_FALSE, core->RemoveCreator(RefusingCreator));
    EXPECT_EQ(S_OK, core->RemoveCreator(GaugeCreator));
}

// The fake is no CTavlet, so the readers have to get size and borders through the interface. The
// area is 400 - 10 - 30 = 360 by 300 - 20 - 40 = 240, which makes half the width 180 and half the
// height 120.
TEST_F(LayoutFactory, TheReferenceAreaIsAskedOfAnyParent) {
    // A widget of another implementation: its size less the borders it gives.
    CComPtr<test_support::CFakeWidget> parent(new test_support::CFakeWidget("foreign", 0, nullptr));
    parent->w = 400;
    parent->h = 300;
    parent->SetClientBorders(10, 20, 30, 40);
    CComPtr<IXmlElement> e = Element("<Label pos='0,0,50%,100%' size='50%'/>");
    int x = -1, y = -1, w = -1, h = -1;
    EXPECT_EQ(S_OK, core->OBGetPosition(e, &x, &y, &w, &h, parent));
    EXPECT_EQ((std::vector<int>{0, 0, 180, 240}), (std::vector<int>{x, y, w, h}));
    EXPECT_EQ(S_OK, core->OBGetSize(e, &w, &h, parent));
    EXPECT_EQ((std::vector<int>{180, 120}), (std::vector<int>{w, h}));
}

// The owner a widget's dump line names.
std::string OwnerOf(ITavlet* widget) {
    const std::string line = DumpWidgetTree(widget);
    const size_t at = line.find(" owner=");
    return at == std::string::npos ? "" : line.substr(at + 7, line.find_first_of(" \n", at + 7) - at - 7);
}

// An owner of the tests that only answers.
class CPlainOwner final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage, DWORD_PTR, DWORD_PTR) override { return 1; }

private:
    // Private, so the object cannot live on the stack or be deleted from outside; it goes through
    // its reference count.
    ~CPlainOwner() = default;
    // Starts at zero: the CComPtr in OwnedCreator takes the first reference.
    LONG m_nRef = 0;
};

// Builds "Owned" widgets with an owner of their own.
HRESULT OwnedCreator(IOBXmbGuiManager* gui, IXmlElement*, const char* name, ITavlet* parent, ITavlet** out) {
    if (std::string(name) != "Owned") return E_FAIL;
    CComPtr<ITavletCallback> owner(new CPlainOwner());
    return OBCreateTavlet(gui, ETavletClass_Static, 0x4041, "", 0, 0, 10, 10, 0.0f, parent, 0, owner, out);
}

// A script replaces an owner that a creator has set: "Owned" alone dumps as "set", with a script
// as "script". A script that cannot be found, or a file that is no script, does not fail the
// widget; creation still answers S_OK.
TEST_F(LayoutFactory, AScriptTakesOverOnceTheSubtreeExists) {
    // A layout from text names its script as written, here from the working
    // folder; a script that does not load leaves the widget without owner.
    core->AddCreator(OwnedCreator);
    const struct {
        const char* xml;
        const char* owner;
    } cases[] = {
        {"<Label pos='0,0,10,10'/>", "none"},
        {"<Label pos='0,0,10,10' script='layouts/status.tcsx'/>", "script"},
        {"<Image pos='0,0,10,10' src='theme/busy_0.png' script='layouts/status.tcsx'/>", "script"},
        {"<Menu script='layouts/status.tcsx'><String text='Open'/></Menu>", "script"},
        {"<Label pos='0,0,10,10' script='status.tcsx'/>", "none"},
        {"<Label pos='0,0,10,10' script='layouts/every_kind.xml'/>", "none"},
        {"<Owned pos='0,0,10,10'/>", "set"},
        {"<Owned pos='0,0,10,10' script='layouts/status.tcsx'/>", "script"},
    };
    for (const auto& c : cases) {
        CComPtr<ITavlet> widget;
        ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, c.xml, nullptr, nullptr, &widget)) << c.xml;
        EXPECT_EQ(c.owner, OwnerOf(widget)) << c.xml;
        widget->Destroy();
    }
    // Taken out before the file layout, which is built without this creator.
    core->RemoveCreator(OwnedCreator);

    // From a file the script resolves against the layout's folder, and its
    // start already finds the window's children.
    CComPtr<ITavlet> window, hint;
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, "layouts/scripted.xml", nullptr, nullptr, &window));
    EXPECT_EQ("script", OwnerOf(window));
    ASSERT_EQ(S_OK, window->GetChildById(5, &hint));
    const char* text = nullptr;
    hint->GetName(&text);
    // The text has to be there as soon as OBCreateTavlet returns, since nothing is sent to the
    // window in between.
    EXPECT_STREQ("ready", text);
    window->Destroy();
}

// A plain TEST instead of the fixture, because the world has to end in the middle of the body. The
// host and the console are held outside the inner block so that both can still be asked after the
// last stop.
TEST(ScriptConsoleModule, TheConsoleLivesFromTheFirstStartToTheLastStop) {
    CComPtr<test_support::CWidgetHost> host;
    CComPtr<ITavletScriptConsole> console;
    {
        test_support::CWidgetWorld world;
        host = world.host;
        ASSERT_EQ(S_OK, host->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole,
                                     reinterpret_cast<void**>(&console)));
        // A nested start and its stop leave the console as it is.
        EXPECT_EQ(S_OK, OBTavletInitialize(host));
        EXPECT_EQ(S_OK, OBTavletUninitialize());
        CComPtr<ITavletScriptConsole> same;
        ASSERT_EQ(S_OK, host->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole,
                                     reinterpret_cast<void**>(&same)));
        EXPECT_EQ(console.p, same.p);
        CComPtr<ITavletCallback> callback;
        EXPECT_EQ(S_OK, console->CreateCallback("layouts/status.tcsx", nullptr, &callback));
        EXPECT_TRUE(callback);
    }
    // The last stop unregistered the console and let its manager go.
    CComPtr<ITavletScriptConsole> gone;
    EXPECT_TRUE(FAILED(host->Lookup(Domain_ScriptConsole, IID_ITavletScriptConsole, reinterpret_cast<void**>(&gone))));
    ITavletCallback* callback = nullptr;
    // The object itself is still alive through the test's reference, but without its manager it
    // refuses to make callbacks and sets the output to null.
    EXPECT_EQ(E_FAIL, console->CreateCallback("layouts/status.tcsx", nullptr, &callback));
    EXPECT_EQ(nullptr, callback);
}

// The http tests: the stand-in download program serves a fixture and logs
// its arguments.
class LayoutDownload : public LayoutFactory {
protected:
    void SetUp() override {
        LayoutFactory::SetUp();
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        log = std::string(folder) + "layout_wget.log";
        // A log left by an earlier run would pass for a new download; the refusal test takes the
        // file's absence as proof that no program was started.
        DeleteFileA(log.c_str());
        // The download program is a child process and inherits these variables, so they must be
        // set before a layout is requested.
        SetEnvironmentVariableA("OB_WGET_LOG", log.c_str());
        SetEnvironmentVariableA("OB_WGET_FIXTURE", "layouts/download.xml");
    }
    void TearDown() override {
        // A null value removes the variable, so later tests in the same process do not inherit it.
        SetEnvironmentVariableA("OB_WGET_LOG", nullptr);
        SetEnvironmentVariableA("OB_WGET_FIXTURE", nullptr);
        DeleteFileA(log.c_str());
    }
    std::string log;
};

std::string g_base;
// Notes the base path of an element that reached the creators, then fails. That failure does not
// spoil the layout around the element: the test still expects S_OK for the window.
HRESULT BaseRecorder(IOBXmbGuiManager*, IXmlElement* element, const char*, ITavlet*, ITavlet**) {
    const char* base = nullptr;
    element->GetBasePath(&base);
    g_base = base ? base : "(none)";
    return E_FAIL;
}

TEST_F(LayoutDownload, AnAddressIsOneArgumentOfTheDownload) {
    const char* address = "http://layouts.example/screens/main.xml?a=1&b=2";
    core->AddCreator(BaseRecorder);
    CComPtr<ITavlet> window;
    ASSERT_EQ(S_OK, core->OBCreateTavlet(world.host, address, nullptr, nullptr, &window));
    core->RemoveCreator(BaseRecorder);
    // The log holds one argument per line. The wget options ask for quiet output, a ten-second
    // timeout, one try and the document on standard output. The address stays whole on the last
    // line, although a command shell would treat its '&' as a separator.
    EXPECT_EQ("-q\n-T\n10\n-t\n1\n-O\n-\nhttp://layouts.example/screens/main.xml?a=1&b=2\n", ReadFile(log.c_str()));
    // The downloaded elements resolve their paths against the address.
    EXPECT_EQ(address, g_base);
    const char* text = nullptr;
    window->GetName(&text);
    EXPECT_STREQ("downloaded", text);
    window->Destroy();
}

// A space, a quote and a tab could each end the address argument early, so such addresses fail
// before any program is started.
TEST_F(LayoutDownload, AddressesThatCouldSplitTheCommandAreRefused) {
    for (const char* address : {"http://a.example/x y.xml", "http://a.example/\"&calc.xml", "http://a.example/\t.xml"}) {
        EXPECT_EQ(E_FAIL, core->OBCreateTavlet(world.host, address, nullptr, nullptr, nullptr)) << address;
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(log.c_str()));  // nothing ran
}

// A call is a list with the function's name first and its argument second. With the name alone,
// the argument reads as the integer 0. The format string is case-sensitive, so "c" fails where "C"
// works.
TEST_F(LayoutFactory, FunctionCallsCarryNameArgumentAndResult) {
    CComPtr<ITSList> call;
    CComPtr<ITSString> name;
    core->CreateList(&call);
    core->CreateString(&name, "onFunction");
    call->AddItem(name);
    const char* function = nullptr;
    CComPtr<IUnknown> argument;
    EXPECT_EQ(E_FAIL, core->GetFunctionArgs("c", call, &function, &argument));
    ASSERT_EQ(S_OK, core->GetFunctionArgs("C", call, &function, &argument));
    EXPECT_STREQ("onFunction", function);
    CComPtr<ITSInteger> zero;
    ASSERT_TRUE(SUCCEEDED(argument->QueryInterface(IID_ITSInteger, reinterpret_cast<void**>(&zero))));
    LONG value = -1;
    zero->GetValue(&value);
    EXPECT_EQ(0, value);

    EXPECT_EQ(E_FAIL, core->SetFunctionResult("CC", call, nullptr));
    // A null result is still recorded, as an integer appended to the list. The count goes from 1
    // to 2, which also shows that the refused "CC" call before it added nothing.
    EXPECT_EQ(S_OK, core->SetFunctionResult("C", call, nullptr));
    ULONG count = 0;
    call->GetCount(&count);
    EXPECT_EQ(2u, count);
    // The argument now is the appended integer.
    argument = nullptr;
    ASSERT_EQ(S_OK, core->GetFunctionArgs("C", call, &function, &argument));
    CComPtr<ITSInteger> appended;
    EXPECT_TRUE(SUCCEEDED(argument->QueryInterface(IID_ITSInteger, reinterpret_cast<void**>(&appended))));

    CComPtr<ITSList> empty;
    core->CreateList(&empty);
    // Without a first item there is no function name to return, so an empty list is a failure and
    // not a call without arguments.
    EXPECT_EQ(E_FAIL, core->GetFunctionArgs("C", empty, &function, &argument));
}

}  // namespace
#endif
