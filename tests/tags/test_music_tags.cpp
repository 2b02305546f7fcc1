// The tag rules of the music items: source order, text conversions,
// fallbacks, genre tokens and the cover search.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "audio_util.h"
#include "XmbItems/ob_music_tags.h"
#include "id3loader.h"
#include "tag_writers.h"
#include "temp_dir_support.h"

namespace {

// Fixture whose tests put a file together from byte pieces, write it to a folder of their own and
// check what the readers return. The MP3 audio is made once for the suite and then only copied
// from memory, while the folder belongs to the fixture object, which gtest makes anew for each
// test.
class MusicTags : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_media = new test_support::TempDir("/tmp/tamboro-music-media-");
        ASSERT_TRUE(MakeRawMp3(s_media->File("raw.mp3"), 1, 44100, 2, 128));
        s_audio = new Bytes(ReadAll(s_media->File("raw.mp3")));
    }
    static void TearDownTestSuite() {
        delete s_audio;
        delete s_media;
    }
    // The cache folder is set apart from the calls that use it, so it must point into this test's
    // folder before the first cover search.
    void SetUp() override { OBSetCoverCacheFolder(m_folder / "cache"); }
    void TearDown() override { OBSetCoverCacheFolder(""); }

    // The name matters as much as the bytes: without a title in the tags, the title is the name up
    // to its last dot. Using a name again in one test replaces the earlier file.
    SOBMusicTags Read(const std::string& name, const Bytes& bytes, const char* codePage = nullptr) {
        std::string path = m_folder / name;
        WriteAll(path, bytes);
        SOBMusicTags tags;
        OBReadMusicTags(path.c_str(), codePage, &tags);
        return tags;
    }
    // Without frames no ID3v2 tag is written at all, which differs from a tag that holds no
    // frames. The trailer goes behind the audio, where ID3v1 and Lyrics3 belong.
    static Bytes Mp3(const Bytes& id3v2Frames, const Bytes& trailer = {}) {
        return Concat({id3v2Frames.empty() ? Bytes() : Id3Tag(id3v2Frames), *s_audio, trailer});
    }

    static test_support::TempDir* s_media;
    static Bytes* s_audio;
    test_support::TempDir m_folder{"/tmp/tamboro-music-"};
};
test_support::TempDir* MusicTags::s_media;
Bytes* MusicTags::s_audio;

