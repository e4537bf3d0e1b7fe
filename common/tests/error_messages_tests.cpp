// The message of every kind of code: the client's codes by their string ids (shared ids, ids
// shared by codes with different defaults, the rows built from several texts), the network and
// archive-server codes, and the system's messages; first without the client, then with the
// client's string files winning over the English defaults.
#include <windows.h>
// comdef.h builds on windows.h.
#include <comdef.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ClientInstallation.h"
#include "ClientKeys.h"
#include "ComPtr.h"
#include "ErrorMessages.h"
#include "TempFolder.h"
#include "vdx.h"

namespace {

struct Case {
    HRESULT code;
    std::wstring expected;
};

HRESULT Code(unsigned long code) { return static_cast<HRESULT>(code); }

std::wstring Text(const _bstr_t& text) {
    return static_cast<const wchar_t*>(text) ? std::wstring(text, text.length()) : L"(null)";
}

std::string Hex(HRESULT code) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(code));
    return text;
}

void ExpectTexts(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(c->expected, Text(GetVaultErrorText(c->code))) << Hex(c->code);
}

bool StringComponentRegistered() {
    ComPtr<IVdxLocalizedStrings> strings;
    return SUCCEEDED(strings.CreateInstance(CLSID_VdxLocalizedStrings, nullptr, CLSCTX_INPROC_SERVER));
}

struct ComThread : ::testing::Test {
    void SetUp() override { ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override { CoUninitialize(); }
};

const wchar_t kOperatingSystems[] = L"\nWindows XP Service Pack 2\nWindows Server 2003 Service Pack 1";
const wchar_t kSqlServerLines[] =
    L"\n  SQL Server 2019 or later.\n  For SQL Server 2019 Cumulative Update 22 or later.";

using WithoutClient = ComThread;

TEST_F(WithoutClient, EveryKindOfCodeHasItsEnglishText) {
    ASSERT_FALSE(StringComponentRegistered()) << "a client is installed";
    const Case cases[] = {
        // Rows of the client's codes: the first and the last, both ends of ranges, defaults that
        // name the code, one id for two codes, one id for two codes with their own defaults.
        {Code(0x00000000), L"The method was successfully executed."},
        {Code(0x00040218), L"Vault error 0x00040218."},
        {Code(0x80040200), L"Login failed because of an invalid user name or password."},
        {Code(0x80040216), L"Vault error 0x80040216."},
        {Code(0x80040243), L"Login failed because of an invalid user name or password."},
        {Code(0x80004005), L"An unspecified error occurred."},
        {Code(0x8000FFFF), L"An unspecified error occurred."},
        {Code(0x800402DE), L"Item has to be checked out to perform this operation."},
        {Code(0x800402E0), L"The object does not reference to the latest version."},
        {Code(0x80040300), L"The file is referenced by a file '%s' that is checked out on another computer."},
        {Code(0x800404D5), L"The file that you are trying to access is currently placed in cold storage."},
        {Code(0x80070057), L"An invalid argument was given to the method."},
        // The special rows.
        {Code(0x80040220),
         L"The FERNHOLD QDV Database Server cannot be found.\nMake Sure the service is installed and "
         L"started."},
        {Code(0x80040222), L"The ODBC data source was not found."},
        {Code(0x8004027C),
         std::wstring(L"The SQL Server version is not supported by Tavorin.\n\nSupported versions:") +
             kSqlServerLines},
        {Code(0x8004027D), L"E_VDX_GET_VDXFORMATROUTER"},
        {Code(0x800402D3),
         std::wstring(
             L"The operating system version is not supported\nThe following is the minimum requirement:") +
             kOperatingSystems},
        {Code(0x80040312), L"FERNHOLD file is updated for compatibility with the NIMBARA platform."},
        // The network layer, at both ends of its range.
        {Code(0x80072EE0), L"A WinINet error occured (code=12000)."},
        {Code(0x80072EE2), L"A WinINet error occured (code=12002)."},
        {Code(0x80072EE7), L"The server name could not be resolved."},
        {Code(0x80072F7D), L"A WinINet error occured (code=12157)."},
        {Code(0x80072F83), L"The Internet connection has been lost"},
        {Code(0x80072FA0), L"A WinINet error occured (code=12192)."},
        // The archive server, at both ends of its range.
        {Code(0x80040532), L"Archive server revision control error 0 (0x080040532)"},
        {Code(0x80040533), L"Archive server revision control error 1 (0x080040533)"},
        {Code(0x800405C4), L"Archive server revision control error 146 (0x0800405C4)"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST_F(WithoutClient, OtherCodesGetTheSystemsMessage) {
    // A code without a row inside the client's span, codes just outside the network and archive
    // ranges, and codes the system may or may not know: COM's own error object is the yardstick.
    for (HRESULT code : {Code(0x80040217), Code(0x80072EDF), Code(0x80072FA1), Code(0x80040531),
                         Code(0x800405C5), E_ACCESSDENIED, E_NOINTERFACE, Code(0x8FFF0001)}) {
        const std::wstring expected = _com_error(code).ErrorMessage();
        EXPECT_EQ(expected, Text(GetVaultErrorText(code))) << Hex(code);
    }
    EXPECT_EQ(L"IDispatch error #23", Text(GetVaultErrorText(Code(0x80040217))));
    EXPECT_EQ(L"Unknown error 0x8FFF0001", Text(GetVaultErrorText(Code(0x8FFF0001))));
    const std::wstring denied = Text(GetVaultErrorText(E_ACCESSDENIED));
    EXPECT_FALSE(denied.empty());
    EXPECT_NE(L'\n', denied.back()) << "the line feed goes";
}

TEST_F(WithoutClient, TheLocalizedTextIsTheDefaultAndTheListHasBothSystems) {
    EXPECT_EQ(L"Fallback", Text(GetLocalizedText(66, L"Fallback", L"VdxInterface", L"ErrorCodes")));
    Lst<_bstr_t> systems;
    GetSupportedOsList(systems);
    ASSERT_EQ(2, systems.Count());
    EXPECT_EQ(L"Windows XP Service Pack 2", Text(systems.Head()->element));
    EXPECT_EQ(L"Windows Server 2003 Service Pack 1", Text(systems.Tail()->element));
}

void WriteUtf16File(const std::wstring& path, const std::wstring& text) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write("\xFF\xFE", 2);
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size() * sizeof(wchar_t)));
}

// The client installed with its English string files; a test may add a language of its own.
struct WithClient : ComThread {
    void SetUp() override {
        ComThread::SetUp();
        client_keys::DeleteAll();
        HRESULT hr =
            standin::ClientInstallation::Install(base.path(), standin::TypeLibBesideProgram(), &client);
        ASSERT_EQ(S_OK, hr) << Hex(hr);
    }
    void TearDown() override {
        client.reset();
        client_keys::DeleteAll();
        ComThread::TearDown();
    }
    void AddStringFile(const wchar_t* name, const std::wstring& text) {
        WriteUtf16File(client->Folders().stringFiles + name, text);
    }
    static void ChooseLanguage(const wchar_t* language) {
        ASSERT_EQ(ERROR_SUCCESS, client_keys::WriteText(HKEY_CURRENT_USER, 0, L"Vaults\\_-Global\\Settings",
                                                        L"0", language));
    }

