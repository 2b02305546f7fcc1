// The built-in media components by role and type.
#include <gtest/gtest.h>

#include "Navigator/OBMediaComponents.h"
#include "Navigator/OBMediaInterfaces.h"

namespace {

// Asks the component factory for one role, type and interface after another and checks the result
// code, the out pointer and the "known" flag. The flag tells whether the role is a media role at
// all, so it is true even for a type that cannot be created, and false only for a foreign role.
TEST(MediaComponentTableTest, CreatesByRoleAndType) {
    struct Case {
        const GUID* role;
        DWORD type;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {&OBRoleID_IO, 2, &IID_IOBIo, S_OK},
        {&OBRoleID_IO, 4, &IID_IOBIo, S_OK},
        {&OBRoleID_IO, 3, &IID_IOBIo, E_FAIL},
        {&OBRoleID_Render, 2, &IID_IOBAudioRender, S_OK},
        {&OBRoleID_Render, 1, &IID_IUnknown, E_FAIL},
        {&OBRoleID_Render, 3, &IID_IUnknown, E_FAIL},
        {&OBRoleID_Render, 4, &IID_IUnknown, E_FAIL},
        {&OBRoleID_Decoder, 0, &IID_IOBDecoder, S_OK},
        {&OBRoleID_Decoder, 1, &IID_IOBDecoder, S_OK},
        {&OBRoleID_Decoder, 11, &IID_IOBDecoder, S_OK},
        {&OBRoleID_Decoder, 2, &IID_IOBDecoder, E_FAIL},  // CD audio is never created here
        {&OBRoleID_Navigator, 7, &IID_IOBAdvNavigator, S_OK},
        {&OBRoleID_Navigator, 8, &IID_IOBAdvNavigator, S_OK},
        {&OBRoleID_Navigator, 10, &IID_IOBAdvNavigator, S_OK},
        {&OBRoleID_Navigator, 9, &IID_IOBAdvNavigator, E_FAIL},
        {&OBRoleID_IO, 2, &IID_IOBDecoder, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        // An address no object can have. It shows whether the call wrote to the pointer, which a
        // null start value could not tell from a pointer reset to null.
        IUnknown* sentinel = reinterpret_cast<IUnknown*>(0x1);
        void* out = sentinel;
        bool known = false;
        EXPECT_EQ(c.expected, OBCreateMediaComponent(*c.role, c.type, *c.iid, &out, &known)) << c.type;
        EXPECT_TRUE(known);
        if (c.expected == S_OK) {
            ASSERT_NE(sentinel, out);
            // A created component comes with a reference that the caller has to release.
            static_cast<IUnknown*>(out)->Release();
        } else if (c.expected == E_FAIL) {
            EXPECT_EQ(sentinel, out) << "out pointer must stay untouched";
        }
    }
}

TEST(MediaComponentTableTest, OtherRolesAreNotMediaRoles) {
    void* out = nullptr;
    // Starts as the opposite of the expected value, so a call that never sets the flag is caught.
    bool known = true;
    EXPECT_EQ(E_FAIL, OBCreateMediaComponent(OBRoleID_ApplicationTools, 0, IID_IUnknown, &out, &known));
    EXPECT_FALSE(known);
    EXPECT_EQ(nullptr, out);
}

}  // namespace
