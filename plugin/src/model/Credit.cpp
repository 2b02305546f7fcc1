/*
 * Keeps a rating with two owned slots that start null, so they can be deleted even when never
 * filled.
 */
#include "model/Credit.h"

namespace orbilan {
namespace gallery {

Credit::Credit(double r, unsigned int i) : first(nullptr), second(nullptr), rating(r), id(i) {}

Credit::~Credit() {
    delete first;
    first = nullptr;
    delete second;
    second = nullptr;
}

}  // namespace gallery
}  // namespace orbilan
