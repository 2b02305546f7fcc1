// The menus' built-in content: the side-menu catalogue of web services and
// the local computer, and the search tree of search targets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbilan {
namespace gallery {
class MenuTreeNode;
}
}  // namespace orbilan

namespace Orbilan {
namespace Npapi {

class MenuIconRequests;

// One catalogue entry, in depth-first order: the entry above it of one
// level less is its parent.
struct CatalogueEntry {
  uint32_t index;  // among its siblings
  uint32_t level;
  std::string title;
  std::string content;
  std::string iconHref;  // plain; empty for none
  std::string link;      // percent-encoded; empty for a grouping entry
  bool autoSelect;
};

// The 108 entries.
const std::vector<CatalogueEntry>& builtInCatalogue();

// The search tree: an empty root with the search targets; each icon gets
// its picture request.
orbilan::gallery::MenuTreeNode* makeBuiltInSearchTree(MenuIconRequests& icons);

}  // namespace Npapi
}  // namespace Orbilan
