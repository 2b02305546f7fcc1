// tagdump on a corpus made by ffmpeg, checked against ffprobe's reading of
// the same files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "tag_writers.h"
#include "temp_dir_support.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Runs a command; its standard output, and its exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    // popen hands the command to the shell, so quotes and redirections work. If it fails, *status
    // stays untouched, which is why callers set it to -1 before the first run.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // The output is read to its end before this call, which waits for the command to finish. A
    // command ended by a signal has no exit code and is reported as -1.
    int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A last line without a line end is kept, and a final line end adds no empty line: "a\nb" and
// "a\nb\n" both give two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

// Blocks of "key: value" lines, one per "file:" line.
std::vector<Fields> ParseBlocks(const std::string& text) {
    std::vector<Fields> blocks;
    for (const std::string& line : Lines(text)) {
        // Only the first colon splits the line, so a value may contain more of them. "year: "
        // gives the key with an empty value, so a field without a value can still be told from a
        // missing one.
        size_t colon = line.find(": ");
        std::string key = line.substr(0, line.find(':'));
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        // A "file" line opens a block and the lines after it fill that block; anything before the
        // first one is dropped.
        if (key == "file") blocks.emplace_back();
        if (!blocks.empty()) blocks.back()[key] = value;
    }
    return blocks;
}

// Each probe writes to a file of its own beside the media file, so several can run at once without
// mixing their output. The path stands in single quotes and must not contain one.
std::string ProbeCommand(const std::string& path) {
    return "ffprobe -v error -show_entries format=duration:format_tags -of default=nw=1 '" + path + "' > '" + path +
           ".probe'";
}

// ffprobe's format duration and tags (from its output beside the file).
Fields Probe(const std::string& path) {
    // ProbeCommand must have run to its end for this path before its output is read here.
    Bytes bytes = ReadAll(path + ".probe");
    std::string out(bytes.begin(), bytes.end());
    Fields fields;
    for (const std::string& line : Lines(out)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // Tags are printed as "TAG:title=..." and the duration without a prefix; cutting it off
        // lets both be looked up by plain name.
        if (key.compare(0, 4, "TAG:") == 0) key = key.substr(4);
        fields[key] = line.substr(eq + 1);
    }
    return fields;
}

// The build supplies the path as a macro. It goes into the command lines unquoted, so it must not
// contain blanks.
std::string Tagdump() { return TAGDUMP_PATH; }

// One file to be made: tagged adds title, album and artist, and year adds the date on its own, so
// that each can be missing without the other.
struct SCorpusFile {
    std::string name;
    std::string codec;  // ffmpeg output options
    bool tagged;
    bool year;
};

