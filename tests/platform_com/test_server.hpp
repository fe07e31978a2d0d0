// Identities of the test COM servers (test_server.cpp, built twice).
#pragma once

#include <kvxcom/kvxcom.h>

namespace kvxtest {

// Served by kvxcom_test_server_a, found by the tests among loaded modules.
inline constexpr CLSID kServerAClass = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x0A}};
// Served by kvxcom_test_server_b, found through its InprocServer32 key.
inline constexpr CLSID kServerBClass = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x0B}};
// The type library server B carries.
inline constexpr GUID kServerBLibid = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0x01, 0x0B}};
inline constexpr IID kServerBInterface = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0x02, 0x0B}};

}  // namespace kvxtest
