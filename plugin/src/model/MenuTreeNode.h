// A node of the search-menu tree. A node owns its icon and its children.
#pragma once

#include <string>
#include <vector>

namespace orbilan {
namespace gallery {

class Icon;

class MenuTreeNode {
public:
    MenuTreeNode();
    // The node takes the icon.
    MenuTreeNode(const std::string& text, Icon* icon, const std::string& link);
    // Deletes the children, then the icon. The node stays listed in its
    // parent: it is destroyed by the parent's deleteAllChildren or, at the
    // root, by its owner.
    virtual ~MenuTreeNode();
    MenuTreeNode(const MenuTreeNode&) = delete;
    MenuTreeNode& operator=(const MenuTreeNode&) = delete;

    void setText(const std::string& value) { text = value; }
    void setText(const char* value) { text = value ? value : ""; }
    void setLink(const std::string& value) { link = value; }
    void setLink(const char* value) { link = value ? value : ""; }
    // Deletes the icon held so far.
    void setIcon(Icon* value);
    const std::string& getText() const { return text; }
    const std::string& getLink() const { return link; }
    Icon* getIcon() const { return icon; }

    void setDefaultChildIndex(int index) { m_defaultChildIndex = index; }
    int getDefaultChildIndex() const { return m_defaultChildIndex; }

    unsigned int numChildren() const { return (unsigned int)m_children.size(); }
    bool isLeaf() const { return m_children.empty(); }
    // Null when the index is not below the child count.
    MenuTreeNode* getChildAt(unsigned int index) const;
    MenuTreeNode* getParent() const { return m_parent; }

    // Appends the child and takes it from its former parent; re-adding a
    // child of this node leaves it once, at its old place.
    void addChild(MenuTreeNode* child);
    // Erases the last entry of the child; true when there was one. The child
    // loses this node as its parent either way and is not deleted.
    bool removeChild(MenuTreeNode* child);
    void deleteAllChildren();

private:
    MenuTreeNode* m_parent;

public:
    // Read directly by the panels.
    Icon* icon;
    std::string text;
    std::string link;

private:
    std::vector<MenuTreeNode*> m_children;
    int m_defaultChildIndex;
};

}  // namespace gallery
}  // namespace orbilan
