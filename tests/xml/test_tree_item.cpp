// Tree items and named values.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ob_tree_item.h"

namespace {

// A content object that records when it is destroyed.
class Probe : public IUnknown {
public:
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) return OBAnswerInterface<IUnknown>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

private:
    virtual ~Probe() { *m_destroyed = true; }
    LONG m_nRef = 0;
    bool* m_destroyed;
};

std::string NameOf(ITreeItem* item) {
    const char* name = nullptr;
    EXPECT_EQ(S_OK, item->GetName(&name));
    return name;
}

std::vector<std::string> ChildNames(ITreeItem* item) {
    std::vector<std::string> names;
    for (UINT i = 0; i < item->GetChildCount(); ++i) {
        CComPtr<ITreeItem> child;
        EXPECT_EQ(S_OK, item->GetChildItem(i, &child));
        names.push_back(NameOf(child));
    }
    return names;
}

std::vector<std::string> StringWalk(INamedValues* values) {
    std::vector<std::string> walk;
    const char* name = nullptr;
    const char* value = nullptr;
    HRESULT hr = values->GetFirstString(&name, &value);
    for (; hr == S_OK; hr = values->GetNextString(&name, &value)) walk.push_back(std::string(name) + "=" + value);
    EXPECT_EQ(E_FAIL, hr);
    return walk;
}

// A store of CNamedValues::Create from names and values, laid out one entry
// after another as a reader lays out an element's attributes.
CNamedValues* MadeInOneBlock(const std::vector<const char*>& strings) {
    std::string entries;
    std::vector<size_t> starts;
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i % 2 == 0) starts.push_back(entries.size());
        entries.append(strings[i], std::strlen(strings[i]) + 1);
    }
    return CNamedValues::Create(entries.data(), entries.size(), starts.data(), starts.size());
}

// Runs `work` on a thread with a stack of `bytes`, far below the usual 8 MiB,
// so that code whose stack grows with the input shows it at once.
void OnSmallStack(size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, bytes));
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0, pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace

TEST(TreeItem, ChildrenInsertAppendAndRemove) {
    CComPtr<ITreeItem> root = new CTreeItem("root");
    CComPtr<ITreeItem> a = new CTreeItem("a");
    CComPtr<ITreeItem> b = new CTreeItem("b");
    CComPtr<ITreeItem> c = new CTreeItem("c");
    CComPtr<ITreeItem> d = new CTreeItem("d");
    EXPECT_EQ(S_OK, root->AddChildItem(a));
    EXPECT_EQ(S_OK, root->AddChildItem(b));
    // An index past the end appends.
    EXPECT_EQ(S_OK, root->InsertChildItem(7, c));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ChildNames(root));
    EXPECT_EQ(S_OK, root->InsertChildItem(0, d));
    EXPECT_EQ((std::vector<std::string>{"d", "a", "b", "c"}), ChildNames(root));

    CComPtr<ITreeItem> stranger = new CTreeItem("x");
    EXPECT_EQ(S_FALSE, root->RemoveChildItem(static_cast<ITreeItem*>(stranger)));
    EXPECT_EQ(4u, root->GetChildCount());
    EXPECT_EQ(S_OK, root->RemoveChildItem(static_cast<ITreeItem*>(a)));
    EXPECT_EQ(S_OK, root->RemoveChildItem(0u));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), ChildNames(root));

    CComPtr<ITreeItem> out;
    EXPECT_EQ(E_FAIL, root->GetChildItem(2, &out));
    EXPECT_EQ(nullptr, out.p);
    EXPECT_EQ(E_FAIL, root->RemoveChildItem(2u));
    EXPECT_EQ(E_INVALIDARG, root->AddChildItem(nullptr));
}

