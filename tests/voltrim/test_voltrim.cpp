// libvoltrim on ACPI trees in the old procfs text format (fixtures/), copied
// to a private folder that VOLTRIM_ACPI_ROOT points to.
#include "tool_support.h"

#include <voltrim.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

using namespace tooltest;
namespace fs = std::filesystem;

namespace {

// Runs the library against copies of small ACPI trees and checks its exact answers and error
// codes. SetUp only names the places; Load copies a fixture, lets the test alter it and then calls
// init_acpi_m, which looks up the paths. Later edits to file contents are seen without a new init,
// but a change in which folders are to be found needs exit and init again. The last tests use
// processes and this semaphore key, which has to be the one the library uses, to watch the waiter
// block and wake.
constexpr key_t kPowerButtonKey = 60103;

class Voltrim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        // Only a name so far; Load creates the folder by copying a fixture.
        m_root = m_dir / "acpi";
        setenv("VOLTRIM_ACPI_ROOT", m_root.c_str(), 1);
        // The file is not created here, so a test waits on the event file unless it writes the
        // marker itself.
        setenv("VOLTRIM_PWRBTN_MARKER", (m_dir / "signalPwrBtn").c_str(), 1);
    }

    // Also runs after tests that have already called exit_acpi_m, so a second call must do no
    // harm.
    void TearDown() override { exit_acpi_m(); }

    // Copies a fixture tree in; before is run on the copy before the look-up.
    void Load(const std::string& fixture, const std::function<void()>& before = {})
    {
        // Works on a copy, so the edits below do not touch the fixtures.
        fs::copy(fs::path("fixtures") / fixture, m_root, fs::copy_options::recursive);
        if (before)
            before();
        // A failed assertion leaves only Load; the calling test goes on.
        ASSERT_EQ(init_acpi_m(), 0);
    }

    std::string At(const std::string& relative) const { return m_root + "/" + relative; }

    // Changes the first match only, so from must be long enough to hit the right line. Text that
    // is not there fails the test and leaves the file as it was.
    void Replace(const std::string& relative, const std::string& from, const std::string& to)
    {
        std::string text = ReadFile(At(relative));
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        WriteFile(At(relative), text.replace(at, from.size(), to));
    }

    int Info(int cmd)
    {
        // None of the expected answers is -99, so a call that succeeds without storing a value is
        // noticed.
        int value = -99;
        EXPECT_EQ(ACPI_GetBatInfo(&value, cmd), 0) << "cmd " << cmd;
        return value;
    }

    int State(int cmd)
    {
        int value = -99;
        EXPECT_EQ(ACPI_GetBatState(&value, cmd), 0) << "cmd " << cmd;
        return value;
    }

    // The filler shows how much was written. For a missing key the library stores the single byte
    // 0xFF without a zero, so the text must not be read as a string before that test.
    std::string Model(int cmd)
    {
        char text[512];
        memset(text, 'z', sizeof(text));
        EXPECT_EQ(ACPI_GetBatModel(text, cmd), 0) << "cmd " << cmd;
        if (text[0] == (char)0xFF)
            return text[1] == 'z' ? "<missing>" : "<missing, more written>";
        return text;
    }

    int AcState()
    {
        int value = -99;
        EXPECT_EQ(ACPI_GetACState(&value), 0);
        return value;
    }

    TempDir m_dir;
    std::string m_root;
};

TEST_F(Voltrim, BatteryInformation)
{
    Load("one_battery");
    EXPECT_EQ(Info(1), 4800);
    EXPECT_EQ(Info(2), 4400);
    EXPECT_EQ(Info(3), 2);
    EXPECT_EQ(Info(4), 10800);
    EXPECT_EQ(Info(5), 300);
    EXPECT_EQ(Info(6), 264);
    EXPECT_EQ(Model(1), "AS07B31");
    EXPECT_EQ(Model(2), "LION");
    EXPECT_EQ(Model(3), "SANYO");

    int value = -99;
    char text[512];
    for (int cmd : {0, 7, -1}) {
        EXPECT_EQ(ACPI_GetBatInfo(&value, cmd), -3);
        // Model texts have only commands 1 to 3, so 4 stands in for 7 as the first one too high.
        EXPECT_EQ(ACPI_GetBatModel(text, cmd == 7 ? 4 : cmd), -3);
    }
    // Refused commands must leave the value alone.
    EXPECT_EQ(value, -99);
}

