/*
 * Turns an element tree into indented XML on a stdio stream. SaveToFile tests the whole tree with
 * CanWrite before it opens the file, then WriteData recurses through the same tree. The piecewise
 * writers build markup by hand and share m_nIndent with WriteData, so a start that returned true
 * needs its matching close or end. Stream errors are not checked per call; SaveToFile asks the
 * stream at the end.
 */
#include "ob_xml_writer.h"

#include <cstring>
#include <string>

#include "ob_xml_text.h"

static const char kReplacement[] = "\xEF\xBF\xBD";

void CXmlWriter::WriteIndent() {
    for (int i = 0; i < m_nIndent; ++i) std::fputc(' ', m_fxml);
}

bool CXmlWriter::WriteStartElement(const char* name) {
    if (!OBXmlIsName(name)) return false;
    WriteIndent();
    std::fprintf(m_fxml, "<%s>\n", name);
    m_nIndent += 4;
    return true;
}

// Leaves the tag open for WriteAttr; CloseStartElement must come before any content.
bool CXmlWriter::WriteOpenStartElement(const char* name) {
    if (!OBXmlIsName(name)) return false;
    WriteIndent();
    std::fprintf(m_fxml, "<%s", name);
    m_nIndent += 4;
    return true;
}

bool CXmlWriter::WriteAttr(const char* name, const char* value) {
    if (!OBXmlIsName(name)) return false;
    std::fprintf(m_fxml, " %s=\"", name);
    WriteChars(value ? value : "");
    std::fputc('"', m_fxml);
    return true;
}

// An empty element is finished here and takes its indent back, so WriteEndElement must not follow.
void CXmlWriter::CloseStartElement(bool empty, bool newline) {
    if (empty) {
        std::fputc('/', m_fxml);
        m_nIndent -= 4;
    }
    std::fputs(newline ? ">\n" : ">", m_fxml);
}

bool CXmlWriter::WriteEndElement(const char* name, bool indent) {
    if (!OBXmlIsName(name)) return false;
    // Lowered first, so that the end tag lines up with its start tag.
    m_nIndent -= 4;
    if (indent) WriteIndent();
    std::fprintf(m_fxml, "</%s>\n", name);
    return true;
}