TEST(TreeItem, ChildListsGrowAndKeepTheirOrder) {
    CComPtr<ITreeItem> root = new CTreeItem("root");
    std::vector<CComPtr<ITreeItem>> held;
    std::vector<std::string> expected;
    // Inserts at the front, the middle and the end, well past the first room.
    for (int i = 0; i < 40; ++i) {
        std::string name = "c" + std::to_string(i);
        held.push_back(new CTreeItem(name.c_str()));
        size_t at = i % 3 == 0 ? 0 : i % 3 == 1 ? expected.size() / 2 : expected.size();
        ASSERT_EQ(S_OK, root->InsertChildItem((UINT)at, held.back()));
        expected.insert(expected.begin() + (long)at, name);
    }
    EXPECT_EQ(expected, ChildNames(root));
    for (UINT at : {39u, 0u, 17u}) {
        ASSERT_EQ(S_OK, root->RemoveChildItem(at));
        expected.erase(expected.begin() + at);
    }
    EXPECT_EQ(expected, ChildNames(root));
}

TEST(TreeItem, NamesOfEveryLengthAreKept) {
    const std::string names[] = {"", "a", std::string(14, 'b'), std::string(15, 'c'), std::string(16, 'd'),
                                 std::string(300, 'e')};
    for (const std::string& first : names) {
        CComPtr<ITreeItem> item = new CTreeItem(first.c_str());
        EXPECT_EQ(first, NameOf(item));
        for (const std::string& next : names) {
            ASSERT_EQ(S_OK, item->SetName(next.c_str()));
            EXPECT_EQ(next, NameOf(item));
            // Its own name set again, from where it is kept.
            const char* own = nullptr;
            ASSERT_EQ(S_OK, item->GetName(&own));
            ASSERT_EQ(S_OK, item->SetName(own));
            EXPECT_EQ(next, NameOf(item));
        }
    }
}

TEST(TreeItem, ReferencesHeldOnChildrenAndContent) {
    bool childGone = false;
    bool contentGone = false;
    bool oldContentGone = false;
    ITreeItem* root = new CTreeItem("root");
    root->AddRef();
    {
        // The child is a tree item whose content is a probe, so its
        // destruction shows through the probe.
        CComPtr<ITreeItem> child = new CTreeItem("child");
        child->SetContent(new Probe(&childGone));
        root->AddChildItem(child);
        root->SetContent(new Probe(&oldContentGone));
        CComPtr<IUnknown> content = new Probe(&contentGone);
        root->SetContent(content);
        EXPECT_TRUE(oldContentGone);
        // Setting the held object again keeps it alive.
        root->SetContent(content);
    }
    EXPECT_FALSE(childGone);
    EXPECT_FALSE(contentGone);

    CComPtr<IUnknown> asked;
    EXPECT_EQ(S_OK, root->QueryContentInterface(IID_IUnknown, (void**)&asked));
    void* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, root->QueryContentInterface(IID_ITreeItem, &none));
    EXPECT_EQ(nullptr, none);
    asked = nullptr;

    EXPECT_EQ(0u, root->Release());
    EXPECT_TRUE(childGone);
    EXPECT_TRUE(contentGone);

    CComPtr<ITreeItem> empty = new CTreeItem;
    void* out = nullptr;
    EXPECT_EQ(E_FAIL, empty->QueryContentInterface(IID_IUnknown, &out));
    EXPECT_EQ("", NameOf(empty));
    EXPECT_EQ(S_OK, empty->SetName("named"));
    EXPECT_EQ("named", NameOf(empty));
}

