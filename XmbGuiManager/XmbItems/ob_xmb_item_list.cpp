/*
 * Changes an owner's item vector and its current index in one locked step. The functions that take
 * a mutex lock it themselves, so the caller must not hold it; FindListItem does not lock.
 */
#include "XmbItems/ob_xmb_item_list.h"

namespace xmb {

unsigned InsertListItem(std::vector<IOBXmbItem*>& list, int& current, std::mutex& mutex, unsigned index,
                        IOBXmbItem* item, bool* appended) {
    std::lock_guard<std::mutex> lock(mutex);
    *appended = index >= list.size();
    if (!*appended) {
        list.insert(list.begin() + index, item);
        // With current 2, inserting at 1 or 2 moves it to 3, while inserting at 3 leaves it.
        if (current >= (int)index) ++current;
    } else {
        list.push_back(item);
        index = (unsigned)list.size() - 1;
    }
    item->AddRef();
    if (current < 0) current = 0;
    return index;
}

IOBXmbItem* TakeListItem(std::vector<IOBXmbItem*>& list, int& current, std::mutex& mutex, unsigned index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= list.size()) return nullptr;
    IOBXmbItem* item = list[index];
    list.erase(list.begin() + index);
    // Removing the current entry selects its successor, or the new last entry if there is none;
    // removing the only entry gives -1.
    if (current > (int)index || current == (int)list.size()) --current;
    return item;
}

unsigned FindListItem(const std::vector<IOBXmbItem*>& list, IOBXmbItem* item) {
    for (unsigned i = 0; i < list.size(); ++i)
        if (list[i] == item) return i;
    return (unsigned)list.size();
}

void CloseListItems(std::vector<IOBXmbItem*>& list, std::mutex& mutex) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<IOBXmbItem*> items;
    items.swap(list);
    for (IOBXmbItem* item : items) {
        item->Close();
        item->Release();
    }
}

}  // namespace xmb
