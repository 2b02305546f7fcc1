#include "model/UUID.h"

namespace orbilan {
namespace gallery {

void* UUID::getValue() { return this; }

UUID::~UUID() = default;

}  // namespace gallery
}  // namespace orbilan
