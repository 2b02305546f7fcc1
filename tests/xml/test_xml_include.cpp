// The Include-aware reading of the Windows programs, element paths with
// predicates, base paths and the parser facade. Built natively and for
// Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OBXmlElement.h"
#include "ob_xml_element.h"
#include "ob_xml_include.h"
#include "ob_xml_parser_impl.h"
#include "temp_dir_support.h"
#ifdef _WIN32
#include "OBWindows.h"
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
// Base paths are compared byte for byte, so the expected strings are joined with the separator of
// the platform the test runs on.
const char kSep[] = "\\";
#else
const char kSep[] = "/";
#endif

// Binary mode puts the text on disk unchanged, line breaks included. When the file can't be
// opened, ASSERT_NE returns from this helper only: the failure is recorded and the calling test
// goes on.
void Write(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// A null item gives a null element, so callers check the result before they use it.
CComPtr<IXmlElement> AsElement(ITreeItem* item) {
    CComPtr<IXmlElement> element;
    if (item) item->QueryInterface(IID_IXmlElement, (void**)&element);
    return element;
}

// A null element or a failed call gives "", so a missing element shows up as a failed comparison
// and not as a crash.
std::string Name(IXmlElement* element) {
    const char* name = nullptr;
    return element && SUCCEEDED(element->GetName(&name)) ? name : "";
}

// An absent attribute and an empty one both come back as "". The tests below therefore compare
// with values that are not empty.
std::string Attr(IXmlElement* element, const char* attribute) {
    const char* value = nullptr;
    return element && SUCCEEDED(element->GetAttribute(attribute, &value)) ? value : "";
}

std::string Base(IXmlElement* element) {
    const char* base = nullptr;
    return element && SUCCEEDED(element->GetBasePath(&base)) ? base : "<none>";
}

// The names of the element's children, joined with blanks.
std::string ChildNames(IXmlElement* element) {
    std::string names;
    for (UINT i = 0; i < element->GetChildCount(); ++i) {
        // A new pointer for each index; a child that can't be had as an element is left out of the
        // list.
        CComPtr<IXmlElement> child;
        if (SUCCEEDED(element->GetChildElement(i, &child))) names += (names.empty() ? "" : " ") + Name(child);
    }
    return names;
}

// Reads by file name, the way that follows Include elements. A failed read gives null, which
// ReadDocument's callers test for.
CComPtr<IXmlElement> ReadDocument(const std::string& path) {
    CComPtr<ITreeItem> tree;
    if (!ReadXmlFile(path.c_str(), &tree)) return CComPtr<IXmlElement>();
    return AsElement(tree);
}

// EXPECT_TRUE is used because ASSERT_TRUE can't stand in a function that returns a value. After a
// failed parse the result is null, so callers assert it themselves.
CComPtr<IXmlElement> FromString(const char* text) {
    CComPtr<ITreeItem> tree;
    EXPECT_TRUE(ReadXmlString(text, &tree)) << text;
    return AsElement(tree);
}

TEST(XmlElementPath, NamesPositionsAttributeTestsAndPaths) {
    CComPtr<IXmlElement> root = FromString(
        "<Root><Function id='onInit' n='f1'/><Other/><Function id='onExit' n='f2'/>"
        "<Item n='i1'/><Skip/><Item n='i2'/>"
        "<Menus><Menu name='Side' n='s'/><Menu name='Main' n='m'><Item n='m1'/><Item n='m2'/></Menu></Menus>"
        "<Link href='a/b' n='l'/></Root>");
    ASSERT_TRUE(root);
    // The n attribute tells which element a path reached. Positions start at 1 and count only
    // siblings of the same name: Item[2] is i2, although that element is the sixth child of Root.
    // Without a predicate the first match is taken, so Function gives f1.
    const struct {
        const char* path;
        const char* n;  // null: nothing found
    } cases[] = {
        {"Function", "f1"},
        {"Function[@id=\"onExit\"]", "f2"},
        {"Function[@id='onInit']", "f1"},
        {"Function[@id=\"none\"]", nullptr},
        {"Function[@missing=\"f1\"]", nullptr},
        {"Item[2]", "i2"},
        {"Item[1]", "i1"},
        {"Item[0]", nullptr},
        {"Item[3]", nullptr},
        {"Item[-1]", nullptr},
        {"Menus/Menu[@name=\"Main\"]/Item[2]", "m2"},
        {"Menus/Menu[2]", "m"},
        {"Menus/Nothing/Item", nullptr},
        {"Menus/", nullptr},
        {"Missing", nullptr},
        {"Item[@n=\"i2\"]", "i2"},
        // A "/" inside a predicate splits the path there.
        {"Link[@href=\"a/b\"]", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that it starts out null for each path; the check after a
        // failed lookup then shows that nothing was stored.
        CComPtr<IXmlElement> found;
        HRESULT hr = root->GetChildElement(c.path, &found);
        if (c.n) {
            EXPECT_EQ(hr, S_OK) << c.path;
            EXPECT_EQ(Attr(found, "n"), c.n) << c.path;
        } else {
            EXPECT_EQ(hr, E_FAIL) << c.path;
            EXPECT_FALSE(found) << c.path;
        }
    }
}

TEST(XmlElementPath, AtSignWithoutBracketIsPartOfTheName) {
    CComPtr<IXmlElement> root = new CXmlElement("Root");
    // Built by constructor because "@" is not allowed in an XML name, so no parsed text could
    // supply this element.
    CComPtr<IXmlElement> odd = new CXmlElement("x@y=1");
    ASSERT_EQ(root->AddChildElement(odd), S_OK);
    CComPtr<IXmlElement> found;
    EXPECT_EQ(root->GetChildElement("x@y=1", &found), S_OK);
    EXPECT_EQ(found.p, odd.p);
    found = nullptr;
    // The part before the "@" must not match on its own, which it would if the sign were taken for
    // the start of a predicate.
    EXPECT_EQ(root->GetChildElement("x", &found), E_FAIL);
}

// gtest constructs the fixture anew for each test, and dir with it, so a test writes the files it
// needs itself.
class XmlInclude : public ::testing::Test {
protected:
    std::string Path(const std::string& name) { return dir.Path() + kSep + name; }
    // Creates the last folder of the path only. Parents have to exist, which is why Config is made
    // before the parts folder inside it.
    void Folder(const std::string& name) {
        std::string path = dir.Path() + kSep + name;
#ifdef _WIN32
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
#else
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
#endif
    }
    test_support::TempDir dir;
};

TEST_F(XmlInclude, IncludesAreReplacedInPlaceWithTheirFilesBasePath) {
    Folder("Config");
    Folder("Config" + std::string(kSep) + "parts");
    const std::string main = dir.Path() + kSep + "Config" + kSep + "main.uix";
    // The last three Includes stay for three different reasons: no href, an empty href, and a file
    // that does not exist. None of them makes the read fail.
    Write(main,
          "<Root><A/><Include href='parts/menu.xml'/><B/><Include href='parts/more.xml'/>"
          "<Include/><Include href=''/><Include href='parts/missing.xml'/></Root>");
    const std::string parts = dir.Path() + kSep + "Config" + kSep + "parts" + kSep;
    Write(parts + "menu.xml", "<Menu x='1'><Item/></Menu>");
    Write(parts + "more.xml", "<More/>");

    CComPtr<IXmlElement> root = ReadDocument(main);
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root), "A Menu B More Include Include Include");
    EXPECT_EQ(Base(root), main);
    CComPtr<IXmlElement> a, menu, item, missing;
    ASSERT_EQ(root->GetChildElement("A", &a), S_OK);
    EXPECT_EQ(Base(a), main);
    ASSERT_EQ(root->GetChildElement("Menu/Item", &item), S_OK);
    ASSERT_EQ(root->GetChildElement("Menu", &menu), S_OK);
    // The href is joined to the including file's folder as written.
    const std::string menuPath = dir.Path() + kSep + "Config" + kSep + "parts/menu.xml";
    EXPECT_EQ(Base(menu), menuPath);
    // An element inside the included file reports that file too, while A, a sibling of the
    // Include, keeps the path of the main document.
    EXPECT_EQ(Base(item), menuPath);
    EXPECT_EQ(Attr(menu, "x"), "1");
    // Positions count in the finished tree. This was the fifth Include of the text, but the first
    // two have been replaced, which makes it the third.
    ASSERT_EQ(root->GetChildElement("Include[3]", &missing), S_OK);
    EXPECT_EQ(Attr(missing, "href"), "parts/missing.xml");
}

