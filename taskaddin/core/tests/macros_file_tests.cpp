// The macro file (bytes, name, attributes, exclusive creation, copy and deletion) and the macro
// failure message.
#include <comdef.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include "MacroFailure.h"
#include "MacroFile.h"

namespace {

// With a length of -1 the size includes the terminating null: L"ab" gives 3, so the string gets 2
// characters and the null lands on its own terminator. A failed conversion gives 0 and an empty
// text gives 1; both return an empty string without a second call.
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// Writes bytes outside printable ASCII as hex, so 0xf6 becomes \xf6. The macro files hold ANSI
// bytes that need not be valid UTF-8, and this keeps them legible in a failure message. The quotes
// make an empty text visible.
std::string Printable(const std::string& bytes) {
    std::string text;
    char hex[8];
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            snprintf(hex, sizeof(hex), "\\x%02x", byte);
            text += hex;
        }
    }
    return "\"" + text + "\"";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's bytes, or "<unreadable>".
std::string ReadBytes(const std::wstring& path) {
    // Sharing is limited to reading, so the open fails while someone else holds the file open for
    // writing. Reading a live MacroFile's path thus also shows that no write handle is left on it.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes;
    char buffer[4096];
    // At the end of the file ReadFile succeeds with zero bytes, so the loop needs the check on
    // this count as well as on the result.
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// ASSERT_NE leaves only this helper, and needs it to return void; the calling test goes on, with
// the failure recorded.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path) << ", error " << GetLastError();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The system returns the folder with a trailing backslash, so callers append names directly. The
// buffer starts zeroed, so a failed call gives an empty text.
std::wstring TempFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, folder);
    return folder;
}

