// Writing element trees: exact output, escaping, refused names, round trips.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ob_xml_element.h"
#include "ob_xml_reader.h"
#include "ob_xml_text.h"
#include "ob_xml_writer.h"
#include "xml_test_support.h"

namespace {

// Collects what a writer writes.
class Capture {
public:
    // tmpfile opens for both writing and reading and the file is removed when closed, so the
    // writer's output can be read back through the same handle.
    Capture() : m_file(std::tmpfile()) {}
    ~Capture() {
        if (m_file) std::fclose(m_file);
    }
    FILE* File() const { return m_file; }
    std::string Text() {
        // Flushing has to come before the switch from writing to reading on one stream. The
        // position after the last write is taken as the length, so nothing may seek the file
        // before this call. The read ends at that same position, so a second call gives the same
        // text.
        std::fflush(m_file);
        long size = std::ftell(m_file);
        std::string text((size_t)size, '\0');
        std::rewind(m_file);
        size_t got = std::fread(&text[0], 1, text.size(), m_file);
        text.resize(got);
        return text;
    }

private:
    FILE* m_file;
};

// The text comes back even when WriteData fails, so a test can check what was still written next
// to the -1 in result.
std::string WriteTree(ITreeItem* item, int* result = nullptr) {
    Capture out;
    CXmlWriter writer(out.File());
    int r = writer.WriteData(item);
    if (result) *result = r;
    return out.Text();
}

CComPtr<ITreeItem> Parse(const char* text) {
    CComPtr<ITreeItem> tree;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has one
    // to return.
    EXPECT_TRUE(CReadXmlFormat::StringRead(text, &tree)) << text;
    return tree;
}

CComPtr<IXmlElement> NewElement(const char* name) {
    CComPtr<IXmlElement> element;
    (new CXmlElement(name))->QueryInterface(IID_IXmlElement, (void**)&element);
    return element;
}

CComPtr<ITreeItem> TreeOf(IXmlElement* element) {
    CComPtr<ITreeItem> item;
    // This is another interface of the same object, so later changes made through the element show
    // up in the tree.
    element->QueryInterface(IID_ITreeItem, (void**)&item);
    return item;
}

}  // namespace

TEST(XmlWriter, ExactOutputOfATree) {
    CComPtr<ITreeItem> tree = Parse(
        "<theme z=\"last\" a=\"first\">\n"
        "  <Font name=\"Sans\" size=\"12\">  DejaVu  </Font>\n"
        "  <empty/>\n"
        "  <blank>   \n  </blank>\n"
        "  <group>\n"
        "    <leaf k=\"v\"/>\n"
        "  </group>\n"
        "  trailing text\n"
        "</theme>");
    // The expected text shows the layout rules: attributes sorted by name (z, a becomes a, z),
    // four spaces for each level, and text trimmed at both ends. An element with blank text keeps
    // a start and end tag, while one with no content becomes <empty/>. Text that follows child
    // elements goes after them, unindented, on the line of the end tag.
    EXPECT_EQ(
        "<theme a=\"first\" z=\"last\">\n"
        "    <Font name=\"Sans\" size=\"12\">DejaVu</Font>\n"
        "    <empty/>\n"
        "    <blank></blank>\n"
        "    <group>\n"
        "        <leaf k=\"v\"/>\n"
        "    </group>\n"
        "trailing text</theme>\n",
        WriteTree(tree));
}