TEST_F(XmlInclude, ADocumentThatIsAnIncludeBecomesTheIncludedTree) {
    // The children of an Include go with it when it is replaced, so Lost must not appear beside or
    // below Inner.
    Write(Path("outer.xml"), "<Include href='inner.xml'><Lost/></Include>");
    Write(Path("inner.xml"), "<Inner><Child/></Inner>");
    CComPtr<IXmlElement> root = ReadDocument(Path("outer.xml"));
    ASSERT_TRUE(root);
    EXPECT_EQ(Name(root), "Inner");
    EXPECT_EQ(ChildNames(root), "Child");
    EXPECT_EQ(Base(root), dir.Path() + kSep + "inner.xml");

    // With no file to put in its place, even a root Include stays as an ordinary element with its
    // children, and the read still succeeds.
    Write(Path("broken.xml"), "<Include href='nothing.xml'><Kept/></Include>");
    root = ReadDocument(Path("broken.xml"));
    ASSERT_TRUE(root);
    EXPECT_EQ(Name(root), "Include");
    EXPECT_EQ(ChildNames(root), "Kept");
}

TEST_F(XmlInclude, IncludesInsideAReplacedIncludeAreNotFollowed) {
    Write(Path("main.xml"), "<Root><Include href='ok.xml'><Include href='other.xml'/></Include><After/></Root>");
    Write(Path("ok.xml"), "<Ok/>");
    // This file exists, so the missing Other element can't be put down to an href that leads
    // nowhere.
    Write(Path("other.xml"), "<Other/>");
    CComPtr<IXmlElement> root = ReadDocument(Path("main.xml"));
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root), "Ok After");
    CComPtr<IXmlElement> ok;
    ASSERT_EQ(root->GetChildElement("Ok", &ok), S_OK);
    EXPECT_EQ(ok->GetChildCount(), 0u);

    // Inside an Include that stays, the inner one is followed.
    Write(Path("main2.xml"), "<Root><Include href='none.xml'><Include href='ok.xml'/></Include></Root>");
    root = ReadDocument(Path("main2.xml"));
    ASSERT_TRUE(root);
    CComPtr<IXmlElement> inner;
    EXPECT_EQ(root->GetChildElement("Include/Ok", &inner), S_OK);
}

