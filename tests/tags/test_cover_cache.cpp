// The cover-art cache: MD5 names, the cache folder, and pictures taken from
// MP3 and WMA files made by ffmpeg and by our writers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>

#include "audio_util.h"
#include "tag_writers.h"
#include "temp_dir_support.h"

namespace {

// Checks how pictures embedded in MP3 and WMA files reach the cache folder: the names they get,
// the bytes that are stored, and the cases in which nothing may be written. Hex gives the digest
// text from which the tests predict names. CoverFolder points the cache at a folder of the test's
// own and afterwards resets that setting and USER, which are both shared by the whole process.
// CoverExtraction adds pictures and audio made once for the suite; its tests wrap them in tags,
// call an extractor and compare the cached file with the picture that went in.
std::string Hex(const std::string& text) {
    unsigned char digest[16];
    OBMd5(text.data(), text.size(), digest);
    char out[33];
    // Each call writes two digits and a zero, and the next call overwrites that zero. The last one
    // lands on out[32], which is why out has 33 places.
    for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
    return out;
}

TEST(CoverCache, Md5OfTheRfc1321TestSuite) {
    struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.digest, Hex(c.text)) << c.text;
    // Lengths around the padding boundary (55, 56, 64 bytes) against md5sum.
    for (size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
        // MD5 adds one byte and an 8-byte length to the text: 55 + 1 + 8 = 64 just fills a block,
        // while 56 needs a second one. 119 and 120 are the same pair one block later.
        std::string text(n, 'q');
        // printf '%s' adds no newline, which would otherwise be hashed too.
        std::string command = "printf '%s' " + text + " | md5sum";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char line[64] = {};
        ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
        pclose(pipe);
        EXPECT_EQ(std::string(line, 32), Hex(text)) << n;
    }
}

class CoverFolder : public ::testing::Test {
protected:
    // USER is copied, because the pointer from getenv may not outlive the setenv calls in the
    // tests. Whether it was set is kept apart, since an unset variable must be unset again and not
    // left empty.
    void SetUp() override {
        const char* user = std::getenv("USER");
        if (user) m_user = user;
        m_hadUser = user != nullptr;
        OBSetCoverCacheFolder(m_cache);
    }
    void TearDown() override {
        OBSetCoverCacheFolder("");
        if (m_hadUser)
            setenv("USER", m_user.c_str(), 1);
        else
            unsetenv("USER");
    }
    std::string m_user;
    bool m_hadUser = false;
    test_support::TempDir m_folder{"/tmp/tamboro-cover-"};
    // Must stay below m_folder: members are built in the order of declaration, and this path is
    // made from it. The folder itself is not created here.
    std::string m_cache = m_folder / "cache";
};

TEST_F(CoverFolder, NamesFollowUserAndPath) {
    OBSetCoverCacheFolder("");
    std::string name;
    setenv("USER", "alice", 1);
    HashFileName("/music/a.mp3", &name, ".jpg");
    EXPECT_EQ("/tmp/alice_Thumbs/" + Hex("/music/a.mp3") + ".jpg", name);
    unsetenv("USER");
    HashFileName("/music/a.mp3", &name, ".png");
    EXPECT_EQ("/tmp/root_Thumbs/" + Hex("/music/a.mp3") + ".png", name);
    // A user name that would lead elsewhere is not used.
    for (const char* user : {"../etc", "a/b", "x..y"}) {
        // The last of these names has no slash: two dots inside a name are enough to fall back to
        // root.
        setenv("USER", user, 1);
        HashFileName("f.mp3", &name, "");
        EXPECT_EQ("/tmp/root_Thumbs/" + Hex("f.mp3"), name) << user;
    }
    // USER still holds a refused name here; with a folder set it plays no part in the result.
    OBSetCoverCacheFolder(m_cache);
    HashFileName("f.mp3", &name, ".gif");
    EXPECT_EQ(m_cache + "/" + Hex("f.mp3") + ".gif", name);
}

class CoverExtraction : public CoverFolder {
protected:
    // Running ffmpeg for each test would be slow, so the media are shared and must not be changed
    // by a test. If an assertion stops this early, the pointers not yet set are null, which delete
    // accepts.
    static void SetUpTestSuite() {
        s_media = new test_support::TempDir("/tmp/tamboro-cover-media-");
        s_png = new Bytes(MakePicture(s_media->Path(), "png", "red"));
        s_jpg = new Bytes(MakePicture(s_media->Path(), "mjpeg", "blue"));
        ASSERT_FALSE(s_png->empty());
        ASSERT_FALSE(s_jpg->empty());
        ASSERT_TRUE(MakeRawMp3(s_media->File("raw.mp3"), 1, 44100, 1, 64));
        s_audio = new Bytes(ReadAll(s_media->File("raw.mp3")));
    }
    static void TearDownTestSuite() {
        delete s_png;
        delete s_jpg;
        delete s_audio;
        delete s_media;
    }
    // Writing to a name already used replaces the file but keeps its cache name, which depends on
    // the path and not on the contents.
    std::string Mp3WithApic(const std::string& name, const Bytes& apicBody) {
        std::string path = m_folder / name;
        WriteAll(path, Concat({Id3Tag(Id3Frame("APIC", apicBody)), *s_audio}));
        return path;
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // A folder that cannot be opened gives the same empty list as an empty one.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* e = readdir(dir))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
            closedir(dir);
        }
        return names;
    }
    static test_support::TempDir* s_media;
    static Bytes *s_png, *s_jpg, *s_audio;
};
test_support::TempDir* CoverExtraction::s_media;
Bytes *CoverExtraction::s_png, *CoverExtraction::s_jpg, *CoverExtraction::s_audio;

