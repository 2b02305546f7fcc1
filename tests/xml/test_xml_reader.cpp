// Reading XML into element trees: text, files, streams, pipes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OBXmlElement.h"
#include "ob_tree_memory.h"
#include "ob_xml_element.h"
#include "ob_xml_include.h"
#include "ob_xml_reader.h"
#include "ob_xml_text.h"
#include "xml_test_support.h"

namespace {

CComPtr<IXmlElement> ElementOf(ITreeItem* item) {
    CComPtr<IXmlElement> element;
    EXPECT_EQ(S_OK, item->QueryInterface(IID_IXmlElement, (void**)&element));
    return element;
}

std::string Attr(IXmlElement* element, const char* name) {
    const char* value = nullptr;
    if (FAILED(element->GetAttribute(name, &value))) return "<absent>";
    return value;
}

std::string Name(IXmlElement* element) {
    const char* name = nullptr;
    element->GetName(&name);
    return name;
}

// Reads text and returns the root element (null when the read failed).
CComPtr<IXmlElement> ReadText(const char* text) {
    CComPtr<ITreeItem> root;
    if (!CReadXmlFormat::StringRead(text, &root)) return CComPtr<IXmlElement>();
    return ElementOf(root);
}

// A document of exactly `size` bytes whose root holds one element with a
// long text; the last element's text is "end".
std::string DocumentOfSize(size_t size) {
    const std::string head = "<doc><fill>";
    const std::string tail = "</fill><last>end</last></doc>";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Elements nested `depth` levels deep, the innermost holding "end".
// `depth` levels of elements, the deepest with the text "end" or empty
// ("<e/>", whose end expat still reports when its start stopped the parse).
std::string Nested(size_t depth, bool emptyDeepest = false) {
    std::string text;
    text.reserve(depth * 8);
    for (size_t i = 1; i < depth; ++i) text += "<e>";
    text += emptyDeepest ? "<e/>" : "<e>end</e>";
    for (size_t i = 1; i < depth; ++i) text += "</e>";
    return text;
}

// Every attribute as "name=value", in the order of a walk.
std::vector<std::string> Attributes(IXmlElement* element) {
    std::vector<std::string> walk;
    const char* name = nullptr;
    const char* value = nullptr;
    for (HRESULT hr = element->GetFirstAttribute(&name, &value); hr == S_OK;
         hr = element->GetNextAttribute(&name, &value))
        walk.push_back(std::string(name) + "=" + value);
    return walk;
}

}  // namespace

TEST(XmlReader, TextAndAttributesFromAString) {
    CComPtr<IXmlElement> a = ReadText("<a x=\"1\">hi<b/>there</a>");
    ASSERT_TRUE(a);
    EXPECT_EQ("a", Name(a));
    EXPECT_EQ("hithere", Attr(a, "Value"));
    EXPECT_EQ("1", Attr(a, "x"));
    ASSERT_EQ(1u, a->GetChildCount());
    CComPtr<IXmlElement> b;
    ASSERT_EQ(S_OK, a->GetChildElement(0u, &b));
    EXPECT_EQ("b", Name(b));
    const char* name = nullptr;
    const char* value = nullptr;
    EXPECT_EQ(E_FAIL, b->GetFirstAttribute(&name, &value));  // no attributes at all
}

TEST(XmlReader, IndentationBecomesTheParentsValue) {
    CComPtr<IXmlElement> root = ReadText("<r>\n    <c/>\n    <c/>\n</r>");
    ASSERT_TRUE(root);
    EXPECT_EQ("\n    \n    \n", Attr(root, "Value"));
}

TEST(XmlReader, TextJoinsARealValueAttribute) {
    CComPtr<IXmlElement> root = ReadText("<r Value=\"pre-\">text&amp;more<![CDATA[<raw>]]></r>");
    ASSERT_TRUE(root);
    EXPECT_EQ("pre-text&more<raw>", Attr(root, "Value"));

    // Beside other attributes; without text the attribute stays as it is.
    root = ReadText("<r b=\"1\" Value=\"pre-\" z=\"2\">text<c z=\"3\" Value=\"kept\" a=\"\"/></r>");
    ASSERT_TRUE(root);
    EXPECT_EQ((std::vector<std::string>{"Value=pre-text", "b=1", "z=2"}), Attributes(root));
    CComPtr<IXmlElement> child;
    ASSERT_EQ(S_OK, root->GetChildElement(0u, &child));
    EXPECT_EQ((std::vector<std::string>{"Value=kept", "a=", "z=3"}), Attributes(child));
}

TEST(XmlReader, DeclaredEncodingIsConvertedToUtf8) {
    CComPtr<IXmlElement> root = ReadText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r n=\"caf\xE9\">\xFC</r>");
    ASSERT_TRUE(root);
    EXPECT_EQ("caf\xC3\xA9", Attr(root, "n"));
    EXPECT_EQ("\xC3\xBC", Attr(root, "Value"));
}

