// The earlier build's edition (WELKARA) of the shared code: XML read
// without Include and base paths but with the same element paths, the fixed
// install folders, and the interfaces without the later additions.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "OBFifoScheduler.h"
#include "OBGlobalService.h"
#include "OBXmlElement.h"
#include "Settings/ob_global_service.h"
#include "ob_xml_element.h"
#include "ob_xml_include.h"
#include "temp_dir_support.h"
#include "util.h"
#include "xml_test_support.h"

namespace {

template <typename T, typename = void>
struct HasBasePath : std::false_type {};
// Picked only when both member addresses are well formed; otherwise substitution fails quietly and
// the primary template answers false. A type with just one of the two methods therefore counts as
// having no base path.
template <typename T>
struct HasBasePath<T, std::void_t<decltype(&T::GetBasePath), decltype(&T::SetBasePath)>> : std::true_type {};

template <typename T, typename = void>
struct HasRemoveAllTasks : std::false_type {};
// An overloaded RemoveAllTasks would also answer false, because decltype cannot choose among
// overloads from the bare address.
template <typename T>
struct HasRemoveAllTasks<T, std::void_t<decltype(&T::RemoveAllTasks)>> : std::true_type {};

static_assert(!HasBasePath<IXmlElement>::value, "the earlier element has no base path");
static_assert(!HasRemoveAllTasks<IOBFifoScheduler>::value, "the earlier scheduler cannot drop all tasks");

// A null item skips the query and gives a null element, so a caller can test the result once
// instead of testing the item too.
CComPtr<IXmlElement> AsElement(ITreeItem* item) {
    CComPtr<IXmlElement> element;
    if (item) item->QueryInterface(IID_IXmlElement, (void**)&element);
    return element;
}

std::string Attr(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    return element && SUCCEEDED(element->GetAttribute(name, &value)) && value ? value : "<none>";
}

// On failure a fresh null pointer is returned, whatever the call may have left in found.
CComPtr<IXmlElement> Find(IXmlElement* from, const char* path) {
    CComPtr<IXmlElement> found;
    if (FAILED(from->GetChildElement(path, &found))) return CComPtr<IXmlElement>();
    return found;
}

}  // namespace

TEST(WelkaraXml, IncludeStaysAnOrdinaryElement) {
    TempFolder folder;
    // The part file really exists beside main.xml, so a reader that did expand Include would
    // succeed and show a Part child below.
    WriteFile(folder / "part.xml", "<Part n=\"1\"/>");
    std::string main = folder / "main.xml";
    WriteFile(main, "<Root><Include href=\"part.xml\"/><After/></Root>");
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(ReadXmlFile(main.c_str(), &tree));
    CComPtr<IXmlElement> root = AsElement(tree);
    ASSERT_TRUE(root);
    ASSERT_EQ(2u, root->GetChildCount());
    CComPtr<IXmlElement> include = Find(root, "Include");
    ASSERT_TRUE(include);
    EXPECT_EQ("part.xml", Attr(include, "href"));
    EXPECT_FALSE(Find(root, "Part"));
    EXPECT_TRUE(Find(root, "After"));

    CComPtr<ITreeItem> none;
    EXPECT_FALSE(ReadXmlFile((folder / "missing.xml").c_str(), &none));
    // The root is never closed, so this file can be opened but is not well formed: a different
    // failure from the missing one.
    WriteFile(folder / "bad.xml", "<Root>");
    EXPECT_FALSE(ReadXmlFile((folder / "bad.xml").c_str(), &none));
    EXPECT_EQ(nullptr, none.p);
}

