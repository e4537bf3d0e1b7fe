/*
 * Checks the lookup from the outside: the fixture writes two small string files into a temporary
 * folder, and the tests compare what TSS_internal returns for named files, the pushed default
 * file, missing entries and null arguments. Language, folder and default-file stack are shared by
 * the whole process, so a test sets up what it needs and pops what it pushed. The last tests point
 * the library at no folder and then at the shipped files.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Lexicore.h"
#include "LexicoreFixture.h"

using lexicore_tests::StringFolder;

namespace {

// The doubled backslashes are C++ spelling: key 2 holds a backslash and an n in the file, which
// the lookup turns into a line break. Key 4 is present but empty, which must not count as missing.
const char kDialogsFile[] =
    "[TS]\r\n"
    "1=Copy file\r\n"
    "2=Line one\\nLine two\\tTabbed \\\\ back\r\n"
    "3=\"  Copy of \"\r\n"
    "4=\r\n"
    "[Other]\r\n"
    "1=Other section\r\n";

class StringsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.Write(L"Dialogs", kDialogsFile);
        folder_.Write(L"Second", "[TS]\r\n1=From the second file\r\n");
    }
    StringFolder folder_;
};

struct LookUpCase {
    const char* name;
    int id;
    const wchar_t* section;
    const wchar_t* file;
    const wchar_t* defaultText;
    const wchar_t* expected;
};

// A null section becomes an empty one, which matches no section here, so the default comes back; a
// null default comes back as an empty text, never as a null pointer.
TEST_F(StringsTest, NamedFileAnswersItsTextOrTheDefault) {
    const LookUpCase cases[] = {
        {"text present", 1, L"TS", L"Dialogs", L"default", L"Copy file"},
        {"escapes", 2, L"TS", L"Dialogs", L"default", L"Line one\nLine two\tTabbed \\ back"},
        {"quoted blanks kept", 3, L"TS", L"Dialogs", L"default", L"  Copy of "},
        {"empty text is a text", 4, L"TS", L"Dialogs", L"default", L""},
        {"other section", 1, L"Other", L"Dialogs", L"default", L"Other section"},
        {"missing id", 99, L"TS", L"Dialogs", L"default", L"default"},
        {"missing section", 1, L"Nowhere", L"Dialogs", L"default", L"default"},
        {"missing file", 1, L"TS", L"Absent", L"default", L"default"},
        {"missing with null default", 99, L"TS", L"Dialogs", nullptr, L""},
        {"null section", 1, nullptr, L"Dialogs", L"default", L"default"},
    };
    for (const LookUpCase& c : cases) {
        EXPECT_EQ(std::wstring(c.expected), TSS_internal(c.id, c.section, c.file, c.defaultText)) << c.name;
    }
}

// The stack is followed step by step: Dialogs, then Second on top of it, then Dialogs again after
// one pop. The third pop meets an empty stack and must do nothing.
TEST_F(StringsTest, NullFileUsesThePushedDefaultFile) {
    EXPECT_EQ(std::wstring(L"default"), TSS_internal(1, L"TS", nullptr, L"default")) << "nothing pushed";
    gvPushDefaultFile(L"Dialogs");
    EXPECT_EQ(std::wstring(L"Copy file"), TSS_internal(1, L"TS", nullptr, L"default"));
    gvPushDefaultFile(L"Second");
    EXPECT_EQ(std::wstring(L"From the second file"), TSS_internal(1, L"TS", nullptr, L"default"));
    EXPECT_EQ(std::wstring(L"Copy file"), TSS_internal(1, L"TS", L"Dialogs", L"default")) << "a named file wins";
    gvPopDefaultFile();
    EXPECT_EQ(std::wstring(L"Copy file"), TSS_internal(1, L"TS", nullptr, L"default")) << "after one pop";
    gvPopDefaultFile();
    gvPopDefaultFile();  // an empty stack stays empty
    EXPECT_EQ(std::wstring(L"default"), TSS_internal(1, L"TS", nullptr, L"default")) << "after all pops";
}

TEST_F(StringsTest, TextStaysUntilTheNextCallOnTheSameThread) {
    const wchar_t* mine = TSS_internal(1, L"TS", L"Dialogs", L"default");
    // Both threads ask for id 1, but of different files. With one buffer for all threads, the
    // pointer in mine would no longer lead to "Copy file".
    std::thread other([] { TSS_internal(1, L"TS", L"Second", L"default"); });
    other.join();
    EXPECT_EQ(std::wstring(L"Copy file"), mine);
}

TEST(LexicoreWithoutInitialisation, LanguageAndFolderComeFromInit) {
    // The settings outlast a test, so both are emptied explicitly instead of relying on this test
    // running first.
    gvInitStrDll(L"FERNHOLD", L"FERNHOLD QDV", L"", L"");
    EXPECT_EQ(std::wstring(L"default"), TSS_internal(1, L"TS", L"Omvar", L"default"));
}

TEST(ShippedStringFiles, HoldTheEnglishTexts) {
    gvInitStrDll(L"FERNHOLD", L"FERNHOLD QDV", L"GB", CLIENT_STRING_FILES_FOLDER);
    struct Case {
        const wchar_t* file;
        const wchar_t* section;
        int id;
        const wchar_t* expected;
    } cases[] = {
        {L"Omvar", L"TS", 108, L"Copy file"},
        {L"Omvar", L"TS", 7, L"Copy of "},
        {L"Omvar", L"TS", 139, L"Cancel Tavorin Command"},
        {L"Omvar", L"CAdministrateActionsDlg", 208, L"Installed actions"},
        {L"Omvar", L"CAddCondDlg", 424, L"Before add has occurred."},
        {L"Velmora", L"TS", 27, L"Vault Root Folder Path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(c.expected), TSS_internal(c.id, c.section, c.file, L"<missing>"))
            << c.file << " id " << c.id;
    }
}

}  // namespace
