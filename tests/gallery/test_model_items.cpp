// Attribute maps, arrays, media records, streams and source events.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "model/ArrayObject.h"
#include "model/Credit.h"
#include "model/FileMediaInputStream.h"
#include "model/GalleryException.h"
#include "model/HyperLink.h"
#include "model/InformationObject.h"
#include "model/MediaInformation.h"
#include "model/MediaSourceEvent.h"
#include "model/ValueObjects.h"

using namespace orbilan::gallery;
typedef InformationKey K;

namespace {

// Turns the outcome of an action into text, so one comparison covers both the message and the case
// that nothing was thrown. Exceptions of other types are not caught here and fail the test that
// called it.
std::string thrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const GalleryException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// Values of every type; each put hands over a fresh object.
const char* const kString = "Incorrect type error, it should be string!!";
// The texts are compared whole, so punctuation counts: the string message above ends in two
// exclamation marks, these in one.
const char* const kArray = "Incorrect type error, it should be array!";
const char* const kTime = "Incorrect type error, it should be time!";
const char* const kBoolean = "Incorrect type error, it should be boolean!";
const char* const kLink = "Incorrect type error, it should be hyperlink!";
const char* const kNumber = "Incorrect type error, it should be number!";
const char* const kCredit = "Incorrect type error, it should be credit!";

// One way of putting a value, with the type that the stored object must then report.
struct Putter {
    UUID::TYPE type;
    std::function<void(InformationObject&, K::KEY)> put;
};

// Pointer values that a failed put leaves with the caller are freed here.
const std::vector<Putter>& putters() {
    // There is an entry for each kind of argument, not just for each type: a literal and a
    // std::string, or a double, an int and an unsigned long long, must end up as the same type.
    // The literal matters most, since C++ would rather turn a char pointer into a bool than into a
    // std::string. The order counts too: EveryKeyTakesOnlyItsType seeds a key with the first entry
    // of its type.
    static const std::vector<Putter> list = {
        {UUID::STRING_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, std::string("s")); }},
        {UUID::STRING_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, "c"); }},
        {UUID::NUMBER_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, 1.5); }},
        {UUID::NUMBER_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, 7); }},
        {UUID::NUMBER_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, 9ULL); }},
        {UUID::BOOLEAN_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, true); }},
        {UUID::BOOLEAN_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, (unsigned char)1); }},
        {UUID::TIME_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, timespec{1, 2}); }},
        {UUID::ARRAY_OBJECT, [](InformationObject& o, K::KEY k) { o.put(k, std::vector<UUID*>()); }},
        {UUID::ARRAY_OBJECT,
         [](InformationObject& o, K::KEY k) {
             ArrayObject* a = new ArrayObject(1);
             // When put throws, the object still belongs to the caller, so it is deleted here and
             // the exception passed on for thrownBy to read. After a put that succeeds the map
             // owns it, and deleting it here would free it twice.
             try { o.put(k, a); } catch (...) { delete a; throw; }
         }},
        {UUID::HYPERLINK,
         [](InformationObject& o, K::KEY k) {
             HyperLink* l = new HyperLink("t", "h", 1);
             try { o.put(k, l); } catch (...) { delete l; throw; }
         }},
        {UUID::CREDIT,
         [](InformationObject& o, K::KEY k) {
             Credit* c = new Credit(1.0, 1);
             try { o.put(k, c); } catch (...) { delete c; throw; }
         }},
    };
    return list;
}

struct KeyCase {
    K::KEY key;
    UUID::TYPE type;
    const char* message;
};

