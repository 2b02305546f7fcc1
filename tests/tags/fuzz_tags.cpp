// Fuzz targets of the tag readers and the picture extractors. The readers
// take paths, so each input is written to a file in a private folder first;
// the readers made over a file opened once must find what those made from
// its path find.
// Built once per target with FUZZ_ID3, FUZZ_WAV, FUZZ_ASF or FUZZ_COVER.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asf_parser.h"
#include "audio_util.h"
#include "id3loader.h"
#include "wav_parser.h"

namespace {

const std::string& Folder() {
    static std::string folder = [] {
        // Memory-backed where there is such a folder: every input is a file.
        char pattern[] = "/dev/shm/tamboro-tag-fuzz-XXXXXX";
        if (access("/dev/shm", W_OK) != 0) std::memcpy(pattern, "/tmp/tamboro-tag-fuzz-XXXXXX", 29);
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        std::string path = made;
        OBSetCoverCacheFolder(path + "/cache");
        return path;
    }();
    return folder;
}

void CleanUp() {
    std::string command = "rm -rf '" + Folder() + "'";
    if (std::system(command.c_str()) != 0) std::perror("rm");
}

std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
    std::string path = Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// Reads every recorded body through its frame, as callers do, and gives
// the bytes read.
template <typename Reader, typename Entries>
std::string ReadAll(Reader& reader, const Entries& entries) {
    std::string bytes;
    unsigned char buffer[512];
    for (const auto& entry : entries) {
        auto* frame = reader.OpenFrame(entry.strTagName.c_str());
        if (!frame) std::abort();  // every recorded name opens
        for (int i = 0; i < 2; ++i) {
            std::memset(buffer, 0, sizeof buffer);
            frame->Read(buffer, sizeof buffer);
            bytes.append(reinterpret_cast<char*>(buffer), sizeof buffer);
        }
        frame->Close();
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Folder();
    std::atexit(CleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if defined(FUZZ_ID3)
    std::string path = WriteInput("in.mp3", data, size);
    CId3Loader loader(path.c_str());
    const std::string bodies = ReadAll(loader, loader.Entries());
    ULONG length;
    loader.GetTrackLength(&length);
    SOBId3V1TagInfo info;
    loader.GetId3V1TagInfo(&info);
    // Read through a file opened once, the same entries, bodies and length.
    COBReadFile file(path.c_str());
    CId3Loader shared(file);
    ULONG sharedLength;
    shared.GetTrackLength(&sharedLength);
    if (shared.Entries().size() != loader.Entries().size() || sharedLength != length ||
        ReadAll(shared, shared.Entries()) != bodies)
        std::abort();
#elif defined(FUZZ_WAV)
    std::string path = WriteInput("in.wav", data, size);
    CWavParser parser(path.c_str());
    ULONG length;
    parser.GetTrackLength(&length);
    if (!parser.Valid() && length != 0) std::abort();
    COBReadFile file(path.c_str());
    CWavParser shared(file);
    ULONG sharedLength;
    shared.GetTrackLength(&sharedLength);
    if (shared.Valid() != parser.Valid() || sharedLength != length) std::abort();
#elif defined(FUZZ_ASF)
    std::string path = WriteInput("in.wma", data, size);
    CAsfParser parser(path.c_str());
    const std::string values = ReadAll(parser, parser.Entries());
    COBReadFile file(path.c_str());
    CAsfParser shared(file);
    if (shared.Valid() != parser.Valid() || shared.Entries().size() != parser.Entries().size() ||
        ReadAll(shared, shared.Entries()) != values)
        std::abort();
#elif defined(FUZZ_COVER)
    std::string cover;
    for (const char* name : {"in.mp3", "in.wma"}) {
        std::string path = WriteInput(name, data, size);
        bool asf = name[4] == 'w';
        if (asf ? ExtractAsfImage(path.c_str(), &cover) : ExtractId3v2Image(path.c_str(), &cover)) {
            // A picture in the cache is never empty; remove it so the next input is read again.
            FILE* f = std::fopen(cover.c_str(), "rb");
            if (!f || std::fgetc(f) == EOF) std::abort();
            std::fclose(f);
            std::remove(cover.c_str());
        }
    }
#endif
    return 0;
}
