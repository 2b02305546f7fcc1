// The item the view is moving to (the wall).
#pragma once

namespace orbilan {
namespace gallery {

class AtomicRequestTargetId {
public:
    // 0 when none.
    virtual unsigned int getTargetMediaId() const = 0;
    virtual ~AtomicRequestTargetId() = default;
};

}  // namespace gallery
}  // namespace orbilan