TEST(XmlWriter, EscapesInTextAndAttributes) {
    struct Case {
        const char* value;
        const char* written;
    } cases[] = {
        {"a<b", "a&lt;b"},
        {"a>b", "a&gt;b"},
        {"a&b", "a&amp;b"},
        {"it's", "it&apos;s"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"line\nbreak", "line&#10;break"},
        {"cr\rhere", "cr&#13;here"},
        {"tab\there", "tab&#9;here"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Bytes no XML document may hold become U+FFFD.
        {"bell\x07!", "bell\xEF\xBF\xBD!"},
        {"latin\xE9!", "latin\xEF\xBF\xBD!"},
        {"over\xC0\xAFlong", "over\xEF\xBF\xBD\xEF\xBF\xBDlong"},
    };
    // Each value goes through both paths, attribute and text, and must come out the same.
    // Replacement is per bad byte: C0 AF gives two U+FFFD, while E9 before '!' gives one and the
    // '!' stays.
    for (const Case& c : cases) {
        CComPtr<IXmlElement> element = NewElement("e");
        element->SetAttribute("attr", c.value);
        EXPECT_EQ(std::string("<e attr=\"") + c.written + "\"/>\n", WriteTree(TreeOf(element))) << c.value;

        CComPtr<IXmlElement> text = NewElement("t");
        // The attribute called "Value" is written as the element's text, not as an attribute.
        text->SetAttribute("Value", c.value);
        EXPECT_EQ(std::string("<t>") + c.written + "</t>\n", WriteTree(TreeOf(text))) << c.value;
    }
}

TEST(XmlWriter, LowLevelOperations) {
    Capture out;
    CXmlWriter writer(out.File());
    EXPECT_TRUE(writer.WriteStartElement("MenuSetting"));
    // The indent counts spaces, not levels: one open element makes it 4.
    EXPECT_EQ(4, writer.m_nIndent);
    EXPECT_TRUE(writer.WriteOpenStartElement("Language"));
    EXPECT_TRUE(writer.WriteAttr("value", "en_US"));
    // The first true ends the tag with "/>" and the second adds the line break. With false, false
    // below, the tag ends in a bare ">" and </open> follows on the same line.
    writer.CloseStartElement(true, true);
    EXPECT_TRUE(writer.WriteOpenStartElement("open"));
    writer.CloseStartElement(false, false);
    EXPECT_TRUE(writer.WriteEndElement("open", false));
    EXPECT_TRUE(writer.WriteEndElement("MenuSetting", true));
    EXPECT_EQ(0, writer.m_nIndent);
    EXPECT_EQ(
        "<MenuSetting>\n"
        "    <Language value=\"en_US\"/>\n"
        "    <open></open>\n"
        "</MenuSetting>\n",
        out.Text());
}

TEST(XmlWriter, NamesTheReaderCannotTakeAreRefused) {
    // The last but one name is in Latin-1, so its E9 bytes are not valid UTF-8; the same word
    // encoded as UTF-8 is among the good names.
    const char* bad[] = {"", "a<b", "a b", "a\"b", "1st", "-x", "a/b", "a>", "a&b", "a=b", "\xE9t\xE9", "a\tb"};
    for (const char* name : bad) {
        EXPECT_FALSE(OBXmlIsName(name)) << name;
        Capture out;
        CXmlWriter writer(out.File());
        EXPECT_FALSE(writer.WriteStartElement(name)) << name;
        EXPECT_FALSE(writer.WriteOpenStartElement(name)) << name;
        EXPECT_FALSE(writer.WriteAttr(name, "v")) << name;
        EXPECT_FALSE(writer.WriteEndElement(name, true)) << name;
        // A refused call must leave no trace, neither a moved indent nor half a tag, or the output
        // after it would be malformed.
        EXPECT_EQ(0, writer.m_nIndent);
        EXPECT_EQ("", out.Text()) << name;
    }
    const char* good[] = {"a", "_x", ":ns", "a-b.c1", "Font:size", "\xC3\xA9t\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87"};
    for (const char* name : good) EXPECT_TRUE(OBXmlIsName(name)) << name;
    EXPECT_FALSE(OBXmlIsName(nullptr));
}

TEST(XmlWriter, TreeWithABadNameIsNotWritten) {
    TempFolder folder;
    CComPtr<IXmlElement> root = NewElement("root");
    CComPtr<IXmlElement> good = NewElement("good");
    CComPtr<IXmlElement> bad = NewElement("bad name");
    root->AddChildElement(good);
    root->AddChildElement(bad);

    // The element is left out, its siblings are written, the result tells.
    int result = 0;
    EXPECT_EQ("<root>\n    <good/>\n</root>\n", WriteTree(TreeOf(root), &result));
    EXPECT_EQ(-1, result);
    // CanWrite gives the same verdict without writing, and SaveToFile below leaves no file behind
    // for such a tree.
    EXPECT_FALSE(CXmlWriter::CanWrite(TreeOf(root)));

    std::string path = folder / "out.xml";
    EXPECT_EQ(-1, CXmlWriter::SaveToFile(path.c_str(), TreeOf(root)));
    EXPECT_EQ(nullptr, std::fopen(path.c_str(), "rb"));

    // An attribute name is checked the same way.
    root->RemoveChildElement(bad);
    // The badly named child was taken out first, so this attribute name is now the only reason for
    // a refusal.
    good->SetAttribute("x y", "1");
    EXPECT_EQ(-1, CXmlWriter::SaveToFile(path.c_str(), TreeOf(root)));
    // This adds a second attribute and does not rename the first, so "x y" must still be removed
    // before the save can succeed.
    good->SetAttribute("x_y", "1");
    CComPtr<INamedValues> props;
    TreeOf(good)->QueryContentInterface(IID_INamedValues, (void**)&props);
    props->RemoveString("x y");
    EXPECT_EQ(0, CXmlWriter::SaveToFile(path.c_str(), TreeOf(root)));
}

TEST(XmlWriter, NullItemAndItemWithoutValues) {
    EXPECT_EQ(-1, CXmlWriter(stdout).WriteData(nullptr));
    // A bare CTreeItem, unlike a CXmlElement, carries no values to write, so the result is -1 and
    // the output is empty.
    CComPtr<ITreeItem> plain = new CTreeItem("plain");
    int result = 0;
    EXPECT_EQ("", WriteTree(plain, &result));
    EXPECT_EQ(-1, result);
    EXPECT_EQ(-1, CXmlWriter::SaveToFile(nullptr, plain));
}

TEST(XmlWriter, SaveToFileAndReadBack) {
    TempFolder folder;
    const char* source =
        "<layout version=\"2\">"
        "<MainMenu pos=\"10,20,300,400\" title=\"Tom &amp; Jerry's &lt;show&gt;\">"
        "<Button text=\"line1&#10;line2\" tab=\"a&#9;b\"/>"
        "<Label>caf\xC3\xA9 &quot;x&quot;</Label>"
        "</MainMenu>"
        "</layout>";
    CComPtr<ITreeItem> tree = Parse(source);
    std::string path = folder / "layout.xml";
    ASSERT_EQ(0, CXmlWriter::SaveToFile(path.c_str(), tree));
    std::string file = ReadFile(path);
    // SaveToFile adds the XML declaration in front and one more line break at the end, neither of
    // which WriteData produces. The apostrophe, bare in the source, comes out as &apos;.
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<layout version=\"2\">\n"
        "    <MainMenu pos=\"10,20,300,400\" title=\"Tom &amp; Jerry&apos;s &lt;show&gt;\">\n"
        "        <Button tab=\"a&#9;b\" text=\"line1&#10;line2\"/>\n"
        "        <Label>caf\xC3\xA9 &quot;x&quot;</Label>\n"
        "    </MainMenu>\n"
        "</layout>\n"
        "\n",
        file);

    // Reading the file back gives the same values, and writing that again
    // gives the same file.
    CComPtr<ITreeItem> again;
    ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &again));
    CComPtr<IXmlElement> root;
    again->QueryInterface(IID_IXmlElement, (void**)&root);
    CComPtr<IXmlElement> menu;
    CComPtr<IXmlElement> button;
    ASSERT_EQ(S_OK, root->GetChildElement("MainMenu", &menu));
    ASSERT_EQ(S_OK, menu->GetChildElement("Button", &button));
    const char* value = nullptr;
    ASSERT_EQ(S_OK, menu->GetAttribute("title", &value));
    EXPECT_STREQ("Tom & Jerry's <show>", value);
    // An XML reader turns a raw line break or tab in an attribute into a space. These two checks
    // pass because the writer uses &#10; and &#9;.
    ASSERT_EQ(S_OK, button->GetAttribute("text", &value));
    EXPECT_STREQ("line1\nline2", value);
    ASSERT_EQ(S_OK, button->GetAttribute("tab", &value));
    EXPECT_STREQ("a\tb", value);
    std::string second = folder / "again.xml";
    ASSERT_EQ(0, CXmlWriter::SaveToFile(second.c_str(), again));
    // Comparing whole files shows that the output is stable: a second pass adds no escapes, spaces
    // or reordering.
    EXPECT_EQ(file, ReadFile(second));

    // The temporary folder is fresh, so the parent folders in this path do not exist and the file
    // cannot be opened.
    EXPECT_EQ(-1, CXmlWriter::SaveToFile((folder / "no/such/folder.xml").c_str(), tree));
}

