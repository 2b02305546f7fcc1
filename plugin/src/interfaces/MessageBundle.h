// Translations of the gallery's English texts (the wall).
#pragma once

#include <string>

namespace orbilan {
namespace gallery {

class MessageBundle {
public:
    // The translation, or the text itself when there is none.
    virtual std::string getLocalizedMessage(const std::string& text) const = 0;

protected:
    ~MessageBundle() = default;
};

}  // namespace gallery
}  // namespace orbilan
