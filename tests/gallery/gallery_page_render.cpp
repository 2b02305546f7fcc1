// Paints one information page as the text-rendering thread does and saves
// it as PNG, with stand-in icons:
// gallery_page_render --template N [--full] --title T [--author A] [--price P]
//   [--list-price P] [--rating R] [--duration S] [--population N] [--bytes N]
//   [--media WxH] [--time SECONDS] [--description LINE]... [--feature LINE]...
//   [--quad WIDTH] --out page.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "PageIcons.h"
#include "PageItems.h"
#include "text/GltPangoCairoRender.h"

using namespace gallery_test;

namespace {

// Bad arguments exit with 2, while a page that cannot be made or saved exits with 1, so a calling
// script can tell them apart.
int usage() {
    std::fprintf(stderr,
                 "usage: gallery_page_render --template N [--full] --title T [--author A]\n"
                 "  [--price P] [--list-price P] [--rating R] [--duration S] [--population N]\n"
                 "  [--bytes N] [--media WxH] [--time SECONDS] [--description LINE]...\n"
                 "  [--feature LINE]... [--quad WIDTH] --out page.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    PageValues values;
    // A separate flag is needed because template 0 cannot be told from an index that was never
    // given.
    bool full = false, haveTemplate = false;
    double quad = 1.0;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // This is the one option without a value, so it is handled before the check that another
        // argument follows.
        if (option == "--full") {
            full = true;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: "--title --full" sets
        // the title to "--full" and leaves full false.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (option == "--template") {
            values.templateIndex = std::atoi(value);
            haveTemplate = true;
        } else if (option == "--title") {
            values.title = value;
        } else if (option == "--author") {
            values.author = value;
        } else if (option == "--price") {
            values.price = value;
        } else if (option == "--list-price") {
            values.listPrice = value;
        } else if (option == "--rating") {
            values.rating = std::atof(value);
        } else if (option == "--duration") {
            values.duration = std::atof(value);
        } else if (option == "--population") {
            values.population = std::strtoull(value, nullptr, 10);
        } else if (option == "--bytes") {
            values.bytes = std::atof(value);
        } else if (option == "--media") {
            // Both numbers are required: "1920x1080" converts two fields and passes, while "1920"
            // converts one and ends in the usage text.
            if (std::sscanf(value, "%lfx%lf", &values.mediaWidth, &values.mediaHeight) != 2)
                return usage();
        } else if (option == "--time") {
            values.time = std::atoll(value);
        } else if (option == "--description") {
            // Each repeat of the option adds one more line, kept in command-line order.
            values.description.push_back(value);
        } else if (option == "--feature") {
            values.features.push_back(value);
        } else if (option == "--quad") {
            quad = std::atof(value);
        } else if (option == "--out") {
            out = value;
        } else {
            return usage();
        }
    }
    if (!haveTemplate || out.empty()) return usage();

    // mkdtemp replaces the trailing X characters in place, so this must be a writable array and
    // not a string literal. Afterwards it holds the real folder name used below.
    char folder[] = "/tmp/gallery-page-icons-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("gallery_page_render: mkdtemp");
        return 1;
    }
    int status = 0;
    {
        // The inner block ends the life of icons before the folder they were given is removed.
        PageIcons icons(folder);
        orbilan::gallery::MediaInformation* item = makePageItem(1, values);
        cairo_surface_t* page = renderPage(item, full, icons, quad);
        // A failure only sets status instead of returning, so the page, the item and the temporary
        // folder are still released below.
        if (!page || cairo_surface_write_to_png(page, out.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "gallery_page_render: cannot save %s\n", out.c_str());
            status = 1;
        } else {
            std::printf("page: %dx%d\nsaved: %s\n", cairo_image_surface_get_width(page),
                        cairo_image_surface_get_height(page), out.c_str());
        }
        orbilan::gallery::GltPangoCairoRender::deleteSurface(page);
        delete item;
    }
    // With an error_code the removal reports failure without throwing. The result is ignored, so a
    // leftover folder does not change the exit status.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return status;
}