// A chain of elements `depth` levels deep; the innermost holds "end".
CComPtr<ITreeItem> Chain(size_t depth) {
    CComPtr<IXmlElement> root = NewElement("e");
    CComPtr<IXmlElement> parent = root;
    // The root is level 1, so depth 3 adds two children and depth 1 adds none. Building in a loop
    // keeps the helper's own stack use flat at any depth.
    for (size_t level = 1; level < depth; ++level) {
        CComPtr<IXmlElement> child = NewElement("e");
        parent->AddChildElement(child);
        parent = child;
    }
    parent->SetAttribute("Value", "end");
    return TreeOf(root);
}

TEST(XmlWriter, NestingDeeperThanTheReaderTakesIsNotWritten) {
    TempFolder folder;
    std::string path = folder / "deep.xml";

    // The deepest tree the reader takes is written and reads back.
    ASSERT_EQ(0, CXmlWriter::SaveToFile(path.c_str(), Chain(kOBXmlMaxDepth)));
    CComPtr<ITreeItem> back;
    EXPECT_TRUE(CReadXmlFormat::Read(path.c_str(), &back));

    // One level past the bound catches an off-by-one error; 100000 levels would expose a walk that
    // recurses without limit. The cast gives both list items one type, which the braced list
    // needs.
    for (size_t depth : {kOBXmlMaxDepth + 1, (size_t)100000}) {
        CComPtr<ITreeItem> tree = Chain(depth);
        std::string deeper = folder / ("deeper" + std::to_string(depth) + ".xml");
        EXPECT_FALSE(CXmlWriter::CanWrite(tree)) << depth;
        EXPECT_EQ(-1, CXmlWriter::SaveToFile(deeper.c_str(), tree)) << depth;
        EXPECT_EQ(nullptr, std::fopen(deeper.c_str(), "rb")) << depth;

        // Written element by element, the levels past the bound are left out.
        int result = 0;
        std::string text = WriteTree(tree, &result);
        EXPECT_EQ(-1, result) << depth;
        size_t starts = 0;
        // End tags begin with "</e", so "<e" matches start tags only and the count equals the
        // number of elements written.
        for (size_t at = text.find("<e"); at != std::string::npos; at = text.find("<e", at + 1)) ++starts;
        EXPECT_EQ(kOBXmlMaxDepth, starts) << depth;
        // The text sits in the innermost element, which lies past the bound, so it must be
        // missing.
        EXPECT_EQ(std::string::npos, text.find("end")) << depth;
    }
}
