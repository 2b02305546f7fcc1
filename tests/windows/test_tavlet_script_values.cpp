// The script values of a function call: list, integer and string, their
// interfaces and their reference counts.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tavlet_script_values.h"

namespace {

// The count an object holds right now, read through AddRef/Release.
ULONG CountOf(IUnknown* object) {
    // Release returns the count left after the drop, so the pair gives back the count from before
    // the call. The number is exact only while no other thread changes it, and the object must
    // still be alive.
    object->AddRef();
    return object->Release();
}

// One created object with its label for failure messages and the identifier of the interface it
// must answer besides IUnknown. The pointer is raw: copying or dropping a Made changes no count,
// so the reference has to be released by hand.
struct Made {
    const char* name;
    IUnknown* object;
    IID own;
};

// Each pointer handed back still carries the creator's reference. The creations are checked with
// EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<Made> OneOfEach() {
    ITSList* list = nullptr;
    ITSInteger* integer = nullptr;
    ITSString* text = nullptr;
    EXPECT_EQ(S_OK, OBCreateScriptList(&list));
    EXPECT_EQ(S_OK, OBCreateScriptInteger(&integer, 7));
    EXPECT_EQ(S_OK, OBCreateScriptString(&text, "abc"));
    return {{"list", list, IID_ITSList}, {"integer", integer, IID_ITSInteger}, {"string", text, IID_ITSString}};
}

TEST(ScriptValues, EachAnswersItsOwnInterfaceAndIUnknownWithOnePointerAndNothingElse) {
    const IID others[] = {IID_ITSList, IID_ITSInteger, IID_ITSString};
    for (const Made& made : OneOfEach()) {
        SCOPED_TRACE(made.name);
        EXPECT_EQ(1u, CountOf(made.object)) << "the creator holds the only reference";

        void* own = nullptr;
        void* unknown = nullptr;
        ASSERT_EQ(S_OK, made.object->QueryInterface(made.own, &own));
        ASSERT_EQ(S_OK, made.object->QueryInterface(IID_IUnknown, &unknown));
        // The two queries add two references to the creator's one, hence 3 below. The equal
        // addresses also allow the void pointers to be cast straight to IUnknown for their
        // release.
        EXPECT_EQ(own, unknown);
        EXPECT_EQ(3u, CountOf(made.object));

        for (const IID& other : others) {
            if (other == made.own) continue;
            // The out pointer starts at a known address that is not null, so a cleared pointer
            // would show as well as a written one. Callers must go by the result code, not by a
            // null test.
            void* out = &own;
            EXPECT_EQ(E_NOINTERFACE, made.object->QueryInterface(other, &out));
            EXPECT_EQ(&own, out) << "a refused query leaves the out pointer alone";
        }
        static_cast<IUnknown*>(own)->Release();
        static_cast<IUnknown*>(unknown)->Release();
        // The two releases above take the count from 3 to 1, so 0 here also shows that the refused
        // queries took no reference.
        EXPECT_EQ(0u, made.object->Release());
    }
}

