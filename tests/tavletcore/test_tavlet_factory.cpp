// The widget factory: start and stop of the framework, the entry points
// outside a started framework, the position and size readers, and widgets
// made from parameters and from XML descriptions.
#include <climits>
#include <cstring>

#include "core_test_support.h"
#include "ob_tree_item.h"
#include "ob_xml_reader.h"

using namespace core_test;

namespace {

// Named values with the given string attributes.
CComPtr<INamedValues> Values(std::initializer_list<std::pair<const char*, const char*>> attributes) {
    CComPtr<INamedValues> values(new CNamedValues());
    for (const auto& a : attributes) values->SetString(a.first, a.second);
    return values;
}

// The first element of an XML text.
CComPtr<ITreeItem> Element(const char* xml) {
    CComPtr<ITreeItem> root;
    // A fatal assertion needs a function that returns void, so a parse failure is recorded here
    // and the function still returns whatever root holds.
    EXPECT_TRUE(CReadXmlFormat::StringRead(xml, &root));
    return root;
}

// An input-method console that only counts its Close calls.
class CConsole final : public ITavletInputMethodConsole {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The console answers for its own interface and for IUnknown. Another identifier gets
        // E_NOINTERFACE, and out is then left untouched.
        if (iid == IID_ITavletInputMethodConsole || iid == IID_IUnknown)
            return OBAnswerInterface<ITavletInputMethodConsole>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open() override { return S_OK; }
    HRESULT Close() override {
        ++closed;
        return S_OK;
    }
    HRESULT ProcessKey(const char*) override { return S_FALSE; }
    HRESULT GetResultString(char*, int*) override { return E_FAIL; }
    HRESULT SetEditFocus(ITavlet*, BOOL) override { return S_OK; }
    // Read by the lifecycle test, which keeps its own reference to the console and can therefore
    // still look at the count once the framework has dropped the registration.
    int closed = 0;
    // Starts at 0 because the CComPtr that takes the new object adds the first reference.
    LONG m_nRef = 0;
};

// Fixture for tests that need a running framework: Open without arguments leaves it started, so
// the factory calls can succeed at once.
class FactoryTest : public CoreTest {
protected:
    void SetUp() override { Open(); }