// Far deeper than any stack could hold one frame per level for.
TEST(TreeItem, DeepTreeIsFreedWithoutRecursion) {
    const int depth = 200000;
    bool rootGone = false;
    bool heldGone = false;
    bool leafGone = false;
    ITreeItem* root = new CTreeItem("root");
    root->AddRef();
    root->SetContent(new Probe(&rootGone));
    CComPtr<ITreeItem> held;  // a node half way down, kept by someone else
    ITreeItem* parent = root;
    for (int level = 1; level < depth; ++level) {
        CComPtr<ITreeItem> child = new CTreeItem("n");
        parent->AddChildItem(child);
        if (level == depth / 2) held = child;
        if (level == depth - 1) child->SetContent(new Probe(&leafGone));
        parent = child;  // the tree keeps it alive
    }
    held->SetContent(new Probe(&heldGone));

    ULONG left = 1;
    OnSmallStack(256 * 1024, [&] { left = root->Release(); });
    EXPECT_EQ(0u, left);
    EXPECT_TRUE(rootGone);
    // The held node keeps its subtree.
    EXPECT_FALSE(heldGone);
    EXPECT_FALSE(leafGone);
    ASSERT_EQ(1u, held->GetChildCount());
    OnSmallStack(256 * 1024, [&] { held = nullptr; });
    EXPECT_TRUE(heldGone);
    EXPECT_TRUE(leafGone);
}

TEST(TreeItem, QueryInterface) {
    CComPtr<ITreeItem> item = new CTreeItem;
    void* out = nullptr;
    EXPECT_EQ(S_OK, item->QueryInterface(IID_ITreeItem, &out));
    EXPECT_EQ(static_cast<void*>(item.p), out);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(S_OK, item->QueryInterface(IID_IUnknown, &out));
    static_cast<IUnknown*>(out)->Release();
    out = &out;
    EXPECT_EQ(E_NOINTERFACE, item->QueryInterface(IID_INamedValues, &out));
    EXPECT_EQ(static_cast<void*>(&out), out);  // untouched
}

TEST(NamedValues, StringsWalkInByteOrder) {
    CComPtr<INamedValues> values = new CNamedValues;
    values->SetString("b", "1");
    values->SetString("a", "2");
    values->SetString("B", "3");
    values->SetString("Value", "4");
    values->SetString("align", "5");
    EXPECT_EQ((std::vector<std::string>{"B=3", "Value=4", "a=2", "align=5", "b=1"}), StringWalk(values));

    // Replacing keeps one entry.
    values->SetString("a", "changed");
    EXPECT_EQ((std::vector<std::string>{"B=3", "Value=4", "a=changed", "align=5", "b=1"}), StringWalk(values));

    const char* value = "untouched";
    EXPECT_EQ(E_FAIL, values->GetString("missing", &value));
    EXPECT_STREQ("untouched", value);
    EXPECT_EQ(S_OK, values->GetString("a", &value));
    EXPECT_STREQ("changed", value);
    EXPECT_EQ(E_FAIL, values->RemoveString("missing"));
}

// A store made in one block, emptied in part and grown far past its first
// size, and one of single entries: both hold what a map of the same steps
// holds, whichever list they keep.
TEST(NamedValues, StoresGrowPastTheirFirstListAndShrink) {
    const char* const pairs[] = {"m", "1", "c", "2", "x", "3"};
    CComPtr<CNamedValues> block = MadeInOneBlock({pairs, pairs + 6});
    CComPtr<INamedValues> single = new CNamedValues;
    std::map<std::string, std::string> expected = {{"m", "1"}, {"c", "2"}, {"x", "3"}};
    for (int i = 0; i < 3; ++i) single->SetString(pairs[2 * i], pairs[2 * i + 1]);
    std::vector<INamedValues*> both = {block.p, single.p};
    for (INamedValues* values : both) EXPECT_EQ(S_OK, values->RemoveString("c"));
    expected.erase("c");
    for (int i = 0; i < 70; ++i) {
        const std::string name = "n" + std::to_string((i * 37) % 70), value = std::to_string(i);
        for (INamedValues* values : both) values->SetString(name.c_str(), value.c_str());
        expected[name] = value;
        if (i % 9 == 4) {
            const std::string gone = "n" + std::to_string((i * 11) % 70);
            for (INamedValues* values : both) values->RemoveString(gone.c_str());
            expected.erase(gone);
        }
    }
    std::vector<std::string> walk;
    for (const auto& entry : expected) walk.push_back(entry.first + "=" + entry.second);
    EXPECT_EQ(walk, StringWalk(block));
    EXPECT_EQ(walk, StringWalk(single));
}