// All nineteen keys, each with the one type it takes and the message for any other. With the
// twelve putters this makes 228 rounds in the test below. A new key needs a row here.
const KeyCase kKeys[] = {
    {K::TITLE, UUID::STRING_OBJECT, kString},       {K::DESCRIPTION, UUID::ARRAY_OBJECT, kArray},
    {K::HYPERLINKS, UUID::ARRAY_OBJECT, kArray},    {K::TIMESTAMP, UUID::TIME_OBJECT, kTime},
    {K::SHOW_SCROLLBAR, UUID::BOOLEAN_OBJECT, kBoolean}, {K::LOGO, UUID::HYPERLINK, kLink},
    {K::AUTHOR, UUID::HYPERLINK, kLink},            {K::DURATION, UUID::NUMBER_OBJECT, kNumber},
    {K::CREDIT, UUID::CREDIT, kCredit},             {K::POPULATION, UUID::NUMBER_OBJECT, kNumber},
    {K::PRICE, UUID::STRING_OBJECT, kString},       {K::LIST_PRICE, UUID::STRING_OBJECT, kString},
    {K::FEATURES, UUID::ARRAY_OBJECT, kArray},      {K::CONTENT_LINK, UUID::HYPERLINK, kLink},
    {K::ADDITIONAL_ICON_LINK, UUID::HYPERLINK, kLink},
    {K::MEDIA_CONTENT_SIZE, UUID::NUMBER_OBJECT, kNumber},
    {K::FULL_LOGO, UUID::HYPERLINK, kLink},         {K::MEDIA_WIDTH, UUID::NUMBER_OBJECT, kNumber},
    {K::MEDIA_HEIGHT, UUID::NUMBER_OBJECT, kNumber},
};

TEST(InformationObjectTest, EveryKeyTakesOnlyItsType) {
    for (const KeyCase& key : kKeys) {
        for (const Putter& putter : putters()) {
            // A fresh map for each round, so that nothing left by the previous putter can affect
            // the result.
            InformationObject info;
            // Each key first holds a value of its own type.
            for (const Putter& own : putters()) {
                // Seeds the key with the first putter that fits; a number key, for example, gets
                // 1.5. Without an old value the check after a failed put could not show that the
                // value was dropped.
                if (own.type == key.type) {
                    own.put(info, key.key);
                    break;
                }
            }
            ASSERT_NE(info.getValues().at(key.key), nullptr);
            if (putter.type == key.type) {
                // A put of the right type on a key that is in use replaces the value and does not
                // throw.
                EXPECT_EQ(thrownBy([&] { putter.put(info, key.key); }), "(nothing thrown)");
                ASSERT_NE(info.getValues().at(key.key), nullptr);
                EXPECT_EQ(info.getValues().at(key.key)->getType(), key.type);
            } else {
                EXPECT_EQ(thrownBy([&] { putter.put(info, key.key); }), key.message)
                    << "key " << key.key << " type " << putter.type;
                // The old value is gone and the key holds null.
                ASSERT_EQ(info.getValues().count(key.key), 1u);
                // A refused put does not leave the map as it was: the key stays, its old value is
                // lost and null takes its place. Code that walks the map must therefore expect
                // null values.
                EXPECT_EQ(info.getValues().at(key.key), nullptr);
            }
            // Frees what the round left behind. After a refused put the entry is null, so this
            // call has to cope with null values as well.
            info.deleteAllValues();
        }
    }
}

TEST(InformationObjectTest, KeysOutsideTheTableAreRefused) {
    InformationObject info;
    // 19 is one past the nineteen keys of the table when they are counted from 0; -1 and 1000 lie
    // further out on either side. Unlike a value of the wrong type, an unknown key leaves no entry
    // behind, so the map is still empty at the end.
    for (int key : {19, -1, 1000}) {
        EXPECT_EQ(thrownBy([&] { info.put((K::KEY)key, 1.0); }), "Unknow information map key!");
        EXPECT_EQ(thrownBy([&] { info.checkType((K::KEY)key, UUID::NUMBER_OBJECT); }),
                  "Unknow information map key!");
    }
    EXPECT_TRUE(info.getValues().empty());
}