TEST_F(XmlInclude, IncludesDeepInTheTreeAndBesideReplacedOnesAreReplaced) {
    // ok.xml is included twice side by side and part.xml in two sections. Using a file again after
    // its earlier inclusion has ended is no cycle, so each of these is replaced.
    Write(Path("main.xml"),
          "<Root><Sec><Include href='ok.xml'/><Include href='ok.xml'/><Mid/><Include href='part.xml'/></Sec>"
          "<Sec><Deep><Include href='none.xml'/><Include href='part.xml'/></Deep></Sec></Root>");
    Write(Path("ok.xml"), "<Ok/>");
    Write(Path("part.xml"), "<Part><Leaf/></Part>");
    CComPtr<IXmlElement> root = ReadDocument(Path("main.xml"));
    ASSERT_TRUE(root);
    CComPtr<IXmlElement> first, deep, leaf;
    ASSERT_EQ(root->GetChildElement("Sec", &first), S_OK);
    EXPECT_EQ(ChildNames(first), "Ok Ok Mid Part");
    ASSERT_EQ(root->GetChildElement("Sec[2]/Deep", &deep), S_OK);
    // An Include that stays must not disturb the replacement of the one right after it, nor their
    // order.
    EXPECT_EQ(ChildNames(deep), "Include Part");
    EXPECT_EQ(Base(deep), Path("main.xml"));
    ASSERT_EQ(root->GetChildElement("Sec[2]/Deep/Part/Leaf", &leaf), S_OK);
    EXPECT_EQ(Base(leaf), Path("part.xml"));
}