TEST(XmlReader, MalformedInputBuildsNothing) {
    const char* cases[] = {
        "",
        "<a>",
        "<a></b>",
        "<a x='1' x='2'/>",
        "<a/><b/>",
        "text only",
        "<a>\xFF</a>",
        "<a>&undefined;</a>",
    };
    for (const char* text : cases) {
        ITreeItem* root = reinterpret_cast<ITreeItem*>(&root);
        EXPECT_FALSE(CReadXmlFormat::StringRead(text, &root)) << text;
        EXPECT_EQ(reinterpret_cast<ITreeItem*>(&root), root) << "out-parameter changed for " << text;
    }
    EXPECT_FALSE(CReadXmlFormat::StringRead(nullptr, nullptr));
}

TEST(XmlReader, ChildrenByIndexAndByName) {
    CComPtr<IXmlElement> root = ReadText("<r><item n=\"1\"/><other/><item n=\"2\"/></r>");
    ASSERT_TRUE(root);
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, root->GetChildElement("item", &item));
    EXPECT_EQ("1", Attr(item, "n"));
    CComPtr<IXmlElement> none;
    EXPECT_EQ(E_FAIL, root->GetChildElement("Item", &none));  // case-sensitive
    EXPECT_EQ(E_FAIL, root->GetChildElement(3u, &none));
    CComPtr<IXmlElement> third;
    ASSERT_EQ(S_OK, root->GetChildElement(2u, &third));
    EXPECT_EQ("2", Attr(third, "n"));

    // A plain tree item among the children is no element.
    CComPtr<ITreeItem> tree;
    ASSERT_EQ(S_OK, root->QueryInterface(IID_ITreeItem, (void**)&tree));
    CComPtr<ITreeItem> plain = new CTreeItem("plain");
    tree->InsertChildItem(0, plain);
    EXPECT_EQ(E_FAIL, root->GetChildElement(0u, &none));
    EXPECT_EQ(E_FAIL, root->GetChildElement("plain", &none));
    EXPECT_EQ(nullptr, none.p);
}

TEST(XmlReader, FilesAroundTheChunkSize) {
    TempFolder folder;
    // One chunk short, exactly one, one more, exactly two chunks (the third,
    // empty chunk is the final one), and a larger file; the same around a
    // page.
    const size_t chunk = CReadXmlFormat::kChunkSize;
    for (size_t size : {chunk - 1, chunk, chunk + 1, 2 * chunk, 3 * chunk + 17, size_t{4095}, size_t{4096},
                        size_t{4097}, size_t{8192}}) {
        std::string path = folder / ("doc" + std::to_string(size) + ".xml");
        WriteFile(path, DocumentOfSize(size));
        ASSERT_EQ(size, ReadFile(path).size());
        CComPtr<ITreeItem> tree;
        ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree)) << size;
        CComPtr<IXmlElement> root = ElementOf(tree);
        CComPtr<IXmlElement> fill;
        CComPtr<IXmlElement> last;
        ASSERT_EQ(S_OK, root->GetChildElement("fill", &fill));
        ASSERT_EQ(S_OK, root->GetChildElement("last", &last));
        EXPECT_EQ(size - 40, Attr(fill, "Value").size()) << size;
        EXPECT_EQ("end", Attr(last, "Value")) << size;
    }
}

TEST(XmlReader, StreamIsReadFromItsCurrentPosition) {
    TempFolder folder;
    std::string path = folder / "stream.xml";
    WriteFile(path, "JUNK<r a=\"b\"/>");
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(0, std::fseek(file, 4, SEEK_SET));
    CComPtr<ITreeItem> tree;
    EXPECT_TRUE(CReadXmlFormat::Read(file, &tree));
    std::fclose(file);
    ASSERT_TRUE(tree);
    EXPECT_EQ("b", Attr(ElementOf(tree), "a"));
}

