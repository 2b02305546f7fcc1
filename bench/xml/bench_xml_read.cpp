// Reading a large XML file into an element tree, against expat alone.
//
//   bench_xml_read [megabytes] [--runs N] [--xmlwf PATH]
//   bench_xml_read --scaling [--runs N] [--xmlwf PATH]
//
// One file read by CReadXmlFormat: in this process the first (cold) read,
// then the minimum and median of N alternated runs of each; as whole
// processes (this program run again with --read tree|expat FILE, and
// xmlwf FILE when it is found) the first, minimum and median of N
// alternated runs and the peak resident memory of the two readers against
// the file size. Goals: at most 1.3 times xmlwf (else the plain expat
// reader) as whole processes, peak at most 2.5 times the file; --scaling
// runs only the whole processes against xmlwf at 1, 4, 16 and 64 MiB. Then the best
// of N runs of the same document split into a main file and the files it
// includes, read by ReadXmlFile (goal: at most 1.5). Beside the processes,
// one that only writes to as much fresh memory as the tree's peak exceeds
// expat's, taken the way the tree takes it: what the fresh pages alone
// cost the reader.
#include <expat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ob_xml_include.h"
#include "ob_tree_memory.h"
#include "ob_xml_reader.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Sections of a theme-like document, about `bytes` long: items with
// attributes, short texts and the indentation between them.
std::string Sections(size_t bytes, int& section) {
    std::string doc;
    while (doc.size() < bytes) {
        doc += "  <Section name=\"s" + std::to_string(section++) + "\" kind=\"list\">\n";
        for (int item = 0; item < 50; ++item) {
            std::string n = std::to_string(item);
            doc += "    <Item id=\"" + n + "\" pos=\"10," + n + ",200,40\" font=\"Sans\" color=\"#FFEEDDCC\">";
            doc += "Label number " + n + " &amp; caf\xC3\xA9</Item>\n";
        }
        doc += "    <Empty/>\n  </Section>\n";
    }
    return doc;
}

std::string Generate(size_t bytes) {
    int section = 0;
    return kDeclaration + std::string("<Theme version=\"3\">\n") + Sections(bytes, section) + "</Theme>\n";
}

struct Counts {
    size_t elements = 0;
    size_t textBytes = 0;
};

void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**) { ++static_cast<Counts*>(data)->elements; }
void XMLCALL CountEnd(void*, const XML_Char*) {}
void XMLCALL CountText(void* data, const XML_Char*, int len) { static_cast<Counts*>(data)->textBytes += (size_t)len; }

// expat with handlers that only count, fed chunks of the reader's size.
bool PlainExpat(const char* path, Counts& counts) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    bool ok = true;
    const size_t chunk = CReadXmlFormat::kChunkSize;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, (int)chunk);
        size_t got = std::fread(buffer, 1, chunk, file);
        bool last = got < chunk;
        if (XML_ParseBuffer(parser, (int)got, last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (last) break;
    }
    XML_ParserFree(parser);
    std::fclose(file);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// The same kind of document as a main file that includes `parts` files of
// sections; `files` receives every path, the main file first.
bool WriteIncludedDocument(const std::string& folder, size_t bytes, int parts, std::vector<std::string>& files) {
    std::string main = kDeclaration + std::string("<Theme version=\"3\">\n");
    files.assign(1, folder + "/main.xml");
    int section = 0;
    for (int part = 0; part < parts; ++part) {
        std::string name = "part" + std::to_string(part) + ".xml";
        main += "  <Include href=\"" + name + "\"/>\n";
        files.push_back(folder + "/" + name);
        std::string text = kDeclaration + std::string("<Part>\n") + Sections(bytes / parts, section) + "</Part>\n";
        if (!WriteFile(files.back(), text)) return false;
    }
    return WriteFile(files[0], main + "</Theme>\n");
}

struct SStats {
    double min, median;
};

SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

bool ReadTree(const char* path) {
    ITreeItem* root = nullptr;
    if (!CReadXmlFormat::Read(path, &root)) return false;
    root->Release();
    return true;
}

// Writes to every page of `kib` KiB of fresh memory taken in blocks the way
// a large document's tree takes it.
bool TouchMemory(long kib) {
    const size_t page = 4096;
    std::vector<void*> blocks((size_t)std::max(kib, 4L) / 4);
    CTreeArenaScope arena(CTreeArenaScope::kLeastDocument);
    for (void*& block : blocks) {
        block = OBTreeAllocate(page - 16);
        // volatile: the write to memory that is freed unread must stay.
        *static_cast<volatile char*>(block) = 1;
    }
    for (void* block : blocks) OBTreeFree(block);
    return true;
}

// The peak resident memory of this process (VmHWM), in KiB.
long PeakKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kib;
}