TEST(WelkaraXml, ElementPathsAnswerAsInTheLaterBuild) {
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(ReadXmlString(
        "<Doc>"
        "<Function id=\"onLoad\"/><Function id=\"onInit\" n=\"2\"/>"
        "<Item v=\"1\"/><Other/><Item v=\"2\"/>"
        "<Menus><Menu name=\"Side\"><Item v=\"s\"/></Menu><Menu name=\"Main\"><Item v=\"m\"/></Menu></Menus>"
        "</Doc>",
        &tree));
    CComPtr<IXmlElement> doc = AsElement(tree);
    ASSERT_TRUE(doc);
    // A name XML cannot write, made by hand.
    CComPtr<IXmlElement> odd;
    ASSERT_EQ(S_OK, (new CXmlElement("a@b"))->QueryInterface(IID_IXmlElement, (void**)&odd));
    odd->SetAttribute("v", "whole");
    ASSERT_EQ(S_OK, doc->AddChildElement(odd));
    // Positions count from one among siblings of the same name: Item[2] passes over Other and
    // gives v="2", while Item[0] finds nothing. Both menus have a first Item, so "m" shows that
    // the name filter is applied before the next step. The @ in a@b stands outside brackets and
    // belongs to the name.
    const struct {
        const char* path;
        const char* attribute;
        const char* value;  // null: not found
    } cases[] = {
        {"Function[@id=\"onInit\"]", "n", "2"},
        {"Function[@id='onInit']", "n", "2"},
        {"Item[2]", "v", "2"},
        {"Item[0]", "v", nullptr},
        {"Menus/Menu[@name=\"Main\"]/Item[1]", "v", "m"},
        {"a@b", "v", "whole"},
        {"Missing/Item", "v", nullptr},
    };
    for (const auto& c : cases) {
        CComPtr<IXmlElement> found = Find(doc, c.path);
        if (!c.value) {
            EXPECT_FALSE(found) << c.path;
            continue;
        }
        ASSERT_TRUE(found) << c.path;
        EXPECT_EQ(c.value, Attr(found, c.attribute)) << c.path;
    }
}

TEST(WelkaraXml, ElementsAddedAndInsertedKeepTheirOrder) {
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(ReadXmlString("<Doc><B/></Doc>", &tree));
    CComPtr<IXmlElement> doc = AsElement(tree);
    CComPtr<ITreeItem> a, c;
    ASSERT_TRUE(ReadXmlString("<A/>", &a));
    ASSERT_TRUE(ReadXmlString("<C/>", &c));
    // C goes behind the existing B, then A goes in at index 0, so reading by index must give A, B,
    // C.
    EXPECT_EQ(S_OK, doc->AddChildElement(AsElement(c)));
    EXPECT_EQ(S_OK, doc->InsertChildElement(0, AsElement(a)));
    std::string names;
    for (UINT i = 0; i < doc->GetChildCount(); ++i) {
        CComPtr<IXmlElement> child;
        const char* name = nullptr;
        ASSERT_EQ(S_OK, doc->GetChildElement(i, &child));
        child->GetName(&name);
        names += name;
    }
    EXPECT_EQ("ABC", names);
}

TEST(WelkaraFolders, InstallFoldersAreFixed) {
    CComPtr<IOBAppSettingsEx> settings;
    ASSERT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, (void**)&settings));
    settings->SetString("__DontSaveConfig", "1");  // leaves the user's file alone
    // Both values differ from the expected folders, so an answer that followed the settings would
    // fail the comparisons below.
    settings->SetString("__InstallPath", "D:\\Here");
    settings->SetString("__WinUtilPath", "D:\\Util");
    CComPtr<IOBSpecialFolderLocation> folders;
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IOBSpecialFolderLocation, (void**)&folders));
    const char* path = nullptr;
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_Install, &path));
    EXPECT_STREQ("C:\\Moravel", path);
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_WinUtilInstall, &path));
    EXPECT_STREQ("C:\\MoravelUtil", path);
}

TEST(WelkaraText, TheTextFunctionsAreCarried) {
    // The three bytes carry the bits 0x2, 0x02 and 0x2C: 0x2000 + 0x80 + 0x2C = 0x20AC.
    EXPECT_EQ(0x20AC, Utf8WordToUtf16("\xE2\x82\xAC"));
    EXPECT_TRUE(Utf8IsWideChar("\xE4\xB8\xAD"));
    EXPECT_FALSE(Utf8IsWideChar("a"));
    EXPECT_TRUE(Utf8IsPunctuation(","));
    EXPECT_FALSE(Utf8IsPunctuation(" "));
}
