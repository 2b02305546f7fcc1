// The component environment of the menu manager: registry, component
// creation by role and type, and the plug-in loader with real libraries.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "OBGlobalService.h"
#include "OBGuids.h"
#include "env_test_support.h"
#include "test_plugin_api.h"

namespace {

// These tests drive a menu manager through its public calls: the registry first, then creation by
// role and type, then enumeration and loading of plug-ins. CCounted objects make the registry's
// work visible, since their count shows who holds a reference and their log shows when each one
// dies. ComponentEnvironmentTest gives each test its own manager, and PluginLoaderTest adds a
// folder of good and bad libraries before the test calls LoadPlugins. The loader tests call Close
// themselves, while TearDown only drops the fixture's reference to the manager.
OB_DEFINE_GUID(Domain_TestA, 0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);
OB_DEFINE_GUID(Domain_TestB, 0x11111111, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02);
OB_DEFINE_GUID(IID_ITestCounted, 0x22222222, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01);

// An object that reports its count and, when destroyed, appends its tag to
// a log and may call back into the environment.
class CCounted : public IUnknown {
public:
    // The count starts at 0, not 1, so a new object belongs to nobody until a CComPtr or the
    // registry takes it. `log` may be null; otherwise it is borrowed and must outlive the object.
    CCounted(char tag, std::string* log) : m_tag(tag), m_log(log) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Both interfaces get the same IUnknown face. For any other id `out` is not written, which
        // LookupAnswers relies on.
        if (iid == IID_ITestCounted || iid == IID_IUnknown) return OBAnswerInterface<IUnknown>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because m_nRef is gone once `delete this` has run.
        LONG n = InterlockedDecrement(&m_nRef);
        if (n == 0) {
            // The callback runs while the object is still whole, and before its tag is logged.
            if (m_onDestroy) m_onDestroy();
            if (m_log) *m_log += m_tag;
            delete this;
        }
        return (ULONG)n;
    }
    // A plain read, exact only while no other thread changes the count. The concurrent test
    // therefore reads `stable` after all its threads have been joined.
    LONG Count() const { return m_nRef; }
    std::function<void()> m_onDestroy;

private:
    // Private, so Release is the only way to destroy an object; one on the stack would not
    // compile.
    virtual ~CCounted() = default;
    LONG m_nRef = 0;
    char m_tag;
    std::string* m_log;
};

class ComponentEnvironmentTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A test that releases the manager itself must set the pointer to null, or this would be a
        // second release.
        if (manager) manager->Release();
    }
    // Declared before `manager`, so the folder is constructed before the manager is created and
    // destroyed after TearDown has released it.
    CScratchFolder scratch;
    CTestMenuManager* manager = CTestMenuManager::Create();
};

}  // namespace

TEST_F(ComponentEnvironmentTest, RegisterHoldsOneReferenceAndRefusesATakenDomain) {
    CComPtr<CCounted> first(new CCounted('1', nullptr));
    CComPtr<CCounted> second(new CCounted('2', nullptr));
    EXPECT_EQ(manager->Register(Domain_TestA, first), S_OK);
    // One reference is held by `first`, the other by the registry.
    EXPECT_EQ(first->Count(), 2);
    EXPECT_EQ(manager->Register(Domain_TestA, second), E_FAIL);
    // The refused object keeps only the reference of `second`, so a failed Register leaks nothing.
    EXPECT_EQ(second->Count(), 1);
    // Domain_TestB is still free here, so the refusal can only come from the null object.
    EXPECT_EQ(manager->Register(Domain_TestB, nullptr), E_INVALIDARG);

    IUnknown* found = nullptr;
    ASSERT_EQ(manager->Lookup(Domain_TestA, IID_ITestCounted, reinterpret_cast<void**>(&found)), S_OK);
    EXPECT_EQ(found, static_cast<IUnknown*>(first.p));
    // Now `first`, the registry and `found` each hold one. `found` is a raw pointer and has to be
    // released by hand.
    EXPECT_EQ(first->Count(), 3);
    found->Release();

    EXPECT_EQ(manager->Unregister(Domain_TestA), S_OK);
    EXPECT_EQ(first->Count(), 1);
    // S_FALSE answers both a domain already removed and one never registered. It is a success
    // code, so SUCCEEDED could not tell it from S_OK.
    EXPECT_EQ(manager->Unregister(Domain_TestA), S_FALSE);
    EXPECT_EQ(manager->Unregister(Domain_TestB), S_FALSE);
}