// The backslash stays on the folder, which makes it comparable with TempFolder. For a path without
// one, npos + 1 wraps to 0: the folder is then empty and NameOf gives the whole path.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// An empty folder of this test's own, removed with what it holds.
class ScratchFolder {
  public:
    // The process id keeps test programs running side by side apart. Within one process the name
    // is the same each time, so one ScratchFolder must be gone before the next is made.
    ScratchFolder()
        : path_(TempFolder() + L"velmora_macrofile_" + std::to_wstring(GetCurrentProcessId()) + L"\\") {
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    // RemoveDirectoryW removes only an empty folder, so the files go first and the search handle
    // is closed before the removal. The entries "." and ".." turn up in the search as well;
    // DeleteFileW just fails on them. Subfolders are not handled.
    ~ScratchFolder() {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path_ + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((path_ + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }

  private:
    std::wstring path_;
};

TEST(MacroFileTest, HoldsTheTextInTheAnsiCodePageWithoutByteOrderMark) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252, this is " << GetACP();
    struct Case {
        std::wstring text;
        std::string bytes;
    };
    // The expected literal is split after \xdf because a hex escape takes every hex digit that
    // follows, and the next letter is an e. The line feeds stay single: no carriage returns are
    // added.
    const Case cases[] = {
        {L"Sub main()\n\tMsgBox \"Gr\u00f6\u00dfe 5 \u20ac\"\nEnd Sub\n",
         "Sub main()\n\tMsgBox \"Gr\xf6\xdf"
         "e 5 \x80\"\nEnd Sub\n"},
        {L"Sub main()\nEnd Sub", "Sub main()\nEnd Sub"},
        {L"", ""},
    };
    for (const Case& test : cases) {
        MacroFile file(test.text);
        EXPECT_EQ(Printable(ReadBytes(file.Path().GetString())), Printable(test.bytes));
    }
}

TEST(MacroFileTest, LiesInTheTemporaryFolderUnderATfrNameWithTheFhbExtension) {
    MacroFile file(L"Sub main()\nEnd Sub\n");
    const std::wstring path = file.Path().GetString();
    // Windows paths ignore case, so the folder is compared ordinally without regard to it.
    EXPECT_EQ(CompareStringOrdinal(FolderOf(path).c_str(), -1, TempFolder().c_str(), -1, TRUE), CSTR_EQUAL)
        << Narrow(path);
    EXPECT_TRUE(std::regex_match(NameOf(path), std::wregex(L"TFR[0-9A-F]{1,4}\\.fhb", std::regex::icase)))
        << Narrow(path);
}

TEST(MacroFileTest, IsTemporaryAndNotContentIndexed) {
    constexpr DWORD kWanted = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    ScratchFolder folder;
    // A probe file is created with the same attributes first. If the file system drops them, the
    // test is skipped, because MacroFile could not keep them either.
    const std::wstring probe = folder.Path() + L"probe";
    HANDLE probeFile = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kWanted, nullptr);
    ASSERT_NE(probeFile, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    CloseHandle(probeFile);
    if ((GetFileAttributesW(probe.c_str()) & kWanted) != kWanted)
        GTEST_SKIP() << "this file system does not keep these attributes (0x" << std::hex
                     << GetFileAttributesW(probe.c_str()) << ")";

    MacroFile file(L"Sub main()\nEnd Sub\n");
    const DWORD attributes = GetFileAttributesW(file.Path());
    EXPECT_EQ(attributes & kWanted, kWanted) << "attributes 0x" << std::hex << attributes;
}

TEST(MacroFileTest, NeverOpensAFileThatIsAlreadyThere) {
    struct Case {
        std::vector<std::wstring> existing;
        UINT firstUnique;
        std::wstring expectedName;
    };
    // The name carries the number in hex. With 1234 and 1235 taken the result is 1236; after FFFF
    // the low 16 bits would be 0, so the next number is 1, and a start of 0x10000 leads to 1 for
    // the same reason.
    const Case cases[] = {
        {{}, 0x1234, L"TFR1234.fhb"},
        {{L"TFR1234.fhb"}, 0x1234, L"TFR1235.fhb"},
        {{L"TFR1234.fhb", L"TFR1235.fhb"}, 0x1234, L"TFR1236.fhb"},
        // 0 would ask the system to pick and create a name itself: the numbers go round past it.
        {{L"TFRFFFF.fhb"}, 0xFFFF, L"TFR1.fhb"},
        {{}, 0x10000, L"TFR1.fhb"},
    };
    for (const Case& test : cases) {
        ScratchFolder folder;
        // The files in the way get contents of their own, so the check at the end can tell that
        // they were neither truncated nor overwritten.
        for (const std::wstring& name : test.existing) WriteBytes(folder.Path() + name, "someone else's");

        MacroFile file(L"Sub main()\nEnd Sub\n", folder.Path().c_str(), test.firstUnique);

        const std::wstring name = NameOf(file.Path().GetString());
        EXPECT_EQ(CompareStringOrdinal(name.c_str(), -1, test.expectedName.c_str(), -1, TRUE), CSTR_EQUAL)
            << "got " << Narrow(name) << ", expected " << Narrow(test.expectedName);
        EXPECT_EQ(ReadBytes(file.Path().GetString()), "Sub main()\nEnd Sub\n");
        for (const std::wstring& existing : test.existing)
            EXPECT_EQ(ReadBytes(folder.Path() + existing), "someone else's") << Narrow(existing);
    }
}

TEST(MacroFileTest, IsDeletedWhenItGoesAway) {
    // Declared outside the block, since the path is still needed after the MacroFile has been
    // destroyed.
    std::wstring path;
    {
        MacroFile file(L"Sub main()\nEnd Sub\n");
        path = file.Path().GetString();
        EXPECT_TRUE(Exists(path)) << Narrow(path);
    }
    EXPECT_FALSE(Exists(path)) << Narrow(path);
}

TEST(MacroFileTest, FailureToCreateThrowsItsHResult) {
    const std::wstring missing = TempFolder() + L"velmora no such folder\\";
    // Stays S_OK if nothing is thrown, so a constructor that quietly succeeds fails the
    // expectation below.
    HRESULT got = S_OK;
    try {
        MacroFile file(L"Sub main()\nEnd Sub\n", missing.c_str(), 0x1234);
    } catch (const _com_error& error) {
        got = error.Error();
    }
    // Windows finds no path; Wine already refuses the folder when it makes the name.
    EXPECT_TRUE(got == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) || got == HRESULT_FROM_WIN32(ERROR_DIRECTORY))
        << "got 0x" << std::hex << got;
}

// The vault client's user key; the client_registry lock keeps other programs away from it.
const wchar_t kClientUserKey[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";

class ScriptCopyPathTest : public ::testing::Test {
  protected:
    // A value left by an earlier run would change where the copy goes, so each test starts with
    // the tree removed. Everything below the client key goes, not just the Velmora subkey.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kClientUserKey); }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kClientUserKey);
        RegDeleteKeyW(HKEY_CURRENT_USER, kClientUserKey);
    }

    // Returns a Win32 error code, not an HRESULT. The type is a parameter because REG_EXPAND_SZ
    // marks a value whose environment variables are to be expanded.
    static LONG SetScriptCopyPath(DWORD type, const std::wstring& value) {
        HKEY key = nullptr;
        const std::wstring path = std::wstring(kClientUserKey) + L"\\Velmora";
        LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                      &key, nullptr);
        if (result != ERROR_SUCCESS) return result;
        // The registry takes the size in bytes with the terminating null: 10 characters are stored
        // as 22 bytes.
        result = RegSetValueExW(key, L"ScriptCopyPath", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return result;
    }
};

TEST_F(ScriptCopyPathTest, TheLastMacroStaysAtTheExpandedPathAndTheMacroFilesGo) {
    const std::wstring copyName = L"velmora_script_copy_" + std::to_wstring(GetCurrentProcessId()) + L".fhb";
    ASSERT_EQ(SetScriptCopyPath(REG_EXPAND_SZ, L"%TEMP%\\" + copyName), ERROR_SUCCESS);
    // The expected path is built from TEMP itself. GetTempPathW looks at TMP first and could name
    // another folder.
    wchar_t tempVariable[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"TEMP", tempVariable, MAX_PATH), 0u);
    const std::wstring copyPath = std::wstring(tempVariable) + L"\\" + copyName;

