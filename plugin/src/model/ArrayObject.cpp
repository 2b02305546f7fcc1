/*
 * Builds and reads a mixed list of heap-allocated value objects that the array owns. Plain values
 * are wrapped in a new object with a fresh id, while credits, links and nested elements are stored
 * by the pointer passed in. Typed reads go through element(), which compares the stored type
 * before any cast, and the destructor frees what was gathered.
 */
#include "model/ArrayObject.h"

#include <utility>

#include "model/Credit.h"
#include "model/GalleryException.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/ValueObjects.h"

namespace orbilan {
namespace gallery {

ArrayObject::ArrayObject(unsigned int id) : m_id(id) {}

// Copies the pointers, not the objects, so the caller must not delete them afterwards.
ArrayObject::ArrayObject(const std::vector<UUID*>& elements, unsigned int id)
    : m_id(id), m_elements(elements) {}

// A nested array is an element too and frees its own elements in turn. The same pointer must not
// be stored twice, or it would be deleted twice.
ArrayObject::~ArrayObject() {
    for (UUID* e : m_elements) delete e;
}

void ArrayObject::add(std::string text) {
    m_elements.push_back(new StringObject(std::move(text), GalleryUtils::generateUniqueId()));
}

// A null pointer is stored as an empty string, because std::string must not be built from null.
void ArrayObject::add(const char* text) { add(std::string(text ? text : "")); }

void ArrayObject::add(double number) {
    m_elements.push_back(new NumberObject(number, GalleryUtils::generateUniqueId()));
}

void ArrayObject::add(unsigned char flag) {
    m_elements.push_back(new BooleanObject(flag, GalleryUtils::generateUniqueId()));
}

void ArrayObject::add(const timespec& time) {
    m_elements.push_back(new TimeObject(time, GalleryUtils::generateUniqueId()));
}

void ArrayObject::add(Credit* credit) { m_elements.push_back(credit); }

void ArrayObject::add(HyperLink* link) { m_elements.push_back(link); }

void ArrayObject::add(const std::vector<UUID*>& elements) {
    m_elements.push_back(new ArrayObject(elements, GalleryUtils::generateUniqueId()));
}

// The vector access is unchecked, so the index has to be valid before the type test can help. That
// test is what makes the callers' static_casts from UUID or void pointers correct.
UUID* ArrayObject::element(unsigned int index, TYPE type) const {
    UUID* e = m_elements[index];
    if (!e || e->getType() != type) throw GalleryException("Illegal UUID type convert!");
    return e;
}

const std::string& ArrayObject::getString(unsigned int index) const {
    return *static_cast<std::string*>(element(index, STRING_OBJECT)->getValue());
}

double ArrayObject::getNumber(unsigned int index) const {
    return *static_cast<double*>(element(index, NUMBER_OBJECT)->getValue());
}

unsigned char ArrayObject::getBoolean(unsigned int index) const {
    return *static_cast<unsigned char*>(element(index, BOOLEAN_OBJECT)->getValue());
}

const timespec& ArrayObject::getTime(unsigned int index) const {
    return *static_cast<timespec*>(element(index, TIME_OBJECT)->getValue());
}

std::vector<UUID*>& ArrayObject::getArray(unsigned int index) const {
    return *static_cast<std::vector<UUID*>*>(element(index, ARRAY_OBJECT)->getValue());
}

// A link or credit is itself the element, so the object is cast directly instead of going through
// getValue().
HyperLink* ArrayObject::getHyperLink(unsigned int index) const {
    return static_cast<HyperLink*>(element(index, HYPERLINK));
}

Credit* ArrayObject::getCredit(unsigned int index) const {
    return static_cast<Credit*>(element(index, CREDIT));
}

}  // namespace gallery
}  // namespace orbilan