TEST(InformationObjectTest, GettersAnswerValuesDefaultsAndNullEntries) {
    InformationObject info;
    const std::string fallback = "fallback";
    const timespec noTime = {-1, 0};
    info.put(K::TITLE, "Beach");
    EXPECT_EQ(info.getString(K::TITLE, fallback), "Beach");
    // The addresses are compared: for an absent key the getter returns the caller's own default by
    // reference, not a copy. The default must outlive the use of the result, which is why fallback
    // and noTime are named variables.
    EXPECT_EQ(&info.getString(K::PRICE, fallback), &fallback);

    // A failed put leaves null entries; the value getters answer defaults.
    EXPECT_THROW(info.put(K::DURATION, "x"), GalleryException);
    EXPECT_THROW(info.put(K::PRICE, 2.0), GalleryException);
    EXPECT_THROW(info.put(K::SHOW_SCROLLBAR, 2.0), GalleryException);
    EXPECT_THROW(info.put(K::TIMESTAMP, 2.0), GalleryException);
    EXPECT_THROW(info.put(K::LOGO, 2.0), GalleryException);
    // An entry that is null counts as absent, so the default comes back and nothing is thrown.
    EXPECT_EQ(info.getNumber(K::DURATION, 4.5), 4.5);
    EXPECT_EQ(&info.getString(K::PRICE, fallback), &fallback);
    EXPECT_EQ(info.getBoolean(K::SHOW_SCROLLBAR, 1), 1);
    EXPECT_EQ(&info.getTime(K::TIMESTAMP, noTime), &noTime);
    EXPECT_EQ(info.getHyperLink(K::LOGO, nullptr), nullptr);
    // A correct put afterwards works.
    info.put(K::DURATION, 65);
    // The int 65 is read back as a double, and the null entry left by the refused put did not
    // stand in the way.
    EXPECT_EQ(info.getNumber(K::DURATION, 0.0), 65.0);

    // A getter of another type refuses.
    info.put(K::CREDIT, new Credit(2.0, 1));
    // A value of another type is treated differently from a missing one: the getter throws instead
    // of falling back on the default, even when a default is given.
    EXPECT_EQ(thrownBy([&] { info.getHyperLink(K::CREDIT, nullptr); }),
              "Illegal UUID type convert!");
    EXPECT_EQ(thrownBy([&] { info.getString(K::DURATION, fallback); }),
              "Illegal UUID type convert!");
    // This link lives on the stack and serves as a default. It is never put into the map, so
    // deleteAllValues() does not try to delete it.
    HyperLink link("d", "e", 2);
    EXPECT_EQ(info.getHyperLink(K::AUTHOR, &link), &link);
    ASSERT_NE(info.getCredit(K::CREDIT, nullptr), nullptr);
    EXPECT_EQ(info.getCredit(K::CREDIT, nullptr)->getRating(), 2.0);
    info.deleteAllValues();
    // deleteAllValues() removes the keys too, not just the objects behind them.
    EXPECT_TRUE(info.getValues().empty());
}

TEST(InformationObjectTest, NumbersOfEveryWidth) {
    InformationObject info;
    info.put(K::MEDIA_WIDTH, 5);
    // Numbers are kept as doubles. 2 to the power 63 survives that exactly, and
    // 18446744073709549568, which is 2 to the power 64 less 2048, is the largest double below 2 to
    // the power 64.
    info.put(K::POPULATION, 1ULL << 63);
    info.put(K::MEDIA_CONTENT_SIZE, 18446744073709549568ULL);
    // The record takes the values out of info, so this test has no deleteAllValues() call of its
    // own.
    MediaInformation record(1, info, MediaInformation::PHOTO, MediaInformation::TIMING_HOVERED,
                            MediaInformation::MODE_OVERLAY);
    EXPECT_EQ(record.getMediaWidth(), 5.0);
    // The height was never put, so the default of -1 comes back.
    EXPECT_EQ(record.getMediaHeight(), -1.0);
    EXPECT_EQ(record.getPopulation(), 1ULL << 63);
    EXPECT_EQ(record.getMediaContentSize(), 18446744073709549568.0);
}