TEST_F(Voltrim, BatteryState)
{
    Load("one_battery");
    EXPECT_EQ(State(1), 0);
    EXPECT_EQ(State(2), 2);
    EXPECT_EQ(State(3), 3600);
    EXPECT_EQ(State(4), 11620);
    EXPECT_EQ(State(5), 1215);
    int value = -99;
    // An unknown command is -2 here but -3 for the battery information.
    EXPECT_EQ(ACPI_GetBatState(&value, 7), -2);
    EXPECT_EQ(ACPI_GetBatState(&value, 0), -2);
    EXPECT_EQ(value, -99);
}

TEST_F(Voltrim, WordValues)
{
    Load("one_battery");
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        int cmd;
        int expected;
    };
    // The last entry carries its label and blanks, so that Replace finds the right line and not
    // another ok.
    const Case cases[] = {
        {"battery/BAT0/info", "rechargeable", "non-rechargeable", 3, 1},
        {"battery/BAT0/info", "rechargeable", "unknown", 3, 3},
        {"battery/BAT0/info", "rechargeable", "lithium", 3, -1},
        {"battery/BAT0/state", "discharging", "charging", 2, 1},
        {"battery/BAT0/state", "discharging", "charged", 2, 1},
        {"battery/BAT0/state", "discharging", "both", 2, 3},
        {"battery/BAT0/state", "discharging", "idle", 2, 4},
        {"battery/BAT0/state", "capacity state:          ok", "capacity state:          critical", 1, 1},
    };
    for (const auto& c : cases) {
        // Keeps the original text, since each case starts from the unchanged fixture. No new init
        // follows the edit, so the reader has to open the file again.
        std::string saved = ReadFile(At(c.file));
        Replace(c.file, c.from, c.to);
        // The file name picks the reader: a path with info in it goes to Info, the others to
        // State.
        EXPECT_EQ(strstr(c.file, "info") ? Info(c.cmd) : State(c.cmd), c.expected) << c.to;
        WriteFile(At(c.file), saved);
    }
}

TEST_F(Voltrim, MissingKeys)
{
    Load("missing_keys");
    // Info expects the call itself to return 0, so a missing key shows in the value and not in the
    // result.
    EXPECT_EQ(Info(1), -1);  // missing
    EXPECT_EQ(Info(2), -1);  // not a number
    EXPECT_EQ(Info(3), -1);
    EXPECT_EQ(Info(4), -1);
    EXPECT_EQ(Info(5), 300);
    EXPECT_EQ(Info(6), -1);
    EXPECT_EQ(Model(1), "<missing>");
    // The key is there with no text after it, which differs from the 0xFF mark of a missing key.
    EXPECT_EQ(Model(2), "");
    EXPECT_EQ(Model(3), "SMP");
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(State(2), 4);
    EXPECT_EQ(State(3), -1);
    EXPECT_EQ(State(4), 11000);
    EXPECT_EQ(State(5), -1);
    EXPECT_EQ(AcState(), -1);
    float fraction = 42;
    // The fraction needs both capacities; when one is unknown the call fails and keeps the
    // caller's value.
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), -1);
    EXPECT_EQ(fraction, 42);
}

