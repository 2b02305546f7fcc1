// glowdial on the firmware simulator (GLOWDIAL_PORT_SIM); the machine's
// ports are never touched.
#include "tool_support.h"

using namespace tooltest;

namespace {

const std::string kUsage =
    "usage: glowdial $mode [$value]\n"
    "\t$mode=1 -Get current brightness index, value can be ignored.\n"
    "\t$mode=2 -Get maximum brightness index, value can be ignored.\n"
    "\t$mode=3 -Set $value as brightness index, value must be specified.\n";

// The simulator's file as parsed after a run. `level` stays -1 when the file has no level line,
// which no valid index can equal.
struct Firmware {
    int level = -1;
    int cmos78 = 0;
    std::vector<std::string> writes;  // "PP VV" for each byte written to a port
};

class Glowdial : public ::testing::Test {
protected:
    // Writes the simulator's starting state. Loops call it before each run, so that the port
    // writes they compare belong to that run alone.
    void Prepare(const std::string& text) { WriteFile(m_dir / "firmware", text); }

    // Hands the tool the state file through its environment. The simulator records into the same
    // file, so two runs without Prepare between them share their state.
    RunResult Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{GLOWDIAL_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        RunOptions options;
        options.env = {"GLOWDIAL_PORT_SIM=" + (m_dir / "firmware")};
        return RunTool(argv, options);
    }

    Firmware State()
    {
        Firmware fw;
        std::istringstream lines(ReadFile(m_dir / "firmware"));
        std::string line;
        while (std::getline(lines, line)) {
            unsigned a, b;
            // sscanf returns the number of fields converted, which tells the line kinds apart.
            // "cmos 78 37" sets cmos78 to 0x37, other CMOS locations are ignored, and "out 72 78"
            // is kept as "72 78".
            if (sscanf(line.c_str(), "level %u", &a) == 1)
                fw.level = (int)a;
            else if (sscanf(line.c_str(), "cmos %x %x", &a, &b) == 2 && a == 0x78)
                fw.cmos78 = (int)b;
            else if (line.rfind("out ", 0) == 0)
                fw.writes.push_back(line.substr(4));
        }
        return fw;
    }

    TempDir m_dir;
};

TEST_F(Glowdial, ReadsTheIndexThroughTheFirmware)
{
    struct Case {
        int level;
        const char* printed;
    };
    for (const Case& c : {Case{7, "7\n"}, Case{12, "c\n"}, Case{0, "0\n"}, Case{15, "f\n"}}) {
        // The CMOS byte starts with 3 in its upper half, which must survive and must not be
        // printed. Level 7 leaves 0x37 there, yet the output is "7".
        Prepare("level " + std::to_string(c.level) + "\ncmos 78 30\n");
        RunResult run = Run({"1"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.printed);
        Firmware fw = State();
        // Ask the firmware to store the index, then read location 0x78.
        EXPECT_EQ(fw.writes, (std::vector<std::string>{"b2 c1", "72 78"}));
        EXPECT_EQ(fw.cmos78, 0x30 | c.level);
    }
}

TEST_F(Glowdial, ReportsTheMaximum)
{
    // Level 3 differs from the maximum, so printing the current index by mistake would fail. The
    // maximum is reported without writing to a port.
    Prepare("level 3\n");
    RunResult run = Run({"2"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "f\n");
    EXPECT_TRUE(State().writes.empty());
}

TEST_F(Glowdial, SetsTheIndex)
{
    for (int value : {0, 9, 15}) {
        Prepare("level 4\n");
        RunResult run = Run({"3", std::to_string(value)});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        Firmware fw = State();
        char data[8];
        snprintf(data, sizeof(data), "73 %02x", value);
        // Order matters: select location 0x78, store the value there, then tell the firmware to
        // apply it. For 9 the middle write is "73 09".
        EXPECT_EQ(fw.writes, (std::vector<std::string>{"72 78", data, "b2 c2"}));
        EXPECT_EQ(fw.level, value);
        // No Prepare in between, so this run reads back the level just set. Values go in as
        // decimal but come out as hex: 15 is printed as "f".
        EXPECT_EQ(Run({"1"}).out, (std::ostringstream() << std::hex << value << "\n").str());
    }
}

TEST_F(Glowdial, RefusesValuesOutsideTheRange)
{
    // Covers the first value past the top, a negative, plain text, an empty argument, trailing
    // text after a digit and a number too long for an integer. The check comes before any port
    // write, so the level stays 5.
    for (const char* value : {"16", "300", "-1", "abc", "", "7x", "99999999999999999999"}) {
        Prepare("level 5\n");
        RunResult run = Run({"3", value});
        EXPECT_EQ(run.status, 2) << value;
        EXPECT_EQ(run.out, "brightness index must be a number from 0 to 15\n") << value;
        Firmware fw = State();
        EXPECT_TRUE(fw.writes.empty()) << value;
        EXPECT_EQ(fw.level, 5) << value;
    }
}

TEST_F(Glowdial, UsageErrorsWriteNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // A wrong argument count, including mode 3 without its value, prints the usage alone. An
    // unknown mode gets an extra line before it.
    const Case cases[] = {
        {{}, kUsage},
        {{"1", "2", "3"}, kUsage},
        {{"3"}, kUsage},
        {{"9"}, "can't recognize input parameter\n" + kUsage},
        {{"bright"}, "can't recognize input parameter\n" + kUsage},
    };
    for (const auto& c : cases) {
        Prepare("level 5\n");
        RunResult run = Run(c.args);
        EXPECT_EQ(run.status, 2) << c.args.size() << " arguments";
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(State().writes.empty());
    }
}

TEST_F(Glowdial, PortsRefused)
{
    // Mode 2 fails too, although it writes no port, and "9" gives the port error and not the
    // usage: access is requested before the mode is examined. Status 1 marks this failure, 2 a bad
    // argument.
    for (const auto& args : std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3", "4"}, {"9"}}) {
        Prepare("access denied\nlevel 5\n");
        RunResult run = Run(args);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.out, "ioperm open error\n") << args[0];
        EXPECT_TRUE(State().writes.empty());
    }
    // No firmware at all.
    RunOptions options;
    // Options are built by hand because Run always points at the prepared file, and this path is
    // never created.
    options.env = {"GLOWDIAL_PORT_SIM=" + (m_dir / "absent")};
    RunResult run = RunTool({GLOWDIAL_BIN, "1"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "ioperm open error\n");
}

}  // namespace
