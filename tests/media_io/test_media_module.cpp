// The media components opened as a module on first use: nothing of them is
// mapped before, and the factories then create working objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Navigator/OBMediaInterfaces.h"
#include "OBMediaFactories.h"
#include "OBMediaModule.h"
#include "media_io_test_util.h"

namespace {

// Searches the process's own list of memory mappings as plain text, so any part of a library's
// path is enough to match.
bool Mapped(const char* library) {
    const std::vector<unsigned char> maps = ReadWholeFile("/proc/self/maps");
    return std::string(maps.begin(), maps.end()).find(library) != std::string::npos;
}

TEST(MediaModuleTest, OpensOnTheFirstComponentAndForwardsToIt) {
    // These two checks hold only while no media component has been created in this process, so
    // they have to come before the first factory call.
    EXPECT_FALSE(Mapped(OB_MEDIA_MODULE_FILE));
    EXPECT_FALSE(Mapped("libavcodec"));

    TempDir dir;
    const std::vector<unsigned char> file = Pattern(1000);
    WriteWholeFile(dir.File("a.mp3"), file);
    CComPtr<IOBIo> io;
    ASSERT_EQ(S_OK, CreateFileIo(IID_IOBIo, (void**)&io));
    EXPECT_TRUE(Mapped(OB_MEDIA_MODULE_FILE));
    EXPECT_TRUE(Mapped("libavcodec"));
    ASSERT_EQ(S_OK, io->Open(nullptr, dir.File("a.mp3").c_str(), 1));
    unsigned char bytes[10] = {};
    ULONG length = sizeof bytes;
    // The length goes in as the room in the buffer and comes back as the count read. Position 500
    // is compared with byte 500 of the file.
    ASSERT_EQ(S_OK, io->ReadSectors(500, bytes, &length, nullptr));
    ASSERT_EQ(10u, length);
    EXPECT_TRUE(std::equal(bytes, bytes + 10, file.begin() + 500));

    CComPtr<IOBAdvNavigator> navigator;
    EXPECT_EQ(S_OK, CreateMp3Navigator(IID_IOBAdvNavigator, (void**)&navigator));
    EXPECT_TRUE(navigator);
    void* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, CreateWavNavigator(IID_IOBIo, &none));
    EXPECT_EQ(nullptr, none);
}

}  // namespace
