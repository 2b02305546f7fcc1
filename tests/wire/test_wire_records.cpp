// The records and files other processes and the other word size read: each
// is written here and compared byte for byte with the golden copy that the
// 64-bit and the i386 builds share, and the golden copy is read back. A
// field that changed size or alignment on one width shows as a difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "XmbItems/ob_photo_playlist.h"
#include "audio_util.h"
#include "command_message.h"
#include "tag_writers.h"
#include "tamboro_server.h"
#include "temp_dir_support.h"

namespace {

std::string Golden(const std::string& name) { return std::string(WIRE_GOLDEN_DIR) + "/" + name; }

// A file that cannot be opened gives no bytes and no error, so callers must check for an empty
// result.
Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes against the golden file; the written copy stays beside the
// build's test output so a difference can be looked at.
void ExpectGolden(const std::string& name, const Bytes& bytes) {
    // The copy is written before any check, so it exists even when the golden file is missing. The
    // ASSERT below leaves just this helper: the calling test goes on with its next step.
    const std::string out = std::string(WIRE_OUTPUT_DIR) + "/" + name;
    WriteAll(out, bytes);
    const Bytes golden = Load(Golden(name));
    ASSERT_FALSE(golden.empty()) << Golden(name);
    EXPECT_EQ(golden.size(), bytes.size()) << name;
    EXPECT_TRUE(golden == bytes) << name << " differs from the golden copy; written to " << out;
}

// Copies the raw memory of the record, padding included. Callers must clear the record with memset
// before filling it, or the padding bytes would differ from run to run.
template <typename T>
Bytes BytesOf(const T& record) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
    return Bytes(p, p + sizeof record);
}

// A size mismatch is reported, but the common part is still copied over a zeroed record: of a
// 24-byte file and a 28-byte record, the last 4 bytes stay zero. EXPECT is needed here because
// ASSERT works only in functions that return void. T must be plain data that memcpy may fill.
template <typename T>
T RecordFrom(const std::string& name) {
    const Bytes bytes = Load(Golden(name));
    T record;
    EXPECT_EQ(sizeof record, bytes.size()) << name;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

// Clearing first makes the padding zero, so two calls give the same bytes. The negative wheel
// value shows a field that lost its sign, and MouseRecord checks these same numbers when it reads
// the golden copy.
SOBIPMouseEvent Mouse() {
    SOBIPMouseEvent mouse;
    std::memset(&mouse, 0, sizeof mouse);
    mouse.type = EInputCode_MouseDown;
    mouse.button = 1;
    mouse.buttonFlags = 2;
    mouse.wheel = -3;
    mouse.x = 1023;
    mouse.y = 599;
    return mouse;
}

// The data of the command messages of queue 90931, one per type, as a
// client builds them.
struct SQueueCase {
    const char* file;
    int32_t returnId;
    const char* name;
    const char* value;
    DWORD param1, param2;
};
// The numbers expose byte order and sign. 0x01020304 has four different bytes and lies in a
// little-endian file as 04 03 02 01; -2 is fe ff ff ff, and 0x80000001 sets the top bit of an
// unsigned field.
const SQueueCase kQueueCases[] = {
    {"queue-90931-get.bin", 0x01020304, "Language", "", 0, 0},
    {"queue-90931-set.bin", 0, "__Uix", "Config/Moravel.uix", 0, 0},
    {"queue-90931-box.bin", -2, "IDS_TITLE", "IDS_RECOVERY_DONE", 0x24, 0x80000001u},
};

// The memset also clears what lies behind the end of each string, which is part of the compared
// bytes. The strcpy calls check no length, so a new case in the table must fit the name and value
// fields with their terminators.
STamboroMsgData QueueData(const SQueueCase& c) {
    STamboroMsgData data;
    std::memset(&data, 0, sizeof data);
    data.config.returnId = c.returnId;
    std::strcpy(data.config.name, c.name);
    std::strcpy(data.config.value, c.value);
    data.config.param1 = c.param1;
    data.config.param2 = c.param2;
    return data;
}

TEST(WireRecords, CommandQueueRecords) {
    for (const SQueueCase& c : kQueueCases) ExpectGolden(c.file, BytesOf(QueueData(c)));
    // An input message carries an input record at the start of its data.
    STamboroMsgData input;
    std::memset(&input, 0, sizeof input);
    const SOBIPMouseEvent mouse = Mouse();
    // The record fills just the start of the input data; the rest stays zero from the memset and
    // is compared as well.
    std::memcpy(input.input, &mouse, sizeof mouse);
    ExpectGolden("queue-90931-input.bin", BytesOf(input));
}

TEST(WireRecords, CommandQueueRecordsRead) {
    // Reads the shared copy instead of the bytes just written, so a layout that agrees only with
    // itself on this word size still fails.
    for (const SQueueCase& c : kQueueCases) {
        const STamboroMsgData data = RecordFrom<STamboroMsgData>(c.file);
        EXPECT_EQ(c.returnId, data.config.returnId) << c.file;
        EXPECT_STREQ(c.name, data.config.name) << c.file;
        EXPECT_STREQ(c.value, data.config.value) << c.file;
        EXPECT_EQ(c.param1, data.config.param1) << c.file;
        EXPECT_EQ(c.param2, data.config.param2) << c.file;
    }
}

TEST(WireRecords, CommandRelayRecord) {
    char sh[] = "sh", dashC[] = "-c", text[] = "echo relayed > /tmp/out";
    char* words[] = {sh, dashC, text};
    CommandMessage msg;
    ASSERT_EQ(0, PackCommandWords(&msg, 3, words));
    // The full text area is compared, so the bytes after the last word must be the same on each
    // run too.
    ExpectGolden("queue-1236.bin", Bytes(msg.mtext, msg.mtext + sizeof msg.mtext));

    const Bytes golden = Load(Golden("queue-1236.bin"));
    ASSERT_EQ((size_t)CMDRELAY_TEXT_SIZE, golden.size());
    const char* p = reinterpret_cast<const char*>(golden.data());
    EXPECT_STREQ("sh", p);
    // The words lie end to end with their terminators: "sh" takes bytes 0 to 2, so "-c" starts at
    // 3, and its own three bytes put the command at 6.
    EXPECT_STREQ("-c", p + 3);
    EXPECT_STREQ("echo relayed > /tmp/out", p + 6);
}

TEST(WireRecords, MouseRecord) {
    ExpectGolden("input-mouse.bin", BytesOf(Mouse()));
    const SOBIPMouseEvent read = RecordFrom<SOBIPMouseEvent>("input-mouse.bin");
    EXPECT_TRUE(OBIsMouseRecord(reinterpret_cast<const char*>(&read)));
    EXPECT_EQ(1, read.button);
    EXPECT_EQ(2u, read.buttonFlags);
    EXPECT_EQ(-3, read.wheel);
    EXPECT_EQ(1023, read.x);
    EXPECT_EQ(599, read.y);
}

// The settings file in a home of its own.
class WireFiles : public ::testing::Test {
protected:
    // The folder is a member, so it exists before SetUp and outlasts TearDown: HOME points
    // elsewhere again before the folder goes.
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) m_home = home;
        setenv("HOME", m_dir.Path().c_str(), 1);
    }
    void TearDown() override { setenv("HOME", m_home.c_str(), 1); }
    test_support::TempDir m_dir{"/tmp/tamboro-wire-"};
    std::string m_home;
};

