// The menu-list schema as the plug-in registers it when it loads: the test
// does not link the generated code, it loads nplumera.so and reads the
// schema from the protocol-buffers runtime's generated pool.
#include <dlfcn.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptorProto;
using google::protobuf::FileDescriptorSet;

class LoadedPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!handle) {
      // Nothing of the plug-in registered the schema before it loads.
      ASSERT_EQ(DescriptorPool::generated_pool()->FindFileByName("LumeraMenuList.proto"), nullptr);
      handle = dlopen(PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    }
    ASSERT_NE(handle, nullptr) << dlerror();
  }

  // The library stays loaded: the runtime keeps pointers into its schema.
  static void* handle;
};

void* LoadedPlugin::handle = nullptr;

TEST_F(LoadedPlugin, RegisteredSchemaIsTheCompiledProtoFile) {
  const google::protobuf::FileDescriptor* file =
      DescriptorPool::generated_pool()->FindFileByName("LumeraMenuList.proto");
  ASSERT_NE(file, nullptr);
  FileDescriptorProto registered;
  file->CopyTo(&registered);
  // protoc writes the JSON names into its descriptor set as well.
  file->CopyJsonNameTo(&registered);

  std::ifstream in(DESCRIPTOR_SET, std::ios::binary);
  ASSERT_TRUE(in) << DESCRIPTOR_SET;
  std::stringstream bytes;
  bytes << in.rdbuf();
  FileDescriptorSet compiled;
  ASSERT_TRUE(compiled.ParseFromString(bytes.str()));
  ASSERT_EQ(compiled.file_size(), 1);
  EXPECT_EQ(registered.DebugString(), compiled.file(0).DebugString());

  // The parts other code relies on, spelled out.
  EXPECT_EQ(registered.package(), "LUMERA_MENULIST_GROUP");
  EXPECT_EQ(registered.options().java_package(), "com.lumera.menulist");
  EXPECT_EQ(registered.options().java_outer_classname(), "ProtosLumeraMenuList");
  const Descriptor* item =
      DescriptorPool::generated_pool()->FindMessageTypeByName("LUMERA_MENULIST_GROUP.LumeraMenuList.ItemNode");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FindFieldByName("child")->message_type(), item);
  EXPECT_EQ(item->FindFieldByNumber(8)->name(), "defaultSelectedSubIndex");
  EXPECT_TRUE(item->FindFieldByName("title")->has_default_value());
  EXPECT_FALSE(item->FindFieldByName("level")->has_default_value());
}

TEST_F(LoadedPlugin, ANewListReportsItsDefaultsUnset) {
  const Descriptor* list =
      DescriptorPool::generated_pool()->FindMessageTypeByName("LUMERA_MENULIST_GROUP.LumeraMenuList");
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
