// A resource source that delivers files of a folder by resource id: on the
// next getReadyResourceList after the request, some passes later, or never.
#pragma once

#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/GlobalResourceSource.h"

namespace orbilan {
namespace gallery {
class IconSet;
}
}  // namespace orbilan

namespace gallery_test {

class FakeResourceSource : public orbilan::gallery::GlobalResourceSource {
public:
    static constexpr int NEVER = -1;

    explicit FakeResourceSource(const std::string& folder);

    // The file (below the folder) of a resource; delay is the number of
    // getReadyResourceList calls that pass before it is handed out.
    void setFile(unsigned int id, const std::string& name, int delay = 0);
    // The next pass hands the file out twice.
    void deliverTwice(unsigned int id);
    // The next pass also hands out a null entry and one that is not a stream.
    void addStrayEntries();

    void requestResource(unsigned int resourceId) override;
    void getReadyResourceList(std::list<orbilan::gallery::UUID*>& ready) override;

    std::vector<unsigned int> requests() const;

private:
    struct Pending {
        unsigned int id;
        int delay;
    };
    mutable std::mutex m_lock;
    std::string m_folder;
    std::map<unsigned int, std::pair<std::string, int>> m_files;
    std::list<Pending> m_pending;
    std::vector<unsigned int> m_requests;
    std::map<unsigned int, bool> m_twice;
    bool m_stray = false;
};

// Registers an icon for each of the 175 numbers, resource ids firstId + n.
void fillIconSet(orbilan::gallery::IconSet& icons, unsigned int firstId);

}  // namespace gallery_test
