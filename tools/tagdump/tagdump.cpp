// tagdump [--cache DIR] [--codepage NAME] FILE...
// Reads each audio file as a music item's tag task does and prints one block
// per file: file, title, album, artist, genre, year, length_ms and cover (the
// picture file, or "none"). Exit status 0 when every file could be read, 1
// otherwise (a line on standard error names each file that could not).
#include <cstdio>
#include <cstring>
#include <string>

#include "audio_util.h"
#include "id3loader.h"
#include "XmbItems/ob_music_tags.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tagdump [--cache DIR] [--codepage NAME] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* codePage = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cache") == 0 && i + 1 < argc) {
            OBSetCoverCacheFolder(argv[++i]);
        } else if (std::strcmp(argv[i], "--codepage") == 0 && i + 1 < argc) {
            codePage = argv[++i];
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return Usage();
        } else {
            break;
        }
    }
    if (i >= argc) return Usage();

    int status = 0;
    for (; i < argc; ++i) {
        const char* path = argv[i];
        // The loader's open is the one check that the file can be read.
        COBMusicFile file(path);
        if (const int error = file.Id3().OpenError()) {
            std::fprintf(stderr, "tagdump: %s: %s\n", path, std::strerror(error));
            status = 1;
            continue;
        }
        std::string cover;
        bool hasCover = OBFindMusicCover(path, &cover, &file);
        SOBMusicTags tags;
        OBReadMusicTags(path, codePage, &tags, OBGetID3Genre, &file);
        std::printf("file: %s\ntitle: %s\nalbum: %s\nartist: %s\ngenre: %s\nyear: %s\nlength_ms: %lu\ncover: %s\n",
                    path, tags.strTitle.c_str(), tags.strAlbum.c_str(), tags.strArtist.c_str(),
                    tags.strGenre.c_str(), tags.ulYear ? std::to_string((unsigned long)tags.ulYear).c_str() : "",
                    (unsigned long)tags.ulTrackLength, hasCover ? cover.c_str() : "none");
    }
    return status;
}
