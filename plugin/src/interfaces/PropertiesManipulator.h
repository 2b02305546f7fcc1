// The gallery's property map (the wall). A put reports propertyChanged to
// the renderer event listener.
#pragma once

#include <string>

namespace orbilan {
namespace gallery {

class PropertiesManipulator {
public:
    // The stored value, or the default.
    virtual std::string getProperty(const std::string& key, const std::string& def) = 0;
    virtual std::string getProperty(const char* key, const char* def) = 0;
    virtual void putProperty(const std::string& key, const std::string& value) = 0;
    virtual void putProperty(const std::string& key, double value) = 0;

protected:
    ~PropertiesManipulator() = default;
};

}  // namespace gallery
}  // namespace orbilan
