// Delivers the files of icons and other resources by resource id.
#pragma once

#include <list>

namespace orbilan {
namespace gallery {

class UUID;

class GlobalResourceSource {
public:
    // Asks for the file of a resource; it arrives through the next slot.
    virtual void requestResource(unsigned int resourceId) = 0;
    // Appends one MediaInputStream (id = resource id, href = local file) for
    // every requested resource that became ready since the last call. The
    // caller owns them.
    virtual void getReadyResourceList(std::list<UUID*>& ready) = 0;

protected:
    ~GlobalResourceSource() = default;
};

}  // namespace gallery
}  // namespace orbilan