TEST(MediaInformationTest, PopulationConversions) {
    // Converting a double that is out of range to an unsigned integer is undefined in C++, so the
    // record has to check first. Negative numbers and NaN become 0, and 1e30 becomes the largest
    // value. The third row, 2 to the power 63, would go wrong if the conversion went through a
    // signed 64-bit integer.
    const std::pair<double, unsigned long long> cases[] = {
        {0.0, 0},
        {12345.0, 12345},
        {9223372036854775808.0, 9223372036854775808ULL},
        {18446744073709549568.0, 18446744073709549568ULL},
        {-3.0, 0},
        {1e30, ~0ULL},
        {NAN, 0},
    };
    for (const auto& c : cases) {
        InformationObject info;
        info.put(K::POPULATION, c.first);
        MediaInformation record(1, info, MediaInformation::PHOTO, MediaInformation::TIMING_HOVERED,
                                MediaInformation::MODE_OVERLAY);
        EXPECT_EQ(record.getPopulation(), c.second) << c.first;
    }
}

TEST(ArrayObjectTest, TypedGetters) {
    ArrayObject array(4);
    array.add("a");
    array.add(2.0);
    array.add((unsigned char)1);
    array.add(timespec{3, 4});
    HyperLink* link = new HyperLink("l", "h", 9);
    // The array stores the pointer itself and makes no copy, as the pointer comparisons below
    // show. The test does not delete link or credit after adding them.
    array.add(link);
    Credit* credit = new Credit(4.0, 10);
    array.add(credit);
    // A vector becomes a nested array that takes in the objects it lists.
    array.add(std::vector<UUID*>{new StringObject("inner", 11)});
    array.add(std::string("b"));
    ASSERT_EQ(array.getSize(), 8u);
    EXPECT_EQ(array.getId(), 4u);
    EXPECT_EQ(array.getType(), UUID::ARRAY_OBJECT);

    EXPECT_EQ(array.getString(0), "a");
    EXPECT_EQ(array.getNumber(1), 2.0);
    EXPECT_EQ(array.getBoolean(2), 1);
    EXPECT_EQ(array.getTime(3).tv_sec, 3);
    EXPECT_EQ(array.getTime(3).tv_nsec, 4);
    EXPECT_EQ(array.getHyperLink(4), link);
    EXPECT_EQ(array.getCredit(5), credit);
    ASSERT_EQ(array.getArray(6).size(), 1u);
    EXPECT_EQ(array.getArray(6)[0]->getType(), UUID::STRING_OBJECT);
    EXPECT_EQ(array.getString(7), "b");

    // Every getter checks the element's type first.
    const std::vector<std::function<void(unsigned)>> getters = {
        [&](unsigned i) { array.getString(i); },   [&](unsigned i) { array.getNumber(i); },
        [&](unsigned i) { array.getBoolean(i); },  [&](unsigned i) { array.getTime(i); },
        [&](unsigned i) { array.getHyperLink(i); }, [&](unsigned i) { array.getCredit(i); },
        [&](unsigned i) { array.getArray(i); },
    };
    // The getters stand in the same order as elements 0 to 6, so getter g fits element i just when
    // g equals i. That makes 49 pairs, of which 7 succeed. Element 7 is a second string and would
    // break this rule, so the loop stops before it.
    for (unsigned g = 0; g < getters.size(); ++g) {
        for (unsigned i = 0; i < 7; ++i) {
            std::string result = thrownBy([&] { getters[g](i); });
            if (g == i)
                EXPECT_EQ(result, "(nothing thrown)") << g << " " << i;
            else
                EXPECT_EQ(result, "Illegal UUID type convert!") << g << " " << i;
        }
    }
    // Ids of added values are drawn, each different.
    EXPECT_NE(array.getElements()[0]->getId(), array.getElements()[1]->getId());
}

