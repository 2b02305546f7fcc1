// The script console over the real component environment: engines come
// from a plug-in library the environment loads and are asked first; a
// script none of them takes is read as a ".tcsx" file when its name and its
// root element say so, anew on every call. The earlier build's console asks
// the engines only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "MenuManager/ob_base_menu_manager.h"
#include "ob_xml_parser_impl.h"
#include "script_engine_api.h"
#include "tavlet_script_console.h"
#include "temp_dir_support.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const ETavletMessage kRunFunction = static_cast<ETavletMessage>(15);

// The environment without a screen; it counts the times it is asked for
// plug-in components.
class CEnvironment final : public CBaseMenuManager {
public:
    HRESULT Populate() override { return S_OK; }
    HRESULT EnumPlugins(REFGUID kind, IEnumOBPlugin** out) override {
        if (kind == IID_ITavletScriptConsole) ++engineSearches;
        return CBaseMenuManager::EnumPlugins(kind, out);
    }
    int engineSearches = 0;
};

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(in && out) << from << " to " << to;
}

class ScriptConsole : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        char cwd[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
        home = cwd;
        ASSERT_EQ(0, chdir(dir.Path().c_str()));
        parser = new CXmlParserImpl();
        ASSERT_EQ(S_OK, environment->Register(Domain_GlobalService, parser));
        ASSERT_EQ(S_OK, console->Initialize(environment));
    }
    void TearDown() override {
        console->Uninitialize();
        environment->Close();
        EXPECT_EQ(0, chdir(home.c_str()));
    }

    // The plug-in library with the engine in the environment's folder.
    void LoadEngine() {
        ASSERT_EQ(0, mkdir("Plugins", 0755));
        CopyFile(SCRIPT_ENGINE_PLUGIN, "Plugins/engine.so");
        ASSERT_EQ(S_OK, environment->LoadPlugins());
    }

    bool EngineStarted() {
        CComPtr<IUnknown> engine;
        return SUCCEEDED(environment->Lookup(Domain_TestScriptEngine, IID_IUnknown, reinterpret_cast<void**>(&engine)));
    }

    CComPtr<ITavletCallback> Callback(const std::string& script, HRESULT expected) {
        ITavletCallback* made = reinterpret_cast<ITavletCallback*>(1);
        EXPECT_EQ(expected, console->CreateCallback(script.c_str(), nullptr, &made)) << script;
        CComPtr<ITavletCallback> callback;
        callback.p = made;  // the console's reference
        if (expected != S_OK) {
            EXPECT_EQ(nullptr, made) << script;
        }
        return callback;
    }

    test_support::TempDir dir;
    std::string home;
    CComPtr<CEnvironment> environment{new CEnvironment()};
    CComPtr<IXmlParser> parser;
    CComPtr<ITavletScriptConsole> console{new CTavletScriptConsole()};
};

}  // namespace