// A number picks a name from the list, and numbers outside it, here 126, 255 and -1, give
// "Unknown". Leading blanks and trailing letters don't stop a number from being read (" 8",
// "80abc"), yet "00" is kept as text although "0" is "Blues". The spellings "Psychadelic" and
// "Bebob" are the expected output, so changing them here alone breaks the test.
TEST_F(MusicTags, GenreNames) {
    struct {
        const char* token;
        const char* genre;
    } cases[] = {
        {"0", "Blues"},      {"17", "Rock"},        {"59", "Gangsta"}, {"64", "Native American"},
        {"67", "Psychadelic"}, {"85", "Bebob"},     {"123", "Acapella"}, {"125", "Dance Hall"},
        {"126", "Unknown"},  {"255", "Unknown"},    {"-1", "Unknown"}, {"RX", "Remix"},
        {"CR", "Cover"},     {"Jazz", "Jazz"},      {"00", "00"},      {" 8", "Jazz"},
        {"80abc", "Folk"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.genre, OBGetID3Genre(c.token)) << c.token;
}

// Each part of the text is translated by itself and the results are joined with a blank.
// "(17)Rock" has two parts, 17 for "Rock" and the plain text "Rock", so it gives "Rock Rock".
// Empty brackets give an empty genre, not "Unknown".
TEST_F(MusicTags, GenreTokensOfTcon) {
    struct {
        const char* text;
        const char* genre;
    } cases[] = {
        {"(17)Rock", "Rock Rock"}, {"(17)(6)", "Rock Grunge"}, {"(RX)", "Remix"}, {"Jazz", "Jazz"},
        {"(255)", "Unknown"},      {"(-1)", "Unknown"},        {"(0)", "Blues"},  {"()", ""},
        {"Rock", "Rock"},
    };
    for (const auto& c : cases) {
        SOBMusicTags tags = Read("g.mp3", Mp3(Id3Text("TCON", 0, Text(c.text))));
        EXPECT_EQ(c.genre, tags.strGenre) << c.text;
    }
}

TEST_F(MusicTags, Id3v2TextsAndFallbacks) {
    // ID3v2 title, the ID3v1 artist, an ID3v1 album of blanks only.
    SId3v1 v1{"Old title", "V1 artist", "                              ", "1987", ""};
    v1.genre = 17;
    // 0xFF 0xFE is the byte order mark of little-endian UTF-16, which goes with text encoding 1.
    Bytes frames = Concat({Id3Text("TIT2", 1, Concat({{0xFF, 0xFE}, Utf16Le("Wide title")})),
                           Id3Text("TYER", 0, Text("2004-05"))});
    SOBMusicTags tags = Read("mixed.mp3", Mp3(frames, Id3v1(v1)));
    EXPECT_EQ("Wide title", tags.strTitle);
    EXPECT_EQ("V1 artist", tags.strArtist);
    EXPECT_EQ("Unknown", tags.strAlbum);
    EXPECT_EQ("Rock", tags.strGenre);
    // Only the leading digits of "2004-05" count, and the ID3v2 year wins over the 1987 of the
    // ID3v1 tag.
    EXPECT_EQ(2004u, tags.ulYear);
    EXPECT_EQ(s_audio->size() / 16, tags.ulTrackLength);  // audio bytes over 16 bytes a millisecond

    v1.genre = 255;
    v1.year = "1999";
    // With no ID3v2 tag in front, every text here has to come from the ID3v1 tag.
    tags = Read("v1.mp3", Mp3({}, Id3v1(v1)));
    EXPECT_EQ("Old title", tags.strTitle);
    EXPECT_EQ("Unknown", tags.strGenre);
    EXPECT_EQ(1999u, tags.ulYear);

    // An empty frame text stays empty; the fallbacks do not fill it.
    tags = Read("empty.mp3", Mp3(Id3Text("TPE1", 3, {}), Id3v1(v1)));
    EXPECT_EQ("V1 artist", tags.strArtist);  // a frame of 1 byte is not read
    // Here the body is two bytes, the encoding and one zero, so the frame is read and its empty
    // text counts as a value: the ID3v1 artist no longer gets in.
    tags = Read("empty2.mp3", Mp3(Id3Text("TPE1", 3, Bytes{0}), Id3v1(v1)));
    EXPECT_EQ("", tags.strArtist);
}

TEST_F(MusicTags, CodePageTexts) {
    // "Привет" in windows-1251.
    Bytes cyrillic = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2};
    // The code page applies to the album only, whose encoding 0 names no character set of its own.
    // The title is UTF-16: bytes 1F 04 are U+041F, the letter "П", with or without a code page.
    Bytes frames = Concat({Id3Text("TALB", 0, cyrillic), Id3Text("TIT2", 1, Concat({{0xFF, 0xFE}, {0x1F, 0x04}}))});
    SOBMusicTags tags = Read("cp.mp3", Mp3(frames), "CP1251");
    EXPECT_EQ("Привет", tags.strAlbum);
    EXPECT_EQ("П", tags.strTitle);
    // With no code page the bytes come through unconverted, so the result isn't valid UTF-8.
    tags = Read("cp.mp3", Mp3(frames));
    EXPECT_EQ(std::string(cyrillic.begin(), cyrillic.end()), tags.strAlbum);
    tags = Read("cp.mp3", Mp3(frames), "CodePage");  // the key itself names no code set
    EXPECT_EQ(std::string(cyrillic.begin(), cyrillic.end()), tags.strAlbum);

    SId3v1 v1{"", "", "", "", ""};
    std::copy(cyrillic.begin(), cyrillic.end(), std::back_inserter(v1.artist));
    tags = Read("cpv1.mp3", Mp3({}, Id3v1(v1)), "CP1251");
    EXPECT_EQ("Привет", tags.strArtist);
    // The ID3v1 title is blank, so the file name supplies it.
    EXPECT_EQ("cpv1", tags.strTitle);
}

