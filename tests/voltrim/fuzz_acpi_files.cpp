// ACPI files of any content: every reader of libvoltrim stays inside its
// buffers and answers within its documented results. The input becomes
// every file the library reads, so each reader meets every other's keys.
#include <voltrim.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Feeds one fuzz input to the whole library. The first call builds a private folder tree and
// points the library to it through the environment; each call then overwrites all these files with
// the input, looks the tree up, runs the readers and shuts the library down. Check aborts the
// process on an answer outside the allowed set, which the fuzzer sees as a crash.
const char* const kFiles[] = {
    "processor/CPU0/info", "processor/CPU0/power", "processor/CPU0/performance", "processor/CPU0/throttling",
    "battery/BAT0/info",   "battery/BAT0/state",   "ac_adapter/AC/state",        "button/power/PWRF/info",
    "event",
};

// Works in builds where assert is compiled out.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "voltrim answer out of range: %s\n", what);
        std::abort();
    }
}

// A short root: the library keeps its paths in 64-byte fields.
std::string MakeRoot() {
    // An array, because mkdtemp replaces the X characters in place. The root has 15 characters and
    // the longest path below it 27, so 42 fit a 64-byte field.
    char root[] = "/tmp/vtfzXXXXXX";
    Check(mkdtemp(root) != nullptr, "mkdtemp");
    const std::string base = root;
    // Parents come before their children, since mkdir makes only one level.
    for (const char* folder : {"/processor", "/processor/CPU0", "/battery", "/battery/BAT0", "/ac_adapter",
                               "/ac_adapter/AC", "/button", "/button/power", "/button/power/PWRF"})
        mkdir((base + folder).c_str(), 0700);
    setenv("VOLTRIM_ACPI_ROOT", root, 1);
    // This file is not created, so the event wait reads the event file and does not block on a
    // semaphore.
    setenv("VOLTRIM_PWRBTN_MARKER", (base + "/no-marker").c_str(), 1);
    return base;
}

// Runs while the process exits, so a failure is only printed.
void RemoveRoot(const std::string& root) {
    std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", root.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = MakeRoot();
    // Registered after root is built, so it runs before root is destroyed.
    static const int cleanup = std::atexit([] { RemoveRoot(root); });
    (void)cleanup;
    for (const char* name : kFiles) {
        // Truncates, so nothing of a longer earlier input remains.
        FILE* file = std::fopen((root + "/" + name).c_str(), "wb");
        Check(file != nullptr, name);
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Check(init_acpi_m() == 0, "init");

    // Goes one past the valid commands 1 to 6 at both ends.
    for (int cmd = 0; cmd <= 7; ++cmd) {
        int value = 0;
        int result = ACPI_GetBatInfo(&value, cmd);
        Check(result == 0 || result == -2 || result == -3, "battery info result");
        if (result == 0 && cmd == 3) Check(value == 1 || value == 2 || value == 3 || value == -1, "technology");
        char text[512];
        result = ACPI_GetBatModel(text, cmd);
        Check(result == 0 || result == -2 || result == -3, "battery model result");
        // A first byte of 0xFF marks a missing key and needs no zero after it; other text must end
        // within the buffer.
        if (result == 0) Check(text[0] == (char)0xFF || std::memchr(text, 0, sizeof text) != nullptr, "model text");
        result = ACPI_GetBatState(&value, cmd);
        Check(result == 0 || result == -4 || result == -2, "battery state result");
        if (result == 0 && cmd == 1) Check(value == 0 || value == 1, "capacity state");
        if (result == 0 && cmd == 2) Check(value >= 1 && value <= 4, "charging state");
    }
    int ac = 0;
    if (ACPI_GetACState(&ac) == 0) Check(ac == -1 || ac == 0 || ac == 1, "AC state");
    float fraction = 0;
    ACPI_GetBatRemainPercentage(&fraction);
    int button = acpi_check_btn();
    Check(button >= 0 && button <= 2, "button info");
    button = acpi_wait_btn_event();
    Check(button >= 0 && button <= 2, "button event");

    processor_info cpu;
    int result = acpi_get_processor_info(&cpu);
    Check(result >= 0 && result <= 2, "processor info");
    // Only the lowest three bits may be set.
    if (result == 0) Check((cpu.mask & ~7) == 0, "processor mask");
    pow_manage_info power;
    Check(acpi_get_cpu_pow_manage(&power) >= 0, "power states");
    performance_info perf;
    Check(acpi_get_cpu_performance(&perf) >= 0, "performance states");
    throttling_info throt;
    Check(acpi_get_cpu_throttling(&throt) >= 0, "throttling states");
    // Pairs with the init above, so the next input starts with a new look-up.
    exit_acpi_m();
    return 0;
}