    // The image size of a widget's normal state, or 0 x 0.
    static std::pair<int, int> ImageSize(ITavlet* t) {
        // Reads the implementation's surface directly and borrows it: no reference is taken, so
        // none is released, and the widget must outlive the call.
        IDirectFBSurface* s = CTavlet::FromTavlet(t)->m_surfaceBgNormal;
        int w = 0, h = 0;
        // A widget whose image did not load has a null surface. The sizes then keep their zeros,
        // which is how the tests recognise a missing image.
        if (s) s->GetSize(s, &w, &h);
        return {w, h};
    }
};

// Fixture for tests that start and stop the framework themselves. Open gets false as its second
// argument, so the manager exists while the three core domains are still unregistered.
class LifecycleTest : public CoreTest {
protected:
    void SetUp() override { Open("dummy", false); }
    bool Registered(REFGUID domain) {
        CComPtr<IUnknown> object;
        // Asks for IUnknown so that one check serves any domain, and wants both a success code and
        // an object. The CComPtr gives the looked-up reference back on return, so a check does not
        // keep a core object alive past the last stop.
        return SUCCEEDED(manager->Lookup(domain, IID_IUnknown, reinterpret_cast<void**>(&object))) && object;
    }
    bool AllRegistered() {
        return Registered(Domain_TavletCore) && Registered(Domain_Desktop) && Registered(Domain_ToolTips);
    }
    // Stricter than the negation of AllRegistered: with one or two of the three domains
    // registered, both functions answer false, so a half-done start or stop fails either
    // expectation.
    bool NoneRegistered() {
        return !Registered(Domain_TavletCore) && !Registered(Domain_Desktop) && !Registered(Domain_ToolTips);
    }
};

// Every entry point, each answering E_FAIL while the framework is stopped.
std::vector<std::pair<const char*, std::function<HRESULT(IOBXmbGuiManager*)>>> EntryPoints() {
    // The two inputs are static because a [=] lambda does not copy static variables but refers to
    // them, and the lambdas are called after this function has returned. They are built on the
    // first call and shared by the second.
    static CComPtr<INamedValues> pos = Values({{"pos", "1,2,3,4"}, {"size", "5,6"}});
    static CComPtr<ITreeItem> desc = Element("<Label pos=\"0,0,10,10\" src=\"x.png\"/>");
    int a = 0, b = 0, c = 0, d = 0;
    // The numbers and this pointer are copied into each lambda that uses them, and mutable lets
    // the lambda pass the address of its own copy. The value 0x1 is a non-null marker that is not
    // dereferenced. What a refused call writes there is not looked at; the test compares the
    // returned code.
    ITavlet* out = reinterpret_cast<ITavlet*>(0x1);
    return {
        {"OBCreateTavlet",
         [=](IOBXmbGuiManager* m) mutable {
             return OBCreateTavlet(m, ETavletClass_Static, 0x41, "x", 0, 0, 10, 10, 0.0f, nullptr, 0, nullptr, &out);
         }},
        {"OBGetPosition", [=](IOBXmbGuiManager*) mutable { return OBGetPosition(pos, &a, &b, &c, &d, nullptr); }},
        {"OBGetSize", [=](IOBXmbGuiManager*) mutable { return OBGetSize(pos, &a, &b, nullptr); }},
        {"OBGetUserPosition",
         [=](IOBXmbGuiManager*) mutable { return OBGetUserPosition(pos, "pos", &a, &b, &c, &d, nullptr); }},
        {"OBGetUserSize", [=](IOBXmbGuiManager*) mutable { return OBGetUserSize(pos, "size", &a, &b, nullptr); }},
        {"OBCreateImageTavlet(file)",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateImageTavlet(m, "x.png", 0, 0, 1, 1, nullptr, &out); }},
        {"OBCreateImageTavlet(xml)",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateImageTavlet(m, desc, nullptr, &out); }},
        {"OBCreateLabelTavlet(text)",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateLabelTavlet(m, "Yes", 0, 0, 1, 1, nullptr, &out); }},
        {"OBCreateLabelTavlet(xml)",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateLabelTavlet(m, desc, nullptr, &out); }},
        {"OBCreateButtonTavlet",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateButtonTavlet(m, desc, nullptr, &out); }},
        {"OBCreateAnimeTavlet",
         [=](IOBXmbGuiManager* m) mutable { return OBCreateAnimeTavlet(m, desc, nullptr, &out); }},
        {"OBMessageBoxTavlet",
         [=](IOBXmbGuiManager* m) mutable {
             ETavletMessageBoxResult r;
             return OBMessageBoxTavlet(m, "t", "m", ETMBStyle_Ok, nullptr, &r);
         }},
    };
}

}  // namespace

// Walks the start count through 0, 1, 2, 1 and 0. The entry points must refuse at both zeros, and
// a reader must still work at the 1 on the way down.
TEST_F(LifecycleTest, EntryPointsFailBeforeTheFirstStartAndAfterTheLastStop) {
    for (auto& entry : EntryPoints()) EXPECT_EQ(entry.second(manager), E_FAIL) << entry.first << " before start";
    Start();
    Start();
    EXPECT_EQ(OBTavletUninitialize(), S_OK);
    // The stop above was called directly, so the test takes it off the fixture's own count of open
    // starts by hand.
    --started;
    // A size reader serves as the probe because it creates nothing that would need destroying
    // before the last stop. The null outputs also show that both sizes may be left out.
    EXPECT_EQ(OBGetUserSize(Values({{"size", "5"}}), "size", nullptr, nullptr, nullptr), S_OK) << "still started";
    EXPECT_EQ(OBTavletUninitialize(), S_OK);
    --started;
    for (auto& entry : EntryPoints()) EXPECT_EQ(entry.second(manager), E_FAIL) << entry.first << " after stop";
    // Nothing was shown by the refused calls.
    EXPECT_EQ(At(512, 300).p, nullptr);
}

