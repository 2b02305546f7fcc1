// Nodes of the side-menu tree: entries of the menu-list message and the
// rows of the local folder source hung below the folder entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LumeraMenuList.pb.h"

namespace orbilan {
namespace gallery {
class LabelItem;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

using LUMERA_MENULIST_GROUP::LumeraMenuList_ItemNode;

class ItemNodeOP {
 public:
  // The node owns `label` (may be null); `item` (null for the root) must
  // outlive it.
  ItemNodeOP(ItemNodeOP* parent, LumeraMenuList_ItemNode* item, orbilan::gallery::LabelItem* label);
  virtual ~ItemNodeOP();
  ItemNodeOP(const ItemNodeOP&) = delete;
  ItemNodeOP& operator=(const ItemNodeOP&) = delete;

  virtual const std::string& getLink() const;
  virtual uint32_t getLevel() const;
  virtual const std::string& getTitle() const;
  virtual bool isAutoSelectItem() const;
  virtual uint32_t getDefaultAutoSelectSubIndex() const;
  // Folder rows keep the depth the folder listing gave them.
  virtual bool isLocalFileItem() const { return false; }

  size_t childrenSize() const { return m_children.size(); }
  // Null when `i` is not below the child count.
  ItemNodeOP* children(size_t i) const { return i < m_children.size() ? m_children[i] : nullptr; }
  // Takes the child, which was built with this node as its parent.
  void addChild(ItemNodeOP* child);
  // Deletes the children, the last first.
  void deleteChildren();
  const std::vector<ItemNodeOP*>& getChildrenVector() const { return m_children; }

  void setLabelItem(orbilan::gallery::LabelItem* label) { m_label = label; }
  orbilan::gallery::LabelItem* getLabelItem() const { return m_label; }
  void setParent(ItemNodeOP* parent) { m_parent = parent; }
  ItemNodeOP* getParent() const { return m_parent; }
  void setSelected(bool selected) { m_selected = selected; }
  bool isSelected() const { return m_selected; }
  void setNLevel(uint32_t level) { m_nLevel = level; }
  uint32_t getNLevel() const { return m_nLevel; }
  void setProtobufItem(LumeraMenuList_ItemNode* item) { m_item = item; }
  LumeraMenuList_ItemNode* getProtobufItem() const { return m_item; }

 protected:
  LumeraMenuList_ItemNode* m_item;
  ItemNodeOP* m_parent;
  orbilan::gallery::LabelItem* m_label;
  std::vector<ItemNodeOP*> m_children;
  bool m_selected = false;
  uint32_t m_nLevel = 0;
};

// A row of the local folder source, with a label of its own: the source
// replaces its rows at each listing.
class LocalFileItemNodeOP : public ItemNodeOP {
 public:
  LocalFileItemNodeOP(ItemNodeOP* parent, orbilan::gallery::LabelItem* label, const std::string& link);

  const std::string& getLink() const override { return m_link; }
  uint32_t getLevel() const override { return m_nLevel; }
  const std::string& getTitle() const override { return m_title; }
  bool isAutoSelectItem() const override { return false; }
  uint32_t getDefaultAutoSelectSubIndex() const override { return 0; }
  bool isLocalFileItem() const override { return true; }

 private:
  std::string m_link;
  std::string m_title;
};

}  // namespace Npapi
}  // namespace Orbilan
