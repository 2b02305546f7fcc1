// URL percent-coding, the name=value tokenizer, the id counter, and the
// plug-in folder read from a real process map.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "controller/lumera_ogl.h"
#include "web/lumera_utils.h"
#include "temp_dir_support.h"

using namespace Orbilan::Npapi;

namespace {

TEST(UriCoding, DecodeAndEncodeCases) {
  struct Case {
    const char* in;
    const char* decoded;
  };
  // A percent sign is decoded when two hex digits follow, and is copied as it stands otherwise. In
  // "%%41" the first sign is followed by another sign and stays, then "%41" becomes "A", giving
  // "%A"; the result is not decoded again. A plus sign is not turned into a space.
  const Case decodes[] = {
      {"a%20b%2", "a b%2"}, {"%41", "A"}, {"%4", "%4"}, {"%zz41", "%zz41"}, {"", ""},
      {"a+b", "a+b"},       {"%e4%B8%ad", "\xe4\xb8\xad"}, {"%%41", "%A"}, {"x%41", "xA"},
  };
  UriEnDecode codec;
  for (const Case& c : decodes) EXPECT_EQ(codec.UriDecode(c.in), c.decoded) << c.in;
  // Here the second field holds the encoded text. The hex digits are upper case, and a byte above
  // 0x7F is coded by its unsigned value, so "\xe4" gives "%E4".
  const Case encodes[] = {
      {"a b&c", "a%20b%26c"}, {"A-Z_a.z~!*'()", "A-Z_a.z~!*'()"}, {"\xe4", "%E4"},
      {"/?#=", "%2F%3F%23%3D"}, {"", ""},
  };
  for (const Case& c : encodes) EXPECT_EQ(codec.UriEncode(c.in), c.decoded) << c.in;
}

TEST(StrTok, ParamValues) {
  CStrTok tok("t=1&m=2&&x==3&", "&");
  // Empty pieces between or after separators are dropped.
  EXPECT_EQ(tok.tokens(), (std::vector<std::string>{"t=1", "m=2", "x==3"}));
  struct Case {
    const char* name;
    const char* value;
  };
  // A token splits at its first equals sign, so "x==3" has the value "=3". Names match whole and
  // by case; an unknown one gives an empty string.
  const Case cases[] = {{"m", "2"}, {"t", "1"}, {"x", "=3"}, {"t=", ""}, {"y", ""}, {"M", ""}};
  for (const Case& c : cases) EXPECT_EQ(tok.getParamValue(c.name), c.value) << c.name;
  EXPECT_TRUE(CStrTok("&&&", "&").tokens().empty());
  EXPECT_EQ(CStrTok("", "&").getParamValue("t"), "");
}

TEST(LumeraUtils, TwoThreadsNeverDrawTheSameId) {
  LumeraUtils utils;
  std::vector<uint32_t> a, b;
  // Each thread fills its own vector, so the id counter is the one thing they share.
  std::thread first([&] { for (int i = 0; i < 20000; ++i) a.push_back(utils.generateUID()); });
  std::thread second([&] { for (int i = 0; i < 20000; ++i) b.push_back(utils.generateUID()); });
  first.join();
  second.join();
  std::set<uint32_t> all(a.begin(), a.end());
  all.insert(b.begin(), b.end());
  // 40000 different values with lowest 0 and highest 39999 leave neither a repeat nor a gap.
  EXPECT_EQ(all.size(), 40000u);
  EXPECT_EQ(*all.begin(), 0u);
  EXPECT_EQ(*all.rbegin(), 39999u);
  EXPECT_EQ(utils.generateUID(), 40000u);
}

// Maps a copy of a small library under the given path.
void* mapCopy(const std::filesystem::path& to) {
  // The folder must exist first, since copy_file does not create it.
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(SAMPLE_LIBRARY, to, std::filesystem::copy_options::overwrite_existing);
  void* handle = dlopen(to.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  return handle;
}

TEST(PluginLocation, FindsTheExactFileNameInTheProcessMap) {
  test_support::TempDir dir;
  const std::filesystem::path root = dir.Path();
  // The decoy's name ends with the name looked up below and is mapped first, so a match by ending
  // would return its folder.
  void* decoy = mapCopy(root / "decoy" / "libnplumera.so");
  // The space in the folder name checks that the path is not cut at a blank.
  void* real = mapCopy(root / "web plugins" / "nplumera.so");
  const int pid = getpid();
  EXPECT_EQ(LumeraOGL::getPluginLocation(pid, "nplumera.so"), (root / "web plugins").string() + "/");
  EXPECT_EQ(LumeraOGL::getPluginLocation(pid, "libnplumera.so"), (root / "decoy").string() + "/");
  EXPECT_EQ(LumeraOGL::getPluginLocation(pid, "plumera.so"), "");
  EXPECT_EQ(LumeraOGL::getPluginLocation(pid, nullptr), "");
  EXPECT_EQ(LumeraOGL::getPluginLocation(pid, ""), "");
  EXPECT_EQ(LumeraOGL::getPluginLocation(-1, "nplumera.so"), "");
  // The parent's map is read the same way: the parent has no such library.
  EXPECT_EQ(LumeraOGL::getPluginLocation(getppid(), "nplumera.so"), "");
  // Unloaded after the last lookup, because a library is found only while it is mapped.
  dlclose(real);
  dlclose(decoy);
}

TEST(PluginLocation, ParsesMapLines) {
  struct Case {
    const char* maps;
    const char* name;
    const char* folder;
  };
  // The path keeps its inner spaces but not the padding before it, the last line may lack a
  // newline, and a "(deleted)" mark after the name is ignored. Entries without a folder, such as
  // "[heap]", and longer names such as "nplumera.so.1" give an empty string.
  const Case cases[] = {
      {"7f00-7f01 r-xp 00000000 08:01 12 /opt/web/plugins/nplumera.so\n", "nplumera.so", "/opt/web/plugins/"},
      {"7f00-7f01 r-xp 00000000 08:01 12   /a b/c d/nplumera.so\n", "nplumera.so", "/a b/c d/"},
      {"7f00-7f01 r-xp 00000000 08:01 12 /x/libnplumera.so\n"
       "7f02-7f03 r-xp 00000000 08:01 13 /y/nplumera.so", "nplumera.so", "/y/"},
      {"7f00-7f01 r-xp 00000000 08:01 12 /x/nplumera.so (deleted)\n", "nplumera.so", "/x/"},
      {"7f00-7f01 rw-p 00000000 00:00 0 [heap]\n", "[heap]", ""},
      {"nplumera.so\n", "nplumera.so", ""},
      {"7f00-7f01 r-xp 00000000 08:01 12 /x/nplumera.so.1\n", "nplumera.so", ""},
      {"", "nplumera.so", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LumeraOGL::pluginLocationInMaps(c.maps, c.name), c.folder) << c.maps;
  }
}

}  // namespace
