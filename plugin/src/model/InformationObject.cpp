/*
 * Stores an item's attributes as pointers in fixed slots, with a bit mask telling which keys are
 * held, and checks types on both writing and reading. A put passes through checkType, which frees
 * the old value and consults kRules, and then through store, which sets the slot and its bit. The
 * getters share lookup, which compares the type of the held object before the getter casts it.
 * Ownership is up to the caller: values can be forgotten, deleted or moved to another object.
 */
#include "model/InformationObject.h"

#include <stdexcept>
#include <utility>

#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/GalleryException.h"
#include "model/GalleryUtils.h"
#include "model/HyperLink.h"
#include "model/ValueObjects.h"

namespace orbilan {
namespace gallery {

namespace {

// The one value type a key accepts, and the exception text when a put offers another type.
struct KeyRule {
    UUID::TYPE type;
    const char* message;
};

const char* const kStringMessage = "Incorrect type error, it should be string!!";
const char* const kArrayMessage = "Incorrect type error, it should be array!";
const char* const kTimeMessage = "Incorrect type error, it should be time!";
const char* const kBooleanMessage = "Incorrect type error, it should be boolean!";
const char* const kLinkMessage = "Incorrect type error, it should be hyperlink!";
const char* const kNumberMessage = "Incorrect type error, it should be number!";
const char* const kCreditMessage = "Incorrect type error, it should be credit!";

// Indexed by key.
const KeyRule kRules[InformationKey::KEY_COUNT] = {
    {UUID::STRING_OBJECT, kStringMessage},   // title
    {UUID::ARRAY_OBJECT, kArrayMessage},     // description
    {UUID::ARRAY_OBJECT, kArrayMessage},     // hyperlinks
    {UUID::TIME_OBJECT, kTimeMessage},       // time stamp
    {UUID::BOOLEAN_OBJECT, kBooleanMessage}, // show scroll bar
    {UUID::HYPERLINK, kLinkMessage},         // logo
    {UUID::HYPERLINK, kLinkMessage},         // author
    {UUID::NUMBER_OBJECT, kNumberMessage},   // duration
    {UUID::CREDIT, kCreditMessage},          // credit
    {UUID::NUMBER_OBJECT, kNumberMessage},   // population
    {UUID::STRING_OBJECT, kStringMessage},   // price
    {UUID::STRING_OBJECT, kStringMessage},   // list price
    {UUID::ARRAY_OBJECT, kArrayMessage},     // features
    {UUID::HYPERLINK, kLinkMessage},         // content link
    {UUID::HYPERLINK, kLinkMessage},         // additional icon link
    {UUID::NUMBER_OBJECT, kNumberMessage},   // content size
    {UUID::HYPERLINK, kLinkMessage},         // full logo
    {UUID::NUMBER_OBJECT, kNumberMessage},   // width
    {UUID::NUMBER_OBJECT, kNumberMessage},   // height
};

}  // namespace

size_t InformationValues::size() const {
    size_t n = 0;
    // Each round clears the lowest set bit, so the loop runs once per held key: a mask of 11 goes
    // to 10, 8 and 0, giving 3.
    for (uint32_t held = m_held; held; held &= held - 1) ++n;
    return n;
}

UUID* InformationValues::at(InformationKey::KEY key) const {
    // holds also rejects keys outside the range, so the index below is valid. The answer can still
    // be null for a key that holds a null entry.
    if (!holds(key)) throw std::out_of_range("no value under the key");
    return m_slots[key];
}

InformationObject::InformationObject() = default;

InformationObject::~InformationObject() = default;

void InformationObject::checkType(InformationKey::KEY key, UUID::TYPE type) {
    // The old value goes before the key's type is checked, so a rejected put loses it too. The
    // slot is set to null because a throw below would otherwise leave a pointer to a deleted
    // object. The held bit stays set, so the key still counts in size().
    if (m_values.holds(key) && m_values.m_slots[key]) {
        delete m_values.m_slots[key];
        m_values.m_slots[key] = nullptr;
    }
    // Must come before the table lookup, which uses the key as its index.
    if (key < 0 || key >= InformationKey::KEY_COUNT)
        throw GalleryException("Unknow information map key!");
    // The message names the type the key wants, not the one offered: a number put under TITLE
    // throws the string message.
    if (kRules[key].type != type) throw GalleryException(kRules[key].message);
}

void InformationObject::put(InformationKey::KEY key, Credit* credit) {
    // The type comes from the chosen overload and not from the object, so a null pointer passes
    // and leaves the key held with null. The link and array overloads behave alike.
    checkType(key, UUID::CREDIT);
    store(key, credit);
}

void InformationObject::put(InformationKey::KEY key, HyperLink* link) {
    checkType(key, UUID::HYPERLINK);
    store(key, link);
}

void InformationObject::put(InformationKey::KEY key, ArrayObject* array) {
    checkType(key, UUID::ARRAY_OBJECT);
    store(key, array);
}

void InformationObject::put(InformationKey::KEY key, double number) {
    checkType(key, UUID::NUMBER_OBJECT);
    // The object is created only after checkType has passed, so a rejected key leaves nothing to
    // free.
    store(key, new NumberObject(number, GalleryUtils::generateUniqueId()));
}

void InformationObject::put(InformationKey::KEY key, int number) { put(key, (double)number); }

void InformationObject::put(InformationKey::KEY key, unsigned long long number) {
    // Numbers are held as double, so counts above 2^53 can be rounded: 9007199254740993 becomes
    // 9007199254740992.
    put(key, (double)number);
}

void InformationObject::put(InformationKey::KEY key, unsigned char flag) {
    checkType(key, UUID::BOOLEAN_OBJECT);
    store(key, new BooleanObject(flag, GalleryUtils::generateUniqueId()));
}

void InformationObject::put(InformationKey::KEY key, bool flag) {
    // The cast selects the unsigned char overload. Without it the int result would go to the
    // number overload, which boolean keys reject.
    put(key, (unsigned char)(flag ? 1 : 0));
}

void InformationObject::put(InformationKey::KEY key, const timespec& time) {
    checkType(key, UUID::TIME_OBJECT);
    store(key, new TimeObject(time, GalleryUtils::generateUniqueId()));
}

void InformationObject::put(InformationKey::KEY key, const std::vector<UUID*>& elements) {
    checkType(key, UUID::ARRAY_OBJECT);
    store(key, new ArrayObject(elements, GalleryUtils::generateUniqueId()));
}

void InformationObject::put(InformationKey::KEY key, std::string text) {
    checkType(key, UUID::STRING_OBJECT);
    store(key, new StringObject(std::move(text), GalleryUtils::generateUniqueId()));
}

// Without this overload a string literal would convert to bool and be treated as a flag. Null
// becomes an empty text, since std::string must not be built from a null pointer.
void InformationObject::put(InformationKey::KEY key, const char* text) {
    put(key, std::string(text ? text : ""));
}

UUID* InformationObject::lookup(InformationKey::KEY key, UUID::TYPE type) const {
    // An invalid key, an absent one and a null entry all end as null here, which the getters turn
    // into their default.
    UUID* held = m_values.holds(key) ? m_values.m_slots[key] : nullptr;
    if (!held) return nullptr;
    // Guards the unchecked casts in the getters.
    if (held->getType() != type) throw GalleryException("Illegal UUID type convert!");
    return held;
}

const std::string& InformationObject::getString(InformationKey::KEY key,
                                                const std::string& def) const {
    UUID* v = lookup(key, UUID::STRING_OBJECT);
    // Returns a reference, possibly to def itself, so def must live as long as the result is used.
    // getTime has the same rule.
    return v ? *static_cast<std::string*>(v->getValue()) : def;
}

double InformationObject::getNumber(InformationKey::KEY key, double def) const {
    UUID* v = lookup(key, UUID::NUMBER_OBJECT);
    return v ? *static_cast<double*>(v->getValue()) : def;
}

unsigned char InformationObject::getBoolean(InformationKey::KEY key, unsigned char def) const {
    UUID* v = lookup(key, UUID::BOOLEAN_OBJECT);
    return v ? *static_cast<unsigned char*>(v->getValue()) : def;
}

const timespec& InformationObject::getTime(InformationKey::KEY key, const timespec& def) const {
    UUID* v = lookup(key, UUID::TIME_OBJECT);
    return v ? *static_cast<timespec*>(v->getValue()) : def;
}

HyperLink* InformationObject::getHyperLink(InformationKey::KEY key, HyperLink* def) const {
    UUID* v = lookup(key, UUID::HYPERLINK);
    // Hands out the held object itself, which a later put under the same key deletes.
    return v ? static_cast<HyperLink*>(v) : def;
}

Credit* InformationObject::getCredit(InformationKey::KEY key, Credit* def) const {
    UUID* v = lookup(key, UUID::CREDIT);
    return v ? static_cast<Credit*>(v) : def;
}

ArrayObject* InformationObject::getArray(InformationKey::KEY key, ArrayObject* def) const {
    UUID* v = lookup(key, UUID::ARRAY_OBJECT);
    return v ? static_cast<ArrayObject*>(v) : def;
}

void InformationObject::clear() { m_values = InformationValues(); }

void InformationObject::deleteAllValues() {
    // Copies the pointers and empties the map first, so the map no longer refers to the values
    // while they are being deleted.
    const InformationValues values = m_values;
    clear();
    for (int key = 0; key < InformationKey::KEY_COUNT; ++key)
        if (values.holds((InformationKey::KEY)key)) delete values.m_slots[key];
}

void InformationObject::takeValues(InformationObject& other) {
    // Moving onto itself would end in clear() and lose every value.
    if (&other == this) return;
    for (int i = 0; i < InformationKey::KEY_COUNT; ++i) {
        const InformationKey::KEY key = (InformationKey::KEY)i;
        if (!other.m_values.holds(key)) continue;
        UUID* taken = other.m_values.m_slots[key];
        // A key held by both sides takes the other's entry, even a null one, and the value here is
        // deleted unless both are the same object. Keys held only here stay as they are.
        if (m_values.holds(key) && m_values.m_slots[key] != taken) delete m_values.m_slots[key];
        m_values.set(key, taken);
    }
    // Drops the moved pointers, so that a later deleteAllValues on the other object cannot delete
    // them a second time.
    other.clear();
}

}  // namespace gallery
}  // namespace orbilan
