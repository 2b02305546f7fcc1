// The host's property map as a plain map, for the pages' tests.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "interfaces/PropertiesManipulator.h"

namespace gallery_test {

class MapProperties : public orbilan::gallery::PropertiesManipulator {
public:
    // A missing key yields the default without being added; a stored empty string is returned as
    // it is.
    std::string getProperty(const std::string& key, const std::string& def) override {
        auto found = values.find(key);
        return found == values.end() ? def : found->second;
    }
    std::string getProperty(const char* key, const char* def) override {
        // Neither pointer may be null, as both become strings.
        return getProperty(std::string(key), std::string(def));
    }
    void putProperty(const std::string& key, const std::string& value) override {
        values[key] = value;
    }
    void putProperty(const std::string& key, double value) override {
        // Writes six decimals: 0.5 becomes "0.500000" and 0.0000001 becomes "0.000000".
        values[key] = std::to_string(value);
    }
    // A missing key gives 0 but is also inserted with an empty value, so getProperty then returns
    // that instead of its default.
    double number(const std::string& key) { return std::atof(values[key].c_str()); }

    std::map<std::string, std::string> values;
};

}  // namespace gallery_test