TEST(ArrayObjectTest, NullElementsAreNoValue) {
    // A null element has no type to compare, so the getter must refuse it with the usual message
    // and not follow the pointer. The element after it stays readable.
    ArrayObject array(std::vector<UUID*>{nullptr, new NumberObject(1.0, 2)}, 3);
    EXPECT_EQ(thrownBy([&] { array.getString(0); }), "Illegal UUID type convert!");
    EXPECT_EQ(array.getNumber(1), 1.0);
}

// Shared by the three counting classes below. It keeps its value between tests, so a test that
// reads it sets it to 0 first.
int g_valuesDeleted = 0;

// The record deletes its values through base class pointers. The count goes up only because the
// base destructors are virtual, which the override on each destructor makes the compiler check.
class CountedCredit : public Credit {
public:
    CountedCredit() : Credit(1.0, 0) {}
    ~CountedCredit() override { ++g_valuesDeleted; }
};

class CountedLink : public HyperLink {
public:
    CountedLink() : HyperLink("t", "h", 0) {}
    ~CountedLink() override { ++g_valuesDeleted; }
};

class CountedArray : public ArrayObject {
public:
    CountedArray() : ArrayObject(0) {}
    ~CountedArray() override { ++g_valuesDeleted; }
};

TEST(MediaInformationTest, RecordTakesOverTheValues) {
    g_valuesDeleted = 0;
    InformationObject info;
    info.put(K::CREDIT, new CountedCredit());
    info.put(K::LOGO, new CountedLink());
    info.put(K::DESCRIPTION, new CountedArray());
    MediaInformation* record =
        new MediaInformation(12, info, MediaInformation::LOCAL_FILE,
                             MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY);
    // The constructor moves the values and leaves info empty. If both still held them, each would
    // have two owners and could be deleted twice.
    EXPECT_TRUE(info.getValues().empty());
    EXPECT_EQ(record->getInformationObject().getValues().size(), 3u);
    EXPECT_EQ(record->getId(), 12u);
    EXPECT_EQ(record->getType(), UUID::MEDIA_INFORMATION);
    EXPECT_EQ(record->getValue(), record);
    EXPECT_EQ(record->getTemplateIndex(), MediaInformation::LOCAL_FILE);
    EXPECT_EQ(record->getDisplayTiming(), MediaInformation::TIMING_HOVERED);
    EXPECT_EQ(record->getDisplayMode(), MediaInformation::MODE_OVERLAY);
    EXPECT_NE(record->getLogo(), nullptr);
    EXPECT_NE(record->getCredit(), nullptr);
    EXPECT_NE(record->getDescription(), nullptr);
    // Nothing is deleted while the record is alive. After the delete below the count is 3, one for
    // each value put in.
    EXPECT_EQ(g_valuesDeleted, 0);
    delete record;
    EXPECT_EQ(g_valuesDeleted, 3);
}

TEST(MediaInformationTest, AbsentKeysGiveDefaults) {
    InformationObject info;
    MediaInformation record(0, info, MediaInformation::PHOTO, MediaInformation::TIMING_ALWAYS,
                            MediaInformation::MODE_BELOW);
    EXPECT_EQ(record.getTitle(), "");
    EXPECT_EQ(record.getPrice(), "");
    EXPECT_EQ(record.getListPrice(), "");
    EXPECT_EQ(record.getTimestamp().tv_sec, 0);
    EXPECT_EQ(record.getTimestamp().tv_nsec, 0);
    EXPECT_FALSE(record.isShowScrollbar());
    EXPECT_EQ(record.getDuration(), 0.0);
    EXPECT_EQ(record.getPopulation(), 0u);
    EXPECT_EQ(record.getMediaContentSize(), 0.0);
    // An unknown width is -1, while duration, population and content size fall back on 0. A caller
    // that lays out media has to test for the negative value.
    EXPECT_EQ(record.getMediaWidth(), -1.0);
    EXPECT_EQ(record.getDescription(), nullptr);
    EXPECT_EQ(record.getHyperLinks(), nullptr);
    EXPECT_EQ(record.getFeature(), nullptr);
    EXPECT_EQ(record.getLogo(), nullptr);
    EXPECT_EQ(record.getAuthor(), nullptr);
    EXPECT_EQ(record.getCredit(), nullptr);
    EXPECT_EQ(record.getContentLink(), nullptr);
    EXPECT_EQ(record.getAdditinalIconLink(), nullptr);
    EXPECT_EQ(record.getFullLogo(), nullptr);
    EXPECT_EQ(record.getHref(), "");
}

