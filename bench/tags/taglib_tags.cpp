// taglib_tags FILE...: the same fields as tagdump, read through TagLib.
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <cstdio>

// Prints the tag fields and length of each file named on the command line, carrying on past an
// unreadable one, which only turns the exit status to 1.
int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        TagLib::FileRef file(argv[i]);
        if (file.isNull()) {
            std::fprintf(stderr, "taglib_tags: %s cannot be read\n", argv[i]);
            status = 1;
            continue;
        }
        TagLib::Tag* tag = file.tag();
        // The true asks for UTF-8. Each buffer belongs to a temporary string that lives until
        // printf returns.
        std::printf("file: %s\ntitle: %s\nalbum: %s\nartist: %s\ngenre: %s\nyear: %u\nlength_ms: %d\n", argv[i],
                    tag ? tag->title().toCString(true) : "", tag ? tag->album().toCString(true) : "",
                    tag ? tag->artist().toCString(true) : "", tag ? tag->genre().toCString(true) : "",
                    tag ? tag->year() : 0, file.audioProperties() ? file.audioProperties()->lengthInMilliseconds() : 0);
    }
    return status;
}