TEST_F(ComponentEnvironmentTest, LookupAnswers) {
    CComPtr<CCounted> object(new CCounted('o', nullptr));
    manager->Register(Domain_TestA, object);
    // A marker that is neither null nor a real address, never dereferenced: it shows whether a
    // failed Lookup writes to the out-pointer at all.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(manager->Lookup(Domain_TestB, IID_IUnknown, &out), E_FAIL);
    // The object's own answer, not the registry's, and the out-pointer untouched.
    EXPECT_EQ(manager->Lookup(Domain_TestA, IID_IOBAppSettings, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    // Still `object` and the registry: neither failed Lookup left a reference behind.
    EXPECT_EQ(object->Count(), 2);
}

TEST_F(ComponentEnvironmentTest, DestroyingTheManagerReleasesEntriesLastRegisteredFirst) {
    std::string log;
    for (char tag : {'a', 'b', 'c'}) {
        // The smart pointer ends with each round, leaving the registry as the only owner.
        // Otherwise the manager's end would not destroy the objects and the log would stay empty.
        CComPtr<CCounted> object(new CCounted(tag, &log));
        GUID domain = Domain_TestA;
        // The tag makes the domains distinct: 'a' gives a last byte of 0x61, 'b' 0x62 and 'c'
        // 0x63.
        domain.Data4[7] = (uint8_t)tag;
        manager->Register(domain, object);
    }
    EXPECT_EQ(log, "");
    manager->Release();
    // Keeps TearDown from releasing the manager again.
    manager = nullptr;
    EXPECT_EQ(log, "cba");
}

TEST_F(ComponentEnvironmentTest, ObjectsMayUseTheRegistryWhileBeingReleasedByIt) {
    // The registry must not hold its lock while it releases an entry.
    CComPtr<CCounted> other(new CCounted('x', nullptr));
    manager->Register(Domain_TestB, other);
    std::string log;
    // Deliberately a raw pointer: the registry's reference is the only one, so Unregister destroys
    // the object. With a CComPtr here the count would only fall to 1 and the callback would not
    // run in time.
    CCounted* object = new CCounted('r', &log);
    // A value Lookup is not expected to give, so a callback that never ran is noticed below.
    HRESULT seenByDestructor = E_NOTIMPL;
    // Capturing by reference works because the callback runs inside the Unregister call below,
    // while these locals are alive.
    object->m_onDestroy = [&] {
        CComPtr<IUnknown> found;
        seenByDestructor = manager->Lookup(Domain_TestB, IID_IUnknown, reinterpret_cast<void**>(&found));
        // `found` still holds `other` at this point and lets go when the callback ends, which
        // leaves the count of 1 checked last.
        manager->Unregister(Domain_TestB);
    };
    manager->Register(Domain_TestA, object);
    EXPECT_EQ(manager->Unregister(Domain_TestA), S_OK);
    EXPECT_EQ(log, "r");
    EXPECT_EQ(seenByDestructor, S_OK);
    EXPECT_EQ(other->Count(), 1);
}

TEST_F(ComponentEnvironmentTest, RegistryStaysConsistentUnderConcurrentUse) {
    CComPtr<CCounted> stable(new CCounted('s', nullptr));
    manager->Register(Domain_TestA, stable);
    std::atomic<bool> stop{false};
    std::atomic<int> lookupFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // `t` is captured by value, since the loop changes it while the threads are running.
        threads.emplace_back([&, t] {
            CComPtr<CCounted> mine(new CCounted('m', nullptr));
            GUID domain = Domain_TestB;
            // Each writer gets a domain of its own, with Data1 0x11111111, 0x11111112 or
            // 0x11111113. As no two compete, every Register and Unregister has to succeed.
            domain.Data1 += (uint32_t)t;
            for (int i = 0; i < 2000; ++i) {
                EXPECT_EQ(manager->Register(domain, mine), S_OK);
                EXPECT_EQ(manager->Unregister(domain), S_OK);
            }
            EXPECT_EQ(mine->Count(), 1);
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            // Declared inside the loop so that each round gives its reference back; the final
            // count of 2 depends on it.
            CComPtr<IUnknown> found;
            if (manager->Lookup(Domain_TestA, IID_IUnknown, reinterpret_cast<void**>(&found)) != S_OK) ++lookupFailures;
        }
    });
    // The three writers are joined first, so the reader, last in the vector, keeps looking up for
    // as long as they run. `stop` has to be set before the reader is joined, or the join would
    // never return.
    for (int t = 0; t < 3; ++t) threads[t].join();
    stop = true;
    threads.back().join();
    EXPECT_EQ(lookupFailures.load(), 0);
    EXPECT_EQ(stable->Count(), 2);
}

TEST_F(ComponentEnvironmentTest, SettingsServiceIsMadeForApplicationToolsTypeZero) {
    // A raw pointer, so that the test can see the counts Release returns.
    IOBAppSettingsEx* settings = nullptr;
    ASSERT_EQ(manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                       reinterpret_cast<void**>(&settings)),
              S_OK);
    ASSERT_NE(settings, nullptr);
    settings->SetString("Language", "de_DE");
    EXPECT_STREQ(settings->GetString("Language", ""), "de_DE");
    // The caller holds the only reference.
    settings->AddRef();
    // One AddRef and one Release cancel out, so a result of 1 means the count was 1 on arrival.
    EXPECT_EQ(settings->Release(), 1u);
    EXPECT_EQ(settings->Release(), 0u);
}

