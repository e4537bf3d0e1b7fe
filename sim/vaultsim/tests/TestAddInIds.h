// The test add-in's identity, shared by the DLL, its registry script and the test.
#pragma once

#define IDR_TEST_ADDIN 101

#ifndef RC_INVOKED
#include <guiddef.h>

// {6A1F0B52-3C7D-4E8B-9F21-7D4C2B8E5A10}
constexpr GUID CLSID_VaultSimTestAddIn = {
    0x6A1F0B52, 0x3C7D, 0x4E8B, {0x9F, 0x21, 0x7D, 0x4C, 0x2B, 0x8E, 0x5A, 0x10}};
constexpr wchar_t kTestAddInClsid[] = L"{6A1F0B52-3C7D-4E8B-9F21-7D4C2B8E5A10}";
constexpr wchar_t kTestAddInProgId[] = L"VaultSimTest.AddIn";
#endif
