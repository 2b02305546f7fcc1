// A picture of the host's resource registry, named by its resource id.
#pragma once

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class Icon : public UUID {
public:
    explicit Icon(unsigned int resourceId) : m_resourceId(resourceId) {}

    TYPE getType() const override { return ICON; }
    // The resource id, not a drawn unique id.
    unsigned int getId() const override { return m_resourceId; }

private:
    unsigned int m_resourceId;
};

}  // namespace gallery
}  // namespace orbilan
