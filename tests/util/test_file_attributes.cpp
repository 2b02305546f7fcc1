// The NTFS attribute word through the driver call, with the driver replaced
// and with the real call on this machine's file systems.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ntfs_util.h"
#include "temp_dir.h"

namespace {

// What the replaced driver saw and what it answers.
struct DriverScript {
    int calls = 0;
    unsigned long request = 0;
    DWORD code = 0;
    DWORD inputSize = 0;
    // Starts with all bits set, so that the 0 expected later can only come from the record passed
    // to the driver.
    DWORD handleType = 0xFFFFFFFF;
    DWORD outputSize = 0;
    bool fdOpen = false;
    int result = 0;
    // The byte count reported to the caller, which decides whether the word counts as an answer.
    DWORD bytes = 0;
    DWORD word = 0;
};
// The replaced call is a plain function pointer and carries no context, so script and test meet in
// this global. SetUp resets it for each test.
DriverScript g_script;

int ScriptedDriver(int fd, unsigned long request, ufsd_ioctl_params* params) {
    ++g_script.calls;
    g_script.request = request;
    g_script.code = params->IoControlCode;
    g_script.inputSize = params->InputBufferSize;
    g_script.handleType = static_cast<UFSD_HANDLE*>(params->InputBuffer)->Type;
    g_script.outputSize = params->OutputBufferSize;
    // F_GETFD fails on a closed descriptor, which shows whether the file is still open during the
    // call.
    g_script.fdOpen = fcntl(fd, F_GETFD) != -1;
    *params->BytesReturned = g_script.bytes;
    *static_cast<DWORD*>(params->OutputBuffer) = g_script.word;
    return g_script.result;
}

// The count includes the two dot entries and the descriptor opendir itself uses. Only the
// difference between two calls means anything.
int OpenDescriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir && readdir(dir)) ++n;
    if (dir) closedir(dir);
    return n;
}

class FileAttributes : public TempDirTest {
protected:
    void SetUp() override {
        // Must come first, as it fills m_dir, from which the file's path is built.
        TempDirTest::SetUp();
        m_file = m_dir + "/file.txt";
        std::ofstream(m_file) << "text";
        g_script = DriverScript();
    }
    void TearDown() override {
        // The null pointer puts the real call back; otherwise the scripted driver would stay
        // installed for later tests.
        OBSetNtfsControlCall(nullptr);
        TempDirTest::TearDown();
    }

    std::string m_file;
};

TEST_F(FileAttributes, AsksTheDriverWithItsRecord) {
    OBSetNtfsControlCall(&ScriptedDriver);
    g_script.bytes = 4;
    g_script.word = OB_FILE_ATTRIBUTE_HIDDEN | OB_FILE_ATTRIBUTE_SYSTEM | 0x20;
    const int before = OpenDescriptors();
    // 0x20 together with the hidden and system bits makes 0x26: the driver's word comes back
    // whole, with no bit filtered out.
    EXPECT_EQ(GetFileAttributes(m_file.c_str()), 0x26u);
    EXPECT_EQ(OpenDescriptors(), before);  // the file was closed again
    EXPECT_EQ(g_script.calls, 1);
    EXPECT_EQ(g_script.request, 0x362Cul);
    EXPECT_EQ(g_script.code, 95u);
    EXPECT_EQ(g_script.inputSize, 8u);
    EXPECT_EQ(g_script.handleType, 0u);
    EXPECT_EQ(g_script.outputSize, 4u);
    EXPECT_TRUE(g_script.fdOpen);
}

TEST_F(FileAttributes, GivesZeroWhenTheDriverDoesNotAnswer) {
    OBSetNtfsControlCall(&ScriptedDriver);
    // First a failed call with a full byte count, then successful calls that return 0 or 3 of the
    // 4 bytes. The word 0x2 is set each time and must be dropped.
    const struct {
        int result;
        DWORD bytes;
    } cases[] = {{-1, 4}, {0, 0}, {0, 3}};
    for (const auto& c : cases) {
        g_script.result = c.result;
        g_script.bytes = c.bytes;
        g_script.word = 0x2;
        EXPECT_EQ(GetFileAttributes(m_file.c_str()), 0u) << c.result << " " << c.bytes;
    }
}

TEST_F(FileAttributes, GivesAllBitsWhenTheFileCannotBeOpened) {
    OBSetNtfsControlCall(&ScriptedDriver);
    // All bits set tells a file that can't be opened from one without attributes, which gives 0.
    // The driver isn't asked at all.
    EXPECT_EQ(GetFileAttributes((m_dir + "/missing").c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(g_script.calls, 0);
    EXPECT_EQ(GetFileAttributes(nullptr), 0xFFFFFFFFu);
}

TEST_F(FileAttributes, SetterGivesBackThePreviousCall) {
    const OBNtfsControlCall real = OBSetNtfsControlCall(&ScriptedDriver);
    EXPECT_NE(real, nullptr);
    EXPECT_EQ(OBSetNtfsControlCall(nullptr), &ScriptedDriver);
    // The earlier null call already restored the default, so this one finds the real call in
    // place.
    EXPECT_EQ(OBSetNtfsControlCall(nullptr), real);
}

TEST_F(FileAttributes, RealCallOnThisFileSystemGivesZero) {
    // No NTFS driver answers here: files and folders read as "no attributes".
    EXPECT_EQ(GetFileAttributes(m_file.c_str()), 0u);
    EXPECT_EQ(GetFileAttributes(m_dir.c_str()), 0u);
    // A named pipe without a writer must not block the open.
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer. With none here, a blocking open
    // would hang the test instead of failing it.
    EXPECT_EQ(GetFileAttributes(fifo.c_str()), 0u);
    // Unreadable for an ordinary user; root reads it anyway.
    const std::string locked = m_dir + "/locked";
    std::ofstream(locked) << "x";
    chmod(locked.c_str(), 0);
    // Root passes over the mode bits, so the expected value depends on who runs the test.
    EXPECT_EQ(GetFileAttributes(locked.c_str()), geteuid() == 0 ? 0u : 0xFFFFFFFFu);
}

}  // namespace