TEST_F(ComponentEnvironmentTest, BuiltInTableCreatesNothingElseWithoutMediaComponents) {
    // Roles and types that must fail when no plug-in is loaded. Domain_TestA serves as a role that
    // is not one of the named ones.
    struct {
        GUID role;
        DWORD type;
    } cases[] = {
        {OBRoleID_ApplicationTools, 1}, {OBRoleID_Navigator, 7}, {OBRoleID_Navigator, 8}, {OBRoleID_Navigator, 10},
        {OBRoleID_Navigator, 9},        {OBRoleID_Decoder, 0},   {OBRoleID_Decoder, 1},   {OBRoleID_Decoder, 2},
        {OBRoleID_Decoder, 11},         {OBRoleID_IO, 2},        {OBRoleID_IO, 4},        {OBRoleID_Render, 1},
        {OBRoleID_Render, 2},           {OBRoleID_Render, 3},    {OBRoleID_Render, 4},    {Domain_TestA, 0},
    };
    for (const auto& c : cases) {
        // Names the failing row by the first field of its role, in hex, and its type, in decimal.
        SCOPED_TRACE(testing::Message() << std::hex << c.role.Data1 << " type " << std::dec << c.type);
        void* out = nullptr;
        EXPECT_EQ(manager->CreateComponent(c.role, c.type, nullptr, IID_IUnknown, &out), E_FAIL);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ComponentEnvironmentTest, EveryFaceSharesOneObjectAndOneCount) {
    const GUID faces[] = {IID_IOBXmbGuiManager, IID_IOBGraphicObject,       IID_IOBInputConsumer,
                          IID_IOBInputFilter,   IID_IOBCursorControl,       IID_IOBXmbResourceManager,
                          IID_IOBAppEnvironment, IID_IOBPluginCallback,     IID_IUnknown};
    CComPtr<IUnknown> identity;
    ASSERT_EQ(manager->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The manager inherits IUnknown along several paths, so a direct cast would be ambiguous; the
    // path through IOBXmbGuiManager is the one that gives its identity.
    EXPECT_EQ(identity.p, static_cast<IUnknown*>(static_cast<IOBXmbGuiManager*>(manager)));
    for (const GUID& iid : faces) {
        IUnknown* face = nullptr;
        ASSERT_EQ(manager->QueryInterface(iid, reinterpret_cast<void**>(&face)), S_OK);
        // Lives for one round only. Each round goes from 2 references to 4 with `face` and `back`,
        // and is down to 2 again at its end.
        CComPtr<IUnknown> back;
        ASSERT_EQ(face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        EXPECT_EQ(back.p, identity.p);
        EXPECT_EQ(face->Release(), 3u);  // the test's, `identity` and `back`
    }
    void* none = nullptr;
    EXPECT_EQ(manager->QueryInterface(IID_IOBWallpaperControl, &none), E_NOINTERFACE);
}

TEST_F(ComponentEnvironmentTest, EnumPluginsWithoutPluginsIsEmpty) {
    CComPtr<IEnumOBPlugin> enumerator;
    ASSERT_EQ(manager->EnumPlugins(IID_IOBGuiGeneralPlugin, &enumerator), S_OK);
    ASSERT_TRUE(enumerator);
    IOBPlugin* plugin = nullptr;
    // `fetched` starts at 7 so that the 0 expected below must have been written by Next.
    ULONG index = 0, fetched = 7;
    EXPECT_EQ(enumerator->Next(1, &plugin, &index, &fetched), E_FAIL);
    EXPECT_EQ(fetched, 0u);
    // A null out-pointer is accepted and still counts as success.
    EXPECT_EQ(manager->EnumPlugins(IID_IOBGuiGeneralPlugin, nullptr), S_OK);
}

// ---- Plug-in loader --------------------------------------------------------

namespace {

class PluginLoaderTest : public ComponentEnvironmentTest {
protected:
    void SetUp() override {
        // Of the entries made here only alpha, b and factory should stay loaded. The others each
        // break one condition: no entry point, wrong ending, nothing before the ending, not a
        // library, not a file.
        mkdir("Plugins", 0755);
        CopyFile(PLUGIN_ALPHA, "Plugins/alpha.so");
        CopyFile(PLUGIN_BETA, "Plugins/b.so");  // the shortest loadable name
        CopyFile(PLUGIN_FACTORY, "Plugins/factory.so");
        CopyFile(PLUGIN_NOENTRY, "Plugins/noentry.so");
        // A working library under a wrong name: if it were loaded, "factory" would be enumerated
        // more than once.
        CopyFile(PLUGIN_FACTORY, "Plugins/factory.so.bak");
        CopyFile(PLUGIN_FACTORY, "Plugins/.so");
        scratch.Write("Plugins/x.so", "this is not a library\n");
        mkdir("Plugins/folder.so", 0755);
    }

    // The file names the folder yields, in its order.
    static std::vector<std::string> FolderOrder() {
        // readdir promises no sorted order, so the tests read the order from the folder instead of
        // assuming one. The list also holds "." and "..".
        std::vector<std::string> names;
        DIR* dir = opendir("Plugins");
        while (struct dirent* entry = readdir(dir)) names.push_back(entry->d_name);
        closedir(dir);
        return names;
    }

    static std::vector<std::string> Enumerate(IOBXmbGuiManager* manager, REFGUID kind) {
        std::vector<std::string> names;
        CComPtr<IEnumOBPlugin> enumerator;
        manager->EnumPlugins(kind, &enumerator);
        IOBPlugin* plugin = nullptr;
        ULONG index = 0;
        // Next hands over a reference with each plug-in, released at the end of the round. Passing
        // null for the fetched count is allowed.
        while (enumerator->Next(1, &plugin, &index, nullptr) == S_OK) {
            const char* name = nullptr;
            plugin->GetPluginName(&name);
            names.push_back(name);
            // The index is 1 for every plug-in, the second one included, so it is no running
            // position.
            EXPECT_EQ(index, 1u);
            plugin->Release();
        }
        return names;
    }

    static bool IsMapped(const std::string& fileName) {
        // Linux lists a loaded library here with its path. The match is on part of a line, so
        // asking for "factory.so" would also find "factory.so.bak", but not the other way round.
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("/Plugins/" + fileName) != std::string::npos) return true;
        return false;
    }
};

std::string MarkerName(IOBXmbGuiManager* manager, const char* plugin) {
    CComPtr<ITestPluginMarker> marker;
    // Plug-ins are told apart by the first letter only, so "alpha" is looked up under a last byte
    // of 0x61. An empty result means nothing is registered there.
    if (FAILED(manager->Lookup(TestPluginDomain(plugin), IID_ITestPluginMarker, reinterpret_cast<void**>(&marker))))
        return "";
    return marker->PluginName();
}

}  // namespace

TEST_F(PluginLoaderTest, LoadsLibrariesInFolderOrderAndSkipsTheWrongOnes) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->LoadPlugins(), S_OK);
    std::string out = testing::internal::GetCapturedStdout();

    // Only the file that is no library is reported.
    EXPECT_NE(out.find("Load Dll Error: Plugins/x.so\n  => "), std::string::npos);
    EXPECT_EQ(out.find("noentry"), std::string::npos);
    EXPECT_EQ(out.find("folder.so"), std::string::npos);
    EXPECT_FALSE(IsMapped("noentry.so"));
    EXPECT_FALSE(IsMapped("factory.so.bak"));

    // The general plug-ins were started with the manager, in folder order.
    std::vector<std::string> expected;
    for (const std::string& name : FolderOrder()) {
        if (name == "alpha.so") expected.push_back("alpha");
        if (name == "b.so") expected.push_back("beta");
    }
    EXPECT_EQ(Enumerate(manager, IID_IOBGuiGeneralPlugin), expected);
    // A single "factory" also shows that its copies named ".so" and "factory.so.bak" were passed
    // over.
    EXPECT_EQ(Enumerate(manager, IID_IOBComponentFactoryPlugin), std::vector<std::string>{"factory"});
    EXPECT_EQ(MarkerName(manager, "alpha"), "alpha");
    EXPECT_EQ(MarkerName(manager, "beta"), "beta");

    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->Close(), S_OK);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(MarkerName(manager, "alpha"), "");  // stopped
    EXPECT_NE(out.find("Warning: Plugin \"factory\" is still not safe to free. Performing force operation.\n"),
              std::string::npos);
    EXPECT_EQ(out.find("Plugin \"alpha\""), std::string::npos);
    EXPECT_EQ(out.find("Plugin \"beta\""), std::string::npos);
    for (const char* name : {"alpha", "beta", "factory"})
        EXPECT_NE(out.find(std::string(name) + ": Shutdown\n"), std::string::npos) << name;
    EXPECT_EQ(Enumerate(manager, IID_IOBComponentFactoryPlugin), std::vector<std::string>{});
}

