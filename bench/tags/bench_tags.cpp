// Reads the tags of 1,000 generated music files (MP3 with ID3v2.3, ID3v1 and
// some pictures, WMA and WAV) with tagdump and with a TagLib program of the
// same output, all of them and then each format alone, runs of the two
// alternated, and prints files per second of each (from the median and the
// fastest run) and their ratio. A format's files are named over again up to
// 1,000 names a run, so that its runs are as long as those of all files and
// the start of the process weighs as much. Goals: tagdump at least 1.5 times
// as fast as TagLib over all files and at least as fast on every format.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& a, const Bytes& b = {}, const Bytes& c = {}) {
    std::ofstream out(path, std::ios::binary);
    for (const Bytes* part : {&a, &b, &c}) out.write(reinterpret_cast<const char*>(part->data()), (long)part->size());
}

void Append(Bytes* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// An ID3v2.3 text frame with an ISO-8859-1 text.
void TextFrame(Bytes* tag, const char* id, const std::string& text, const Bytes& raw = {}) {
    Bytes body = raw;
    if (body.empty()) {
        body.push_back(0);
        Append(&body, text);
    }
    Append(tag, id);
    for (int shift = 24; shift >= 0; shift -= 8) tag->push_back((unsigned char)(body.size() >> shift));
    tag->push_back(0);
    tag->push_back(0);
    tag->insert(tag->end(), body.begin(), body.end());
}

Bytes Id3v2(int i, const Bytes& picture) {
    Bytes frames;
    TextFrame(&frames, "TIT2", "Title number " + std::to_string(i));
    TextFrame(&frames, "TALB", "Album " + std::to_string(i / 10));
    TextFrame(&frames, "TPE1", "Artist " + std::to_string(i % 37));
    TextFrame(&frames, "TCON", "(" + std::to_string(i % 126) + ")");
    TextFrame(&frames, "TYER", std::to_string(1960 + i % 60));
    if (!picture.empty() && i % 5 == 0) {
        Bytes apic = {0};
        Append(&apic, "image/png");
        apic.push_back(0);
        apic.push_back(3);
        apic.push_back(0);
        apic.insert(apic.end(), picture.begin(), picture.end());
        TextFrame(&frames, "APIC", "", apic);
    }
    Bytes tag;
    Append(&tag, "ID3");
    tag.insert(tag.end(), {3, 0, 0});
    size_t n = frames.size();
    tag.insert(tag.end(), {(unsigned char)((n >> 21) & 0x7F), (unsigned char)((n >> 14) & 0x7F),
                           (unsigned char)((n >> 7) & 0x7F), (unsigned char)(n & 0x7F)});
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

Bytes Id3v1(int i) {
    Bytes tag(128, 0);
    std::string fields[3] = {"V1 title " + std::to_string(i), "V1 artist", "V1 album"};
    std::memcpy(tag.data(), "TAG", 3);
    for (int f = 0; f < 3; ++f) std::memcpy(tag.data() + 3 + 30 * f, fields[f].data(), fields[f].size());
    std::memcpy(tag.data() + 93, "1999", 4);
    tag[127] = (unsigned char)(i % 126);
    return tag;
}

struct STimes {
    double wall = -1;
    double cpu = -1;  // user and system
};

// One run of the program `args` with its output going to `out`: the wall
// time and the processor time of the process itself, with no shell around it.
STimes TimeRun(const std::vector<std::string>& args, const std::string& out) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    STimes times;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "failed: %s\n", args[0].c_str());
        return times;
    }
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return times;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    char pattern[] = "/tmp/tamboro-tags-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    std::string folder = pattern;
    auto ffmpeg = [&](const std::string& args, const std::string& name) {
        return Shell("ffmpeg -nostdin -loglevel error -y " + args + " '" + folder + "/" + name + "'");
    };
    // Bases made by ffmpeg: MP3 audio without tags, a WMA with its
    // attributes, a WAV without a list chunk, and a cover picture.
    bool made = ffmpeg("-f lavfi -i sine=d=30 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3", "base.mp3") &&
                ffmpeg("-f lavfi -i sine=d=30 -c:a libmp3lame -q:a 4 -id3v2_version 0 -f mp3", "base-vbr.mp3") &&
                ffmpeg("-f lavfi -i sine=d=30 -c:a wmav2 -b:a 64k -metadata title=Wma -metadata artist=Someone "
                       "-metadata album=Record -metadata WM/Year=2001", "base.wma") &&
                ffmpeg("-f lavfi -i sine=d=10 -c:a pcm_s16le -fflags +bitexact", "base.wav") &&
                ffmpeg("-f lavfi -i testsrc=s=300x300 -frames:v 1 -c:v png -f image2", "cover.png");
    if (!made) {
        std::fprintf(stderr, "tags_bench: ffmpeg could not make the base files\n");
        return 1;
    }
    Bytes mp3 = ReadFile(folder + "/base.mp3"), vbr = ReadFile(folder + "/base-vbr.mp3");
    Bytes wma = ReadFile(folder + "/base.wma"), wav = ReadFile(folder + "/base.wav");
    Bytes cover = ReadFile(folder + "/cover.png");
    // All files, then each format alone.
    struct SSet {
        const char* name;
        std::vector<std::string> list;
    } sets[] = {{"all", {}}, {"MP3", {}}, {"WMA", {}}, {"WAV", {}}};
    const int total = 1000;
    for (int i = 0; i < total; ++i) {
        std::string name;
        if (i % 10 == 8) {
            name = folder + "/song" + std::to_string(i) + ".wma";
            WriteFile(name, wma);
        } else if (i % 10 == 9) {
            name = folder + "/song" + std::to_string(i) + ".wav";
            WriteFile(name, wav);
        } else {
            name = folder + "/song" + std::to_string(i) + ".mp3";
            WriteFile(name, Id3v2(i, cover), i % 2 ? vbr : mp3, Id3v1(i));
        }
        SSet& format = sets[i % 10 == 8 ? 2 : i % 10 == 9 ? 3 : 1];
        for (SSet* set : {&sets[0], &format}) set->list.push_back(name);
    }
    for (SSet& set : sets)
        for (size_t i = set.list.size(); i < (size_t)total; ++i) set.list.push_back(set.list[i % set.list.size()]);

    std::printf("files: %d (800 MP3 with ID3v2.3 and ID3v1, 160 with a picture; 100 WMA; 100 WAV), runs: %d\n"
                "each format's files named over again up to %d names a run\n",
                total, runs, total);
    std::printf("Files per second from the median and the fastest run; the ratio of the speeds (TagLib's time over\n"
                "tagdump's) of each alternated pair, median and least, and the median of the pairs' CPU ratios.\n");
    std::printf("%-4s %6s  %-24s %-24s %s\n", "set", "files", "tagdump files/s (med max)", "TagLib files/s (med max)",
                "speed ratio (med min)  CPU ratio (med)");
    for (const SSet& set : sets) {
        std::vector<std::string> tagdump = {TAGDUMP_PATH, "--cache", folder + "/cache"};
        std::vector<std::string> taglib = {TAGLIB_TAGS_PATH};
        tagdump.insert(tagdump.end(), set.list.begin(), set.list.end());
        taglib.insert(taglib.end(), set.list.begin(), set.list.end());
        // One warm-up run of each fills the page cache and the cover cache.
        TimeRun(tagdump, folder + "/tagdump.txt");
        TimeRun(taglib, folder + "/taglib.txt");
        std::vector<double> ours, theirs, ratio, cpuRatio;
        for (int r = 0; r < runs; ++r) {
            STimes a = TimeRun(tagdump, folder + "/tagdump.txt");
            STimes b = TimeRun(taglib, folder + "/taglib.txt");
            if (a.wall <= 0 || b.wall <= 0) {
                Shell("rm -rf '" + folder + "'");
                return 1;
            }
            ours.push_back(a.wall);
            theirs.push_back(b.wall);
            ratio.push_back(b.wall / a.wall);
            if (a.cpu > 0 && b.cpu > 0) cpuRatio.push_back(b.cpu / a.cpu);
        }
        const double files = (double)set.list.size();
        std::printf("%-4s %6zu  %11.0f %11.0f  %11.0f %11.0f  %10.2f %5.2f  %10.2f\n", set.name, set.list.size(),
                    files / Median(ours), files / Least(ours), files / Median(theirs), files / Least(theirs),
                    Median(ratio), Least(ratio), cpuRatio.empty() ? 0.0 : Median(cpuRatio));
    }
    std::printf("goals: all at least 1.50, every format at least 1.00\n");
    Shell("rm -rf '" + folder + "'");
    return 0;
}