TEST_F(LifecycleTest, NestedStartsOnlyCountAndTheLastStopUnregisters) {
    // Created and held by the test, so that its counter can be read after the framework has closed
    // and unregistered it.
    CComPtr<CConsole> console(new CConsole());
    EXPECT_TRUE(NoneRegistered());
    Start();
    EXPECT_TRUE(AllRegistered());
    CComPtr<ITavletDesktop> desktop = Desktop();
    CComPtr<ITavletToolTips> tips = ToolTips();
    ASSERT_TRUE(desktop && tips);
    // One object behind both registrations.
    CComPtr<ITavletToolTips> tipsOfDesktop;
    ASSERT_EQ(desktop->QueryInterface(IID_ITavletToolTips, reinterpret_cast<void**>(&tipsOfDesktop)), S_OK);
    EXPECT_EQ(tipsOfDesktop.p, tips.p);
    CComPtr<ITavletCore> core = Find<ITavletCore>(Domain_TavletCore, IID_ITavletCore);
    ASSERT_TRUE(core);
    CComPtr<IUnknown> none;
    // The core is reached through its own domain and does not lead to the desktop, unlike the
    // desktop, which does lead to the tooltips.
    EXPECT_EQ(core->QueryInterface(IID_ITavletDesktop, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    Start();
    // Registered between the second start and the first stop, so the console has to survive a stop
    // that merely lowers the count from 2 to 1.
    manager->Register(Domain_InputMethodConsole, console);
    OBTavletUninitialize();
    --started;
    EXPECT_TRUE(AllRegistered()) << "one start is still open";
    EXPECT_EQ(console->closed, 0);

    OBTavletUninitialize();
    --started;
    EXPECT_TRUE(NoneRegistered());
    // The last stop also clears this domain, although the test and not the framework registered
    // the console, and it closes the console exactly once.
    EXPECT_FALSE(Registered(Domain_InputMethodConsole));
    EXPECT_EQ(console->closed, 1);
}

// The surplus stop must leave the count at 0. Were it to fall to -1, the following start would
// bring it to 0 and not to 1, and the domains would not be set up. No start came before it, so the
// fixture's count is not lowered for it.
TEST_F(LifecycleTest, AStopWithoutAStartDoesNotKeepTheNextStartFromWorking) {
    EXPECT_EQ(OBTavletUninitialize(), S_OK);
    Start();
    EXPECT_TRUE(AllRegistered());
    OBTavletUninitialize();
    --started;
    EXPECT_TRUE(NoneRegistered());
}

TEST_F(FactoryTest, PositionsReadFieldsPercentagesAndAnOrigin) {
    ITavlet* parent = Make(ETavletClass_PopUp, 0x1, "", 0, 0, 300, 200);
    // Percentages and origins refer to the 1024 x 600 screen unless a parent is given. So 50%,25%
    // gives 512 x 150 on the screen and 150 x 50 in the 300 x 200 parent. An origin is a fraction
    // of the area added to the position: 0.5 * 1024 - 100 = 412 and 0.5 * 600 - 50 = 250. With the
    // single origin "0.5" the y part counts as 0, and y stays -50.
    struct Case {
        const char* pos;
        const char* origin;
        bool withParent;
        // Expected results. A percent sign matters for w and h alone: "50%" as x is plain 50,
        // while 33% as the width is 99 of 300. Signs are kept, even for a height of -10. In the
        // last case x is held at INT_MAX while y is still worked out normally, 5 + 0.5 * 600 =
        // 305.
        int x, y, w, h;
    } cases[] = {
        {"10,20", nullptr, false, 10, 20, 0, 0},
        {"10", nullptr, false, 10, 0, 0, 0},
        {"10,20,50%,25%", nullptr, false, 10, 20, 512, 150},
        {"10,20,50%,25%", nullptr, true, 10, 20, 150, 50},
        {"-100,-50,200,100", "0.5,0.5", false, 412, 250, 200, 100},
        {"-100,-50,200,100", "0.5", false, 412, -50, 200, 100},
        {"50%,10,20,20", nullptr, false, 50, 10, 20, 20},
        {"+7,-3,33%,-10", nullptr, true, 7, -3, 99, -10},
        // Numbers past the int range are held at its ends.
        {"99999999999,-99999999999,9999999999%,7", nullptr, false, INT_MAX, INT_MIN, INT_MAX, 7},
        {"5,5", "1e300,0.5", false, INT_MAX, 305, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pos) + (c.origin ? std::string(" origin ") + c.origin : "") +
                     (c.withParent ? " in 300x200" : ""));
        CComPtr<INamedValues> values = Values({{"pos", c.pos}});
        if (c.origin) values->SetString("origin", c.origin);
        // The outputs start at -1 so that a field missing from the text has to be written as 0:
        // "10" alone must turn y, w and h into zeros.
        int x = -1, y = -1, w = -1, h = -1;
        ASSERT_EQ(OBGetPosition(values, &x, &y, &w, &h, c.withParent ? parent : nullptr), S_OK);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }

    // w and h are optional outputs; an absent attribute fails with zeros.
    int x = -1, y = -1;
    // The attribute name is the caller's choice here, whereas OBGetPosition reads "pos".
    EXPECT_EQ(OBGetUserPosition(Values({{"at", "5,6,7,8"}}), "at", &x, &y, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    int w = -1, h = -1;
    // At this point x and y still hold 5 and 6, and w and h hold -1. Untouched outputs would add
    // up to 9, so the zero sum below shows that the failing call wrote to them.
    EXPECT_EQ(OBGetPosition(Values({}), &x, &y, &w, &h, nullptr), E_FAIL);
    EXPECT_EQ(x + y + w + h, 0);
}

TEST_F(FactoryTest, SizesReadOneOrTwoFieldsWithPercentages) {
    ITavlet* parent = Make(ETavletClass_PopUp, 0x1, "", 0, 0, 300, 200);
    // One field sets both sides, and a third is ignored. Percentages are taken per axis and cut to
    // whole pixels: 50% of the 300 x 200 parent is 150 x 100, 10% of the screen width 1024 is
    // 102.4 and becomes 102, and 50% of its height 600 is 300. A percentage below the int range is
    // held at INT_MIN.
    struct Case {
        const char* size;
        bool withParent;
        int w, h;
    } cases[] = {
        {"40", false, 40, 40}, {"50%", true, 150, 100}, {"10,20,30", false, 10, 20},
        {"10%,20", false, 102, 20}, {"7,50%", false, 7, 300},
        {"-99999999999%", false, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        int w = -1, h = -1;
        ASSERT_EQ(OBGetSize(Values({{"size", c.size}}), &w, &h, c.withParent ? parent : nullptr), S_OK);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    int w = -1, h = -1;
    // The size reader differs from the position reader on an absent attribute: both fail, but this
    // one does not zero its outputs. A caller can therefore preset a default size.
    EXPECT_EQ(OBGetUserSize(Values({}), "size", &w, &h, nullptr), E_FAIL);
    EXPECT_EQ(w, -1) << "an absent size leaves the outputs alone";
}

TEST_F(FactoryTest, WidgetsFromParametersCarryTheFactoryStyles) {
    ITavlet* label = nullptr;
    ASSERT_EQ(OBCreateLabelTavlet(manager, "Confirm_Message_Title", 10, 20, 300, 40, nullptr, &label), S_OK);
    Keep(label);
    // The text is first looked up as a string identifier, and the widget carries the string found.
    // A text that is no known identifier, as in the next label, is used as it stands.
    EXPECT_EQ(NameOf(label), "System Recovery");
    EXPECT_EQ(StyleOf(label), 0x4001u) << "without a parent the child bit goes";
    ITavlet* unknown = nullptr;
    // The first label serves as the parent, so the child bit 0x40 stays and the style is 0x4041
    // where the parentless label has 0x4001.
    ASSERT_EQ(OBCreateLabelTavlet(manager, "No such id", 0, 0, 100, 20, label, &unknown), S_OK);
    Keep(unknown);
    EXPECT_EQ(NameOf(unknown), "No such id");
    EXPECT_EQ(StyleOf(unknown), 0x4041u);

    ITavlet* image = nullptr;
    ASSERT_EQ(OBCreateImageTavlet(manager, "Config/Moravel/tooltip.png", 0, 0, 64, 32, label, &image), S_OK);
    Keep(image);
    ETavletClass kind;
    image->GetClass(&kind);
    // An image widget has no class of its own: it is a static widget whose normal background
    // surface is the image, loaded at the widget's size.
    EXPECT_EQ(kind, ETavletClass_Static);
    EXPECT_EQ(StyleOf(image), 0x4041u);
    EXPECT_EQ(ImageSize(image), std::make_pair(64, 32));
    ITavlet* missing = nullptr;
    // A file that does not load is no error for the factory. The call still succeeds, so a caller
    // that needs the picture must look at the surface.
    ASSERT_EQ(OBCreateImageTavlet(manager, "Config/none.png", 0, 0, 64, 32, label, &missing), S_OK);
    Keep(missing);
    EXPECT_EQ(ImageSize(missing), std::make_pair(0, 0)) << "an image that does not load leaves none";

    // The handed-out pointer is the kind's interface.
    ITavlet* anime = Make(ETavletClass_Anime, 0x1, "", 0, 0, 10, 10);
    CComPtr<ITavletAnime> face;
    ASSERT_EQ(anime->QueryInterface(IID_ITavletAnime, reinterpret_cast<void**>(&face)), S_OK);
    // The cast yields the ITavlet part of the anime interface. Equal addresses mean that this part
    // is the very pointer the factory handed out, and not a second ITavlet base of the same
    // object.
    EXPECT_EQ(static_cast<ITavlet*>(face.p), anime);
}

TEST_F(FactoryTest, XmlDescriptionsNeedValuesAPositionAndForImagesASource) {
    struct Case {
        const char* what;
        // The common signature hides the differing overloads, so the four creators run through the
        // same checks.
        std::function<HRESULT(ITreeItem*, ITavlet**)> create;
    } creators[] = {
        {"image", [&](ITreeItem* d, ITavlet** t) { return OBCreateImageTavlet(manager, d, nullptr, t); }},
        {"label", [&](ITreeItem* d, ITavlet** t) { return OBCreateLabelTavlet(manager, d, nullptr, t); }},
        {"button", [&](ITreeItem* d, ITavlet** t) { return OBCreateButtonTavlet(manager, d, nullptr, t); }},
        {"anime", [&](ITreeItem* d, ITavlet** t) { return OBCreateAnimeTavlet(manager, d, nullptr, t); }},
    };
    // Three descriptions that each lack something: bare has no values, noPos has a source and a
    // text but no position, and noSrc has nothing but a position.
    CComPtr<ITreeItem> bare(new CTreeItem("Bare"));
    CComPtr<ITreeItem> noPos = Element("<Item src=\"Config/Moravel/tooltip.png\" text=\"Yes\"/>");
    CComPtr<ITreeItem> noSrc = Element("<Item pos=\"600,400,30,40\"/>");
    for (auto& c : creators) {
        SCOPED_TRACE(c.what);
        // The non-null marker must be gone after the first failure, which shows that a refused
        // description clears the caller's pointer.
        ITavlet* t = reinterpret_cast<ITavlet*>(0x1);
        EXPECT_EQ(c.create(bare, &t), E_FAIL);
        EXPECT_EQ(t, nullptr);
        EXPECT_EQ(c.create(noPos, &t), E_FAIL);
        EXPECT_EQ(t, nullptr);
        HRESULT hr = c.create(noSrc, &t);
        // Kept before the result is checked, so that an unexpected widget is not lost when an
        // expectation fails. For the image creator the pointer is null here, so Keep has to accept
        // null.
        Keep(t);
        // Only the image creator insists on a source. The other three make a widget from the
        // position alone, with an empty text or no pictures.
        if (strcmp(c.what, "image") == 0) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(t, nullptr);
        } else {
            EXPECT_EQ(hr, S_OK);
            ASSERT_NE(t, nullptr);
            int x, y, w, h;
            float scale;
            int alpha;
            t->GetPosition(&x, &y, &scale, &alpha);
            t->GetSize(&w, &h);
            EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({600, 400, 30, 40}));
        }
    }
    // The widgets that were made lie at 600,400 and measure 30 x 40, so they cannot cover this
    // point near the corner.
    EXPECT_EQ(At(5, 5).p, nullptr) << "failed descriptions leave no widget";
}

TEST_F(FactoryTest, ImageAndLabelDescriptionsApplyTheirAttributes) {
    ITavlet* image = nullptr;
    ASSERT_EQ(OBCreateImageTavlet(manager, Element("<Image pos=\"5,6,40,20\" src=\"Config/Moravel/tooltip.png\"/>"),
                                  nullptr, &image),
              S_OK);
    Keep(image);
    // The same file gave 64 x 32 in a widget of that size, so the picture takes its size from the
    // description and not from the file.
    EXPECT_EQ(ImageSize(image), std::make_pair(40, 20));
    ITavlet* faded = nullptr;
    ASSERT_EQ(OBCreateImageTavlet(manager,
                                  Element("<Image pos=\"5,6,40,20\" src=\"Config/Moravel/tooltip.png\" alpha=\"90\"/>"),
                                  nullptr, &faded),
              S_OK);
    Keep(faded);
    int x, y, alpha;
    float scale;
    faded->GetPosition(&x, &y, &scale, &alpha);
    EXPECT_EQ(alpha, 90);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // A plain label has style 0x4001, and the alignment and underline bits are added to it: right
    // with center adds 0x220000. An unknown word such as align "middle" and an underline of "0"
    // add nothing. An absent text gives an empty name, and a text that is a string identifier is
    // translated.
    struct Case {
        const char* xml;
        DWORD style;
        const char* text;
    } labels[] = {
        {"<L pos=\"0,0,100,20\"/>", 0x4001, ""},
        {"<L pos=\"0,0,100,20\" align=\"right\" valign=\"center\" text=\"Yes\"/>", 0x224001, "Yes"},
        {"<L pos=\"0,0,100,20\" align=\"center\" valign=\"bottom\" underline=\"1\"/>", 0x1C4001, ""},
        {"<L pos=\"0,0,100,20\" align=\"middle\" underline=\"0\" text=\"Done_Message_Title\"/>", 0x4001,
         "Recovery Complete"},
    };
    for (const Case& c : labels) {
        SCOPED_TRACE(c.xml);
        ITavlet* label = nullptr;
        ASSERT_EQ(OBCreateLabelTavlet(manager, Element(c.xml), nullptr, &label), S_OK);
        Keep(label);
        EXPECT_EQ(StyleOf(label), c.style);
        EXPECT_EQ(NameOf(label), c.text);
    }

    ITavlet* colored = nullptr;
    ASSERT_EQ(OBCreateLabelTavlet(manager,
                                  Element("<L pos=\"0,0,100,20\" color=\"#10203040\" bgColor=\"#A0B0\" "
                                          "font=\"LargeType\"/>"),
                                  nullptr, &colored),
              S_OK);
    Keep(colored);
    // The colour fields come in the order red, green, blue, alpha. The array is reused for the
    // background, so its last two bytes still hold 0x30 and 0x40 and must be overwritten with 255.
    BYTE c[4];
    colored->GetTextColor(&c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({0x10, 0x20, 0x30, 0x40}));
    colored->GetBgColor(&c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({0xA0, 0xB0, 255, 255})) << "fields not given stay 255";
    CComPtr<IOBXmbResourceManager> resources;
    manager->QueryInterface(IID_IOBXmbResourceManager, reinterpret_cast<void**>(&resources));
    IDirectFBFont* large = nullptr;
    // The manager hands out one shared font per name, so comparing pointers is enough to prove
    // which font the label uses. Loading it here took a further reference, which is released after
    // the comparison.
    ASSERT_EQ(resources->LoadFont("LargeType", &large), S_OK);
    EXPECT_EQ(CTavlet::FromTavlet(colored)->m_font, large);
    large->Release(large);
}

TEST_F(FactoryTest, ButtonDescriptionsSetStylesImagesAndTips) {
    // Expected styles start from 0x61. needFocus "0" clears 0x20 and frame "1" sets 0x2, giving
    // 0x43. visible "0" clears 0x1 and hoverFocus "1" sets 0x400, giving 0x460. The word "yes" is
    // not read as a true value, so visible "yes" hides the button like "0" does.
    struct Case {
        const char* attributes;
        DWORD style;
    } cases[] = {
        {"", 0x61},
        {"needFocus=\"0\" frame=\"1\"", 0x43},
        {"visible=\"0\" hoverFocus=\"1\"", 0x460},
        {"visible=\"yes\"", 0x60},
        {"underline=\"1\" hoverUnderline=\"2\" align=\"left\" valign=\"top\"", 0x350061},
        {"align=\"right\" valign=\"bottom\"", 0xA0061},
    };
    // The buttons get a parent so that the child bit 0x40 stays in the expected styles.
    ITavlet* parent = Make(ETavletClass_PopUp, 0x1, "", 0, 0, 600, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::string xml = std::string("<Button pos=\"10,10,100,40\" ") + c.attributes + "/>";
        ITavlet* button = nullptr;
        ASSERT_EQ(OBCreateButtonTavlet(manager, Element(xml.c_str()), parent, &button), S_OK);
        Keep(button);
        EXPECT_EQ(StyleOf(button), c.style);
        ETavletClass kind;
        button->GetClass(&kind);
        EXPECT_EQ(kind, ETavletClass_Button);
    }

    ITavlet* button = nullptr;
    ASSERT_EQ(OBCreateButtonTavlet(manager,
                                   Element("<Button pos=\"10,10,100,40\" text=\"Retry\" iconSize=\"50%\" "
                                           "img=\"Config/Moravel/tooltip.png\" downImg=\"Config/none.png\" "
                                           "hoverImg=\"Config/Moravel/tooltip.png\" tip=\"Failed_Message_Title\" "
                                           "color=\"#FF000080\"/>"),
                                   parent, &button),
              S_OK);
    Keep(button);
    EXPECT_EQ(NameOf(button), "Retry");
    CTavlet* impl = CTavlet::FromTavlet(button);
    // The percentage refers to the button's 100 x 40, not to the parent's 600 x 400, which would
    // have given 300 x 200.
    EXPECT_EQ(ImageSize(button), std::make_pair(50, 20)) << "images at half the button's own size";
    ASSERT_NE(impl->m_surfaceBgHover, nullptr);
    // One failed picture affects neither the other states nor the call, which has already returned
    // S_OK.
    EXPECT_EQ(impl->m_surfaceBgDown, nullptr) << "a down image that does not load";
    EXPECT_EQ(impl->m_strTips, "Recovery Failed");
    BYTE c[4];
    button->GetTextColor(&c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>({255, 0, 0, 0x80}));
}

TEST_F(FactoryTest, AnimeDescriptionsLoadTheFramesThatExist) {
    ITavlet* anime = nullptr;
    ASSERT_EQ(OBCreateAnimeTavlet(manager,
                                  Element("<Anime pos=\"0,0,48,48\" interval=\"200\" tip=\"Yes\" "
                                          "frames=\"Config/Moravel/busy_0.png,Config/none.png,"
                                          "Config/Moravel/busy_1.png\"/>"),
                                  nullptr, &anime),
              S_OK);
    Keep(anime);
    CTavlet* impl = CTavlet::FromTavlet(anime);
    // Three names are listed and the middle one does not load. It is skipped without leaving a
    // gap, so the frames are numbered 0 and 1. The assertion stops the test before an empty list
    // could be indexed.
    ASSERT_EQ(impl->m_data.anime->frames->size(), 2u);
    int w = 0, h = 0;
    (*impl->m_data.anime->frames)[0]->GetSize((*impl->m_data.anime->frames)[0], &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(48, 48));
    // The interval is stored in clocks, not milliseconds: 200 * 15 / 1000 = 3.
    EXPECT_EQ(impl->m_data.anime->interval, 3) << "200 ms at 15 clocks a second";
    EXPECT_EQ(impl->m_strTips, "Yes");
    EXPECT_EQ(StyleOf(anime), 0x1u);

    ITavlet* hidden = nullptr;
    ASSERT_EQ(OBCreateAnimeTavlet(manager, Element("<Anime pos=\"0,0,48,48\" visible=\"0\"/>"), nullptr, &hidden),
              S_OK);
    Keep(hidden);
    EXPECT_EQ(StyleOf(hidden), 0x0u);
    // Without a frames attribute the list exists and is empty; it is not a null pointer.
    EXPECT_EQ(CTavlet::FromTavlet(hidden)->m_data.anime->frames->size(), 0u);
}
