// A ready file on the local disk: an item's picture (id = item id) or a
// resource file (id = resource id, no record).
#pragma once

#include <string>

#include "model/MediaInputStream.h"

namespace orbilan {
namespace gallery {

class FileMediaInputStream : public MediaInputStream {
public:
    FileMediaInputStream(const std::string& href, unsigned int id, MediaInformation* information,
                         bool previewed)
        : m_previewed(previewed), m_id(id), m_information(information), m_href(href) {}

    TYPE getType() const override { return FILE_MEDIA_INPUT_STREAM; }
    unsigned int getId() const override { return m_id; }
    bool isPreviewed() const override { return m_previewed; }
    // Files are the only media type.
    int getMediaType() const override { return 0; }
    MediaInformation* getMediaInformation() const override { return m_information; }
    const std::string& getHref() const override { return m_href; }

private:
    bool m_previewed;
    unsigned int m_id;
    MediaInformation* m_information;
    std::string m_href;
};

}  // namespace gallery
}  // namespace orbilan
