/*
 * Builds the menu tree's nodes, which read link, level, title and auto-select settings from their
 * menu-list item and answer empty, zero or false without one. A node owns its label and children,
 * so deleting the root frees the whole tree.
 */
#include "item_node_op.h"

#include "model/LabelItem.h"

namespace Orbilan {
namespace Npapi {

namespace {
// The getters return references, so the empty answer must be an object that outlives the call.
const std::string kNoText;
}

ItemNodeOP::ItemNodeOP(ItemNodeOP* parent, LumeraMenuList_ItemNode* item,
                       orbilan::gallery::LabelItem* label)
    : m_item(item), m_parent(parent), m_label(label) {}

ItemNodeOP::~ItemNodeOP() {
  deleteChildren();
  delete m_label;
}

const std::string& ItemNodeOP::getLink() const { return m_item ? m_item->link() : kNoText; }

uint32_t ItemNodeOP::getLevel() const { return m_item ? m_item->level() : 0; }

const std::string& ItemNodeOP::getTitle() const { return m_item ? m_item->title() : kNoText; }

bool ItemNodeOP::isAutoSelectItem() const { return m_item && m_item->autoselectsubitem(); }

uint32_t ItemNodeOP::getDefaultAutoSelectSubIndex() const {
  return m_item ? m_item->defaultselectedsubindex() : 0;
}

void ItemNodeOP::addChild(ItemNodeOP* child) {
  if (child) m_children.push_back(child);
}

void ItemNodeOP::deleteChildren() {
  // The child leaves the list before it is deleted, so the list holds no dead node.
  while (!m_children.empty()) {
    ItemNodeOP* child = m_children.back();
    m_children.pop_back();
    delete child;
  }
}

LocalFileItemNodeOP::LocalFileItemNodeOP(ItemNodeOP* parent, orbilan::gallery::LabelItem* label,
                                         const std::string& link)
    : ItemNodeOP(parent, nullptr, label), m_link(link) {}

}  // namespace Npapi
}  // namespace Orbilan