TEST_F(PluginLoaderTest, FactoryPluginsAreAskedFirst) {
    testing::internal::CaptureStdout();
    manager->LoadPlugins();
    testing::internal::GetCapturedStdout();

    CComPtr<IUnknown> outer(new CCounted('o', nullptr));
    CComPtr<ITestPluginMarker> marker;
    // The built-in table serves this role and type too, so getting the factory's marker proves
    // that the plug-in was asked first.
    ASSERT_EQ(manager->CreateComponent(OBRoleID_ApplicationTools, 0, outer, IID_ITestPluginMarker,
                                       reinterpret_cast<void**>(&marker)),
              S_OK);
    EXPECT_STREQ(marker->PluginName(), "factory");
    EXPECT_EQ(marker->Outer(), outer.p);

    // The factory cannot answer the settings interface: the table serves it.
    CComPtr<IOBAppSettings> settings;
    EXPECT_EQ(manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettings,
                                       reinterpret_cast<void**>(&settings)),
              S_OK);
    EXPECT_TRUE(settings);
    void* none = nullptr;
    // Neither the factory nor the table makes this one, so a loaded factory does not turn the
    // failure into success.
    EXPECT_EQ(manager->CreateComponent(OBRoleID_Render, 4, nullptr, IID_IUnknown, &none), E_FAIL);

    // The marker's code lives in the plug-in library, so it must be released before Close shuts
    // the plug-ins down.
    marker = nullptr;
    testing::internal::CaptureStdout();
    manager->Close();
    testing::internal::GetCapturedStdout();
}