TEST_F(XmlInclude, CyclesAndDeepNestingStop) {
    Write(Path("self.xml"), "<Self><Include href='self.xml'/></Self>");
    CComPtr<IXmlElement> root = ReadDocument(Path("self.xml"));
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root), "Include") << "the cycle's Include stays";

    Write(Path("a.xml"), "<A><Include href='b.xml'/></A>");
    Write(Path("b.xml"), "<B><Include href='a.xml'/></B>");
    root = ReadDocument(Path("a.xml"));
    ASSERT_TRUE(root);
    CComPtr<IXmlElement> back;
    // Reading a.xml brings in b.xml, whose Include leads back to a.xml. That file is still being
    // read, so the Include is left inside B.
    ASSERT_EQ(root->GetChildElement("B/Include", &back), S_OK);
    EXPECT_EQ(Attr(back, "href"), "a.xml");

    // A chain longer than the bound: each file includes the next.
    const int files = kOBMaxIncludeDepth + 5;
    for (int i = 0; i < files; ++i)
        Write(Path("n" + std::to_string(i) + ".xml"),
              "<N" + std::to_string(i) + "><Include href='n" + std::to_string(i + 1) + ".xml'/></N" +
                  std::to_string(i) + ">");
    root = ReadDocument(Path("n0.xml"));
    ASSERT_TRUE(root);
    int depth = 0;
    CComPtr<IXmlElement> at = root;
    for (;;) {
        CComPtr<IXmlElement> next;
        // The u suffix picks the overload that takes an index; a plain 0 could also convert to a
        // null const char*. The call fails at an element without children, which ends the walk.
        if (FAILED(at->GetChildElement(0u, &next))) break;
        at = next;
        ++depth;
    }
    EXPECT_EQ(Name(at), "Include") << "the deepest Include stays in place";
    // From N0 the walk takes kOBMaxIncludeDepth steps through included roots and one more to the
    // Include that stayed. If only the missing last file had stopped it, the count would be
    // kOBMaxIncludeDepth + 5.
    EXPECT_EQ(depth, kOBMaxIncludeDepth + 1);
}

TEST_F(XmlInclude, StreamsAndTextsKeepIncludesAndHaveNoBasePath) {
    Write(Path("part.xml"), "<Part/>");
    // The href is a full path to an existing file, so it could be followed without a base path.
    // That it stays shows that text is read without following Includes.
    std::string text = "<Root><Include href='" + Path("part.xml") + "'/></Root>";
    CComPtr<IXmlElement> root = FromString(text.c_str());
    ASSERT_TRUE(root);
    EXPECT_EQ(ChildNames(root), "Include");
    EXPECT_EQ(Base(root), "");

    Write(Path("main.xml"), text);
    FILE* stream = std::fopen(Path("main.xml").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    CComPtr<ITreeItem> tree;
    EXPECT_TRUE(ReadXmlStream(stream, &tree));
    // The stream belongs to the caller: the test opened it and closes it after the read.
    std::fclose(stream);
    EXPECT_EQ(ChildNames(AsElement(tree)), "Include");
    // Read by name, the absolute href is followed.
    EXPECT_EQ(ChildNames(ReadDocument(Path("main.xml"))), "Part");
    // A missing document gives null, unlike a missing included file, which leaves its Include in
    // the tree.
    EXPECT_FALSE(ReadDocument(Path("absent.xml")));
}

TEST(XmlIncludeHref, ResolvedAgainstTheIncludingFile) {
    // The folder ends at the last separator of either kind: "a/b\\c/main.uix" keeps "a/b\\c/" and
    // the href is appended unchanged. An href with a drive, a leading slash or a scheme is used
    // alone, as is one whose including file has no folder.
    const struct {
        const char* file;
        const char* href;
        const char* expected;
    } cases[] = {
        {"Config\\main.uix", "parts/menu.xml", "Config\\parts/menu.xml"},
        {"Config/main.uix", "parts/menu.xml", "Config/parts/menu.xml"},
        {"main.uix", "parts/menu.xml", "parts/menu.xml"},
        {"Config\\main.uix", "D:\\x.xml", "D:\\x.xml"},
        {"Config\\main.uix", "/abs/x.xml", "/abs/x.xml"},
        {"Config\\main.uix", "http://host/x.xml", "http://host/x.xml"},
        {"a/b\\c/main.uix", "x.xml", "a/b\\c/x.xml"},
    };
    for (const auto& c : cases) {
        std::string out;
        OBResolveInclude(c.file, c.href, out);
        EXPECT_EQ(out, c.expected) << c.file << " + " << c.href;
    }
}

TEST(XmlBasePath, SharedBySubtreeAndKeptByADetachedPart) {
    CComPtr<IXmlElement> root = FromString("<Root><A><B/></A></Root>");
    ASSERT_TRUE(root);
    CComPtr<IXmlElement> fresh = new CXmlElement("Fresh");
    EXPECT_EQ(Base(fresh), "") << "not in a tree";

    {
        std::string path = "C:\\ui\\main.uix";
        root->SetBasePath(path.c_str(), FALSE);
        // The new text has the same length, so it normally overwrites the same buffer. A tree that
        // had kept only the pointer would now report a row of x.
        path.assign(path.size(), 'x');  // the caller's text goes away
    }
    CComPtr<IXmlElement> b;
    ASSERT_EQ(root->GetChildElement("A/B", &b), S_OK);
    EXPECT_EQ(Base(b), "C:\\ui\\main.uix");
    ASSERT_EQ(root->AddChildElement(fresh), S_OK);
    EXPECT_EQ(Base(fresh), "C:\\ui\\main.uix");

    // Setting the path on the root again must reach elements that already reported the old one,
    // including fresh, which joined later. A copy taken when an element is added would fail here.
    root->SetBasePath("D:\\other.uix", FALSE);
    EXPECT_EQ(Base(b), "D:\\other.uix");
    EXPECT_EQ(Base(fresh), "D:\\other.uix");

    // A section taken out and kept after its document is gone.
    CComPtr<IXmlElement> a;
    ASSERT_EQ(root->GetChildElement("A", &a), S_OK);
    // A is detached while the root still lives, and only then is the root released. A and its
    // child B must go on reporting the last path that was set.
    ASSERT_EQ(root->RemoveChildElement(a), S_OK);
    root = nullptr;
    EXPECT_EQ(Base(a), "D:\\other.uix");
    EXPECT_EQ(Base(b), "D:\\other.uix");
}

TEST(XmlReaderDoctype, EntitiesExpandWithinExpatsAmplificationLimit) {
    CComPtr<ITreeItem> tree;
    EXPECT_TRUE(ReadXmlString("<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>", &tree));
    tree = nullptr;
    EXPECT_TRUE(ReadXmlString("<r>&amp;</r>", &tree)) << "the predefined entities work without one";

    // Ten levels of ten references each: 10^10 characters from a few hundred bytes.
    std::string bomb = "<!DOCTYPE r [<!ENTITY e0 'xxxxxxxxxx'>";
    // e0 holds 10 characters and each level refers ten times to the one before: e1 expands to 100
    // characters, e2 to 1000, and e9 to 10^10.
    for (int level = 1; level < 10; ++level) {
        bomb += "<!ENTITY e" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) bomb += "&e" + std::to_string(level - 1) + ";";
        bomb += "'>";
    }
    bomb += "]><r>&e9;</r>";
    tree = nullptr;
    EXPECT_FALSE(ReadXmlString(bomb.c_str(), &tree)) << "an entity bomb ends the read";
}

