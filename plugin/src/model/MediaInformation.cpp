/*
 * Builds the record of an item on top of an InformationObject and reads it back through typed
 * getters. One constructor moves in a filled attribute map, the other wraps separate values and
 * puts them under their keys. Each getter pairs a key with its type and a default, which stands in
 * for an absent or null entry. Pointers and references to held values remain the record's and end
 * with it or when the key is replaced.
 */
#include "model/MediaInformation.h"

#include "model/ArrayObject.h"
#include "model/GalleryUtils.h"

namespace orbilan {
namespace gallery {

namespace {
// The getters return references to these defaults, so they must outlive the call; a local or
// temporary value would not.
const std::string kEmpty;
const timespec kZeroTime = {0, 0};
}  // namespace

MediaInformation::MediaInformation(unsigned int id, InformationObject& attributes,
                                   TEMPLATE templateIndex, DISPLAY_TIMING timing,
                                   DISPLAY_MODE mode)
    : m_displayTiming(timing), m_displayMode(mode), m_id(id), m_template(templateIndex) {
    // m_attributes is still empty here, so nothing is replaced. Keys that the source does not hold
    // stay absent and read as defaults.
    m_attributes.takeValues(attributes);
}

MediaInformation::MediaInformation(unsigned int id, const std::string& title,
                                   const std::vector<std::string*>& description,
                                   const std::vector<HyperLink*>& links,
                                   const timespec& timestamp, bool showScrollbar,
                                   HyperLink* logo, HyperLink* author, double duration,
                                   Credit* credit, unsigned long long population,
                                   DISPLAY_TIMING timing, DISPLAY_MODE mode)
    : m_displayTiming(timing), m_displayMode(mode), m_id(id), m_template(PHOTO) {
    ArrayObject* lines = new ArrayObject(GalleryUtils::generateUniqueId());
    for (std::string* text : description) {
        // Null texts are skipped, so the array can have fewer lines than the vector. The others
        // are deleted once added, so they must come from new and the caller must not use them
        // afterwards.
        if (text) lines->add(*text);
        delete text;
    }
    ArrayObject* linkArray = new ArrayObject(GalleryUtils::generateUniqueId());
    for (HyperLink* link : links) linkArray->add(link);
    // The argument types select the put overloads and must fit the rule of each key, or the put
    // throws.
    m_attributes.put(InformationKey::TITLE, title);
    m_attributes.put(InformationKey::DESCRIPTION, lines);
    m_attributes.put(InformationKey::HYPERLINKS, linkArray);
    m_attributes.put(InformationKey::TIMESTAMP, timestamp);
    m_attributes.put(InformationKey::SHOW_SCROLLBAR, showScrollbar);
    // A null logo, author or credit is stored as a null entry. All ten keys are therefore held
    // after this constructor, and the getter still answers null.
    m_attributes.put(InformationKey::LOGO, logo);
    m_attributes.put(InformationKey::AUTHOR, author);
    m_attributes.put(InformationKey::DURATION, duration);
    m_attributes.put(InformationKey::CREDIT, credit);
    m_attributes.put(InformationKey::POPULATION, population);
}

// Needed because the destructor of InformationObject deletes no value.
MediaInformation::~MediaInformation() { m_attributes.deleteAllValues(); }

const std::string& MediaInformation::getTitle() const {
    return m_attributes.getString(InformationKey::TITLE, kEmpty);
}

ArrayObject* MediaInformation::getDescription() const {
    return m_attributes.getArray(InformationKey::DESCRIPTION, nullptr);
}

ArrayObject* MediaInformation::getHyperLinks() const {
    return m_attributes.getArray(InformationKey::HYPERLINKS, nullptr);
}

const timespec& MediaInformation::getTimestamp() const {
    return m_attributes.getTime(InformationKey::TIMESTAMP, kZeroTime);
}

bool MediaInformation::isShowScrollbar() const {
    // The flag is stored as a byte; any value but 0 counts as true, and an absent flag as false.
    return m_attributes.getBoolean(InformationKey::SHOW_SCROLLBAR, 0) != 0;
}

HyperLink* MediaInformation::getLogo() const {
    return m_attributes.getHyperLink(InformationKey::LOGO, nullptr);
}

HyperLink* MediaInformation::getAuthor() const {
    return m_attributes.getHyperLink(InformationKey::AUTHOR, nullptr);
}

double MediaInformation::getDuration() const {
    return m_attributes.getNumber(InformationKey::DURATION, 0.0);
}

Credit* MediaInformation::getCredit() const {
    return m_attributes.getCredit(InformationKey::CREDIT, nullptr);
}

unsigned long long MediaInformation::getPopulation() const {
    double value = m_attributes.getNumber(InformationKey::POPULATION, 0.0);
    // Conversions of values the type cannot hold are undefined: negative and
    // NaN counts give 0, counts past the range the largest count.
    if (!(value > 0.0)) return 0;
    // The limit is 2^64, one more than the largest count, and a double holds it exactly. The
    // comparison includes equality because 2^64 itself no longer fits.
    if (value >= 18446744073709551616.0) return ~0ULL;
    // Drops the fraction: 12.9 gives 12.
    return (unsigned long long)value;
}

const std::string& MediaInformation::getPrice() const {
    // The constructor from separate values sets no key past POPULATION, so for such a record this
    // and the getters below answer their defaults until the attributes are added through
    // getInformationObject.
    return m_attributes.getString(InformationKey::PRICE, kEmpty);
}

const std::string& MediaInformation::getListPrice() const {
    return m_attributes.getString(InformationKey::LIST_PRICE, kEmpty);
}

ArrayObject* MediaInformation::getFeature() const {
    return m_attributes.getArray(InformationKey::FEATURES, nullptr);
}

HyperLink* MediaInformation::getContentLink() const {
    return m_attributes.getHyperLink(InformationKey::CONTENT_LINK, nullptr);
}

HyperLink* MediaInformation::getAdditinalIconLink() const {
    return m_attributes.getHyperLink(InformationKey::ADDITIONAL_ICON_LINK, nullptr);
}

double MediaInformation::getMediaContentSize() const {
    // An absent size and a stored 0 look the same here, unlike width and height.
    return m_attributes.getNumber(InformationKey::MEDIA_CONTENT_SIZE, 0.0);
}

HyperLink* MediaInformation::getFullLogo() const {
    return m_attributes.getHyperLink(InformationKey::FULL_LOGO, nullptr);
}

double MediaInformation::getMediaWidth() const {
    // The default of -1.0 lets a caller tell an absent width from a stored 0.
    return m_attributes.getNumber(InformationKey::MEDIA_WIDTH, -1.0);
}

double MediaInformation::getMediaHeight() const {
    return m_attributes.getNumber(InformationKey::MEDIA_HEIGHT, -1.0);
}

// Reads no attribute; the reference is to the shared empty string and stays valid after the record
// is gone.
const std::string& MediaInformation::getHref() const { return kEmpty; }

}  // namespace gallery
}  // namespace orbilan
