// The menu-list schema as the plug-in is built with it, and what loading
// the plug-in leaves in the protocol-buffers runtime: the message is
// compiled for the lite runtime, so nplumera.so registers no schema in the
// process-wide pool, and a second copy loaded from another path beside the
// first does not abort the process. The test does not link the generated
// code; the schema comes from the build's descriptor set.
#include <dlfcn.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>
#include <npfunctions.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "temp_dir_support.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptorProto;
using google::protobuf::FileDescriptorSet;

class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!handle) {
      ASSERT_EQ(DescriptorPool::generated_pool()->FindFileByName("LumeraMenuList.proto"), nullptr);
      handle = dlopen(PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    }
    ASSERT_NE(handle, nullptr) << dlerror();
    if (!compiledPool) {
      std::ifstream in(DESCRIPTOR_SET, std::ios::binary);
      ASSERT_TRUE(in) << DESCRIPTOR_SET;
      std::stringstream bytes;
      bytes << in.rdbuf();
      FileDescriptorSet compiled;
      ASSERT_TRUE(compiled.ParseFromString(bytes.str()));
      ASSERT_EQ(compiled.file_size(), 1);
      compiledPool = new DescriptorPool();
      ASSERT_NE(compiledPool->BuildFile(compiled.file(0)), nullptr);
    }
  }

  // The library stays loaded, as a browser keeps its plug-ins.
  static void* handle;
  static DescriptorPool* compiledPool;
};

void* LoadedPlugin::handle = nullptr;
DescriptorPool* LoadedPlugin::compiledPool = nullptr;

TEST_F(LoadedPlugin, LoadingRegistersNoSchemaInTheProcessWidePool) {
  EXPECT_EQ(DescriptorPool::generated_pool()->FindFileByName("LumeraMenuList.proto"), nullptr);
  EXPECT_EQ(DescriptorPool::generated_pool()->FindMessageTypeByName("LUMERA_MENULIST_GROUP.LumeraMenuList"),
            nullptr);
}

TEST_F(LoadedPlugin, ASecondCopyFromAnotherPathLoadsBesideTheFirst) {
  test_support::TempDir dir;
  const std::string copy = dir.File("nplumera.so");
  std::filesystem::copy_file(PLUGIN_LIBRARY, copy);
  void* second = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(second, nullptr) << dlerror();
  EXPECT_NE(second, handle);
  for (void* library : {handle, second}) {
    auto mime = reinterpret_cast<NP_GetMIMEDescriptionFunc>(dlsym(library, "NP_GetMIMEDescription"));
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(std::string(mime()).rfind("application/x-lumera-plugin", 0), 0u) << mime();
  }
  EXPECT_EQ(dlclose(second), 0);
}

TEST_F(LoadedPlugin, TheCompiledSchemaIsTheMenuList) {
  const google::protobuf::FileDescriptor* file = compiledPool->FindFileByName("LumeraMenuList.proto");
  ASSERT_NE(file, nullptr);
  FileDescriptorProto registered;
  file->CopyTo(&registered);
  EXPECT_EQ(registered.options().optimize_for(), google::protobuf::FileOptions::LITE_RUNTIME);

  // The parts other code relies on, spelled out.
  EXPECT_EQ(registered.package(), "LUMERA_MENULIST_GROUP");
  EXPECT_EQ(registered.options().java_package(), "com.lumera.menulist");
  EXPECT_EQ(registered.options().java_outer_classname(), "ProtosLumeraMenuList");
  const Descriptor* item =
      compiledPool->FindMessageTypeByName("LUMERA_MENULIST_GROUP.LumeraMenuList.ItemNode");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FindFieldByName("child")->message_type(), item);
  EXPECT_EQ(item->FindFieldByNumber(8)->name(), "defaultSelectedSubIndex");
  EXPECT_TRUE(item->FindFieldByName("title")->has_default_value());
  EXPECT_FALSE(item->FindFieldByName("level")->has_default_value());
}

TEST_F(LoadedPlugin, ANewListReportsItsDefaultsUnset) {
  const Descriptor* list =
      compiledPool->FindMessageTypeByName("LUMERA_MENULIST_GROUP.LumeraMenuList");
  ASSERT_NE(list, nullptr);
  google::protobuf::DynamicMessageFactory factory;
  std::unique_ptr<google::protobuf::Message> message(factory.GetPrototype(list)->New());
  const google::protobuf::Reflection* reflection = message->GetReflection();
  const google::protobuf::FieldDescriptor* version = list->FindFieldByName("version");
  EXPECT_EQ(reflection->GetString(*message, version), "0.1.0");
  EXPECT_FALSE(reflection->HasField(*message, version));
  EXPECT_EQ(reflection->GetString(*message, list->FindFieldByName("accept_language")), "");
  EXPECT_EQ(reflection->GetString(*message, list->FindFieldByName("geolocation")), "");
  EXPECT_EQ(reflection->FieldSize(*message, list->FindFieldByName("rootChild")), 0);
}

}  // namespace
