// Reader and writer round trip: whatever the reader accepts, the writer
// writes as XML that reads back into the same tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ob_xml_element.h"
#include "ob_xml_reader.h"
#include "ob_xml_text.h"
#include "ob_xml_writer.h"

namespace {

// Aborting makes the fuzzer record the input as a crash, and unlike assert it also works in builds
// with NDEBUG.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

// Returns the text written for `item` and puts the writer's own status in `result`: 0 when
// written, -1 when refused.
std::string Write(ITreeItem* item, int* result) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    Check(out != nullptr, "open_memstream");
    *result = CXmlWriter(out).WriteData(item);
    // open_memstream guarantees `buffer` and `size` only after a flush or close, so the copy must
    // come after this line. The buffer is then ours to free.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// For " ab\n" the first kept index is 1 and the last 2, so the length is 2 - 1 + 1 = 2. Null and
// all-blank texts both give "".
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    return s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
}

// The store holds an element's attributes and, under the name "Value", its text.
CComPtr<INamedValues> Props(ITreeItem* item) {
    CComPtr<INamedValues> props;
    item->QueryContentInterface(IID_INamedValues, (void**)&props);
    return props;
}

// Same names, attributes and children; the text compared as the writer
// keeps it (trimmed, an absent text the same as an empty one).
void CheckSame(ITreeItem* a, ITreeItem* b) {
    const char* nameA = nullptr;
    const char* nameB = nullptr;
    a->GetName(&nameA);
    b->GetName(&nameB);
    Check(std::strcmp(nameA, nameB) == 0, "element name");
    CComPtr<INamedValues> propsA = Props(a);
    CComPtr<INamedValues> propsB = Props(b);
    const char* textA = nullptr;
    const char* textB = nullptr;
    propsA->GetString("Value", &textA);
    propsB->GetString("Value", &textB);
    Check(Trimmed(textA) == Trimmed(textB), "text");
    const char* attrA = nullptr;
    const char* valueA = nullptr;
    const char* attrB = nullptr;
    const char* valueB = nullptr;
    HRESULT hrA = propsA->GetFirstString(&attrA, &valueA);
    HRESULT hrB = propsB->GetFirstString(&attrB, &valueB);
    // Walks both stores in step, which works because they list names in sorted order, not in the
    // order they were set. "Value" is skipped on both sides: it was compared trimmed above, and an
    // exact comparison would fail on outer blanks.
    for (;;) {
        while (hrA == S_OK && std::strcmp(attrA, "Value") == 0) hrA = propsA->GetNextString(&attrA, &valueA);
        while (hrB == S_OK && std::strcmp(attrB, "Value") == 0) hrB = propsB->GetNextString(&attrB, &valueB);
        // If one side has two attributes and the other one, the second round sees S_OK against a
        // failure and stops here.
        Check(hrA == hrB, "attribute count");
        if (hrA != S_OK) break;
        Check(std::strcmp(attrA, attrB) == 0 && std::strcmp(valueA, valueB) == 0, "attribute");
        hrA = propsA->GetNextString(&attrA, &valueA);
        hrB = propsB->GetNextString(&attrB, &valueB);
    }
    // Equal counts let the loop use one index for both items.
    Check(a->GetChildCount() == b->GetChildCount(), "child count");
    for (UINT i = 0; i < a->GetChildCount(); ++i) {
        CComPtr<ITreeItem> childA;
        CComPtr<ITreeItem> childB;
        a->GetChildItem(i, &childA);
        b->GetChildItem(i, &childB);
        CheckSame(childA, childB);
    }
}

void RoundTripDocument(const std::string& text) {
    CComPtr<ITreeItem> first;
    if (!CReadXmlFormat::StringRead(text.c_str(), &first)) return;
    int result = 0;
    std::string written = Write(first, &result);
    // A document in another encoding may hold names that only that
    // encoding's tables accept; the writer, writing UTF-8, refuses them.
    if (!CXmlWriter::CanWrite(first)) {
        // The word may stand anywhere in the text; a document without it must be writable.
        Check(text.find("encoding") != std::string::npos, "UTF-8 document refused by the writer");
        Check(result == -1, "refused tree reported");
        return;
    }
    Check(result == 0, "write of a read tree");
    CComPtr<ITreeItem> second;
    Check(CReadXmlFormat::StringRead(written.c_str(), &second), "written text reads back");
    CheckSame(first, second);
    std::string again = Write(second, &result);
    CComPtr<ITreeItem> third;
    Check(CReadXmlFormat::StringRead(again.c_str(), &third), "second write reads back");
    // Compares the second write with the third, not with the first: the text has to be stable once
    // it has been through the writer and reader.
    Check(Write(third, &result) == again, "writing settles");
}

// A name and a value made from the input: the writer writes exactly the
// valid names, and what it writes reads back.
void RoundTripNames(const std::string& text) {
    // "a\nb" gives name "a" and value "b". Without a newline the whole text is the name, and the
    // value must be set to "" explicitly, since npos + 1 wraps to 0 and would select the whole
    // text.
    size_t cut = text.find('\n');
    std::string name = text.substr(0, cut);
    std::string value = cut == std::string::npos ? "" : text.substr(cut + 1);
    CComPtr<IXmlElement> element;
    (new CXmlElement(name.c_str()))->QueryInterface(IID_IXmlElement, (void**)&element);
    element->SetAttribute(name.c_str(), "x");
    // Set after the attribute called `name`, so that if the input's name is itself "attr", this
    // value is the one that remains for the check below.
    element->SetAttribute("attr", value.c_str());
    CComPtr<ITreeItem> item;
    element->QueryInterface(IID_ITreeItem, (void**)&item);
    int result = 0;
    std::string written = Write(item, &result);
    if (!OBXmlIsName(name.c_str())) {
        // The output must be empty as well, so the writer has to refuse before it emits its first
        // byte.
        Check(result == -1 && written.empty(), "bad name refused");
        return;
    }
    Check(result == 0, "good name written");
    CComPtr<ITreeItem> back;
    Check(CReadXmlFormat::StringRead(written.c_str(), &back), "written element reads back");
    const char* backName = nullptr;
    back->GetName(&backName);
    Check(name == backName, "name kept");
    const char* backValue = nullptr;
    // The pointer from Props is gone after this statement, but `back` still holds the store, so
    // `backValue` stays readable.
    Check(SUCCEEDED(Props(back)->GetString("attr", &backValue)), "attribute kept");
    // A value with characters XML can't carry need not come back unchanged; the next check only
    // asks that what was written instead is valid text.
    if (OBXmlIsText(value.c_str())) Check(value == backValue, "value kept");
    Check(OBXmlIsText(backValue), "written value is XML text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // Without the cut, "a\0b" would be compared in full with a name that the C-string calls had
    // only seen as "a".
    text = text.c_str();  // the text ends at the first zero byte
    RoundTripDocument(text);
    RoundTripNames(text);
    return 0;
}
