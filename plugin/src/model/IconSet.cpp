#include "model/IconSet.h"

#include "model/Icon.h"

namespace orbilan {
namespace gallery {

IconSet::IconSet() = default;

IconSet::~IconSet() {
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& entry : m_icons) delete entry.second;
    m_icons.clear();
}

void IconSet::put(ICON_NAME name, Icon* icon) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_icons.find(name);
    if (found != m_icons.end()) {
        // Putting the registered icon again must not delete it.
        if (found->second != icon) delete found->second;
        found->second = icon;
    } else {
        m_icons[name] = icon;
    }
}

Icon* IconSet::get(ICON_NAME name) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_icons.find(name);
    return found != m_icons.end() ? found->second : nullptr;
}

std::map<IconSet::ICON_NAME, Icon*> IconSet::getIconMap() const { return m_icons; }

}  // namespace gallery
}  // namespace orbilan
