// Per-user registration. DllInstall with "user" switches the process for
// good, so this runs in a program of its own.
#include <gtest/gtest.h>

#include "com/module.h"
#include "expected_classes.h"

namespace kvx::test {
namespace {

TEST(PerUserRegistrationTest, UserCommandRegistersUnderTheCurrentUserForThisAndLaterCalls) {
    PrivateRegistry registry;
    ASSERT_EQ(DllInstall(TRUE, u"UsEr"), S_OK);
    ExpectRegistered(HKEY_CURRENT_USER);
    EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID").exists());
    EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\TypeLib").exists());

    // Later calls without the command stay with the current user.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID").exists());
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    ExpectUnregistered(HKEY_CURRENT_USER);

    ASSERT_EQ(DllInstall(TRUE, nullptr), S_OK);
    ExpectRegistered(HKEY_CURRENT_USER);
    ASSERT_EQ(DllInstall(FALSE, u"user"), S_OK);
    ExpectUnregistered(HKEY_CURRENT_USER);
    EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes").exists());
}

}  // namespace
}  // namespace kvx::test
