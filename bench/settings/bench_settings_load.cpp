// Loading and saving a settings file of many settings.
//
//   bench_settings_load [count...]      (default 10000 40000)
//
// For each count: writes a "MenuSetting" file of that many settings, loads it
// into a fresh store (all names new), loads it again over the same store (all
// names known), reads every setting once and saves the store. Prints the
// seconds of each step. Goal: load time grows in proportion to the count.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OBGlobalService.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtol(argv[i], nullptr, 10));
    if (counts.empty()) counts = {10000, 40000};

    char folder[] = "/tmp/bench-settings-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("HOME", folder, 1);
    const std::string file = std::string(folder) + "/big.xml";

    std::printf("%10s %10s %10s %10s %10s\n", "settings", "load new", "load over", "get all", "save");
    for (long count : counts) {
        FILE* out = std::fopen(file.c_str(), "w");
        if (!out) return 1;
        std::fprintf(out, "<MenuSetting>\n");
        for (long i = 0; i < count; ++i) std::fprintf(out, "    <Setting%ld value=\"%ld\"/>\n", i, i);
        std::fprintf(out, "</MenuSetting>\n");
        std::fclose(out);

        IOBAppSettingsEx* settings = nullptr;
        if (FAILED(CreateGlobalService(IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings)))) return 1;
        auto start = std::chrono::steady_clock::now();
        if (FAILED(settings->Load(file.c_str(), FALSE))) return 1;
        const double loadNew = Since(start);
        start = std::chrono::steady_clock::now();
        settings->Load(file.c_str(), FALSE);
        const double loadOver = Since(start);
        start = std::chrono::steady_clock::now();
        long found = 0;
        for (long i = 0; i < count; ++i)
            found += settings->GetDWORD(("Setting" + std::to_string(i)).c_str(), (DWORD)-1) == (DWORD)i;
        const double getAll = Since(start);
        start = std::chrono::steady_clock::now();
        settings->Save();
        const double save = Since(start);
        settings->Release();
        if (found != count) std::printf("only %ld of %ld settings read back\n", found, count);
        std::printf("%10ld %9.3fs %9.3fs %9.3fs %9.3fs\n", count, loadNew, loadOver, getAll, save);
    }
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    return 0;
}