TEST(XmlReader, MissingFileAndTruncatedFile) {
    TempFolder folder;
    CComPtr<ITreeItem> tree;
    EXPECT_FALSE(CReadXmlFormat::Read((folder / "missing.xml").c_str(), &tree));
    std::string path = folder / "cut.xml";
    WriteFile(path, DocumentOfSize(8192).substr(0, 5000));
    EXPECT_FALSE(CReadXmlFormat::Read(path.c_str(), &tree));
    EXPECT_EQ(nullptr, tree.p);
}

#ifdef _WIN32
// The command runs under cmd, which prints files with "type".
TEST(XmlReader, CommandOutputThroughAPipe) {
    TempFolder folder;
    std::string small = folder / "small.xml";
    WriteFile(small, "<list><i v=\"one\"/></list>");
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::PipeRead(("type \"" + small + "\"").c_str(), &tree));
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, ElementOf(tree)->GetChildElement("i", &item));
    EXPECT_EQ("one", Attr(item, "v"));

    // A long output crosses many chunks of the pipe.
    std::string big = folder / "big.xml";
    std::string text = "<big>\r\n";
    for (int i = 0; i < 2000; ++i) text += "<e n=\"" + std::to_string(i) + "\"/>\r\n";
    WriteFile(big, text + "</big>\r\n");
    tree = nullptr;
    ASSERT_TRUE(CReadXmlFormat::PipeRead(("type \"" + big + "\"").c_str(), &tree));
    EXPECT_EQ(2000u, tree->GetChildCount());

    std::string unclosed = folder / "unclosed.xml";
    WriteFile(unclosed, "<unclosed>");
    CComPtr<ITreeItem> none;
    EXPECT_FALSE(CReadXmlFormat::PipeRead(("type \"" + unclosed + "\"").c_str(), &none));
    EXPECT_FALSE(CReadXmlFormat::PipeRead("exit 3", &none));
    EXPECT_EQ(nullptr, none.p);
}
#else
TEST(XmlReader, CommandOutputThroughAPipe) {
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::PipeRead("printf '<list><i v=\"%s\"/></list>' one", &tree));
    CComPtr<IXmlElement> list = ElementOf(tree);
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, list->GetChildElement("i", &item));
    EXPECT_EQ("one", Attr(item, "v"));

    // A long output crosses many chunks of the pipe.
    tree = nullptr;
    ASSERT_TRUE(CReadXmlFormat::PipeRead(
        "echo '<big>'; i=0; while [ $i -lt 2000 ]; do echo \"<e n=\\\"$i\\\"/>\"; i=$((i+1)); done; echo '</big>'",
        &tree));
    EXPECT_EQ(2000u, tree->GetChildCount());

    CComPtr<ITreeItem> none;
    EXPECT_FALSE(CReadXmlFormat::PipeRead("printf '<unclosed>'", &none));
    EXPECT_FALSE(CReadXmlFormat::PipeRead("exit 3", &none));
    EXPECT_EQ(nullptr, none.p);
}
#endif

TEST(XmlReader, HandedRootHoldsTheTree) {
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::StringRead("<a><b><c/></b></a>", &tree));
    CComPtr<ITreeItem> b;
    ASSERT_EQ(S_OK, tree->GetChildItem(0, &b));
    tree = nullptr;  // dropping the root keeps b alive through our reference
    EXPECT_EQ(1u, b->GetChildCount());
}

// An element's attributes held past the element: the store outlives the
// tree, readable and still taking changes.
TEST(XmlReader, AttributesHeldPastTheirElementStay) {
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::StringRead("<a x=\"1\">text<b y=\"2\"/></a>", &tree));
    CComPtr<INamedValues> rootValues, childValues;
    ASSERT_EQ(S_OK, tree->QueryContentInterface(IID_INamedValues, (void**)&rootValues));
    CComPtr<ITreeItem> child;
    ASSERT_EQ(S_OK, tree->GetChildItem(0, &child));
    ASSERT_EQ(S_OK, child->QueryContentInterface(IID_INamedValues, (void**)&childValues));
    child = nullptr;
    tree = nullptr;
    auto text = [](INamedValues* values, const char* name) {
        const char* value = nullptr;
        return SUCCEEDED(values->GetString(name, &value)) ? std::string(value) : "<absent>";
    };
    EXPECT_EQ("1", text(rootValues, "x"));
    EXPECT_EQ("text", text(rootValues, "Value"));
    EXPECT_EQ("2", text(childValues, "y"));
    EXPECT_EQ(S_OK, childValues->SetString("z", "added after the tree went"));
    EXPECT_EQ("added after the tree went", text(childValues, "z"));
}