TEST(MediaInformationTest, BuiltFromSeparateValues) {
    HyperLink* logo = new HyperLink("logo", "http://l/", 1);
    HyperLink* link = new HyperLink("more", "http://m/", 2);
    Credit* credit = new Credit(3.5, 3);
    // The test hands over the strings, links and credit and frees none of them itself. The null
    // stands for the author and is allowed. No template is passed, and the record reports PHOTO.
    MediaInformation record(7, "Title", {new std::string("line 1"), new std::string("line 2")},
                            {link}, timespec{100, 5}, true, logo, nullptr, 12.5, credit, 1ULL << 63,
                            MediaInformation::TIMING_HOVERED, MediaInformation::MODE_OVERLAY);
    EXPECT_EQ(record.getTemplateIndex(), MediaInformation::PHOTO);
    EXPECT_EQ(record.getTitle(), "Title");
    ASSERT_NE(record.getDescription(), nullptr);
    ASSERT_EQ(record.getDescription()->getSize(), 2u);
    EXPECT_EQ(record.getDescription()->getString(1), "line 2");
    ASSERT_NE(record.getHyperLinks(), nullptr);
    EXPECT_EQ(record.getHyperLinks()->getHyperLink(0), link);
    EXPECT_EQ(record.getTimestamp().tv_sec, 100);
    EXPECT_TRUE(record.isShowScrollbar());
    EXPECT_EQ(record.getLogo(), logo);
    EXPECT_EQ(record.getAuthor(), nullptr);
    EXPECT_EQ(record.getDuration(), 12.5);
    EXPECT_EQ(record.getCredit(), credit);
    EXPECT_EQ(record.getPopulation(), 1ULL << 63);
}

TEST(StreamAndEventTest, CarryWhatTheyAreGiven) {
    InformationObject info;
    MediaInformation record(1, info, MediaInformation::PHOTO, MediaInformation::TIMING_HOVERED,
                            MediaInformation::MODE_OVERLAY);
    FileMediaInputStream stream("/tmp/a.png", 4, &record, true);
    // The getters are called through the base class, since that is the view that code without
    // knowledge of the concrete stream has.
    const MediaInputStream& base = stream;
    EXPECT_EQ(base.getType(), UUID::FILE_MEDIA_INPUT_STREAM);
    EXPECT_EQ(base.getId(), 4u);
    EXPECT_TRUE(base.isPreviewed());
    EXPECT_EQ(base.getMediaType(), 0);
    EXPECT_EQ(base.getMediaInformation(), &record);
    EXPECT_EQ(base.getHref(), "/tmp/a.png");

    unsigned char preview = 1;
    MediaSourceEvent event(MediaSourceEvent::REQUEST_MEDIA, &record, 3, &preview);
    // The bare number pins the value of REQUEST_MEDIA, so renumbering the enumeration shows up
    // here.
    EXPECT_EQ(event.getType(), 5);
    EXPECT_EQ(event.getMediaInformation(), &record);
    EXPECT_EQ(event.getId(), 3u);
    // The event carries the address and no copy of the data, so preview must stay alive as long as
    // the event is in use.
    EXPECT_EQ(event.getData(), &preview);

    MediaSourceWaitEvent wait;
    EXPECT_EQ(wait.getType(), MediaSourceEvent::WAIT);
    EXPECT_FALSE(wait.isDone());
    wait.markDone();
    EXPECT_TRUE(wait.isDone());
    // With a single thread nobody could wake this call later. It must return at once because the
    // event is already marked, or the test would hang.
    wait.waitDone();
}

}  // namespace