// A store whose block is about as large as 16-bit offsets reach, on either
// side: every entry is found, walked and removed as in a small one.
TEST(NamedValues, BlocksOnEitherSideOfTheNarrowOffsetsReach) {
    for (size_t length : {size_t(65000), size_t(65511), size_t(65512), size_t(65513), size_t(65535), size_t(70000)}) {
        SCOPED_TRACE(length);
        const std::string large(length, 'v');
        CComPtr<CNamedValues> block = MadeInOneBlock({"c", "3", "a", large.c_str(), "b", "2", "d", "4"});
        EXPECT_EQ((std::vector<std::string>{"a=" + large, "b=2", "c=3", "d=4"}), StringWalk(block));
        const char* value = nullptr;
        ASSERT_EQ(S_OK, block->GetString("d", &value));
        EXPECT_STREQ("4", value);
        EXPECT_EQ(S_OK, block->RemoveString("b"));
        ASSERT_EQ(S_OK, block->GetString("c", &value));
        EXPECT_STREQ("3", value);
        EXPECT_EQ((std::vector<std::string>{"a=" + large, "c=3", "d=4"}), StringWalk(block));
        block->SetString("e", "5");
        EXPECT_EQ((std::vector<std::string>{"a=" + large, "c=3", "d=4", "e=5"}), StringWalk(block));
    }
}

// The last reference to an item or a store frees it; one held elsewhere
// keeps it, and the count each release answers is what is left.
TEST(NamedValues, ReleaseAnswersTheReferencesLeft) {
    bool gone = false;
    CTreeItem* item = new CTreeItem("item");
    CNamedValues* values = new CNamedValues;
    EXPECT_EQ(1u, item->AddRef());
    EXPECT_EQ(1u, values->AddRef());
    EXPECT_EQ(2u, values->AddRef());
    item->SetContent(values);  // the third
    item->SetContent(new Probe(&gone));
    EXPECT_EQ(1u, values->Release());
    values->SetString("kept", "yes");
    const char* value = nullptr;
    EXPECT_EQ(S_OK, values->GetString("kept", &value));
    EXPECT_STREQ("yes", value);
    EXPECT_EQ(0u, values->Release());
    EXPECT_EQ(2u, item->AddRef());
    EXPECT_EQ(1u, item->Release());
    EXPECT_FALSE(gone);
    EXPECT_EQ(0u, item->Release());
    EXPECT_TRUE(gone);
}

TEST(NamedValues, NumbersAndStringsAreSeparate) {
    CComPtr<INamedValues> values = new CNamedValues;
    values->SetDWORD("x", 0xFFFFFFFFu);
    values->SetString("x", "text");
    values->SetDWORD("w", 7);

    DWORD number = 0;
    EXPECT_EQ(S_OK, values->GetDWORD("x", &number));
    EXPECT_EQ(0xFFFFFFFFu, number);
    const char* name = nullptr;
    EXPECT_EQ(S_OK, values->GetFirstDWORD(&name, &number));
    EXPECT_STREQ("w", name);
    EXPECT_EQ(7u, number);
    EXPECT_EQ(S_OK, values->GetNextDWORD(&name, &number));
    EXPECT_STREQ("x", name);
    EXPECT_EQ(E_FAIL, values->GetNextDWORD(&name, &number));
    EXPECT_EQ((std::vector<std::string>{"x=text"}), StringWalk(values));

    EXPECT_EQ(S_OK, values->RemoveDWORD("x"));
    EXPECT_EQ(E_FAIL, values->GetDWORD("x", &number));
    EXPECT_EQ((std::vector<std::string>{"x=text"}), StringWalk(values));

    EXPECT_EQ(S_OK, values->Clear());
    EXPECT_EQ(E_FAIL, values->GetNextDWORD(&name, &number));
    EXPECT_EQ(E_FAIL, values->GetFirstDWORD(&name, &number));
    EXPECT_EQ((std::vector<std::string>{}), StringWalk(values));
}