TEST_F(Voltrim, NoBattery)
{
    Load("no_battery");
    int value = -99;
    char text[512] = "untouched";
    // The missing battery is reported even for the invalid commands 0 and 7, so it takes
    // precedence. Mind that -2 means no battery for the first two calls but an unknown command for
    // the state.
    for (int cmd = 0; cmd <= 7; ++cmd) {
        EXPECT_EQ(ACPI_GetBatInfo(&value, cmd), -2) << cmd;
        EXPECT_EQ(ACPI_GetBatModel(text, cmd), -2) << cmd;
        EXPECT_EQ(ACPI_GetBatState(&value, cmd), -4) << cmd;
    }
    EXPECT_EQ(value, -99);
    EXPECT_STREQ(text, "untouched");
    float fraction = 42;
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), -1);
    EXPECT_EQ(fraction, 42);
    EXPECT_EQ(AcState(), 1);
}

TEST_F(Voltrim, AcAdapter)
{
    Load("one_battery");
    EXPECT_EQ(AcState(), 0);
    struct Case {
        const char* state;
        int expected;
    };
    // Of these, only off-line gives 0. The shortened of and the empty word both count as on-line.
    for (const Case& c : {Case{"on-line", 1}, Case{"off-line", 0}, Case{"of", 1}, Case{"", 1}}) {
        WriteFile(At("ac_adapter/AC/state"), std::string("state:                   ") + c.state + "\n");
        EXPECT_EQ(AcState(), c.expected) << c.state;
    }
    // Removed after the look-up: the next call must fail and not answer from an earlier read.
    fs::remove_all(At("ac_adapter"));
    int value = -99;
    EXPECT_EQ(ACPI_GetACState(&value), -1);
}

TEST_F(Voltrim, RemainingFraction)
{
    Load("one_battery");
    float fraction = 0;
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), 0);
    // 3600 of the design capacity 4800 is 0.75; the last full capacity 4400 would give about 0.82.
    EXPECT_FLOAT_EQ(fraction, 0.75f);

    // A design capacity of 0 tells nothing: no infinite or undefined fraction.
    Replace("battery/BAT0/info", "4800 mAh", "0 mAh");
    fraction = 42;
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), -1);
    // Now both are 0, so the division would be 0 / 0.
    Replace("battery/BAT0/state", "3600 mAh", "0 mAh");
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), -1);
    EXPECT_EQ(fraction, 42);
}

// The first folder the directory lists wins, whatever its name: BAT1 and
// CPU1 are made before BAT0 and CPU0, so that a folder listed in creation
// order puts them first.
TEST_F(Voltrim, FirstBatteryAndProcessorInDirectoryOrder)
{
    Load("two_batteries", [&] {
        for (const char* kind : {"battery/BAT", "processor/CPU"}) {
            fs::path first = At(std::string(kind) + "0"), moved = m_dir / "moved";
            // Both folders leave the tree's folder and return in the order 1, 0. The moved names
            // lie in the same temporary folder, so a plain rename is enough.
            fs::rename(first, moved);
            fs::rename(At(std::string(kind) + "1"), moved.string() + "1");
            fs::rename(moved.string() + "1", At(std::string(kind) + "1"));
            fs::rename(moved, first);
        }
    });
    // Lists the folder as the library would. The order depends on the file system, so the expected
    // values are chosen from what is found and not fixed.
    auto firstListed = [&](const std::string& folder) {
        for (const auto& entry : fs::directory_iterator(At(folder)))
            return entry.path().filename().string();
        return std::string();
    };
    std::string battery = firstListed("battery");
    ASSERT_TRUE(battery == "BAT0" || battery == "BAT1") << battery;
    bool zero = battery == "BAT0";
    EXPECT_EQ(Info(1), zero ? 5200 : 2200);
    EXPECT_EQ(Model(1), zero ? "BAT-A" : "BAT-B");
    EXPECT_EQ(State(1), zero ? 0 : 1);  // capacity "ok" or "critical"
    EXPECT_EQ(AcState(), 1);

    processor_info cpu{};
    EXPECT_EQ(acpi_get_processor_info(&cpu), 0);
    std::string processor = firstListed("processor");
    // The two processors report different abilities, so the mask tells which info file was read.
    EXPECT_EQ(cpu.mask, processor == "CPU0" ? VOLTRIM_CPU_THROTTLING
                                            : VOLTRIM_CPU_THROTTLING | VOLTRIM_CPU_POWER_MANAGEMENT)
        << processor;
    // Only CPU1 has a power file and only CPU0 a performance file.
    pow_manage_info power{};
    // Each file is searched for by itself: this one comes from CPU1 even when CPU0 is listed
    // first.
    EXPECT_EQ(acpi_get_cpu_pow_manage(&power), 0);
    EXPECT_EQ(power.active_stat, 2);
    performance_info perf{};
    EXPECT_EQ(acpi_get_cpu_performance(&perf), 0);
    EXPECT_EQ(perf.state_count, 2);
    EXPECT_EQ(perf.active_stat, 0);
}