TEST_F(PluginLoaderTest, EnumeratorCursorAndClone) {
    testing::internal::CaptureStdout();
    manager->LoadPlugins();
    testing::internal::GetCapturedStdout();

    CComPtr<IEnumOBPlugin> enumerator;
    manager->EnumPlugins(IID_IOBGuiGeneralPlugin, &enumerator);
    // Room for four although two general plug-ins are loaded, to get a short answer from Next.
    IOBPlugin* plugins[4] = {};
    ULONG indexes[4] = {};
    ULONG fetched = 0;
    // Fewer left than asked for is still a success.
    ASSERT_EQ(enumerator->Next(4, plugins, indexes, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    for (ULONG i = 0; i < fetched; ++i) plugins[i]->Release();
    EXPECT_EQ(enumerator->Next(1, plugins, indexes, &fetched), E_FAIL);

    CComPtr<IEnumOBPlugin> clone;
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    // From 0 this moves to the second plug-in, which Next then returns. Skip(10) runs past the end
    // and still succeeds; only the following Next fails, until Reset goes back to 0.
    EXPECT_EQ(clone->Skip(1), S_OK);
    ASSERT_EQ(clone->Next(1, plugins, indexes, &fetched), S_OK);  // the clone starts at 0
    plugins[0]->Release();
    EXPECT_EQ(clone->Skip(10), S_OK);
    EXPECT_EQ(clone->Next(1, plugins, indexes, &fetched), E_FAIL);
    EXPECT_EQ(clone->Reset(), S_OK);
    ASSERT_EQ(clone->Next(2, plugins, indexes, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    plugins[0]->Release();
    plugins[1]->Release();

    // Both enumerators go before Close, not at the end of the test as they would by themselves.
    enumerator = nullptr;
    clone = nullptr;
    testing::internal::CaptureStdout();
    manager->Close();
    testing::internal::GetCapturedStdout();
}