TEST_F(MusicTags, Lyrics3FieldsFillUnknownTexts) {
    // The length 15 is given because the literal holds a zero byte, at which a plain C string
    // would end. The reader has to drop that zero and the two trailing blanks to arrive at "Lyric
    // artist".
    Bytes lyrics = Lyrics3({{"EAR", std::string("Lyr\0ic artist  ", 15)}, {"EAL", "   "}, {"ETT", "Lyric title"}});
    SId3v1 v1{"V1 title", "V1 artist", "V1 album", "", ""};
    // Each text has a different winner: ID3v2 beats Lyrics3 for the title, Lyrics3 beats ID3v1 for
    // the artist. The Lyrics3 block has to stand directly before the ID3v1 tag.
    SOBMusicTags tags = Read("ly.mp3", Mp3(Id3Text("TIT2", 0, Text("Tag title")), Concat({lyrics, Id3v1(v1)})));
    EXPECT_EQ("Tag title", tags.strTitle);
    EXPECT_EQ("Lyric artist", tags.strArtist);
    EXPECT_EQ("V1 album", tags.strAlbum);  // blanks only: still "Unknown", so ID3v1 fills it
}

TEST_F(MusicTags, WavAndAsfFilesWithoutId3) {
    SWavFormat f;
    // 176400 bytes are one second of 44100 Hz, 16 bit stereo (44100 * 2 * 2), so three times that
    // is 3000 ms.
    SOBMusicTags tags = Read("plain.wav", Wav(f, {}, 176400 * 3));
    EXPECT_EQ(3000u, tags.ulTrackLength);
    EXPECT_EQ("plain", tags.strTitle);
    EXPECT_EQ("Unknown", tags.strArtist);

    // An ID3v1 tag at the end of a WAV file: its texts and the ID3 length.
    SId3v1 v1{"Wave title", "Wave artist", "", "", ""};
    tags = Read("tagged.wav", Concat({Wav(f, {}, 176400, 176400), Id3v1(v1)}));
    EXPECT_EQ("Wave title", tags.strTitle);
    EXPECT_EQ(0u, tags.ulTrackLength);

    // ASF counts the play time in units of 100 ns, so 2000000000 is 200000 ms, and the preroll in
    // milliseconds is taken off: 200000 - 3000 = 197000. A preroll longer than the play time must
    // give 0, as the unsigned length would otherwise wrap round to a huge value.
    struct {
        uint64_t preroll;
        ULONG ms;
    } cases[] = {{3000, 197000}, {0, 200000}, {250000, 0}};
    for (const auto& c : cases) {
        Bytes header = AsfHeaderObject(
            {AsfFileProperties(2000000000ull, c.preroll),
             AsfContentDescription(AsfString("Asf title"), AsfString("Asf author"), {}),
             AsfExtendedContent({{AsfString("WM/AlbumTitle"), AsfString("Asf album")},
                                 {AsfString("WM/Genre"), AsfString("(17)")},
                                 {AsfString("WM/Year"), AsfString("2008")}})});
        // A Lyrics3 block behind the header: the ASF values replace its texts.
        Bytes lyrics = Lyrics3({{"EAR", "Lyric artist"}});
        // The 128 blanks take up the place of an ID3v1 tag without being one, so the Lyrics3 block
        // lies where it would in a tagged file.
        tags = Read("a.wma", Concat({header, lyrics, Bytes(128, ' ')}));
        EXPECT_EQ(c.ms, tags.ulTrackLength) << c.preroll;
        EXPECT_EQ("Asf title", tags.strTitle);
        EXPECT_EQ("Asf author", tags.strArtist);
        EXPECT_EQ("Asf album", tags.strAlbum);
        EXPECT_EQ("(17)", tags.strGenre);  // taken as it stands
        EXPECT_EQ(2008u, tags.ulYear);
    }
    // Present but empty values leave "Unknown".
    Bytes header = AsfHeaderObject({AsfFileProperties(10000000, 0), AsfContentDescription({}, AsfString(""), {}),
                                    AsfExtendedContent({{AsfString("WM/Album"), {}}})});
    tags = Read("empty.wma", header);
    EXPECT_EQ("Unknown", tags.strArtist);
    EXPECT_EQ("Unknown", tags.strAlbum);
    // This "empty" is the file name without its extension, not a sign of an empty title.
    EXPECT_EQ("empty", tags.strTitle);
    EXPECT_EQ(1000u, tags.ulTrackLength);
}

