// Writes element trees as indented XML.
#pragma once

#include <cstdio>

#include "OBTreeItem.h"
#include "ob_xml_text.h"

class CXmlWriter {
public:
    explicit CXmlWriter(FILE* out) : m_fxml(out) {}

    void WriteIndent();
    // The element and attribute writers refuse a name that is not an XML
    // name: they write nothing and answer false, so the output always reads
    // back.
    bool WriteStartElement(const char* name);
    bool WriteOpenStartElement(const char* name);
    bool WriteAttr(const char* name, const char* value);
    void CloseStartElement(bool empty, bool newline);
    bool WriteEndElement(const char* name, bool indent);
    // Escapes markup, line breaks and tabs; a byte that no XML document may
    // hold (a control character, broken UTF-8) is written as U+FFFD.
    void WriteChars(const char* text);

    // One element and its subtree; 0, or -1 for a null item, an item without
    // named values, a name that cannot be written or an element nested deeper
    // than kOBXmlMaxDepth below the item (such an element is left out, its
    // siblings are still written).
    int WriteData(ITreeItem* item);

    // The XML declaration and the tree; 0, or -1 when the path or item is
    // null, the tree holds a name that cannot be written (nothing is then
    // written), or the file cannot be created or written.
    static int SaveToFile(const char* path, ITreeItem* item);

    // True when WriteData can write the whole tree (so no deeper than
    // kOBXmlMaxDepth).
    static bool CanWrite(ITreeItem* item);

    int m_nIndent = 0;
    FILE* m_fxml;

private:
    void WriteAttributes(INamedValues* props, bool skipValue);
    // depth counts the item's level, the item given to WriteData being 1.
    int WriteData(ITreeItem* item, size_t depth);
    static bool CanWrite(ITreeItem* item, size_t depth);
};