// A path longer than its 64-byte field is not cut short: it counts as not
// found and the search goes on.
TEST_F(Voltrim, PathTooLongCountsAsNotFound)
{
    // 44 characters for the folder name, which pushes the path past what the field can hold.
    const std::string long_name = "BAT0" + std::string(40, 'x');
    Load("two_batteries", [&] { fs::rename(At("battery/BAT0"), At("battery/" + long_name)); });
    // The field holds 63 characters and a zero. This guards the test itself: with a shorter path
    // it would prove nothing.
    ASSERT_GT(At("battery/" + long_name + "/info").size(), 63u);
    // 2200 belongs to BAT1, so the search went past the long name.
    EXPECT_EQ(Info(1), 2200);
    EXPECT_EQ(Info(3), 1);
    EXPECT_EQ(State(1), 1);
    EXPECT_EQ(State(2), 1);

    // The paths are set at init, so the changed tree needs a new look-up.
    exit_acpi_m();
    fs::remove_all(At("battery/BAT1"));
    ASSERT_EQ(init_acpi_m(), 0);
    int value = -99;
    // With only the long path left, the answers are those of a tree without a battery.
    EXPECT_EQ(ACPI_GetBatInfo(&value, 1), -2);
    EXPECT_EQ(ACPI_GetBatState(&value, 3), -4);
}

TEST_F(Voltrim, CallsAfterExitFail)
{
    Load("one_battery");
    // From here on the calls below must return -1 and leave value and fraction alone; TearDown
    // then calls exit a second time.
    exit_acpi_m();
    int value = -99;
    char text[512];
    float fraction = 42;
    processor_info cpu{};
    EXPECT_EQ(ACPI_GetBatInfo(&value, 1), -1);
    EXPECT_EQ(ACPI_GetBatModel(text, 1), -1);
    EXPECT_EQ(ACPI_GetBatState(&value, 3), -1);
    EXPECT_EQ(ACPI_GetACState(&value), -1);
    EXPECT_EQ(ACPI_GetBatRemainPercentage(&fraction), -1);
    EXPECT_EQ(acpi_get_processor_info(&cpu), -1);
    EXPECT_EQ(value, -99);
    EXPECT_EQ(fraction, 42);
}

TEST_F(Voltrim, ProcessorStates)
{
    Load("one_battery");
    processor_info cpu{};
    EXPECT_EQ(acpi_get_processor_info(&cpu), 0);
    EXPECT_EQ(cpu.mask, VOLTRIM_CPU_POWER_MANAGEMENT | VOLTRIM_CPU_PERFORMANCE);
    EXPECT_EQ(std::string(cpu.info), ReadFile(At("processor/CPU0/info")));

    pow_manage_info power{};
    EXPECT_EQ(acpi_get_cpu_pow_manage(&power), 0);
    EXPECT_EQ(power.active_stat, 2);
    EXPECT_EQ(power.def_stat, 1);
    // The field keeps at most 511 characters and a zero, so a longer file is cut.
    EXPECT_EQ(std::string(power.info), ReadFile(At("processor/CPU0/power")).substr(0, 511));

    performance_info perf{};
    EXPECT_EQ(acpi_get_cpu_performance(&perf), 0);
    EXPECT_EQ(perf.state_count, 4);
    EXPECT_EQ(perf.active_stat, 1);

    throttling_info throt{};
    // The mask above lacks the throttling bit, yet the file is read: the bit does not decide
    // whether this call works.
    EXPECT_EQ(acpi_get_cpu_throttling(&throt), 0);
    EXPECT_EQ(throt.state_count, 8);
    EXPECT_EQ(throt.active_stat, 3);
}

