// The byte reader on real files: the block-buffered file form must give the
// bytes the in-memory form gives for the same data, wherever a read falls
// against its blocks, and the field reads must take the byte orders apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "temp_dir_support.h"

namespace {

typedef std::vector<BYTE> Bytes;

const uint64_t kBlock = 8192;

// Bytes whose value tells their position, so that a read from the wrong
// place shows.
Bytes Pattern(size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = (BYTE)(i * 7 + i / 251);
    return b;
}

std::string WriteFile(const test_support::TempDir& dir, const Bytes& bytes) {
    std::string path = dir / "data.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f) {
        EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return path;
}

struct ReadCase {
    const char* what;
    uint64_t offset;
    ULONG length;
};

TEST(MediaByteReader, FileReadsMatchMemoryReadsAcrossBlocks) {
    test_support::TempDir dir;
    const Bytes data = Pattern(3 * kBlock + 100);
    const uint64_t size = data.size();
    FILE* file = std::fopen(WriteFile(dir, data).c_str(), "rb");
    ASSERT_NE(nullptr, file);
    COBFileByteReader fileReader(file, size);
    CMemoryByteReader memoryReader(data.data(), data.size());
    EXPECT_EQ(size, fileReader.Size());

    // In this order: each read after the first lands outside, inside or
    // across the block the one before it loaded.
    const ReadCase cases[] = {
        {"start", 0, 10},
        {"same block", 100, 50},
        {"across the first boundary", kBlock - 3, 8},
        {"longer than a block", 5, (ULONG)(2 * kBlock + 17)},
        {"back to the start", 1, 4},
        {"last block, read backwards from the end", size - 128, 128},
        {"before the end block", size - kBlock - 10, 20},
        {"cut by the end", size - 4, 10},
        {"at the end", size, 4},
        {"past the end", size + 1000, 4},
        {"nothing wanted", 20, 0},
        {"whole file", 0, (ULONG)size},
    };
    for (const ReadCase& c : cases) {
        Bytes fromFile(c.length + 1, 0xEE), fromMemory(c.length + 1, 0xEE);
        ULONG fileGot = c.length, memoryGot = c.length;
        ASSERT_EQ(S_OK, fileReader.ReadAt(c.offset, fromFile.data(), &fileGot)) << c.what;
        ASSERT_EQ(S_OK, memoryReader.ReadAt(c.offset, fromMemory.data(), &memoryGot)) << c.what;
        ASSERT_EQ(memoryGot, fileGot) << c.what;
        EXPECT_EQ(c.offset >= size ? 0 : std::min<uint64_t>(c.length, size - c.offset), fileGot) << c.what;
        // The byte after the count stays as it was.
        EXPECT_EQ(fromMemory, fromFile) << c.what;
        EXPECT_EQ(c.offset + c.length <= size, fileReader.ReadExact(c.offset, fromFile.data(), c.length)) << c.what;
    }
    std::fclose(file);
}

TEST(MediaByteReader, FileThatCannotBeReadFails) {
    test_support::TempDir dir;
    const std::string path = WriteFile(dir, Pattern(100));
    // Open for writing only: the seek works, every read fails.
    FILE* file = std::fopen(path.c_str(), "ab");
    ASSERT_NE(nullptr, file);
    COBFileByteReader reader(file, 100);
    BYTE buffer[10];
    ULONG got = sizeof buffer;
    EXPECT_EQ(E_FAIL, reader.ReadAt(0, buffer, &got));
    EXPECT_EQ(0u, got);
    EXPECT_FALSE(reader.ReadExact(0, buffer, sizeof buffer));
    std::fclose(file);

    COBFileByteReader none(nullptr, 100);
    got = sizeof buffer;
    EXPECT_EQ(E_FAIL, none.ReadAt(0, buffer, &got));
    EXPECT_EQ(0u, got);
}

TEST(MediaByteReader, OpenFileGivesAReaderOnlyForARegularFile) {
    test_support::TempDir dir;
    const Bytes data = Pattern(3 * kBlock);
    const std::string path = WriteFile(dir, data);
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Opened for reading with no writer, a FIFO would block the open.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    struct {
        std::string path;
        int error;
        bool reader;
    } cases[] = {
        {path, 0, true}, {dir / "missing", ENOENT, false}, {dir.Path(), EISDIR, false}, {fifo, 0, false},
    };
    for (const auto& c : cases) {
        COBReadFile file(c.path.c_str());
        EXPECT_EQ(c.error, file.OpenError()) << c.path;
        EXPECT_EQ(c.reader, file.Reader() != nullptr) << c.path;
        if (!file.Reader()) continue;
        EXPECT_EQ(data.size(), file.Reader()->Size());
        Bytes got(20);
        ASSERT_TRUE(file.Reader()->ReadExact(kBlock - 5, got.data(), (ULONG)got.size()));
        EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + kBlock - 5));
    }
    close(writer);
}

TEST(MediaByteReader, FieldsInEitherByteOrder) {
    const BYTE b[8] = {0x01, 0x02, 0x03, 0x04, 0x85, 0x86, 0x87, 0xF8};
    EXPECT_EQ(0x0201u, OBGetLE16(b));
    EXPECT_EQ(0x8685u, OBGetLE16(b + 4));
    EXPECT_EQ(0x04030201u, OBGetLE32(b));
    EXPECT_EQ(0xF8878685u, OBGetLE32(b + 4));
    EXPECT_EQ(0xF887868504030201ull, OBGetLE64(b));
    EXPECT_EQ(0x0102u, OBGetBE16(b));
    EXPECT_EQ(0x87F8u, OBGetBE16(b + 6));
    EXPECT_EQ(0x01020304u, OBGetBE32(b));
    EXPECT_EQ(0x858687F8u, OBGetBE32(b + 4));
}

}  // namespace