TEST_F(CoverExtraction, PictureAttachedByFfmpeg) {
    std::string mp3 = m_folder / "ff.mp3";
    // Copying the streams keeps the PNG bytes as they are, so the cached file can be compared with
    // the original picture byte for byte.
    ASSERT_TRUE(Ffmpeg("-i '" + s_media->File("raw.mp3") + "' -i '" + s_media->File("picture-red.png") +
                       "' -map 0 -map 1 -c copy -id3v2_version 3 -metadata:s:v comment=\"Cover (front)\" '" + mp3 + "'"));
    std::string cover;
    ASSERT_TRUE(ExtractId3v2Image(mp3.c_str(), &cover));
    std::string expected;
    // For MP3 files the cache name ends in .jpg whatever the picture is, here a PNG.
    HashFileName(mp3.c_str(), &expected, ".jpg");
    EXPECT_EQ(expected, cover);
    EXPECT_EQ(*s_png, ReadAll(cover));
    struct stat st;
    ASSERT_EQ(0, stat(m_cache.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

}

TEST_F(CoverExtraction, DescriptionsAreSkippedInEveryEncoding) {
    struct {
        // Encodings 0 and 3 end the description with one zero byte, 1 and 2 with a zero unit of
        // two. A search for a single zero would stop right after the F of the little-endian
        // "Front", and the rest of the text would be taken for picture data.
        int encoding;
        Bytes description;
    } cases[] = {
        {0, Text("Front")},
        {3, Text("Vorderseite")},
        {1, Concat({{0xFF, 0xFE}, Utf16Le("Front")})},
        {2, Concat({{0, 'A'}, {0, 'B'}})},
        {1, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a file name of its own: with a shared one, the picture cached by an
        // earlier case could be returned without reading the new tag.
        std::string mp3 = Mp3WithApic("enc" + std::to_string(n++) + ".mp3", ApicBody(c.encoding, "image/png", c.description, *s_png));
        std::string cover;
        ASSERT_TRUE(ExtractId3v2Image(mp3.c_str(), &cover)) << c.encoding;
        EXPECT_EQ(*s_png, ReadAll(cover)) << c.encoding;
    }
}

TEST_F(CoverExtraction, ExtensionsDecide) {
    Bytes apic = ApicBody(0, "image/png", {}, *s_png);
    std::string cover = "untouched";
    std::string upper = Mp3WithApic("LOUD.MP3", apic);
    EXPECT_TRUE(ExtractId3v2Image(upper.c_str(), &cover));
    // With the folder gone, its presence after the next call shows whether that call made it.
    test_support::RemoveTree(m_cache);

    cover = "untouched";
    std::string longer = Mp3WithApic("song.mp3x", apic);
    EXPECT_FALSE(ExtractId3v2Image(longer.c_str(), &cover));
    EXPECT_TRUE(Exists(m_cache)) << "the folder is made for any extension";
    test_support::RemoveTree(m_cache);

    std::string bare = Mp3WithApic("noextension", apic);
    EXPECT_FALSE(ExtractId3v2Image(bare.c_str(), &cover));
    EXPECT_FALSE(Exists(m_cache));
    EXPECT_FALSE(ExtractAsfImage(upper.c_str(), &cover));
    // None of the three refused calls since the last reset may have written to the output string.
    EXPECT_EQ("untouched", cover);

    // Without an APIC frame there is nothing.
    std::string plain = m_folder / "plain.mp3";
    WriteAll(plain, Concat({Id3Tag(Id3Text("TIT2", 0, Text("x"))), *s_audio}));
    EXPECT_FALSE(ExtractId3v2Image(plain.c_str(), &cover));
}

TEST_F(CoverExtraction, CachedPictureIsReusedUntilTheAudioChanges) {
    std::string mp3 = Mp3WithApic("song.mp3", ApicBody(0, "image/png", {}, *s_png));
    std::string cover;
    ASSERT_TRUE(ExtractId3v2Image(mp3.c_str(), &cover));
    // Rewrite the audio file with another picture but an older time: the
    // cached picture is taken without reading the file.
    Mp3WithApic("song.mp3", ApicBody(0, "image/jpeg", {}, *s_jpg));
    // The cached file is dated now, so this time in the past makes the audio older than it, and
    // the one further down, in the future, makes it newer.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(0, utime(mp3.c_str(), &old));
    std::string again;
    ASSERT_TRUE(ExtractId3v2Image(mp3.c_str(), &again));
    EXPECT_EQ(cover, again);
    EXPECT_EQ(*s_png, ReadAll(again));
    // A newer audio file is read again.
    struct utimbuf later = {2000000000, 2000000000};
    ASSERT_EQ(0, utime(mp3.c_str(), &later));
    ASSERT_TRUE(ExtractId3v2Image(mp3.c_str(), &again));
    EXPECT_EQ(*s_jpg, ReadAll(again));
}

TEST_F(CoverExtraction, BrokenPicturesLeaveNoCacheFile) {
    // An APIC body that ends inside its description.
    Bytes cut = Concat({{0}, Text("image/png"), {0}, {3}, Text("no end")});
    std::string mp3 = Mp3WithApic("cut.mp3", cut);
    std::string cover, name;
    EXPECT_FALSE(ExtractId3v2Image(mp3.c_str(), &cover));
    HashFileName(mp3.c_str(), &name, ".jpg");
    EXPECT_FALSE(Exists(name));
    // The whole folder is checked as well, so a partial file left under another name would also be
    // noticed.
    EXPECT_TRUE(Entries(m_cache).empty());
}

TEST_F(CoverExtraction, AsfPictureValues) {
    struct {
        const char* what;
        Bytes value;
        bool ok;
        // The suffix follows the MIME text and not the picture bytes: PNG data announced as
        // image/gif is stored as .gif. Types that are not recognised, upper case included, become
        // .jpg. For a refused value this is the name that must not exist.
        const char* suffix;
    } cases[] = {
        {"png", AsfPicture("image/png", "Front", *s_png), true, ".png"},
        {"short png", AsfPicture("png", "", *s_png), true, ".png"},
        {"gif", AsfPicture("image/gif", "", *s_png), true, ".gif"},
        {"bmp", AsfPicture("bmp", "", *s_png), true, ".bmp"},
        {"jpg", AsfPicture("image/jpg", "", *s_jpg), true, ".jpg"},
        {"webp", AsfPicture("image/webp", "", *s_png), true, ".jpg"},
        {"upper case", AsfPicture("image/PNG", "", *s_png), true, ".jpg"},
        {"length one too many", AsfPicture("image/png", "", *s_png, (int)s_png->size() + 1), false, ".png"},
        {"length zero", AsfPicture("image/png", "", *s_png, 0), false, ".png"},
        {"no MIME end", Concat({{3}, Le32(4), Utf16Le("image/png")}), false, ".png"},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string wma = m_folder / ("p" + std::to_string(n++) + ".wma");
        WriteAll(wma, AsfHeaderObject({AsfFileProperties(10000000, 0),
                                       AsfExtendedContent({{AsfString("WM/Picture"), c.value, 1}})}));
        std::string cover, name;
        EXPECT_EQ(c.ok, ExtractAsfImage(wma.c_str(), &cover)) << c.what;
        HashFileName(wma.c_str(), &name, c.suffix);
        if (c.ok) {
            EXPECT_EQ(name, cover) << c.what;
            // The picture is the tail of the value, so as many bytes are taken from its end as
            // were cached.
            Bytes data(c.value.end() - (long)ReadAll(cover).size(), c.value.end());
            EXPECT_EQ(data, ReadAll(cover)) << c.what;
            // A cached file that is empty or lacks its first bytes would also match the tail, so
            // it must be one whole picture too.
            EXPECT_TRUE(data == *s_png || data == *s_jpg) << c.what;
        } else {
            EXPECT_FALSE(Exists(name)) << c.what;
        }
    }
}

TEST_F(CoverExtraction, UnsafeCacheFoldersAreNotUsed) {
    std::string mp3 = Mp3WithApic("song.mp3", ApicBody(0, "image/png", {}, *s_png));
    std::string cover;
    ASSERT_EQ(0, mkdir(m_cache.c_str(), 0700));
    // The mode given to mkdir is reduced by the umask, while chmod sets it exactly.
    ASSERT_EQ(0, chmod(m_cache.c_str(), 0777));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ExtractId3v2Image(mp3.c_str(), &cover));
    // The message tells which check refused the folder; the return value alone would not.
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("other users have access"));
    EXPECT_TRUE(Entries(m_cache).empty());
    ASSERT_EQ(0, rmdir(m_cache.c_str()));

    std::string elsewhere = m_folder / "elsewhere";
    ASSERT_EQ(0, mkdir(elsewhere.c_str(), 0700));
    // The target has mode 0700 and would pass the access check, so the link itself must be the
    // reason for refusal.
    ASSERT_EQ(0, symlink(elsewhere.c_str(), m_cache.c_str()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ExtractId3v2Image(mp3.c_str(), &cover));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("symbolic link"));
    EXPECT_TRUE(Entries(elsewhere).empty());
}

}  // namespace
