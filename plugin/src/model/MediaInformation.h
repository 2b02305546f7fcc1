// The record of one wall item: its id, attributes and how its page is laid
// out. The record owns its attribute values.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "model/InformationObject.h"
#include "model/UUID.h"

namespace orbilan {
namespace gallery {

class ArrayObject;
class Credit;
class HyperLink;

class MediaInformation : public UUID {
public:
    // When the item's page is shown on the wall.
    enum DISPLAY_TIMING : int {
        TIMING_ALWAYS = 0,
        TIMING_HOVERED = 1,
        TIMING_SELECTED = 2,
    };
    // Where the page goes: a strip below the picture, a strip over the
    // picture's bottom, or the whole tile.
    enum DISPLAY_MODE : int {
        MODE_BELOW = 0,
        MODE_OVERLAY = 1,
        MODE_FULL_PAGE = 2,
    };
    enum TEMPLATE : int {
        PHOTO = 0,
        SHOPPING = 1,
        ANIMATION = 2,  // played by the host's player
        LOCAL_FILE = 3,
    };

    // Takes over every value of `attributes`, which is left empty.
    MediaInformation(unsigned int id, InformationObject& attributes, TEMPLATE templateIndex,
                     DISPLAY_TIMING timing, DISPLAY_MODE mode);
    // A photo record from separate values, under keys 0 to 9. The
    // description texts are freed after copying; links and credit are taken
    // over.
    MediaInformation(unsigned int id, const std::string& title,
                     const std::vector<std::string*>& description,
                     const std::vector<HyperLink*>& links, const timespec& timestamp,
                     bool showScrollbar, HyperLink* logo, HyperLink* author, double duration,
                     Credit* credit, unsigned long long population, DISPLAY_TIMING timing,
                     DISPLAY_MODE mode);
    ~MediaInformation() override;
    MediaInformation(const MediaInformation&) = delete;
    MediaInformation& operator=(const MediaInformation&) = delete;

    TYPE getType() const override { return MEDIA_INFORMATION; }
    unsigned int getId() const override { return m_id; }

    const std::string& getTitle() const;
    ArrayObject* getDescription() const;
    ArrayObject* getHyperLinks() const;
    // Zero seconds and nanoseconds when absent.
    const timespec& getTimestamp() const;
    bool isShowScrollbar() const;
    HyperLink* getLogo() const;
    HyperLink* getAuthor() const;
    double getDuration() const;
    Credit* getCredit() const;
    unsigned long long getPopulation() const;
    const std::string& getPrice() const;
    const std::string& getListPrice() const;
    ArrayObject* getFeature() const;
    HyperLink* getContentLink() const;
    HyperLink* getAdditinalIconLink() const;
    double getMediaContentSize() const;
    HyperLink* getFullLogo() const;
    // -1.0 when absent.
    double getMediaWidth() const;
    double getMediaHeight() const;

    TEMPLATE getTemplateIndex() const { return m_template; }
    DISPLAY_TIMING getDisplayTiming() const { return m_displayTiming; }
    DISPLAY_MODE getDisplayMode() const { return m_displayMode; }
    InformationObject& getInformationObject() { return m_attributes; }
    const InformationObject& getInformationObject() const { return m_attributes; }
    // A record names no file.
    const std::string& getHref() const;

private:
    DISPLAY_TIMING m_displayTiming;
    DISPLAY_MODE m_displayMode;
    unsigned int m_id;
    InformationObject m_attributes;
    TEMPLATE m_template;
};

}  // namespace gallery
}  // namespace orbilan