TEST_F(MusicTags, WavAndAsfFilesWhoseBytesLookLikeMpegFrames) {
    // MPEG frames in the samples or behind the ASF header do not make the
    // file an MP3 file: the WAV length and the ASF values are taken.
    SWavFormat f;
    SOBMusicTags tags = Read("frames.wav", Concat({Wav(f, {}, 176400 * 2), *s_audio}));
    EXPECT_EQ(2000u, tags.ulTrackLength);
    Bytes header = AsfHeaderObject({AsfFileProperties(50000000, 0),
                                    AsfContentDescription(AsfString("Asf title"), AsfString("Asf author"), {})});
    tags = Read("frames.wma", Concat({header, *s_audio}));
    EXPECT_EQ(5000u, tags.ulTrackLength);
    EXPECT_EQ("Asf title", tags.strTitle);
    EXPECT_EQ("Asf author", tags.strArtist);
}

TEST_F(MusicTags, ReadersOfAFileReadItsOneOpen) {
    // The readers read what was there when the file was opened: the file
    // removed right after, every value and picture still comes.
    Bytes picture = MakePicture(m_folder.Path(), "png", "red");
    ASSERT_GT(picture.size(), 100u);
    Bytes big = picture;
    // The picture is padded with filler bytes and then compared byte for byte, so it must be
    // copied to the cache as it is, without being decoded or written anew.
    big.resize(20000, 0x5A);  // past the bodies the loader keeps in memory
    SWavFormat f;
    struct {
        const char* name;
        Bytes file;
        const char* title;
        // 0 means that no fixed length is expected; the length is still compared with the fresh
        // read below.
        ULONG ms;
        const char* cover;  // suffix of the cached picture, null without one
    } cases[] = {
        {"song.mp3",
         Mp3(Concat({Id3Text("TIT2", 0, Text("Mp3 title")), Id3Frame("APIC", ApicBody(0, "image/png", {}, big))})),
         "Mp3 title", 0, ".jpg"},
        {"song.wma",
         AsfHeaderObject({AsfFileProperties(30000000, 0), AsfContentDescription(AsfString("Wma title"), {}, {}),
                          AsfExtendedContent({{AsfString("WM/Picture"), AsfPicture("image/png", "", big)}})}),
         "Wma title", 3000, ".png"},
        {"song.wav", Wav(f, {}, 176400 * 4), "song", 4000, nullptr},
    };
    for (const auto& c : cases) {
        std::string path = m_folder / c.name;
        WriteAll(path, c.file);
        SOBMusicTags fresh;
        // This read opens the file by its path while it still exists, and its values are the
        // measure for the later read.
        OBReadMusicTags(path.c_str(), nullptr, &fresh);

        COBMusicFile file(path.c_str());
        ASSERT_EQ(0, file.Id3().OpenError()) << c.name;
        // On POSIX systems a removed file stays readable through a descriptor that is already
        // open, so the object must be built before this line. A reader that opened the path again
        // would fail from here on.
        ASSERT_EQ(0, unlink(path.c_str())) << c.name;
        std::string cover;
        // The path is still passed, since the cached picture's name and a missing title are
        // derived from it. The cover search runs first, so the tag read after it also shows that
        // one reader leaves the open file usable for the next.
        EXPECT_EQ(c.cover != nullptr, OBFindMusicCover(path.c_str(), &cover, &file)) << c.name;
        if (c.cover) {
            std::string cached;
            HashFileName(path.c_str(), &cached, c.cover);
            EXPECT_EQ(cached, cover) << c.name;
            EXPECT_EQ(big, ReadAll(cover)) << c.name;
        }
        SOBMusicTags tags;
        OBReadMusicTags(path.c_str(), nullptr, &tags, OBGetID3Genre, &file);
        EXPECT_EQ(c.title, tags.strTitle) << c.name;
        EXPECT_EQ(fresh.strTitle, tags.strTitle) << c.name;
        EXPECT_EQ(fresh.strArtist, tags.strArtist) << c.name;
        EXPECT_EQ(fresh.strGenre, tags.strGenre) << c.name;
        EXPECT_EQ(fresh.ulYear, tags.ulYear) << c.name;
        EXPECT_EQ(fresh.ulTrackLength, tags.ulTrackLength) << c.name;
        if (c.ms) {
            EXPECT_EQ(c.ms, tags.ulTrackLength) << c.name;
        }
    }
}

