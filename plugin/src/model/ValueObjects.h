// The typed attribute values of a media item: text, boolean, time, number.
// getValue answers a pointer to the held value.
#pragma once

#include <ctime>
#include <string>
#include <utility>

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

// The void pointer from getValue carries no type, so a caller looks at getType before casting:
// here it is a std::string*. It points into the object and ends with it.
class StringObject : public UUID {
public:
    // The text is taken by value and moved, so a temporary is not copied a second time.
    StringObject(std::string value, unsigned int id) : m_id(id), m_value(std::move(value)) {}
    TYPE getType() const override { return STRING_OBJECT; }
    unsigned int getId() const override { return m_id; }
    void* getValue() override { return &m_value; }
    const std::string& get() const { return m_value; }

private:
    unsigned int m_id;
    std::string m_value;
};

class BooleanObject : public UUID {
public:
    // Nonzero input is folded to 1, so a value of 255 is held as 1 and compares equal to other
    // true values.
    BooleanObject(unsigned char value, unsigned int id) : m_id(id), m_value(value ? 1 : 0) {}
    TYPE getType() const override { return BOOLEAN_OBJECT; }
    unsigned int getId() const override { return m_id; }
    void* getValue() override { return &m_value; }
    unsigned char get() const { return m_value; }

private:
    unsigned int m_id;
    unsigned char m_value;
};

class TimeObject : public UUID {
public:
    TimeObject(const timespec& value, unsigned int id) : m_id(id), m_value(value) {}
    TYPE getType() const override { return TIME_OBJECT; }
    unsigned int getId() const override { return m_id; }
    // A timespec*: whole seconds in tv_sec, nanoseconds in tv_nsec.
    void* getValue() override { return &m_value; }
    const timespec& get() const { return m_value; }

private:
    unsigned int m_id;
    timespec m_value;
};

class NumberObject : public UUID {
public:
    NumberObject(double value, unsigned int id) : m_id(id), m_value(value) {}
    TYPE getType() const override { return NUMBER_OBJECT; }
    unsigned int getId() const override { return m_id; }
    // A double*; reading it through an integer pointer would give meaningless bits.
    void* getValue() override { return &m_value; }
    double get() const { return m_value; }

private:
    unsigned int m_id;
    double m_value;
};

}  // namespace gallery
}  // namespace orbilan