TEST(TagdumpCorpus, AgreesWithFfprobe) {
    test_support::TempDir folder("/tmp/tamboro-tagdump-");
    std::vector<SCorpusFile> corpus;
    const char* v23 = " -id3v2_version 3";
    int n = 0;
    // The running number keeps the names apart, and with them the titles expected for untagged
    // files, which come from the name.
    auto add = [&](const std::string& ext, const std::string& codec, bool tagged, bool year) {
        corpus.push_back({"f" + std::to_string(n++) + ext, codec, tagged, year});
    };
    // MP3: constant bitrates with and without an Info frame, VBR with a Xing
    // header, several rates, mono and stereo, ID3v2.3 and v2.4 with ID3v1.
    for (int rate : {44100, 48000, 32000, 22050, 16000})
        for (int channels : {1, 2})
            add(".mp3", "-ar " + std::to_string(rate) + " -ac " + std::to_string(channels) +
                            " -c:a libmp3lame -b:a " + (rate >= 32000 ? "128k" : "64k") + v23 +
                            (channels == 1 || rate < 44100 ? " -write_xing 0" : ""),
                true, true);
    for (int q : {0, 2, 4, 6, 8}) add(".mp3", "-c:a libmp3lame -q:a " + std::to_string(q) + v23, true, true);
    add(".mp3", "-c:a libmp3lame -b:a 192k -write_id3v1 1", true, true);  // v2.4: the year comes from ID3v1
    add(".mp3", "-c:a libmp3lame -b:a 96k -ac 1" + std::string(v23), false, false);
    add(".mp3", "-c:a libmp3lame -q:a 3 -ar 24000" + std::string(v23), true, false);
    add(".mp3", "-c:a libmp3lame -b:a 32k -ar 11025 -ac 1" + std::string(v23), true, true);  // MPEG-2.5
    add(".mp3", "-c:a libmp3lame -b:a 16k -ar 8000 -ac 1 -write_xing 0" + std::string(v23), true, true);
    // WAV: plain PCM and the extensible form, without a list chunk.
    for (const char* codec : {"-c:a pcm_s16le -ar 44100 -ac 2", "-c:a pcm_u8 -ar 8000 -ac 1",
                              "-c:a pcm_s24le -ar 48000 -ac 2", "-c:a pcm_s16le -ar 22050 -ac 1", "-c:a pcm_s32le -ar 16000 -ac 2"})
        add(".wav", std::string(codec) + " -fflags +bitexact -map_metadata -1", false, false);
    // WMA of both codec versions.
    for (const char* codec : {"-c:a wmav2 -b:a 64k", "-c:a wmav2 -b:a 128k -ar 44100", "-c:a wmav1 -b:a 64k",
                              "-c:a wmav2 -b:a 32k -ar 22050 -ac 1", "-c:a wmav1 -b:a 96k -ac 2"})
        add(".wma", codec, true, true);
    add(".wma", "-c:a wmav2 -b:a 48k", false, false);
    // The lists above give 31 files: 10 MP3 by rate and channels, 5 VBR, 5 single MP3, 5 WAV and 6
    // WMA.
    ASSERT_GE(corpus.size(), 30u);

    std::string args;
    std::vector<std::string> makers;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const SCorpusFile& f = corpus[i];
        bool wma = f.name.find(".wma") != std::string::npos;
        std::string meta;
        if (f.tagged)
            meta = " -metadata title='Title " + std::to_string(i) + "' -metadata album='Album " + std::to_string(i % 4) +
                   "' -metadata artist='Artist " + std::to_string(i % 3) + "'";
        // WMA files get the year under their own attribute name. It differs from file to file, so
        // a block matched to the wrong file shows up.
        if (f.year) meta += wma ? " -metadata WM/Year=" + std::to_string(1990 + i) : " -metadata date=" + std::to_string(1990 + i);
        // A Xing length counts whole seconds and the estimate of a constant
        // bitrate counts the Info frame and the encoder's padding too: those
        // files are long enough for both to stay within 1 %, the others short.
        bool longer = f.codec.find("-q:a") != std::string::npos ||
                      (f.name.find(".mp3") != std::string::npos && f.codec.find("-write_xing 0") == std::string::npos);
        // With 12.05 s a count of whole seconds is off by about 50 ms, within the 120 ms that 1 %
        // allows. At 3.3 s it would be off by 300 ms, with only 33 ms allowed.
        double seconds = longer ? 12.05 + (double)(i % 3) : 3.3;
        char source[128];
        std::snprintf(source, sizeof source, "-f lavfi -i \"sine=f=%d:d=%g\" ", 300 + 20 * (int)i, seconds);
        makers.push_back("ffmpeg -nostdin -hide_banner -loglevel error -y " + std::string(source) + f.codec + meta + " '" +
                         folder.File(f.name) + "'");
        // The arguments keep the order of the corpus, as the blocks are later matched to the files
        // by index.
        args += " '" + folder.File(f.name) + "'";
    }
    // The files are made four at a time; each must then be there.
    for (size_t first = 0; first < makers.size(); first += 4) {
        std::string batch;
        for (size_t k = first; k < makers.size() && k < first + 4; ++k) batch += makers[k] + " & ";
        // A wait without operands returns 0 whatever the background jobs returned, so this proves
        // only that the shell ran. Whether the files were made is checked after the loops.
        ASSERT_EQ(0, std::system((batch + "wait").c_str()));
    }
    for (size_t first = 0; first < corpus.size(); first += 4) {
        std::string batch;
        for (size_t k = first; k < corpus.size() && k < first + 4; ++k)
            batch += ProbeCommand(folder.File(corpus[k].name)) + " & ";
        ASSERT_EQ(0, std::system((batch + "wait").c_str()));
    }
    for (const SCorpusFile& f : corpus) ASSERT_FALSE(ReadAll(folder.File(f.name)).empty()) << f.name;

    int status = -1;
    std::string cache = folder / "cache";
    // One run reads the whole corpus, so values carried over from one file to the next would also
    // show.
    std::vector<Fields> blocks = ParseBlocks(RunCommand(Tagdump() + " --cache '" + cache + "'" + args, &status));
    EXPECT_EQ(0, status);
    // This has to stop the test, since the loop below indexes the blocks by corpus position.
    ASSERT_EQ(corpus.size(), blocks.size());
    for (size_t i = 0; i < corpus.size(); ++i) {
        const Fields& dump = blocks[i];
        std::string path = folder.File(corpus[i].name);
        Fields probe = Probe(path);
        SCOPED_TRACE(corpus[i].name + " " + corpus[i].codec);
        EXPECT_EQ(path, dump.at("file"));
        std::string stem = corpus[i].name.substr(0, corpus[i].name.rfind('.'));
        // What ffprobe doesn't report must appear as the fallback: the name without its extension
        // for the title, "Unknown" for album and artist.
        EXPECT_EQ(probe.count("title") ? probe["title"] : stem, dump.at("title"));
        EXPECT_EQ(probe.count("album") ? probe["album"] : "Unknown", dump.at("album"));
        EXPECT_EQ(probe.count("artist") ? probe["artist"] : "Unknown", dump.at("artist"));
        std::string year = probe.count("date") ? probe["date"] : probe.count("WM/Year") ? probe["WM/Year"] : "";
        EXPECT_EQ(year, dump.at("year"));
        // Without this check a year that ffmpeg failed to write would be empty on both sides and
        // pass as agreement.
        EXPECT_EQ(corpus[i].year, !year.empty());
        ASSERT_TRUE(probe.count("duration"));
        // ffprobe gives seconds and tagdump milliseconds; the tolerance grows with the length, 33
        // ms for 3.3 s.
        double expected = std::stod(probe["duration"]) * 1000;
        EXPECT_NEAR(expected, std::stod(dump.at("length_ms")), expected * 0.01);
        EXPECT_EQ("none", dump.at("cover"));
        // No genre is set in the corpus, so only the presence of its line is checked.
        for (const char* key : {"genre", "length_ms"}) EXPECT_TRUE(dump.count(key)) << key;
    }
}