TEST_F(XmlInclude, ParserFacadeReadsThroughIncludesAndCreatesElements) {
    CComPtr<IXmlParser> parser = new CXmlParserImpl;
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(parser->QueryInterface(IID_IUnknown, (void**)&unknown), S_OK);
    CComPtr<IXmlElement> wrong;
    EXPECT_EQ(parser->QueryInterface(IID_IXmlElement, (void**)&wrong), E_NOINTERFACE);

    Write(Path("part.xml"), "<Part/>");
    Write(Path("main.xml"), "<Root><Include href='part.xml'/></Root>");
    CComPtr<IXmlElement> root;
    ASSERT_EQ(parser->Read(Path("main.xml").c_str(), &root), S_OK);
    EXPECT_EQ(ChildNames(root), "Part");
    CComPtr<IXmlElement> none;
    EXPECT_EQ(parser->Read(Path("absent.xml").c_str(), &none), E_FAIL);
    // Neither failed call may store an element, so the same null pointer serves both and is
    // checked once afterwards.
    EXPECT_EQ(parser->StringRead("<broken", &none), E_FAIL);
    EXPECT_FALSE(none);

    CComPtr<IXmlElement> created;
    ASSERT_EQ(parser->CreateElement("New", &created), S_OK);
    EXPECT_EQ(Name(created), "New");
    EXPECT_EQ(Base(created), "");
    EXPECT_EQ(created->GetChildCount(), 0u);

    // Written and read again: the same tree.
    ASSERT_EQ(root->AddChildElement(created), S_OK);
    // Set after the element joined the root: the tree holds this very element, so the change is
    // written too. The value has the characters that need escaping, and a line break, which an XML
    // parser would turn into a blank if it were written raw in an attribute.
    created->SetAttribute("v", "a\"<&'>\n");
    ASSERT_EQ(parser->Write(Path("out.xml").c_str(), root), S_OK);
    CComPtr<IXmlElement> again;
    ASSERT_EQ(parser->Read(Path("out.xml").c_str(), &again), S_OK);
    CComPtr<IXmlElement> back;
    ASSERT_EQ(again->GetChildElement("New", &back), S_OK);
    EXPECT_EQ(Attr(back, "v"), "a\"<&'>\n");
}

}  // namespace