    standin::TempFolder base;
    std::unique_ptr<standin::ClientInstallation> client;
};

TEST_F(WithClient, TheClientsEnglishFileHasTheSayForASharedId) {
    ASSERT_TRUE(StringComponentRegistered());
    const Case cases[] = {
        // Id 285 is the client's text for both codes, whatever their own defaults.
        {Code(0x800402DE), L"Item has to be checked out to perform this operation."},
        {Code(0x800402E0), L"Item has to be checked out to perform this operation."},
        // A code whose id the English file lacks keeps its default.
        {Code(0x80040203), L"Vault error 0x80040203."},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST_F(WithClient, TheUsersLanguageWinsOverTheEnglishDefaults) {
    AddStringFile(L"VdxInterface.DE.ini",
                  L"[ErrorCodes]\r\n"
                  L"5=Benutzer unbekannt.\r\n"
                  L"7=\r\n"
                  L"66=Ein unbestimmter Fehler ist aufgetreten.\r\n"
                  L"183=Diese SQL-Server-Version wird nicht unterst\x00FCtzt.\r\n"
                  L"196=Unterst\x00FCtzte Versionen:\r\n"
                  L"274=Dieses Betriebssystem wird nicht unterst\x00FCtzt.\\nMindestens n\x00F6tig:\r\n");
    AddStringFile(L"Database.DE.ini", L"[Error Messages]\r\n207=Der Datenbankserver fehlt.\r\n");
    ChooseLanguage(L"DE");
    const Case cases[] = {
        {Code(0x80040203), L"Benutzer unbekannt."},
        {Code(0x80004005), L"Ein unbestimmter Fehler ist aufgetreten."},
        {Code(0x8000FFFF), L"Ein unbestimmter Fehler ist aufgetreten."},
        // An empty text stays empty; a missing one falls back to the default.
        {Code(0x80040205), L""},
        {Code(0x80040204), L"Vault error 0x80040204."},
        {Code(0x800402DE), L"Item has to be checked out to perform this operation."},
        {Code(0x80040220), L"Der Datenbankserver fehlt."},
        {Code(0x80040222), L"The ODBC data source was not found."},
        {Code(0x8004027C), std::wstring(L"Diese SQL-Server-Version wird nicht unterst\x00FCtzt.\n\n"
                                        L"Unterst\x00FCtzte Versionen:") +
                               kSqlServerLines},
        {Code(0x800402D3),
         std::wstring(L"Dieses Betriebssystem wird nicht unterst\x00FCtzt.\nMindestens n\x00F6tig:") +
             kOperatingSystems},
        // No RefDlg file in this language: the component refuses it and the default stands.
        {Code(0x80040312), L"FERNHOLD file is updated for compatibility with the NIMBARA platform."},
        // Never looked up.
        {Code(0x8004027D), L"E_VDX_GET_VDXFORMATROUTER"},
        {Code(0x80072EE7), L"The server name could not be resolved."},
        {Code(0x80040533), L"Archive server revision control error 1 (0x080040533)"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

}  // namespace