TEST(ScriptValues, ReferenceCountsHoldUnderThreadsTakingAndDroppingAtOnce) {
    ITSString* text = nullptr;
    ASSERT_EQ(S_OK, OBCreateScriptString(&text, "shared"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda copies the raw pointer without a reference of its own. The creator's
        // reference keeps the count at 1 or more, so none of the 400,000 balanced pairs can end
        // the object, and an update lost between threads would show after the join.
        threads.emplace_back([text] {
            for (int i = 0; i < 100000; ++i) {
                text->AddRef();
                text->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(1u, CountOf(text));
    const char* value = nullptr;
    ASSERT_EQ(S_OK, text->GetValue(&value));
    EXPECT_STREQ("shared", value);
    EXPECT_EQ(0u, text->Release());
}

TEST(ScriptList, ItemsKeepTheirOrderAndAreReachedThroughTheirOwnQuery) {
    ITSList* list = nullptr;
    ITSString* name = nullptr;
    ITSInteger* argument = nullptr;
    ASSERT_EQ(S_OK, OBCreateScriptList(&list));
    ASSERT_EQ(S_OK, OBCreateScriptString(&name, "onPress"));
    ASSERT_EQ(S_OK, OBCreateScriptInteger(&argument, 0));
    ASSERT_EQ(S_OK, list->AddItem(name));
    ASSERT_EQ(S_OK, list->AddItem(argument));

    ULONG count = 0;
    ASSERT_EQ(S_OK, list->GetCount(&count));
    EXPECT_EQ(2u, count);

    ITSString* first = nullptr;
    ASSERT_EQ(S_OK, list->GetItem(0, IID_ITSString, reinterpret_cast<void**>(&first)));
    EXPECT_EQ(name, first);
    first->Release();

    // The item's own refusal comes back, and so does its pointer untouched.
    void* out = &count;
    EXPECT_EQ(E_NOINTERFACE, list->GetItem(1, IID_ITSString, &out));
    EXPECT_EQ(&count, out);
    // With count at 2 this is the first index past the end, and 0xFFFFFFFF would be -1 if the
    // index were taken as signed. A bad index gives E_FAIL, a wrong interface E_NOINTERFACE.
    EXPECT_EQ(E_FAIL, list->GetItem(count, IID_IUnknown, &out));
    EXPECT_EQ(E_FAIL, list->GetItem(0xFFFFFFFFu, IID_IUnknown, &out));
    EXPECT_EQ(&count, out);

    EXPECT_EQ(E_INVALIDARG, list->AddItem(nullptr));
    ASSERT_EQ(S_OK, list->GetCount(&count));
    EXPECT_EQ(2u, count);

    list->Release();
    name->Release();
    argument->Release();
}

TEST(ScriptList, HoldsOneReferencePerEntryAndDropsEachOnceWhenItEnds) {
    ITSList* list = nullptr;
    ITSInteger* twice = nullptr;
    ITSString* once = nullptr;
    ASSERT_EQ(S_OK, OBCreateScriptList(&list));
    ASSERT_EQ(S_OK, OBCreateScriptInteger(&twice, 5));
    ASSERT_EQ(S_OK, OBCreateScriptString(&once, "x"));
    ASSERT_EQ(S_OK, list->AddItem(twice));
    ASSERT_EQ(S_OK, list->AddItem(once));
    ASSERT_EQ(S_OK, list->AddItem(twice));

    ULONG count = 0;
    ASSERT_EQ(S_OK, list->GetCount(&count));
    EXPECT_EQ(3u, count);
    // An object added twice is not merged into one entry: 1 for the creator plus 2 for the entries
    // makes 3, against 1 + 1 = 2 for the string.
    EXPECT_EQ(3u, CountOf(twice));
    EXPECT_EQ(2u, CountOf(once));

    ITSInteger* last = nullptr;
    ASSERT_EQ(S_OK, list->GetItem(2, IID_ITSInteger, reinterpret_cast<void**>(&last)));
    EXPECT_EQ(twice, last);
    // Without this release the count would still be 2 after the list has ended.
    last->Release();

    EXPECT_EQ(0u, list->Release());
    EXPECT_EQ(1u, CountOf(twice));
    EXPECT_EQ(1u, CountOf(once));
    twice->Release();
    once->Release();
}

TEST(ScriptString, KeepsItsOwnCopyAndCountsItsBytes) {
    struct Case {
        const char* made;
        const char* set;
        const char* expected;
    } cases[] = {
        {nullptr, "abc", "abc"},
        {"abc", nullptr, ""},
        {"", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // five bytes, three characters
        {"long enough to live on the heap of the string", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ITSString* text = nullptr;
        ASSERT_EQ(S_OK, OBCreateScriptString(&text, c.made));
        const char* value = nullptr;
        ASSERT_EQ(S_OK, text->GetValue(&value));
        EXPECT_STREQ(c.made ? c.made : "", value);

        // Only the set texts are copied here, at most five bytes and the terminator; the long text
        // goes to the creator directly.
        char given[64];
        std::strcpy(given, c.set ? c.set : "");
        ASSERT_EQ(S_OK, text->SetValue(c.set ? given : nullptr));
        // A string that kept the pointer would now read "#bc" for "abc".
        given[0] = '#';  // the caller's buffer is not the value
        ASSERT_EQ(S_OK, text->GetValue(&value));
        EXPECT_STREQ(c.expected, value);
        // No case has 99 bytes, so a GetLength that wrote nothing would fail.
        ULONG length = 99;
        ASSERT_EQ(S_OK, text->GetLength(&length));
        EXPECT_EQ(std::strlen(c.expected), length);
        text->Release();
    }

    ITSString* text = nullptr;
    ASSERT_EQ(S_OK, OBCreateScriptString(&text, "abc"));
    EXPECT_EQ(E_INVALIDARG, text->GetValue(nullptr));
    text->Release();
}

TEST(ScriptInteger, HoldsEveryThirtyTwoBitValue) {
    static_assert(sizeof(LONG) == 4, "script integers are 32-bit");
    for (LONG value : {0, -1, 66, INT32_MIN, INT32_MAX}) {
        ITSInteger* integer = nullptr;
        ASSERT_EQ(S_OK, OBCreateScriptInteger(&integer, value));
        // None of the values is 1, so a GetValue that left the variable alone would be noticed.
        LONG read = 1;
        ASSERT_EQ(S_OK, integer->GetValue(&read));
        EXPECT_EQ(value, read);
        ASSERT_EQ(S_OK, integer->SetValue(-value / 2));
        ASSERT_EQ(S_OK, integer->GetValue(&read));
        EXPECT_EQ(-value / 2, read);
        integer->Release();
    }
}

TEST(ScriptValues, CreatorsRefuseAMissingOutPointer) {
    EXPECT_EQ(E_INVALIDARG, OBCreateScriptList(nullptr));
    EXPECT_EQ(E_INVALIDARG, OBCreateScriptInteger(nullptr, 1));
    EXPECT_EQ(E_INVALIDARG, OBCreateScriptString(nullptr, "a"));
}

}  // namespace
