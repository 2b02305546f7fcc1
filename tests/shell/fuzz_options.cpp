// Command lines of any content: the input split at its zero bytes is the
// argument list after the program path. Every generic option becomes one
// setting whose key is "__" and the option's word without underscores, with
// the argument after it as its value; nothing past the list is read and the
// screen size stays positive.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "main_options.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "option parser broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "Setuvo");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += (char)data[i];
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());

    SConfiguration config;
    processArguments((int)argv.size(), argv.data(), &config);

    Check(config.screenWidth > 0 && config.screenHeight > 0, "screen size not positive");
    Check(config.mode == 0 || config.mode == 1, "mode out of range");
    size_t next = 1;  // each setting's option lies after the previous one's value
    for (const auto& setting : config.extraArgs) {
        Check(setting.first.compare(0, 2, "__") == 0, "key without its prefix");
        Check(setting.first.find('_', 2) == std::string::npos, "underscore left in a key");
        bool found = false;
        for (size_t i = next; i + 1 < words.size() && !found; ++i) {
            if (words[i].compare(0, 2, "--") == 0 && OBOptionSettingKey(words[i].c_str()) == setting.first &&
                words[i + 1] == setting.second) {
                found = true;
                next = i + 2;
            }
        }
        Check(found, "a setting that no option and value of the line gives");
    }
    return 0;
}