TEST(XmlReader, NestingDeeperThanTheBoundIsRefused) {
    TempFolder folder;
    struct {
        size_t depth;
        bool emptyDeepest;
        bool read;
    } cases[] = {
        {kOBXmlMaxDepth, false, true},
        {kOBXmlMaxDepth, true, true},
        {kOBXmlMaxDepth + 1, false, false},
        {kOBXmlMaxDepth + 1, true, false},
        {100000, false, false},
    };
    for (const auto& c : cases) {
        std::string text = Nested(c.depth, c.emptyDeepest);
        ITreeItem* untouched = reinterpret_cast<ITreeItem*>(&folder);
        ITreeItem* root = untouched;
        EXPECT_EQ(c.read, !!CReadXmlFormat::StringRead(text.c_str(), &root)) << c.depth;
        // Files are read in chunks: the bound holds across them.
        std::string path = folder / "nested.xml";
        WriteFile(path, text);
        ITreeItem* fromFile = untouched;
        EXPECT_EQ(c.read, !!CReadXmlFormat::Read(path.c_str(), &fromFile)) << c.depth;
        // A file read by name, whose reader also looks for Include elements.
        ITreeItem* byName = untouched;
        EXPECT_EQ(c.read, !!ReadXmlFile(path.c_str(), &byName)) << c.depth;
        if (!c.read) {
            EXPECT_EQ(untouched, root) << c.depth;
            EXPECT_EQ(untouched, fromFile) << c.depth;
            EXPECT_EQ(untouched, byName) << c.depth;
            continue;
        }
        // The deepest element of each read is there, with its text or none.
        for (ITreeItem* read : {root, fromFile, byName}) {
            CComPtr<ITreeItem> item;
            item.Attach(read);
            for (size_t level = 1; level < c.depth; ++level) {
                CComPtr<ITreeItem> child;
                ASSERT_EQ(S_OK, item->GetChildItem(0, &child)) << level;
                item = child;
            }
            EXPECT_EQ(0u, item->GetChildCount());
            EXPECT_EQ(c.emptyDeepest ? "<absent>" : "end", Attr(ElementOf(item), "Value"));
        }
    }
}

namespace {

// A document of more than `bytes`: sections of items with attributes (a
// "Value" joined by text), long names, texts and empty elements.
std::string LargeDocument(size_t bytes) {
    std::string text = "<theme version=\"2\">\n";
    for (int section = 0; text.size() < bytes; ++section) {
        text += " <section name=\"s" + std::to_string(section) + "\">\n";
        for (int item = 0; item < 50; ++item) {
            const std::string n = std::to_string(section * 50 + item);
            text += "  <item id=\"" + n + "\" x=\"" + std::to_string(item * 7) + "\" Value=\"v" + n + "\">text " +
                    n + "</item>\n";
            text += "  <a_rather_long_element_name b=\"1\" a=\"2\"/>\n";
            text += "  <empty/>\n";
        }
        text += " </section>\n";
    }
    return text + "</theme>\n";
}

// Every element's name, attributes in walk order and children, depth first.
std::string Dump(IXmlElement* root) {
    std::string out;
    std::vector<CComPtr<IXmlElement>> pending{CComPtr<IXmlElement>(root)};
    while (!pending.empty()) {
        CComPtr<IXmlElement> element = pending.back();
        pending.pop_back();
        out += Name(element) + "(";
        for (const std::string& attribute : Attributes(element)) out += attribute + ";";
        out += ")" + std::to_string(element->GetChildCount()) + "\n";
        for (UINT i = element->GetChildCount(); i-- > 0;) {
            CComPtr<IXmlElement> child;
            EXPECT_EQ(S_OK, element->GetChildElement(i, &child));
            pending.push_back(child);
        }
    }
    return out;
}

}  // namespace

// A large file's tree lives in memory of its own: it reads as the same
// text read from a string, and its parts outlive the root. A text too large
// for that memory goes to the heap among the blocks of the rest.
TEST(XmlReader, ALargeFileReadsAsTheSameText) {
    TempFolder folder;
    std::string text = LargeDocument(CTreeArenaScope::kLeastDocument + (1 << 20));
    text.insert(text.rfind("</theme>"), "<big>" + std::string(300 << 10, 'x') + "</big>\n");
    const std::string path = folder / "large.xml";
    WriteFile(path, text);
    CComPtr<IXmlElement> fromText = ReadText(text.c_str());
    ASSERT_TRUE(fromText);
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree));
    CComPtr<IXmlElement> fromFile = ElementOf(tree);
    EXPECT_EQ(Dump(fromText), Dump(fromFile));

    CComPtr<IXmlElement> section;
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, fromFile->GetChildElement(7u, &section));
    ASSERT_EQ(S_OK, section->GetChildElement(9u, &item));  // the fourth item
    tree = nullptr;
    fromFile = nullptr;
    section = nullptr;
    EXPECT_EQ("353", Attr(item, "id"));
    EXPECT_EQ("v353text 353", Attr(item, "Value"));
}

