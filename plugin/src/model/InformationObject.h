// The typed attribute map of a media item. The map does not own its values
// unless told to (deleteAllValues); a MediaInformation takes them over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "model/InformationKey.h"
#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class ArrayObject;
class Credit;
class HyperLink;

// The values of an item, a slot for each key: a key holds a value, null
// (after a failed put) or nothing. Items are made by the thousand: slots
// cost no allocation of their own.
class InformationValues {
public:
    // How many keys hold something, null included.
    size_t size() const;
    bool empty() const { return m_held == 0; }
    size_t count(InformationKey::KEY key) const { return holds(key) ? 1 : 0; }
    // Throws std::out_of_range for a key that holds nothing.
    UUID* at(InformationKey::KEY key) const;

private:
    friend class InformationObject;
    bool holds(InformationKey::KEY key) const {
        return key >= 0 && key < InformationKey::KEY_COUNT && ((m_held >> key) & 1);
    }
    void set(InformationKey::KEY key, UUID* value) {
        m_slots[key] = value;
        m_held |= 1u << key;
    }

    static_assert(InformationKey::KEY_COUNT <= 32, "one bit a key");
    UUID* m_slots[InformationKey::KEY_COUNT] = {};
    uint32_t m_held = 0;
};

class InformationObject {
public:
    InformationObject();
    // Deletes no value.
    virtual ~InformationObject();
    InformationObject(const InformationObject&) = delete;
    InformationObject& operator=(const InformationObject&) = delete;

    // Every put first runs checkType: a value held under the key is deleted
    // and a key that does not take the type throws GalleryException,
    // leaving the key null. Objects passed by pointer are taken over only
    // when the put succeeds. New value objects draw their ids from
    // GalleryUtils::generateUniqueId.
    void put(InformationKey::KEY key, Credit* credit);
    void put(InformationKey::KEY key, HyperLink* link);
    void put(InformationKey::KEY key, ArrayObject* array);
    void put(InformationKey::KEY key, double number);
    void put(InformationKey::KEY key, int number);
    void put(InformationKey::KEY key, unsigned long long number);
    void put(InformationKey::KEY key, unsigned char flag);
    void put(InformationKey::KEY key, bool flag);
    void put(InformationKey::KEY key, const timespec& time);
    void put(InformationKey::KEY key, const std::vector<UUID*>& elements);
    void put(InformationKey::KEY key, std::string text);
    void put(InformationKey::KEY key, const char* text);

    // Absent keys and null entries answer the default; a value of another
    // type throws GalleryException "Illegal UUID type convert!".
    const std::string& getString(InformationKey::KEY key, const std::string& def) const;
    double getNumber(InformationKey::KEY key, double def) const;
    unsigned char getBoolean(InformationKey::KEY key, unsigned char def) const;
    const timespec& getTime(InformationKey::KEY key, const timespec& def) const;
    HyperLink* getHyperLink(InformationKey::KEY key, HyperLink* def) const;
    Credit* getCredit(InformationKey::KEY key, Credit* def) const;
    ArrayObject* getArray(InformationKey::KEY key, ArrayObject* def) const;

    void checkType(InformationKey::KEY key, UUID::TYPE type);

    // Forgets every value without deleting it.
    void clear();
    void deleteAllValues();
    // Moves every value of `other` here, replacing (and deleting) values
    // held under the same keys; `other` is left empty.
    void takeValues(InformationObject& other);

    const InformationValues& getValues() const { return m_values; }

private:
    // The key is valid: checkType passed.
    void store(InformationKey::KEY key, UUID* value) { m_values.set(key, value); }
    UUID* lookup(InformationKey::KEY key, UUID::TYPE type) const;

    InformationValues m_values;
};

}  // namespace gallery
}  // namespace orbilan
