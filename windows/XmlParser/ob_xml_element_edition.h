// The element's tree item and interface side in a Windows build: with base
// paths in the installer; the earlier build's IXmlElement has no such slots.
#pragma once

#ifdef WELKARA
#include "OBXmlElement.h"
#include "ob_tree_item.h"

class CXmlElementEdition : public CTreeItem, public IXmlElement {
protected:
    CXmlElementEdition() = default;
    explicit CXmlElementEdition(const char* name) : CTreeItem(name) {}

    // No base paths: a child added keeps nothing of its parent.
    void PassBasePath(IXmlElement*, ITreeItem*) {}
};
#else
#include "ob_xml_element_paths.h"

using CXmlElementEdition = CXmlElementPaths;
#endif
