// The attributes of a media item.
#pragma once

namespace orbilan {
namespace gallery {

struct InformationKey {
    enum KEY : int {
        TITLE = 0,                  // string
        DESCRIPTION = 1,            // array of strings
        HYPERLINKS = 2,             // array of links
        TIMESTAMP = 3,              // time
        SHOW_SCROLLBAR = 4,         // boolean
        LOGO = 5,                   // link
        AUTHOR = 6,                 // link
        DURATION = 7,               // number, seconds
        CREDIT = 8,                 // credit
        POPULATION = 9,             // number, view count
        PRICE = 10,                 // string
        LIST_PRICE = 11,            // string
        FEATURES = 12,              // array
        CONTENT_LINK = 13,          // link
        ADDITIONAL_ICON_LINK = 14,  // link
        MEDIA_CONTENT_SIZE = 15,    // number, bytes
        FULL_LOGO = 16,             // link
        MEDIA_WIDTH = 17,           // number
        MEDIA_HEIGHT = 18,          // number
    };
    static const int KEY_COUNT = 19;
};

}  // namespace gallery
}  // namespace orbilan
