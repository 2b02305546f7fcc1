// Arbitrary bytes as a file in a folder that the folder source scans: the
// header probe, the size rule, requests and collection on outside files.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <list>
#include <string>

#include "folder/FileDirectoryMediaSource.h"
#include "model/MediaInputStream.h"

using namespace orbilan::gallery;

namespace {

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/gallery-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) abort();
        return std::string(made);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the name, so every loader's name test is reached.
    static const char* const names[] = {"f.jpg", "f.png", "f.gif", "f.ico", "f.bmp", "f.tga",
                                        "f.xpm", "f"};
    std::string name = names[size ? data[0] % 8 : 7];
    std::string path = folder() + "/" + name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), (std::streamsize)size);
    }
    {
        FileDirectoryMediaSource source;
        source.setCurrentDirectory(folder());
        source.iltThreadSafeUpdate();
        while (source.requestMoreMedias()) source.iltThreadSafeUpdate();
        unsigned count = source.getCurrentMediaCount();
        if (count > 1) abort();
        for (unsigned id = 0; id <= count; ++id) source.requestMedia(id, 1, MediaSource::REQUEST_NORMAL);
        std::list<MediaInputStream*> ready;
        source.getReadyMediaList(ready);
        if (ready.size() != count) abort();
        for (MediaInputStream* stream : ready) delete stream;
        source.stop();
    }
    unlink(path.c_str());
    return 0;
}