#ifdef WELKARA
TEST_F(ScriptConsole, TheEarlierBuildAsksTheEnginesOnly) {
    std::ofstream("a.tcsx") << "<TavletCallback onFunction=\"f\"><Function id=\"f\"/></TavletCallback>";
    Callback("a.tcsx", E_FAIL);
    LoadEngine();
    CComPtr<ITavletCallback> engine = Callback("panel.engine", S_OK);
    EXPECT_EQ(kEngineAnswer, engine->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
    Callback("a.tcsx", E_FAIL);
    EXPECT_EQ(S_OK, console->Uninitialize());
    EXPECT_FALSE(EngineStarted());
}
#else
TEST_F(ScriptConsole, OnlyALowerCaseSuffixAfterOneByteAndTheRootNameMakeAScript) {
    // Each file, in the current folder, holds a script that loads, so only
    // its name as given or its root can refuse it.
    const std::string script = "<TavletCallback onFunction=\"f\"><Function id=\"f\"/></TavletCallback>";
    const struct {
        const char* file;
        const char* content;
        HRESULT result;
    } cases[] = {
        {"a.tcsx", nullptr, S_OK},
        {".tcsx", nullptr, E_FAIL},
        {"A.TCSX", nullptr, E_FAIL},
        {"a.tcsx ", nullptr, E_FAIL},
        {"a.tcsx.xml", nullptr, E_FAIL},
        {"root.tcsx", "<Callback onFunction=\"f\"><Function id=\"f\"/></Callback>", E_FAIL},
        {"case.tcsx", "<tavletCallback onFunction=\"f\"><Function id=\"f\"/></tavletCallback>", E_FAIL},
        {"broken.tcsx", "<TavletCallback onFunction=\"f\">", E_FAIL},
    };
    for (const auto& c : cases) {
        std::ofstream(c.file) << (c.content ? c.content : script.c_str());
        CComPtr<ITavletCallback> callback = Callback(c.file, c.result);
        // A script that loaded has its hook: the function message is handled.
        if (callback) {
            EXPECT_EQ(0, callback->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0)) << c.file;
        }
    }
    Callback(dir / "a.tcsx", S_OK);
    Callback("missing.tcsx", E_FAIL);
    // A web address is opened as a local file, which is not there.
    Callback("http://127.0.0.1:9/a.tcsx", E_FAIL);
    EXPECT_EQ(E_INVALIDARG, console->CreateCallback("a.tcsx", nullptr, nullptr));
}

TEST_F(ScriptConsole, EveryCallReadsTheScriptAnew) {
    std::ofstream(dir / "panel.tcsx") << "<TavletCallback/>";
    CComPtr<ITavletCallback> first = Callback(dir / "panel.tcsx", S_OK);
    // Without hooks the function message is not handled.
    EXPECT_EQ(1, first->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
    std::ofstream(dir / "panel.tcsx") << "<TavletCallback onFunction=\"f\"><Function id=\"f\"/></TavletCallback>";
    CComPtr<ITavletCallback> second = Callback(dir / "panel.tcsx", S_OK);
    EXPECT_NE(first.p, second.p);
    EXPECT_EQ(0, second->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
    EXPECT_EQ(1, first->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
}

TEST_F(ScriptConsole, WithoutEnginesEveryCallSearchesThePluginsAgain) {
    std::ofstream(dir / "a.tcsx") << "<TavletCallback/>";
    Callback(dir / "a.tcsx", S_OK);
    Callback(dir / "b.engine", E_FAIL);
    Callback(dir / "a.tcsx", S_OK);
    EXPECT_EQ(3, environment->engineSearches);
}

TEST_F(ScriptConsole, EnginesOfThePluginsAreAskedFirstAndStopWithTheConsole) {
    LoadEngine();
    EXPECT_FALSE(EngineStarted());
    std::ofstream(dir / "a.tcsx") << "<TavletCallback/>";

    // The engine's answer is not negative: its callback is the script's.
    CComPtr<ITavletCallback> engine = Callback("panel.engine", S_OK);
    EXPECT_EQ(kEngineAnswer, engine->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
    EXPECT_TRUE(EngineStarted());
    // Declined by the engine, a ".tcsx" script is read by the console.
    CComPtr<ITavletCallback> tcsx = Callback(dir / "a.tcsx", S_OK);
    EXPECT_EQ(1, tcsx->OnTavletMessage(kRunFunction, (DWORD_PTR) "x", 0));
    Callback("other.script", E_FAIL);
    // Found once, the engine is kept.
    EXPECT_EQ(1, environment->engineSearches);

    EXPECT_EQ(S_OK, console->Uninitialize());
    EXPECT_FALSE(EngineStarted());
    // Without its manager the console finds nothing more.
    Callback("panel.engine", E_FAIL);
    Callback(dir / "a.tcsx", E_FAIL);
}

#endif

TEST_F(ScriptConsole, AnswersItsOwnInterfaceOnly) {
    CComPtr<IUnknown> face;
    EXPECT_EQ(S_OK, console->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&face)));
    CComPtr<ITavletCallback> other;
    EXPECT_EQ(E_NOINTERFACE, console->QueryInterface(IID_ITavletCallback, reinterpret_cast<void**>(&other)));
    EXPECT_EQ(nullptr, other.p);
}