struct SProcess {
    double seconds = -1;
    // User and system time: the wall time less what the process waited for
    // a busy core.
    double cpuSeconds = -1;
    long peakKiB = 0;
};

// Runs the program (looked up on PATH) with its arguments: wall and CPU
// time and, when `reports`, the peak resident memory that the child prints on its
// standard output (a forked child's own maximum would count the pages it
// shared with this process).
SProcess RunProcess(const std::vector<const char*>& args, bool reports) {
    SProcess result;
    int report[2];
    if (pipe(report) != 0) return result;
    std::vector<char*> argv;
    for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
    argv.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(report[1], STDOUT_FILENO);
        close(report[0]);
        close(report[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(report[1]);
    char text[64] = {};
    ssize_t got = 0;
    for (ssize_t n; pid > 0 && (n = read(report[0], text + got, sizeof text - 1 - got)) > 0;) got += n;
    close(report[0]);
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        (reports && got <= 0))
        return result;
    result.seconds = Seconds(start);
    result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.peakKiB = std::strtol(text, nullptr, 10);
    return result;
}

// This program with --read `what` on the file (or, for "touch", the KiB
// to write to).
SProcess RunReader(const char* self, const char* what, const std::string& path) {
    return RunProcess({self, "--read", what, path.c_str()}, true);
}

// Whole processes at 1, 4, 16 and 64 MiB: xmlwf and the tree read in turn,
// `runs` times each, with the minimum and median of each, of the ratio of
// each pair, and the peak against the file. A ratio that grows with the size
// would show the tree outgrowing something that holds for small files.
int Scaling(const char* self, const char* xmlwf, const std::string& folder, int runs) {
    std::printf("scaling: whole processes, %d alternated runs of each (wall ms; ratio tree / xmlwf, goal: at most "
                "1.30; peak goal: at most 2.50 times the file)\n",
                runs);
    std::printf("  MiB     xmlwf min  median    tree min  median   ratio min  median   CPU ratio   peak MiB  / file\n");
    for (size_t megabytes : {1, 4, 16, 64}) {
        const std::string path = folder + "/scaling.xml";
        const std::string text = Generate(megabytes << 20);
        if (!WriteFile(path, text)) return 1;
        std::vector<double> peer, tree, ratio, cpuRatio;
        long peak = 0;
        for (int run = 0; run < runs; ++run) {
            SProcess x = RunProcess({xmlwf, path.c_str()}, false);
            SProcess t = RunReader(self, "tree", path);
            if (x.seconds < 0 || t.seconds < 0) {
                std::fprintf(stderr, "a run of %s or the tree read failed\n", xmlwf);
                return 1;
            }
            peer.push_back(x.seconds);
            tree.push_back(t.seconds);
            ratio.push_back(t.seconds / x.seconds);
            cpuRatio.push_back(t.cpuSeconds / x.cpuSeconds);
            peak = std::max(peak, t.peakKiB);
        }
        std::remove(path.c_str());
        const SStats p = Stats(peer), t = Stats(tree), r = Stats(ratio), c = Stats(cpuRatio);
        const double fileMiB = text.size() / 1048576.0;
        std::printf("  %3zu  %12.1f %7.1f %11.1f %7.1f %11.2f %7.2f %11.2f %10.1f %7.2f\n", megabytes, p.min * 1e3,
                    p.median * 1e3, t.min * 1e3, t.median * 1e3, r.min, r.median, c.median, peak / 1024.0,
                    peak / 1024.0 / fileMiB);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0) {
        Counts counts;
        bool ok = std::strcmp(argv[2], "tree") == 0    ? ReadTree(argv[3])
                  : std::strcmp(argv[2], "touch") == 0 ? TouchMemory(std::atol(argv[3]))
                                                       : PlainExpat(argv[3], counts);
        std::printf("%ld\n", PeakKiB());
        return ok ? 0 : 1;
    }
    size_t megabytes = 16;
    int runs = 7;
    const char* xmlwf = "xmlwf";
    bool scaling = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--xmlwf") == 0 && i + 1 < argc) xmlwf = argv[++i];
        else if (std::strcmp(argv[i], "--scaling") == 0) scaling = true;
        else megabytes = std::strtoul(argv[i], nullptr, 10);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_xml.XXXXXX";
    if (!mkdtemp(&folder[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    if (scaling) {
        const int failed = Scaling(argv[0], xmlwf, folder, runs);
        rmdir(folder.c_str());
        return failed;
    }
    std::string path = folder + "/large.xml";
    std::string text = Generate(megabytes << 20);
    if (!WriteFile(path, text)) {
        std::perror(path.c_str());
        return 1;
    }

    // The first read meets a fresh heap; the later ones reuse what the
    // released trees gave back.
    auto firstStart = std::chrono::steady_clock::now();
    if (!ReadTree(path.c_str())) return 1;
    const double first = Seconds(firstStart);

    std::vector<double> expat, reader, release;
    Counts counts;
    for (int run = 0; run < runs; ++run) {
        counts = Counts();
        auto start = std::chrono::steady_clock::now();
        if (!PlainExpat(path.c_str(), counts)) return 1;
        expat.push_back(Seconds(start));

        ITreeItem* root = nullptr;
        start = std::chrono::steady_clock::now();
        if (!CReadXmlFormat::Read(path.c_str(), &root)) return 1;
        reader.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        root->Release();
        release.push_back(Seconds(start));
    }

    // xmlwf (in the expat package) reads the file and writes nothing when
    // it is well formed; when it cannot be run the goal is the plain reader.
    std::vector<double> treeProcess, expatProcess, xmlwfProcess, touchProcess, treeCpu, expatCpu, xmlwfCpu;
    long treePeak = 0, expatPeak = 0;
    bool haveXmlwf = true;
    for (int run = 0; run < runs; ++run) {
        SProcess x = haveXmlwf ? RunProcess({xmlwf, path.c_str()}, false) : SProcess();
        SProcess t = RunReader(argv[0], "tree", path), e = RunReader(argv[0], "expat", path);
        if (t.seconds < 0 || e.seconds < 0) return 1;
        if (x.seconds < 0) haveXmlwf = false;
        if (haveXmlwf) {
            xmlwfProcess.push_back(x.seconds);
            xmlwfCpu.push_back(x.cpuSeconds);
        }
        treeProcess.push_back(t.seconds);
        expatProcess.push_back(e.seconds);
        treeCpu.push_back(t.cpuSeconds);
        expatCpu.push_back(e.cpuSeconds);
        treePeak = std::max(treePeak, t.peakKiB);
        expatPeak = std::max(expatPeak, e.peakKiB);
        SProcess touch = RunReader(argv[0], "touch", std::to_string(treePeak - expatPeak));
        if (touch.seconds < 0) return 1;
        touchProcess.push_back(touch.seconds);
    }

    // The document split into included files: the Include splice and the
    // base paths against expat reading every file.
    const int parts = 16;
    std::vector<std::string> files;
    if (!WriteIncludedDocument(folder, megabytes << 20, parts, files)) {
        std::perror(folder.c_str());
        return 1;
    }
    double expatFilesBest = 1e9;
    double includeBest = 1e9;
    size_t includedElements = 0;
    for (int run = 0; run < runs; ++run) {
        Counts fileCounts;
        auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files)
            if (!PlainExpat(file.c_str(), fileCounts)) return 1;
        expatFilesBest = std::min(expatFilesBest, Seconds(start));
        includedElements = fileCounts.elements;

        ITreeItem* root = nullptr;
        start = std::chrono::steady_clock::now();
        if (!ReadXmlFile(files[0].c_str(), &root)) return 1;
        includeBest = std::min(includeBest, Seconds(start));
        // Every Include was replaced by its file's root.
        if (root->GetChildCount() != (UINT)parts) {
            std::fprintf(stderr, "ReadXmlFile left %u children, expected %d\n", root->GetChildCount(), parts);
            return 1;
        }
        root->Release();
    }
    for (const std::string& file : files) std::remove(file.c_str());

    // One element whose text arrives in thousands of pieces: appending
    // must stay linear.
    std::string longText = "<t>" + std::string(32u << 20, 'x') + "</t>";
    std::string longPath = folder + "/long_text.xml";
    double longBest = 1e9;
    if (!WriteFile(longPath, longText)) return 1;
    for (int run = 0; run < 3; ++run) {
        ITreeItem* root = nullptr;
        auto start = std::chrono::steady_clock::now();
        if (!CReadXmlFormat::Read(longPath.c_str(), &root)) return 1;
        longBest = std::min(longBest, Seconds(start));
        root->Release();
    }
    std::remove(path.c_str());
    std::remove(longPath.c_str());
    rmdir(folder.c_str());

    const SStats e = Stats(expat), r = Stats(reader), rel = Stats(release);
    const SStats ep = Stats(expatProcess), tp = Stats(treeProcess), touch = Stats(touchProcess);
    const SStats xp = haveXmlwf ? Stats(xmlwfProcess) : ep;
    const SStats tc = Stats(treeCpu), ec = Stats(expatCpu), xc = haveXmlwf ? Stats(xmlwfCpu) : ec;
    const double fileMiB = text.size() / 1048576.0;
    const double processRatio = tp.median / xp.median, peakRatio = treePeak / 1024.0 / fileMiB;
    std::printf("file: %.1f MiB, %zu elements, %zu text bytes; %d alternated runs of each (ms)\n", fileMiB,
                counts.elements, counts.textBytes, runs);
    std::printf("in this process                 min    median\n");
    std::printf("  plain expat               %8.1f  %8.1f\n", e.min * 1e3, e.median * 1e3);
    std::printf("  CReadXmlFormat            %8.1f  %8.1f   first read %.1f\n", r.min * 1e3, r.median * 1e3,
                first * 1e3);
    std::printf("  releasing the tree        %8.1f  %8.1f\n", rel.min * 1e3, rel.median * 1e3);
    std::printf("  ratio of the medians      %8.2f\n", r.median / e.median);
    std::printf("whole processes               first       min    median   CPU med   peak MiB\n");
    if (haveXmlwf)
        std::printf("  xmlwf                     %8.1f  %8.1f  %8.1f  %8.1f\n", xmlwfProcess[0] * 1e3, xp.min * 1e3,
                    xp.median * 1e3, xc.median * 1e3);
    else
        std::printf("  xmlwf                     not run (%s not found; --xmlwf PATH)\n", xmlwf);
    std::printf("  plain expat               %8.1f  %8.1f  %8.1f  %8.1f   %8.1f\n", expatProcess[0] * 1e3,
                ep.min * 1e3, ep.median * 1e3, ec.median * 1e3, expatPeak / 1024.0);
    std::printf("  CReadXmlFormat            %8.1f  %8.1f  %8.1f  %8.1f   %8.1f\n", treeProcess[0] * 1e3,
                tp.min * 1e3, tp.median * 1e3, tc.median * 1e3, treePeak / 1024.0);
    std::printf("  only touching the memory  %8.1f  %8.1f  %8.1f   (%.1f MiB fresh: the new pages alone)\n",
                touchProcess[0] * 1e3, touch.min * 1e3, touch.median * 1e3, (treePeak - expatPeak) / 1024.0);
    std::printf("  tree / plain expat        %8.2f\n", tp.median / ep.median);
    std::printf("  tree / %-18s %8.2f  (goal: at most 1.30) %s\n", haveXmlwf ? "xmlwf" : "plain expat",
                processRatio, processRatio <= 1.3 ? "met" : "missed");
    std::printf("  the same in CPU time      %8.2f\n", tc.median / xc.median);
    std::printf("  first runs                %8.2f  (CPU %.1f against %.1f ms)\n",
                treeProcess[0] / (haveXmlwf ? xmlwfProcess[0] : expatProcess[0]), treeCpu[0] * 1e3,
                (haveXmlwf ? xmlwfCpu[0] : expatCpu[0]) * 1e3);
    std::printf("  the same less the pages   %8.2f\n", (tp.median - touch.median) / xp.median);
    std::printf("  peak / file size          %8.2f  (goal: at most 2.50) %s\n", peakRatio,
                peakRatio <= 2.5 ? "met" : "missed");
    double includeRatio = includeBest / expatFilesBest;
    std::printf("main file and %d included files: %zu elements\n", parts, includedElements);
    std::printf("plain expat, each file: %8.1f ms\n", expatFilesBest * 1e3);
    std::printf("ReadXmlFile:            %8.1f ms  (Include and base paths)\n", includeBest * 1e3);
    std::printf("ratio:                  %8.2f  (goal: at most 1.50) %s\n", includeRatio,
                includeRatio <= 1.5 ? "met" : "NOT MET");
    std::printf("32 MiB text in one element: %.1f ms (%.0f MiB/s)\n", longBest * 1e3, 32 / longBest);
    return 0;
}
