// The one exception type of the gallery.
#pragma once

#include <exception>
#include <string>

namespace orbilan {
namespace gallery {

class GalleryException : public std::exception {
public:
    // Code 0 and a copy of the message; a null message leaves it empty.
    explicit GalleryException(const char* message);
    GalleryException(int code, const char* message);
    GalleryException(const GalleryException& other) = default;
    GalleryException& operator=(const GalleryException& other) = default;
    ~GalleryException() override;

    void setMessage(const char* message);
    const char* what() const noexcept override;
    virtual int getExceptionCode() const;

private:
    int m_code;
    std::string m_message;
};

}  // namespace gallery
}  // namespace orbilan
