/*
 * Prepares the scratch folder and the screen that the menu item tests run on. SetUp writes the
 * language table before it opens the screen, and TearDown closes that screen again. Pictures are
 * drawn on request by a shell command and kept in a cache that lasts for the whole process, so a
 * test with a new folder gets a copy instead of another drawing.
 */
#include "xmb_test_support.h"

#include "dfb_surface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "temp_dir_support.h"

namespace xmb_test {

void WriteLanguage(const std::string& folder, const std::string& entries) {
    std::filesystem::create_directories(folder + "/Language");
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    // `entries` goes in unescaped and must already be well-formed Entry lines.
    std::ofstream(folder + "/Language/en_US.xml")
        << "<SolvaneLanguage>\n  <StringTable>\n"
        << "    <Entry id=\"NoMediaFileWasFound\" value=\"No media file was found\"/>\n"
        << "    <Entry id=\"NoFolder\" value=\"No folder\"/>\n"
        << "    <Entry id=\"FolderFmt\" value=\"%d folder\"/>\n"
        << "    <Entry id=\"FoldersFmt\" value=\"%d folders\"/>\n"
        << "    <Entry id=\"NoPicture\" value=\"No picture\"/>\n"
        << "    <Entry id=\"PictureFmt\" value=\"%d picture\"/>\n"
        << "    <Entry id=\"PicturesFmt\" value=\"%d pictures\"/>\n"
        << entries        << "  </StringTable>\n  <FontTable>\n"
        << "    <Entry id=\"Main\" font=\"" << font << "\" size=\"22\"/>\n"
        << "    <Entry id=\"ItemLabel\" font=\"" << font << "\" size=\"18\"/>\n"
        << "    <Entry id=\"Info\" font=\"" << font << "\" size=\"16\"/>\n"
        << "  </FontTable>\n</SolvaneLanguage>\n";
}

void MakePicture(const std::string& path, int w, int h, const char* colour) {
    namespace fs = std::filesystem;
    // Each picture is drawn once per test program and copied from then on.
    static test_support::TempDir drawn("/tmp/tamboro-xmb-pictures-");
    static std::map<std::string, std::string> made;
    // 64, 32, "#3070c0" and "a.png" give "64x32#3070c0.png". The extension counts because convert
    // picks the format from it.
    std::string key = std::to_string(w) + "x" + std::to_string(h) + colour + fs::path(path).extension().string();
    fs::create_directories(fs::path(path).parent_path());
    auto it = made.find(key);
    if (it == made.end()) {
        // Entries are never erased, so the map's size is a fresh file name each time: 0.png, 1.png
        // and so on.
        std::string file = drawn.File(std::to_string(made.size()) + fs::path(path).extension().string());
        std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " 'xc:" + colour +
                              "' '" + file + "'";
        // A failure returns here, before the cache gets an entry, so a later call draws again.
        ASSERT_EQ(0, system(command.c_str())) << command;
        it = made.emplace(key, file).first;
    }
    fs::copy_file(it->second, path, fs::copy_options::overwrite_existing);
}

}  // namespace xmb_test

void XmbScreenTest::SetUp() {
    xmb_test::WriteLanguage(folder.Path(), LanguageEntries());
    // A fatal failure inside OpenScreen would only leave that function; the wrapper makes SetUp
    // stop too.
    ASSERT_NO_FATAL_FAILURE(OpenScreen(manager, "dummy", SCREEN_WIDTH, SCREEN_HEIGHT, 0,
                                       static_cast<IOBInputFilter*>(manager), &universe, &input));
}

void XmbScreenTest::TearDown() { CloseScreen(input, manager, universe); }

std::string XmbScreenTest::Picture(int w, int h) {
    std::string path = folder.Path() + "/pictures/p" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    if (!std::filesystem::exists(path)) xmb_test::MakePicture(path, w, h);
    return path;
}

IDirectFBSurface* XmbScreenTest::Target(int w, int h) {
    IDirectFB* dfb = nullptr;
    universe->GetDirectFB(&dfb);
    if (!dfb) return nullptr;
    IDirectFBSurface* target = nullptr;
    // The caller sees either a finished surface or null, whatever a failed call left in the
    // pointer.
    if (test_support::CreateSolidSurface(dfb, w, h, 0, &target) != DFB_OK) target = nullptr;
    dfb->Release(dfb);
    return target;
}