TEST_F(Voltrim, ProcessorStatesMissing)
{
    Load("missing_keys");
    processor_info cpu{};
    // 2 means a file was found but lacks expected content; the mask still holds what could be
    // read.
    EXPECT_EQ(acpi_get_processor_info(&cpu), 2);
    EXPECT_EQ(cpu.mask, VOLTRIM_CPU_POWER_MANAGEMENT);
    pow_manage_info power{};
    EXPECT_EQ(acpi_get_cpu_pow_manage(&power), 2);
    performance_info perf{};
    EXPECT_EQ(acpi_get_cpu_performance(&perf), 2);
    throttling_info throt{};
    EXPECT_EQ(acpi_get_cpu_throttling(&throt), 2);

    // No processor folder at all.
    exit_acpi_m();
    fs::remove_all(At("processor"));
    ASSERT_EQ(init_acpi_m(), 0);
    // 1 means that the file was not found, here for readers and setters alike.
    EXPECT_EQ(acpi_get_processor_info(&cpu), 1);
    EXPECT_EQ(acpi_get_cpu_pow_manage(&power), 1);
    EXPECT_EQ(acpi_get_cpu_performance(&perf), 1);
    EXPECT_EQ(acpi_get_cpu_throttling(&throt), 1);
    EXPECT_EQ(acpi_set_cpu_performance(1), 1);
    EXPECT_EQ(acpi_set_cpu_throttling(1), 1);
}

TEST_F(Voltrim, SettingStatesWritesDecimalTextWithItsNul)
{
    Load("one_battery");
    struct Case {
        int (*set)(int);
        const char* file;
        int state;
        int written;  // 1: refused
    };
    // The number and its zero must fit in 8 bytes: 1234567 and -999999 take exactly 8, while
    // 12345678 and -1000000 would take 9 and are refused.
    const Case cases[] = {
        {acpi_set_cpu_performance, "processor/CPU0/performance", 2, 2},
        {acpi_set_cpu_throttling, "processor/CPU0/throttling", 5, 2},
        {acpi_set_cpu_performance, "processor/CPU0/performance", 1234567, 8},
        {acpi_set_cpu_throttling, "processor/CPU0/throttling", -999999, 8},
        {acpi_set_cpu_performance, "processor/CPU0/performance", 12345678, 1},
        {acpi_set_cpu_throttling, "processor/CPU0/throttling", -1000000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state));
        std::string before = ReadFile(At(c.file));
        EXPECT_EQ(c.set(c.state), c.written);
        std::string after = ReadFile(At(c.file));
        // The size stays the same because the setter overwrites the start of the file and does not
        // truncate it.
        ASSERT_EQ(after.size(), before.size());
        if (c.written == 1) {
            EXPECT_EQ(after, before);
        } else {
            // Adding the character '\0' makes the zero part of the compared text.
            EXPECT_EQ(after.substr(0, c.written), std::to_string(c.state) + '\0');
            EXPECT_EQ(after.substr(c.written), before.substr(c.written));
        }
        WriteFile(At(c.file), before);
    }
}

TEST_F(Voltrim, PowerButtonInfo)
{
    Load("one_battery");
    EXPECT_EQ(acpi_check_btn(), 0);
    // An existing but empty file gives 2, unlike a file that is gone, which gives 1.
    WriteFile(At("button/power/PWRF/info"), "");
    EXPECT_EQ(acpi_check_btn(), 2);
    fs::remove_all(At("button"));
    EXPECT_EQ(acpi_check_btn(), 1);
}