// A store made in one block takes numbers and moved values like any other:
// its strings stay where they were and walk as before.
TEST(NamedValues, NumbersAndMovedValuesOnAStoreOfOneBlock) {
    CComPtr<CNamedValues> block = MadeInOneBlock({"b", "2", "a", "1", "c", "3"});
    const char* kept = nullptr;
    ASSERT_EQ(S_OK, block->GetString("c", &kept));
    EXPECT_EQ(S_OK, block->SetDWORD("n", 5));
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=2", "c=3"}), StringWalk(block));
    block->SetString("b", "a value longer than its room");
    block->SetDWORD("m", 6);
    DWORD number = 0;
    const char* name = nullptr;
    EXPECT_EQ(S_OK, block->GetFirstDWORD(&name, &number));
    EXPECT_STREQ("m", name);
    EXPECT_EQ(6u, number);
    EXPECT_EQ(S_OK, block->GetDWORD("n", &number));
    EXPECT_EQ(5u, number);
    block->SetString("d", "4");
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=a value longer than its room", "c=3", "d=4"}), StringWalk(block));
    const char* again = nullptr;
    ASSERT_EQ(S_OK, block->GetString("c", &again));
    EXPECT_EQ(kept, again);
    EXPECT_EQ(S_OK, block->RemoveDWORD("n"));
    EXPECT_EQ(E_FAIL, block->GetDWORD("n", &number));
    EXPECT_EQ(S_OK, block->Clear());
    EXPECT_EQ(E_FAIL, block->GetDWORD("m", &number));
    EXPECT_EQ((std::vector<std::string>{}), StringWalk(block));
}

TEST(NamedValues, RemovingTheEntryUnderTheCursorEndsTheWalk) {
    CComPtr<INamedValues> values = new CNamedValues;
    values->SetString("a", "1");
    values->SetString("b", "2");
    values->SetString("c", "3");
    values->SetDWORD("n", 1);
    values->SetDWORD("m", 2);
    const char* name = nullptr;
    const char* value = nullptr;
    DWORD number = 0;
    ASSERT_EQ(S_OK, values->GetFirstString(&name, &value));  // the cursor is now on "b"
    ASSERT_EQ(S_OK, values->GetFirstDWORD(&name, &number));  // and here on "n"
    EXPECT_EQ(S_OK, values->RemoveString("b"));
    EXPECT_EQ(S_OK, values->RemoveDWORD("n"));
    EXPECT_EQ(E_FAIL, values->GetNextString(&name, &value));
    EXPECT_EQ(E_FAIL, values->GetNextDWORD(&name, &number));
    EXPECT_EQ((std::vector<std::string>{"a=1", "c=3"}), StringWalk(values));

    // Removing some other entry leaves the walk going.
    ASSERT_EQ(S_OK, values->GetFirstString(&name, &value));
    EXPECT_EQ(S_OK, values->RemoveString("a"));
    EXPECT_EQ(S_OK, values->GetNextString(&name, &value));
    EXPECT_STREQ("c", name);
}

TEST(NamedValues, CursorFollowsItsEntryWhileOthersAreAdded) {
    CComPtr<INamedValues> values = new CNamedValues;
    values->SetString("b", "1");
    values->SetString("d", "2");
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(S_OK, values->GetFirstString(&name, &value));
    EXPECT_STREQ("b", name);  // the cursor is now on "d"
    values->SetString("a", "0");  // before the cursor's entry: not walked
    values->SetString("c", "0");
    values->SetString("e", "x");  // after it: walked
    values->SetString("d", "3");  // replaced in place
    std::vector<std::string> rest;
    while (values->GetNextString(&name, &value) == S_OK) rest.push_back(std::string(name) + "=" + value);
    EXPECT_EQ((std::vector<std::string>{"d=3", "e=x"}), rest);

    // A pointer to a stored text stays valid while other entries come and go.
    const char* kept = nullptr;
    values->SetString("keep", "a text longer than any short-string buffer");
    ASSERT_EQ(S_OK, values->GetString("keep", &kept));
    for (int i = 0; i < 100; ++i) values->SetString(("k" + std::to_string(i)).c_str(), "v");
    values->RemoveString("a");
    const char* again = nullptr;
    ASSERT_EQ(S_OK, values->GetString("keep", &again));
    EXPECT_EQ(kept, again);
    EXPECT_STREQ("a text longer than any short-string buffer", kept);
}

