// A picture or media file that is ready to be loaded.
#pragma once

#include <string>

#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class MediaInformation;

class MediaInputStream : public UUID {
public:
    // The file is the item's preview picture rather than its full picture.
    virtual bool isPreviewed() const = 0;
    virtual int getMediaType() const = 0;
    // Not owned; null for resource files.
    virtual MediaInformation* getMediaInformation() const = 0;
    virtual const std::string& getHref() const = 0;
};

}  // namespace gallery
}  // namespace orbilan
