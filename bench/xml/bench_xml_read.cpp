// Reading a large XML file into an element tree, against expat alone.
//
//   bench_xml_read [megabytes]
//
// Prints the best of several runs for each and the ratio (goal: at most 1.5),
// once for one file read by CReadXmlFormat and once for the same document
// split into a main file and the files it includes, read by ReadXmlFile.
#include <expat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ob_xml_include.h"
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

// expat with handlers that only count, fed the same 4096-byte chunks.
bool PlainExpat(const char* path, Counts& counts) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    bool ok = true;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, 4096);
        size_t got = std::fread(buffer, 1, 4096, file);
        bool last = got < 4096;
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

}  // namespace

int main(int argc, char** argv) {
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const int runs = 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_xml.XXXXXX";
    if (!mkdtemp(&folder[0])) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string path = folder + "/large.xml";
    std::string text = Generate(megabytes << 20);
    if (!WriteFile(path, text)) {
        std::perror(path.c_str());
        return 1;
    }

    double expatBest = 1e9;
    double readerBest = 1e9;
    double releaseBest = 1e9;
    Counts counts;
    for (int run = 0; run < runs; ++run) {
        counts = Counts();
        auto start = std::chrono::steady_clock::now();
        if (!PlainExpat(path.c_str(), counts)) return 1;
        expatBest = std::min(expatBest, Seconds(start));

        ITreeItem* root = nullptr;
        start = std::chrono::steady_clock::now();
        if (!CReadXmlFormat::Read(path.c_str(), &root)) return 1;
        readerBest = std::min(readerBest, Seconds(start));
        start = std::chrono::steady_clock::now();
        root->Release();
        releaseBest = std::min(releaseBest, Seconds(start));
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

    double ratio = readerBest / expatBest;
    std::printf("file: %.1f MiB, %zu elements, %zu text bytes (best of %d runs)\n", text.size() / 1048576.0,
                counts.elements, counts.textBytes, runs);
    std::printf("plain expat:        %8.1f ms\n", expatBest * 1e3);
    std::printf("CReadXmlFormat:     %8.1f ms  (releasing the tree: %.1f ms more)\n", readerBest * 1e3,
                releaseBest * 1e3);
    std::printf("ratio:              %8.2f  (goal: at most 1.50) %s\n", ratio, ratio <= 1.5 ? "met" : "NOT MET");
    double includeRatio = includeBest / expatFilesBest;
    std::printf("main file and %d included files: %zu elements\n", parts, includedElements);
    std::printf("plain expat, each file: %8.1f ms\n", expatFilesBest * 1e3);
    std::printf("ReadXmlFile:            %8.1f ms  (Include and base paths)\n", includeBest * 1e3);
    std::printf("ratio:                  %8.2f  (goal: at most 1.50) %s\n", includeRatio,
                includeRatio <= 1.5 ? "met" : "NOT MET");
    std::printf("32 MiB text in one element: %.1f ms (%.0f MiB/s)\n", longBest * 1e3, 32 / longBest);
    return 0;
}