// A file, handed to expat whole, reads as the same text read from a string:
// references, sections, comments, instructions, line breaks of every kind, a
// joined "Value", a byte order mark, a document type's entities and another
// encoding.
TEST(XmlReader, AFileReadWholeReadsAsTheSameText) {
    const std::vector<std::string> cases = {
        "<r>plain</r>",
        "<r>\n  <c/>\n  <c>x</c>\n</r>\n",
        "<r>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;</r>",
        "<r>&#65;&#x42;&#xe9;&#x20AC;&#x1F600;&#233;&#10;&#13;x</r>",
        "<r>one\r\ntwo\rthree\r\r\nfour\r</r>",
        "<r>a<![CDATA[<raw> & \r\n]]>b<![CDATA[]]>c<![CDATA[x]]]></r>",
        "<r>a<!-- note > - -->b<?pi data ?>c<!---->d<?x?></r>",
        "<r><!-- only a comment --></r>",
        "<r><![CDATA[]]></r>",
        "<r Value=\"pre-\" b=\"1\">text<c Value=\"kept\"/>&amp;more</r>",
        "<r Value=\"pre-\"><!-- no text --></r>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>caf\xC3\xA9 &#x263A;</r>",
        "<?xml version=\"1.0\"?>\r\n<!-- before -->\r\n<r>\r\n <a>1</a>\r\n</r>\r\n<!-- after -->",
        "<!DOCTYPE r [<!ENTITY e \"expanded &amp; more\">]><r>a &e; b</r>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\">caf\xE9</r>",
    };
    TempFolder folder;
    const std::string path = folder / "text.xml";
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        WriteFile(path, text);
        CComPtr<IXmlElement> fromText = ReadText(text.c_str());
        ASSERT_TRUE(fromText);
        CComPtr<ITreeItem> tree;
        ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree));
        EXPECT_EQ(Dump(fromText), Dump(ElementOf(tree)));
    }
    // A few texts checked by hand.
    const std::pair<size_t, const char*> values[] = {
        {5, "a<raw> & \nbcx]"}, {13, "a expanded & more b"}, {14, "caf\xC3\xA9"}};
    for (const auto& value : values) {
        WriteFile(path, cases[value.first]);
        CComPtr<ITreeItem> tree;
        ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree));
        EXPECT_EQ(value.second, Attr(ElementOf(tree), "Value"));
    }
}

// The elements of a large file change like any others, and the last one
// may go on another thread.
TEST(XmlReader, ALargeFilesElementsChangeAndGoOnAnyThread) {
    TempFolder folder;
    const std::string path = folder / "large.xml";
    WriteFile(path, LargeDocument(CTreeArenaScope::kLeastDocument));
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree));
    CComPtr<IXmlElement> root = ElementOf(tree);
    CComPtr<IXmlElement> section;
    ASSERT_EQ(S_OK, root->GetChildElement(1u, &section));
    const UINT count = section->GetChildCount();
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, section->GetChildElement(0u, &item));
    for (int i = 0; i < 40; ++i) ASSERT_EQ(S_OK, item->AddChildElement(new CXmlElement("added")));
    ASSERT_EQ(S_OK, item->SetAttribute("id", "a value longer than the one read from the file"));
    ASSERT_EQ(S_OK, item->SetAttribute("new", "attribute"));
    ASSERT_EQ(S_OK, section->RemoveChildElement(2u));
    ASSERT_EQ(S_OK, root->RemoveChildElement(0u));
    EXPECT_EQ(count - 1, section->GetChildCount());
    EXPECT_EQ(40u, item->GetChildCount());
    EXPECT_EQ("a value longer than the one read from the file", Attr(item, "id"));
    EXPECT_EQ("attribute", Attr(item, "new"));
    tree = nullptr;
    root = nullptr;
    section = nullptr;
    std::thread([kept = item.Detach()] { kept->Release(); }).join();
}

