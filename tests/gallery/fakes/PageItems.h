// Items of every template made from plain values, and their pages painted
// as the text-rendering thread paints them (headless): for the page tests,
// the page fuzz target and gallery_page_render.
#pragma once

#include <string>
#include <vector>

#include "model/InformationObject.h"
#include "model/MediaInformation.h"

typedef struct _cairo_surface cairo_surface_t;

namespace gallery_test {

class PageIcons;

struct PageValues {
    int templateIndex = 0;
    std::string title;
    std::string author;  // a text link when not empty
    std::string price, listPrice;
    double rating = 0;        // a credit when above 0
    double duration = 0;      // seconds
    unsigned long long population = 0;
    double bytes = 0;         // content size
    double mediaWidth = 0, mediaHeight = 0;  // keys 17 and 18 when above 0
    long long time = 0;       // time stamp seconds when above 0
    std::vector<std::string> description, features;
    // Logos, a content link and a shop link, all pointing at the pictures
    // of PageIcons.
    bool links = true;
};

// The values as the item's attributes.
void putPageValues(orbilan::gallery::InformationObject& attributes, const PageValues& values);
// A new record; the caller deletes it.
orbilan::gallery::MediaInformation* makePageItem(unsigned int id, const PageValues& values);

// The page (full) or preview of the item, drawn through a page renderer on
// a drawing surface of the wall's font size; null when nothing was drawn.
// The caller frees it with GltPangoCairoRender::deleteSurface.
cairo_surface_t* renderPage(orbilan::gallery::MediaInformation* item, bool full,
                            PageIcons& icons, double quadWidth = 1.0);

}  // namespace gallery_test
