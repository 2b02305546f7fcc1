/*
 * Builds temporary file names that carry a process id and a number, and reads the id back out of
 * such a name. Both directions share kTempMark and the dash.
 */
#include <cctype>
#include <cstdlib>

#include "Settings/ob_settings_platform.h"

namespace {

const char kTempMark[] = ".tmp";

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit((unsigned char)c)) return false;
    return true;
}

}  // namespace

std::string OBReplacementTempName(const std::string& path, long pid, unsigned number) {
    return path + kTempMark + std::to_string(pid) + "-" + std::to_string(number);
}

// With base "a.xml", "a.xml.tmp412-3" gives 412, while "a.xml.tmp412" has no dash and gives 0, the
// answer for a foreign name.
long OBReplacementOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + kTempMark;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos) return 0;
    std::string pid = name.substr(prefix.size(), dash - prefix.size());
    // Nine digits at most keep the number within 32 bits.
    if (!AllDigits(pid) || pid.size() > 9 || !AllDigits(name.substr(dash + 1))) return 0;
    return std::atol(pid.c_str());
}