static const char* EscapeOf(char c) {
    switch (c) {
    // Parsers turn a literal carriage return into a line feed, and either into a blank in
    // attribute values.
    case '\r': return "&#13;";
    case '\n': return "&#10;";
    // A literal tab in an attribute value would read back as a blank.
    case '\t': return "&#9;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

// Valid characters gather in a run that is flushed just before an escape or replacement, and once
// more at the end.
void CXmlWriter::WriteChars(const char* text) {
    const char* run = text;  // bytes written as they are, not yet flushed
    const char* p = text;
    while (*p) {
        const char* escape = EscapeOf(*p);
        int n = escape ? 1 : OBXmlCharLength(p);
        if (!escape && n > 0) {
            p += n;
            continue;
        }
        std::fwrite(run, 1, (size_t)(p - run), m_fxml);
        std::fputs(escape ? escape : kReplacement, m_fxml);
        // A bad byte is replaced alone and the scan resumes at the next: the cut-off pair E2 82
        // gives two U+FFFD.
        run = ++p;
    }
    std::fwrite(run, 1, (size_t)(p - run), m_fxml);
}

void CXmlWriter::WriteAttributes(INamedValues* props, bool skipValue) {
    const char* name = nullptr;
    const char* value = nullptr;
    for (HRESULT hr = props->GetFirstString(&name, &value); SUCCEEDED(hr); hr = props->GetNextString(&name, &value)) {
        // WriteData puts this value between the tags instead.
        if (skipValue && std::strcmp(name, "Value") == 0) continue;
        WriteAttr(name, value);
    }
}

// The item's names, checked one element deep.
static bool CanWriteElement(ITreeItem* item, INamedValues* props) {
    const char* name = nullptr;
    if (FAILED(item->GetName(&name)) || !OBXmlIsName(name)) return false;
    const char* attr = nullptr;
    const char* value = nullptr;
    for (HRESULT hr = props->GetFirstString(&attr, &value); SUCCEEDED(hr); hr = props->GetNextString(&attr, &value)) {
        if (!OBXmlIsName(attr)) return false;
    }
    return true;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int CXmlWriter::WriteData(ITreeItem* item) { return WriteData(item, 1); }

int CXmlWriter::WriteData(ITreeItem* item, size_t depth) {
    // The reader would refuse what lies deeper; the bound also keeps the
    // recursion short.
    if (!item || depth > kOBXmlMaxDepth) return -1;
    CComPtr<INamedValues> props;
    if (FAILED(item->QueryContentInterface(IID_INamedValues, (void**)&props)) || !props) return -1;
    // Checked before the first byte goes out, so a refused element leaves no half tag behind.
    if (!CanWriteElement(item, props)) return -1;

    const char* name = nullptr;
    item->GetName(&name);
    UINT count = item->GetChildCount();
    const char* text = nullptr;
    bool hasText = SUCCEEDED(props->GetString("Value", &text));

    WriteIndent();
    std::fprintf(m_fxml, "<%s", name);
    // An empty Value still counts as text and gets separate start and end tags; the short form is
    // for elements without one.
    if (count == 0 && !hasText) {
        WriteAttributes(props, false);
        std::fputs("/>\n", m_fxml);
        return 0;
    }
    WriteAttributes(props, true);
    std::fputs(count ? ">\n" : ">", m_fxml);

    int result = 0;
    m_nIndent += 4;
    for (UINT i = 0; i < count; ++i) {
        CComPtr<ITreeItem> child;
        if (FAILED(item->GetChildItem(i, &child)) || WriteData(child, depth + 1) != 0) result = -1;
    }
    m_nIndent -= 4;

    if (hasText) {
        const char* begin = text;
        const char* end = text + std::strlen(text);
        while (begin < end && IsBlank(*begin)) ++begin;
        while (end > begin && IsBlank(end[-1])) --end;
        // WriteChars stops at a zero byte, so the trimmed part needs its own terminated copy.
        if (begin < end) WriteChars(std::string(begin, end).c_str());
    }
    if (count) WriteIndent();
    std::fprintf(m_fxml, "</%s>\n", name);
    return result;
}

bool CXmlWriter::CanWrite(ITreeItem* item) { return CanWrite(item, 1); }

// Makes the same tests as WriteData without output, stopping at the first failure; the two must
// stay in step, or SaveToFile could leave a partial file.
bool CXmlWriter::CanWrite(ITreeItem* item, size_t depth) {
    if (!item || depth > kOBXmlMaxDepth) return false;
    CComPtr<INamedValues> props;
    if (FAILED(item->QueryContentInterface(IID_INamedValues, (void**)&props)) || !props) return false;
    if (!CanWriteElement(item, props)) return false;
    UINT count = item->GetChildCount();
    for (UINT i = 0; i < count; ++i) {
        CComPtr<ITreeItem> child;
        if (FAILED(item->GetChildItem(i, &child)) || !CanWrite(child, depth + 1)) return false;
    }
    return true;
}

int CXmlWriter::SaveToFile(const char* path, ITreeItem* item) {
    if (!path || !item || !CanWrite(item)) return -1;
    // Opening empties an existing file, which is why the tree was checked first.
    FILE* file = std::fopen(path, "wb");
    if (!file) return -1;
    std::fputs("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", file);
    CXmlWriter writer(file);
    int result = writer.WriteData(item);
    std::fputc('\n', file);
    bool written = !std::ferror(file);
    // Buffered bytes may be written only now, so closing can fail although ferror reported
    // nothing.
    if (std::fclose(file) != 0) written = false;
    return written ? result : -1;
}
