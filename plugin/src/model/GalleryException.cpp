/*
 * Carries a code and its own copy of the message, so the caller's buffer may go away after
 * construction.
 */
#include "model/GalleryException.h"

namespace orbilan {
namespace gallery {

GalleryException::GalleryException(const char* message) : GalleryException(0, message) {}

GalleryException::GalleryException(int code, const char* message)
    : m_code(code), m_message(message ? message : "") {}

GalleryException::~GalleryException() = default;

void GalleryException::setMessage(const char* message) { m_message = message ? message : ""; }

// The pointer belongs to this object: it ends with it, and setMessage may invalidate it.
const char* GalleryException::what() const noexcept { return m_message.c_str(); }

int GalleryException::getExceptionCode() const { return m_code; }

}  // namespace gallery
}  // namespace orbilan