    std::vector<std::wstring> macroPaths;
    // Each MacroFile is destroyed at the end of its turn, before the next is made. The copy must
    // outlive its macro file, and the second copy must replace the first.
    for (const wchar_t* text : {L"Sub main()\n' first\nEnd Sub\n", L"Sub main()\n' second\nEnd Sub\n"}) {
        MacroFile file(text);
        macroPaths.push_back(file.Path().GetString());
        file.CopyToScriptCopyPath();
    }

    EXPECT_EQ(ReadBytes(copyPath), "Sub main()\n' second\nEnd Sub\n") << Narrow(copyPath);
    for (const std::wstring& path : macroPaths) EXPECT_FALSE(Exists(path)) << Narrow(path);
    DeleteFileW(copyPath.c_str());
}

TEST(MacroFailureMessageTest, AddsTheReasonOfTheErrorCode) {
    struct Case {
        long errorCode;
        const wchar_t* expected;
    };
    // Codes 1, 2, 27 and 28 have a reason. The others are their neighbours 0, 3 and 29 and a
    // negative code, which must all give the bare sentence.
    const Case cases[] = {
        {2, L"Failed to run FERNHOLD macro. Reason: Macros are disabled."},
        {1, L"Failed to run FERNHOLD macro. Reason: Invalid argument provided in macro."},
        {27, L"Failed to run FERNHOLD macro. Reason: File save failed."},
        {28, L"Failed to run FERNHOLD macro. Reason: File open failed."},
        {3, L"Failed to run FERNHOLD macro."},
        {0, L"Failed to run FERNHOLD macro."},
        {29, L"Failed to run FERNHOLD macro."},
        {-1, L"Failed to run FERNHOLD macro."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Narrow(MacroFailureMessage(test.errorCode).GetString()), Narrow(test.expected))
            << "error code " << test.errorCode;
    }
}

}  // namespace