TEST(NamedValues, StringsSetInOneBlockBehaveLikeSingleOnes) {
    const char* const pairs[] = {"pos", "10,0,200,40", "a", "short", "Value", "a text longer than its neighbours"};
    CComPtr<CNamedValues> block = MadeInOneBlock({pairs, pairs + 6});
    CComPtr<INamedValues> single = new CNamedValues;
    for (int i = 0; i < 3; ++i) single->SetString(pairs[2 * i], pairs[2 * i + 1]);
    EXPECT_EQ(StringWalk(single), StringWalk(block));
    EXPECT_EQ((std::vector<std::string>{"Value=a text longer than its neighbours", "a=short", "pos=10,0,200,40"}),
              StringWalk(block));

    // Values shorter and longer than the room they were given, a new name
    // before the others and a removed one; the remaining texts stay put.
    const char* kept = nullptr;
    ASSERT_EQ(S_OK, block->GetString("pos", &kept));
    const char* name = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(S_OK, block->GetFirstString(&name, &value));
    std::vector<INamedValues*> both = {block.p, single.p};
    for (INamedValues* values : both) {
        values->SetString("a", "s");
        values->SetString("Value", "a text that no longer fits where the first one was");
        values->SetString("A", "new");
    }
    EXPECT_EQ(S_OK, block->GetNextString(&name, &value));  // the cursor stayed on its entry
    EXPECT_STREQ("a", name);
    EXPECT_STREQ("s", value);
    for (INamedValues* values : both) {
        values->RemoveString("a");
        values->SetString("a", "back");
    }
    EXPECT_EQ(StringWalk(single), StringWalk(block));
    const char* again = nullptr;
    ASSERT_EQ(S_OK, block->GetString("pos", &again));
    EXPECT_EQ(kept, again);
    EXPECT_STREQ("10,0,200,40", kept);

    // A value set from its own text, whole or in part.
    ASSERT_EQ(S_OK, block->GetString("Value", &value));
    block->SetString("Value", value);
    block->SetString("Value", value + 7);
    ASSERT_EQ(S_OK, block->GetString("pos", &value));
    block->SetString("pos", value + 3);
    EXPECT_EQ((std::vector<std::string>{"A=new", "Value=that no longer fits where the first one was", "a=back",
                                         "pos=0,200,40"}),
              StringWalk(block));

    // A name given twice is added one by one: the later value wins.
    CComPtr<CNamedValues> repeated = MadeInOneBlock({"b", "1", "c", "2", "b", "3"});
    EXPECT_EQ((std::vector<std::string>{"b=3", "c=2"}), StringWalk(repeated));
    repeated->SetString("b", "a longer text");
    EXPECT_EQ((std::vector<std::string>{"b=a longer text", "c=2"}), StringWalk(repeated));

    // Cleared, the store takes single entries again.
    EXPECT_EQ(S_OK, block->Clear());
    EXPECT_EQ((std::vector<std::string>{}), StringWalk(block));
    for (int i = 0; i < 3; ++i) block->SetString(pairs[2 * i], pairs[2 * i + 1]);
    EXPECT_EQ((std::vector<std::string>{"Value=a text longer than its neighbours", "a=short", "pos=10,0,200,40"}),
              StringWalk(block));
}
