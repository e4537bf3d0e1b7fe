// The texts a load of the stored list names, each looked up in the string file once while the
// load's text cache lives, and afresh after it.
#include <gtest/gtest.h>

#include "ChangedStringFile.h"
#include "Texts.h"

namespace {

constexpr int kTextId = 19;
constexpr wchar_t kEnglish[] = L"For all documents";

std::wstring Text() { return std::wstring(DispatchText(kTextId, kEnglish).GetString()); }

TEST(TextCacheScope, LooksEachTextUpOnceWhileItLivesAndAfreshAfterwards) {
    standin::ChangedStringFile strings(L"Omvar");
    ASSERT_TRUE(strings.Change(L"TS", kTextId, L"Every document"));
    DefaultFileScope omvarTexts(L"Omvar");
    {
        TextCacheScope cache;
        EXPECT_EQ(L"Every document", Text());
        ASSERT_TRUE(strings.Change(L"TS", kTextId, L"Each document"));
        EXPECT_EQ(L"Every document", Text()) << "looked up again inside the scope";
        {
            TextCacheScope nested;
            EXPECT_EQ(L"Every document", Text()) << "a nested scope shares the outer one's texts";
        }
        EXPECT_EQ(L"Every document", Text()) << "the nested scope's end dropped the outer cache";
    }
    EXPECT_EQ(L"Each document", Text()) << "the cache outlived its scope";
    // Another default is another text for the cache: an id the string file lacks gives each its own.
    TextCacheScope cache;
    EXPECT_EQ(L"first default", std::wstring(DispatchText(9999, L"first default").GetString()));
    EXPECT_EQ(L"second default", std::wstring(DispatchText(9999, L"second default").GetString()));
}

}  // namespace