namespace {

// Open elements whose start tags lie megabytes before their end tags, with
// names long enough to cross pages, around many small ones: every end tag
// is compared with a start tag far behind the parse.
std::string FarApartTags(size_t bytes, const std::string& lastEnd) {
    const std::string outer(3000, 'o');
    std::string text = "<" + outer + " a=\"1\">\n <inner_element_with_a_long_name b=\"2\">\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "  <item id=\"" + std::to_string(i) + "\">t&amp;" + std::to_string(i) + "</item>\n";
    return text + " </inner_element_with_a_long_name>\n</" + lastEnd + ">\n";
}

// The text as UTF-16 (little-endian, with its mark); the text is ASCII.
std::string Utf16(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

// The tree of a file of many megabytes takes the pages behind the parse for
// its own blocks: it reads as the same text read from a string, with a text
// of megabytes among the elements (whose pages the tree does not need), an
// element whose start tag lies megabytes behind still matches its end, and
// the tree outlives its reader and goes on another thread.
TEST(XmlReader, ATreeInThePagesOfItsFileReadsAsTheSameText) {
    TempFolder folder;
    const std::string outer(3000, 'o');
    std::string text = LargeDocument(3 << 20);
    const std::string end = "</theme>\n";
    text.resize(text.size() - end.size());
    text += " <long>" + std::string(5 << 20, 'y') + "</long>\n";
    const std::string middle = LargeDocument(1 << 20);
    text += middle.substr(middle.find('\n') + 1);
    text.resize(text.size() - end.size());
    const std::string head = text;
    text += FarApartTags(4 << 20, outer);
    const std::string tail = LargeDocument(3 << 20);
    text += tail.substr(tail.find('\n') + 1);
    CComPtr<IXmlElement> fromText = ReadText(text.c_str());
    ASSERT_TRUE(fromText);
    const std::string path = folder / "pages.xml";
    WriteFile(path, text);
    CComPtr<ITreeItem> tree;
    ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree));
    CComPtr<IXmlElement> root = ElementOf(tree);
    EXPECT_EQ(Dump(fromText), Dump(root));

    // An item near the end, kept alone.
    const UINT sections = root->GetChildCount();
    CComPtr<IXmlElement> section;
    ASSERT_EQ(S_OK, root->GetChildElement(sections - 2, &section));
    CComPtr<IXmlElement> item;
    ASSERT_EQ(S_OK, section->GetChildElement(0u, &item));
    const std::string id = Attr(item, "id");
    EXPECT_FALSE(id.empty());
    tree = nullptr;
    root = nullptr;
    section = nullptr;
    fromText = nullptr;
    EXPECT_EQ("v" + id + "text " + id, Attr(item, "Value"));
    std::thread([kept = item.Detach()] { kept->Release(); }).join();

    // An end tag that differs from its start far behind is still refused.
    WriteFile(path, head + FarApartTags(4 << 20, outer.substr(1) + "x") + tail.substr(tail.find('\n') + 1));
    EXPECT_FALSE(CReadXmlFormat::Read(path.c_str(), &tree));
    EXPECT_EQ(nullptr, tree.p);
}

// A file is read in one piece whose pages behind the parse are handed back
// as it goes: the start tags still open keep theirs, in any encoding.
TEST(XmlReader, StartTagsFarBehindTheParseStillMatchTheirEnds) {
    TempFolder folder;
    const std::string outer(3000, 'o');
    const std::string text = FarApartTags(3 << 20, outer);
    CComPtr<IXmlElement> fromText = ReadText(text.c_str());
    ASSERT_TRUE(fromText);
    const std::string expected = Dump(fromText);
    struct {
        const char* name;
        std::string bytes;
    } files[] = {{"utf8.xml", text}, {"utf16.xml", Utf16(text)}};
    for (const auto& file : files) {
        const std::string path = folder / file.name;
        WriteFile(path, file.bytes);
        CComPtr<ITreeItem> tree;
        ASSERT_TRUE(CReadXmlFormat::Read(path.c_str(), &tree)) << file.name;
        EXPECT_EQ(expected, Dump(ElementOf(tree))) << file.name;
    }
    // An end tag that differs from its start far behind is still refused.
    const std::string path = folder / "mismatched.xml";
    WriteFile(path, FarApartTags(3 << 20, outer.substr(1) + "x"));
    CComPtr<ITreeItem> tree;
    EXPECT_FALSE(CReadXmlFormat::Read(path.c_str(), &tree));
    EXPECT_EQ(nullptr, tree.p);
}