TEST_F(MusicTags, TitleFromTheFileName) {
    EXPECT_EQ("a.b", Read("a.b.mp3", *s_audio).strTitle);
    // A title that reads "Unknown" is treated like a missing one, so the file name replaces it.
    EXPECT_EQ("a.b", Read("a.b.mp3", Mp3(Id3Text("TIT2", 0, Text("Unknown")))).strTitle);
    EXPECT_EQ("noext", Read("noext", Bytes(10, 'x')).strTitle);
    SOBMusicTags tags = Read("junk.bin", Bytes(1000, 'x'));
    EXPECT_EQ("Unknown", tags.strAlbum);
    EXPECT_EQ("Unknown", tags.strGenre);
    EXPECT_EQ(0u, tags.ulYear);
    EXPECT_EQ(0u, tags.ulTrackLength);
}

// A picture inside the song wins over one in its folder, and the folder's picture is used only for
// a song without its own. The cached name ends in ".jpg" for the ID3 picture, although its data is
// PNG, and in ".png" for the WMA one.
TEST_F(MusicTags, CoverOrder) {
    Bytes picture = MakePicture(m_folder.Path(), "png", "green");
    ASSERT_FALSE(picture.empty());
    std::string folder = m_folder / "album";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    std::string withApic = folder + "/with.mp3";
    WriteAll(withApic, Mp3(Id3Frame("APIC", ApicBody(0, "image/png", {}, picture))));
    std::string without = folder + "/without.mp3";
    WriteAll(without, Mp3(Id3Text("TIT2", 0, Text("x"))));
    std::string wma = folder + "/pic.wma";
    WriteAll(wma, AsfHeaderObject({AsfFileProperties(10000000, 0),
                                   AsfExtendedContent({{AsfString("WM/Picture"), AsfPicture("image/png", "", picture)}})}));
    WriteAll(folder + "/cover.jpg", picture);  // another name is never taken

    std::string cover;
    EXPECT_FALSE(OBFindMusicCover(without.c_str(), &cover));
    WriteAll(folder + "/folder.jpg", picture);
    ASSERT_TRUE(OBFindMusicCover(withApic.c_str(), &cover));
    std::string cached;
    HashFileName(withApic.c_str(), &cached, ".jpg");
    EXPECT_EQ(cached, cover);
    ASSERT_TRUE(OBFindMusicCover(wma.c_str(), &cover));
    HashFileName(wma.c_str(), &cached, ".png");
    EXPECT_EQ(cached, cover);
    ASSERT_TRUE(OBFindMusicCover(without.c_str(), &cover));
    EXPECT_EQ(folder + "/folder.jpg", cover);

    // Which names of the folder count as its cover.
    struct {
        const char* name;
        bool file;
        bool taken;
    } cases[] = {
        {"FOLDER.PNG", true, true}, {"folder.bmp", true, false}, {"folder.jpg", false, false},
        {"folder.jpegx", true, true}, {"folder.jp", true, true}, {"folderjpg", true, false},
        {"afolder.jpg", true, false},
    };
    for (const auto& c : cases) {
        // A new folder for each row leaves one candidate at most, so no earlier picture can answer
        // for it.
        test_support::TempDir other("/tmp/tamboro-music-cover-");
        std::string entry = other / c.name;
        if (c.file)
            WriteAll(entry, picture);
        else
            ASSERT_EQ(0, mkdir(entry.c_str(), 0700));
        std::string song = other / "song.mp3";
        WriteAll(song, *s_audio);
        cover.clear();
        EXPECT_EQ(c.taken, OBFindMusicCover(song.c_str(), &cover)) << c.name;
        if (c.taken) {
            EXPECT_EQ(entry, cover);
        }
    }
    EXPECT_FALSE(OBFindMusicCover("song.mp3", &cover));  // no folder part

    // A folder's scan is kept while the folder is unchanged; a cover added
    // later is still found.
    test_support::TempDir later("/tmp/tamboro-music-later-");
    std::string song = later / "song.mp3";
    WriteAll(song, *s_audio);
    // The pause separates the folder's change by the song from its change by the picture, so their
    // times differ even on a coarse clock. Without it the scan made in between could still pass
    // for current.
    usleep(100000);
    EXPECT_FALSE(OBFindMusicCover(song.c_str(), &cover));
    WriteAll(later / "Folder.gif", picture);
    ASSERT_TRUE(OBFindMusicCover(song.c_str(), &cover));
    EXPECT_EQ(later / "Folder.gif", cover);
}

}  // namespace
