/*
 * Keeps a tree in which a parent lists its children and each child points back to it. Both sides
 * change together in addChild and removeChild, and deleting a node takes its whole subtree along.
 */
#include "model/MenuTreeNode.h"

#include "model/Icon.h"

namespace orbilan {
namespace gallery {

MenuTreeNode::MenuTreeNode() : m_parent(nullptr), icon(nullptr), m_defaultChildIndex(-1) {}

MenuTreeNode::MenuTreeNode(const std::string& t, Icon* i, const std::string& l)
    : m_parent(nullptr), icon(i), text(t), link(l), m_defaultChildIndex(-1) {}

MenuTreeNode::~MenuTreeNode() {
    deleteAllChildren();
    delete icon;
}

void MenuTreeNode::setIcon(Icon* value) {
    if (value == icon) return;
    delete icon;
    icon = value;
}

MenuTreeNode* MenuTreeNode::getChildAt(unsigned int index) const {
    return index < m_children.size() ? m_children[index] : nullptr;
}

void MenuTreeNode::addChild(MenuTreeNode* child) {
    if (!child) return;
    m_children.push_back(child);
    // Children A, B with A added again become A, B, A; removeChild drops the last entry and clears
    // m_parent, so the parent is set afterwards.
    if (child->m_parent) child->m_parent->removeChild(child);
    child->m_parent = this;
}

bool MenuTreeNode::removeChild(MenuTreeNode* child) {
    bool found = false;
    for (size_t i = m_children.size(); i-- > 0;) {
        if (m_children[i] == child) {
            m_children.erase(m_children.begin() + (long)i);
            found = true;
            break;
        }
    }
    if (child && child->m_parent == this) child->m_parent = nullptr;
    return found;
}

void MenuTreeNode::deleteAllChildren() {
    std::vector<MenuTreeNode*> children;
    // Emptied before the deletes, so this node lists no freed child.
    children.swap(m_children);
    for (MenuTreeNode* child : children) delete child;
}

}  // namespace gallery
}  // namespace orbilan