TEST(TagdumpCorpus, CoversGoToTheGivenCacheAndMissingFilesFail) {
    test_support::TempDir folder("/tmp/tamboro-tagdump-cover-");
    Bytes picture = MakePicture(folder.Path(), "png", "yellow");
    ASSERT_TRUE(MakeRawMp3(folder / "raw.mp3", 1, 44100, 2, 128));
    std::string song = folder / "song.mp3";
    WriteAll(song, Concat({Id3Tag(Concat({Id3Frame("APIC", ApicBody(0, "image/png", {}, picture)),
                                          Id3Text("TCON", 0, Text("(17)Rock"))})),
                           ReadAll(folder / "raw.mp3")}));
    std::string cache = folder / "covers";
    int status = -1;
    std::string errors = folder / "errors.txt";
    std::string out =
        RunCommand(Tagdump() + " --cache '" + cache + "' '" + song + "' '" + folder / "gone.mp3" + "' 2>'" + errors + "'", &status);
    // One missing file makes the exit status 1, yet the song given before it is still printed, and
    // the missing one gets no block.
    EXPECT_EQ(1, status);
    std::vector<Fields> blocks = ParseBlocks(out);
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ("Rock Rock", blocks[0]["genre"]);
    EXPECT_EQ("song", blocks[0]["title"]);
    EXPECT_EQ("", blocks[0]["year"]);
    // Position 0 means that the cover's path starts with the folder given by --cache.
    EXPECT_EQ(0u, blocks[0]["cover"].find(cache + "/"));
    EXPECT_EQ(picture, ReadAll(blocks[0]["cover"]));
    Bytes err = ReadAll(errors);
    std::string message(err.begin(), err.end());
    EXPECT_NE(std::string::npos, message.find(folder / "gone.mp3")) << message;
    // Counting line ends makes sure that the missing file is reported once.
    EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;

    // A missing file and a folder: a line each, with the reason, and the
    // files after them are still read.
    out = RunCommand(Tagdump() + " '" + folder / "gone.mp3" + "' '" + folder.Path() + "' '" + song + "' 2>'" + errors +
                         "'",
                     &status);
    EXPECT_EQ(1, status);
    EXPECT_EQ(1u, ParseBlocks(out).size());
    err = ReadAll(errors);
    message.assign(err.begin(), err.end());
    // The messages follow the order of the arguments, and the reasons are the system's own error
    // texts.
    EXPECT_EQ("tagdump: " + folder / "gone.mp3" + ": No such file or directory\ntagdump: " + folder.Path() +
                  ": Is a directory\n",
              message);

    // The exact form of one block.
    std::string wav = folder / "w.wav";
    WriteAll(wav, Wav(SWavFormat(), {}, 176400));
    out = RunCommand(Tagdump() + " '" + wav + "'", &status);
    EXPECT_EQ(0, status);
    // The blank after "year:" belongs to the format even when the value is empty. The 176400 bytes
    // of samples are one second, hence 1000.
    EXPECT_EQ("file: " + wav + "\ntitle: w\nalbum: Unknown\nartist: Unknown\ngenre: Unknown\nyear: \nlength_ms: 1000\ncover: none\n", out);
    RunCommand(Tagdump() + " 2>/dev/null", &status);
    // A call without files has a status of its own, 2, so it can be told from a file that couldn't
    // be read.
    EXPECT_EQ(2, status);
}

}  // namespace
