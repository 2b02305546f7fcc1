// The local-file byte source.
#include <gtest/gtest.h>

#include <algorithm>

#include "file_io.h"
#include "media_io_test_util.h"
#include "OBMediaFactories.h"

namespace {

// Checks the local-file source by writing a patterned file, reading pieces of it back through
// ReadSectors and comparing them with the same range in memory. Offsets are absolute, and the
// length goes in as the bytes wanted and comes back as the bytes delivered, so a read at or past
// the end succeeds with length 0. Reads and GetSize need an open file and fail after Close.
TEST(FileIoTest, ReadsAtOffsets) {
    TempDir dir;
    std::vector<unsigned char> file = Pattern(10000);
    WriteWholeFile(dir.File("a.wav"), file);
    CComPtr<IOBIo> io;
    ASSERT_EQ(S_OK, CreateFileIo(IID_IOBIo, (void**)&io));
    ASSERT_EQ(S_OK, io->Open(nullptr, dir.File("a.wav").c_str(), 1));
    uint64_t size = 0;
    ASSERT_EQ(S_OK, io->GetSize(&size));
    EXPECT_EQ(10000u, size);

    struct Case {
        uint64_t offset;
        ULONG length;
        ULONG expected;
    } cases[] = {{0, 100, 100}, {9990, 100, 10}, {10000, 100, 0}, {123456789012ull, 100, 0}, {5000, 0, 0}};
    for (const Case& c : cases) {
        // One byte more than asked for keeps the buffer from being empty in the zero-length case.
        std::vector<unsigned char> buffer(c.length + 1);
        ULONG length = c.length;
        EXPECT_EQ(S_OK, io->ReadSectors(c.offset, buffer.data(), &length, nullptr)) << c.offset;
        ASSERT_EQ(c.expected, length) << c.offset;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, file.begin() + (long)c.offset));
    }
    // Reads after GetSize still start at their own offsets.
    io->GetSize(&size);
    unsigned char byte = 0;
    ULONG one = 1;
    // Byte 252 of the pattern is 252 % 251 = 1.
    EXPECT_EQ(S_OK, io->ReadSectors(252, &byte, &one, nullptr));
    EXPECT_EQ(1u, byte);

    EXPECT_EQ(S_OK, io->Close());
    // S_FALSE means there was nothing to close.
    EXPECT_EQ(S_FALSE, io->Close());
    ULONG length = 4;
    EXPECT_EQ(E_FAIL, io->ReadSectors(0, &byte, &length, nullptr));
    EXPECT_EQ(E_FAIL, io->GetSize(&size));
}

TEST(FileIoTest, ReadsAcrossTheReadAheadGiveTheFileBytes) {
    TempDir dir;
    std::vector<unsigned char> file = Pattern(300000);
    WriteWholeFile(dir.File("b.mp3"), file);
    CFileIo io;
    ASSERT_EQ(S_OK, io.Open(nullptr, dir.File("b.mp3").c_str(), 1));
    struct Case {
        uint64_t offset;
        ULONG length;
    } cases[] = {
        {0, 417},         {417, 65536},      {65000, 1000},  // in order, across a refill
        {200000, 150000}, {10, 20},          {65535, 2},     // far ahead and back
        {299990, 417},    {1000, 250000},                     // past the end, one large read
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> buffer(c.length);
        ULONG length = c.length;
        ASSERT_EQ(S_OK, io.ReadSectors(c.offset, buffer.data(), &length, nullptr)) << c.offset;
        // Cut at the end of the file: 150000 bytes wanted at 200000 give 100000, and 417 at 299990
        // give 10. The subtraction is unsigned, so offsets in the table must not exceed the file
        // size.
        const ULONG expected = (ULONG)std::min<uint64_t>(c.length, file.size() - c.offset);
        ASSERT_EQ(expected, length) << c.offset;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + length, file.begin() + (long)c.offset)) << c.offset;
    }
}

TEST(FileIoTest, MissingFileFailsOpen) {
    TempDir dir;
    CFileIo io;
    EXPECT_EQ(E_FAIL, io.Open(nullptr, dir.File("none.mp3").c_str(), 1));
    EXPECT_EQ(E_FAIL, io.Open(nullptr, nullptr, 1));
    // Neither failed Open left the source open, so Close has nothing to do.
    EXPECT_EQ(S_FALSE, io.Close());
}

TEST(FileIoTest, FactoryAnswersOnlyByteSourceInterfaces) {
    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, CreateFileIo(IID_IOBDecoder, &out));
    EXPECT_EQ(nullptr, out);
    CComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, CreateFileIo(IID_IUnknown, (void**)&object));
    CComPtr<IOBIo> io;
    EXPECT_EQ(S_OK, object.QueryInterface(IID_IOBIo, &io.p));
    // Both interfaces have to lead to the same object, not to a second one.
    EXPECT_EQ((IUnknown*)io.p, object.p);
}

}  // namespace
