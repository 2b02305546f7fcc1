// An attribute value holding a sequence of value objects, each owned.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class Credit;
class HyperLink;

class ArrayObject : public UUID {
public:
    explicit ArrayObject(unsigned int id);
    // Takes the elements.
    ArrayObject(const std::vector<UUID*>& elements, unsigned int id);
    // Deletes every element that is not null.
    ~ArrayObject() override;
    ArrayObject(const ArrayObject&) = delete;
    ArrayObject& operator=(const ArrayObject&) = delete;

    TYPE getType() const override { return ARRAY_OBJECT; }
    unsigned int getId() const override { return m_id; }
    void* getValue() override { return &m_elements; }

    unsigned int getSize() const { return (unsigned int)m_elements.size(); }

    // Each adder appends one element; new value objects draw their ids from
    // GalleryUtils::generateUniqueId.
    void add(std::string text);
    void add(const char* text);
    void add(double number);
    void add(unsigned char flag);
    void add(const timespec& time);
    void add(Credit* credit);        // taken over
    void add(HyperLink* link);       // taken over
    void add(const std::vector<UUID*>& elements);  // a new array, taking them

    // The index must be below getSize(). An element of another type (or a
    // null element) throws GalleryException "Illegal UUID type convert!".
    const std::string& getString(unsigned int index) const;
    double getNumber(unsigned int index) const;
    unsigned char getBoolean(unsigned int index) const;
    const timespec& getTime(unsigned int index) const;
    std::vector<UUID*>& getArray(unsigned int index) const;
    HyperLink* getHyperLink(unsigned int index) const;
    Credit* getCredit(unsigned int index) const;

    const std::vector<UUID*>& getElements() const { return m_elements; }

private:
    UUID* element(unsigned int index, TYPE type) const;

    unsigned int m_id;
    std::vector<UUID*> m_elements;
};

}  // namespace gallery
}  // namespace orbilan
