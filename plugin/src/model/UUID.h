// Root of the gallery's value objects: icons, attribute values, links,
// credits, media records and file streams.
#pragma once

namespace orbilan {
namespace gallery {

class UUID {
public:
    enum TYPE : int {
        ICON = 0,
        MEDIA_INFORMATION = 1,
        STRING_OBJECT = 2,
        ARRAY_OBJECT = 3,
        BOOLEAN_OBJECT = 4,
        TIME_OBJECT = 5,
        NUMBER_OBJECT = 6,
        CREDIT = 7,
        HYPERLINK = 8,
        FILE_MEDIA_INPUT_STREAM = 9,
    };

    virtual TYPE getType() const = 0;
    virtual unsigned int getId() const = 0;
    // The held value; objects without a separate value answer themselves.
    virtual void* getValue();
    virtual ~UUID();

protected:
    UUID() = default;
    UUID(const UUID&) = default;
    UUID& operator=(const UUID&) = default;
};

}  // namespace gallery
}  // namespace orbilan
