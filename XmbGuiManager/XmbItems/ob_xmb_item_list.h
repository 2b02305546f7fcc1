// The list rules that categories and tree items share for their entries:
// one reference per entry, the current index kept on the same entry, and
// changes made under the owner's list mutex.
#pragma once

#include <mutex>
#include <vector>

#include "XmbItems/OBXmbItem.h"

namespace xmb {

// Inserts `item` before `index` (an index at or past the end appends) with
// one reference, keeps `current` on the same entry and makes it 0 when it
// was negative. Returns the index the item landed at; *appended tells
// whether it went to the end.
unsigned InsertListItem(std::vector<IOBXmbItem*>& list, int& current, std::mutex& mutex, unsigned index,
                        IOBXmbItem* item, bool* appended);
// Takes the entry at `index` out (nothing for an index out of range) and
// steps `current` back when it stood after it or past the new end. The
// caller releases the returned entry.
IOBXmbItem* TakeListItem(std::vector<IOBXmbItem*>& list, int& current, std::mutex& mutex, unsigned index);
// Index of the first entry equal to `item`, or the count when there is none.
unsigned FindListItem(const std::vector<IOBXmbItem*>& list, IOBXmbItem* item);
// Closes and releases every entry and empties the list.
void CloseListItems(std::vector<IOBXmbItem*>& list, std::mutex& mutex);
// Distance of entry i from the current one.
inline int ListDistance(int i, int current) { return i < current ? current - i : i - current; }

}  // namespace xmb