// Without the marker file the event file is read: a FIFO that delivers one
// event line, as the kernel's does.
TEST_F(Voltrim, EventFile)
{
    // The FIFO has to be in place before init looks for the event file.
    Load("one_battery", [&] { ASSERT_EQ(mkfifo(At("event").c_str(), 0600), 0); });
    struct Case {
        const char* line;
        int expected;
    };
    for (const Case& c : {Case{"button/power PWRF 00000080 00000001\n", 0},
                          Case{"button/lid LID 00000080 00000002\n", 2}, Case{"", 2}}) {
        // Opening a FIFO for writing waits for a reader and the reader waits for a writer, so the
        // two ends need separate threads.
        std::thread kernel([&] {
            int fd = open(At("event").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(write(fd, c.line, strlen(c.line)), (ssize_t)strlen(c.line));
            // Closing gives the reader its end of file. For the empty line that is all it gets,
            // and the answer is 2.
            close(fd);
        });
        EXPECT_EQ(acpi_wait_btn_event(), c.expected) << c.line;
        // Joined before the next case, because the thread refers to c and uses the same FIFO.
        kernel.join();
    }
    exit_acpi_m();
    unlink(At("event").c_str());
    ASSERT_EQ(init_acpi_m(), 0);
    EXPECT_EQ(acpi_wait_btn_event(), 1);
}

// With the marker file the waiter blocks on the power-button semaphore until
// another process signals it.
TEST_F(Voltrim, MarkerFileSemaphore)
{
    // The key is fixed, so without a namespace of its own the test could meet a semaphore set of
    // another process.
    EnterPrivateIpcNamespace();
    Load("one_battery");
    WriteFile(m_dir / "signalPwrBtn", "");
    // No waiter has made the set yet, so there is nothing to signal.
    EXPECT_EQ(acpi_signal_btn_event(), -1);

    // The child leaves through _exit, so it does not run the fixture's clean-up and delete the
    // folder the parent still uses.
    pid_t waiter = fork();
    if (waiter == 0)
        _exit(acpi_wait_btn_event());
    // GETNCNT counts the processes waiting for the semaphore to rise, so 1 proves that the waiter
    // is blocked. Until the set exists semget fails, semctl fails with it and the polling goes on.
    ASSERT_TRUE(WaitUntil([] { return semctl(semget(kPowerButtonKey, 1, 0), 0, GETNCNT) == 1; }));
    semid_ds ds{};
    ASSERT_EQ(semctl(semget(kPowerButtonKey, 1, 0), 0, IPC_STAT, &ds), 0);
    // Only the owner may read or change the set.
    EXPECT_EQ(ds.sem_perm.mode & 0777, 0600u);

    // The offset of 10 makes success exit with 10 and a failure of -1 with 9, so neither looks
    // like a plain exit with 0.
    pid_t button = fork();
    if (button == 0)
        _exit(acpi_signal_btn_event() + 10);
    EXPECT_EQ(WaitChild(button), 10);
    EXPECT_EQ(WaitChild(waiter), 0);
    EXPECT_LT(semget(kPowerButtonKey, 1, 0), 0) << "the waiter leaves no set behind";
    // The set went away with the waiter, so a further signal fails as the first one did.
    EXPECT_EQ(acpi_signal_btn_event(), -1);
}

TEST_F(Voltrim, MarkerFileWaitFailsWhenTheSetIsRemoved)
{
    EnterPrivateIpcNamespace();
    Load("one_battery");
    WriteFile(m_dir / "signalPwrBtn", "");
    pid_t waiter = fork();
    if (waiter == 0)
        _exit(acpi_wait_btn_event());
    // The set must not be removed before the waiter sleeps on it, or another path would be tested.
    ASSERT_TRUE(WaitUntil([] { return semctl(semget(kPowerButtonKey, 1, 0), 0, GETNCNT) == 1; }));
    // Removing a set wakes its sleepers with an error. The waiter must report that as 3 and not as
    // a button press, which is 0.
    ASSERT_EQ(semctl(semget(kPowerButtonKey, 1, 0), 0, IPC_RMID), 0);
    EXPECT_EQ(WaitChild(waiter), 3);
}

}  // namespace