TEST_F(WireFiles, SettingsFile) {
    CComPtr<IOBAppSettingsEx> settings;
    ASSERT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, reinterpret_cast<void**>(&settings)));
    settings->SetString("Language", "English");
    // Both numbers exceed 2147483647, the largest signed 32-bit value, so a signed conversion on
    // the way to the file or back changes them.
    settings->SetDWORD("Volume", 4294967295u);
    settings->SetDWORD("Brightness", 2147483648u);
    // The value holds characters that XML must escape; it has to come back from the file
    // unchanged.
    settings->SetString("Path", "/media/disk <\"&\">");
    ASSERT_EQ(S_OK, settings->Save());
    ExpectGolden("config.xml", Load(m_dir.Path() + "/.orbilan/config.xml"));

    CComPtr<IOBAppSettingsEx> other;
    ASSERT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, reinterpret_cast<void**>(&other)));
    ASSERT_EQ(S_OK, other->Load(Golden("config.xml").c_str(), TRUE));
    // The fallback values differ from the stored ones, so a key missing from the file fails
    // instead of passing by its default.
    EXPECT_EQ(4294967295u, other->GetDWORD("Volume", 0));
    EXPECT_EQ(2147483648u, other->GetDWORD("Brightness", 0));
    EXPECT_STREQ("English", other->GetString("Language", nullptr));
    EXPECT_STREQ("/media/disk <\"&\">", other->GetString("Path", nullptr));
}

TEST_F(WireFiles, PhotoPlaylist) {
    const std::string path = m_dir / "photo.plist";
    OBSetPhotoPlaylistPath(path.c_str());
    std::vector<int> lines;
    EXPECT_TRUE(WritePhotoPlaylist({"/media/a.jpg", "/media/Holiday 2009/b c.png"}, &lines));
    // The path is reset so that later tests do not write into this test's folder.
    OBSetPhotoPlaylistPath(nullptr);
    ExpectGolden("photo.plist", Load(path));
}

TEST_F(WireFiles, CoverCache) {
    std::string name;
    HashFileName("/media/Music/Song.mp3", &name, ".png");
    const std::string folder = OBCoverCacheFolder() + "/";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // name begins with the cache folder. The folder is then cut off, which keeps this machine's
    // path out of the golden copy.
    ASSERT_EQ(0u, name.rfind(folder, 0));
    ExpectGolden("cover-name.txt", Text(name.substr(folder.size()) + "\n"));

    // A picture taken out of a tag lands in the cache as its bytes.
    OBSetCoverCacheFolder(m_dir / "cache");
    const Bytes picture = Concat({Text("\x89PNG\r\n\x1a\n"), Be32(0x0000000d), Text("IHDR cover")});
    // The frame body in ID3v2 order: text encoding 0, the MIME type with its terminator, picture
    // type 3 for the front cover, a terminated description, then the picture bytes up to the end
    // of the frame.
    const Bytes apic = Concat({Bytes{0}, Text("image/png"), Bytes{0, 3}, Text("front"), Bytes{0}, picture});
    const std::string mp3 = m_dir / "song.mp3";
    WriteAll(mp3, Concat({Id3Tag(Id3Frame("APIC", apic)), Bytes(64, 0)}));
    std::string cached;
    const bool found = ExtractId3v2Image(mp3.c_str(), &cached);
    // The folder is reset before the result is asserted, because a failing ASSERT leaves the test
    // at once and would skip the reset.
    OBSetCoverCacheFolder("");
    ASSERT_TRUE(found);
    ExpectGolden("cover.png", Load(cached));
}

}  // namespace
