// Drives the local folder source as the wall's threads do and prints what
// it answers:
//   gallery_folder_probe DIR [--passes N] [--request ID] [--select ROW]
// Image-thread passes (all, or N) with the media count after each; the
// record of a requested item; the side-menu rows with their levels and the
// selection mark; after --select the new current folder and its rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <thread>

#include "folder/FileDirectoryMediaSource.h"
#include "model/ArrayObject.h"
#include "model/Icon.h"
#include "model/MediaInformation.h"
#include "model/MediaInputStream.h"

using namespace orbilan::gallery;

namespace {

// Each step runs on its own thread, as it would in the gallery.
void onThread(const std::function<void()>& work) {
    std::thread thread(work);
    thread.join();
}

void printRows(FileDirectoryMediaSource& source) {
    onThread([&] {
        source.ugtUpdate();
        unsigned n = source.getNumberOfElements();
        std::printf("rows: %u\n", n);
        for (unsigned i = 0; i < n; ++i) {
            LabelItem* row = source.getElementAt(i);
            std::printf("  %2u level %d %s %s -> %s\n", i, source.getLevelAt(i),
                        source.isSelectedAt((int)i) ? "*" : " ", row->getText().c_str(),
                        source.getPathAt(i).c_str());
        }
    });
}

int usage() {
    std::fprintf(stderr, "usage: gallery_folder_probe DIR [--passes N] [--request ID] [--select ROW]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string dir = argv[1];
    int passes = -1;
    long request = -1;
    long select = -1;
    for (int i = 2; i < argc; ++i) {
        if (i + 1 >= argc) return usage();
        if (!std::strcmp(argv[i], "--passes"))
            passes = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--request"))
            request = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--select"))
            select = std::atol(argv[++i]);
        else
            return usage();
    }

    FileDirectoryMediaSource source;
    source.backIconId = 1;
    source.folderIconId = 2;
    source.setCurrentDirectory(dir);
    std::printf("current folder: %s\n", source.getCurrentDirectory().c_str());

    onThread([&] {
        // The first pass lists the folder; the later ones examine pictures.
        for (int pass = 1; passes < 0 ? (pass == 1 || source.requestMoreMedias()) : pass <= passes;
             ++pass) {
            source.iltThreadSafeUpdate();
            std::printf("pass %d: %u media\n", pass, source.getCurrentMediaCount());
        }
    });

    if (request >= 0) {
        onThread([&] { source.requestMedia((unsigned)request, 1, MediaSource::REQUEST_NORMAL); });
        onThread([&] {
            std::list<MediaInputStream*> ready;
            source.getReadyMediaList(ready);
            if (ready.empty()) std::printf("request %ld: no answer\n", request);
            for (MediaInputStream* stream : ready) {
                MediaInformation* record = stream->getMediaInformation();
                ArrayObject* description = record->getDescription();
                const timespec& modified = record->getTimestamp();
                std::printf("request %u: %s (preview %d)\n", stream->getId(),
                            stream->getHref().c_str(), stream->isPreviewed() ? 1 : 0);
                std::printf("  title %s\n", record->getTitle().c_str());
                std::printf("  path %s\n", description && description->getSize() > 0
                                               ? description->getString(0).c_str()
                                               : "");
                std::printf("  modified %lld.%09ld\n", (long long)modified.tv_sec,
                            (long)modified.tv_nsec);
                std::printf("  template %d timing %d mode %d scrollbar %d\n",
                            record->getTemplateIndex(), record->getDisplayTiming(),
                            record->getDisplayMode(), record->isShowScrollbar() ? 1 : 0);
                delete stream;
            }
        });
    }

    printRows(source);
    if (select >= 0) {
        onThread([&] { source.setSelectIndex((int)select); });
        std::printf("selected row %ld: current folder %s\n", select,
                    source.getCurrentDirectory().c_str());
        printRows(source);
    }
    source.stop();
    return 0;
}
