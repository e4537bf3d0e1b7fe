// The registrar against a scratch key under HKCU: what registration writes, what removal takes
// away again, and scripts that must change nothing because they cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Registrar.h"
#include "ScratchKey.h"

namespace {

// Wraps a script body into the scratch key, which the script itself never removes.
std::wstring InScratch(const std::wstring& body) {
    // The tests must register a SCRATCH replacement before they use the script, or it cannot be
    // read. Both outer keys are NoRemove, so unregistering leaves Software and the scratch key in
    // place whatever the body says.
    return L"HKCU\r\n{\r\n\tNoRemove Software\r\n\t{\r\n\t\tNoRemove %SCRATCH%\r\n\t\t{\r\n" + body +
           L"\r\n\t\t}\r\n\t}\r\n}\r\n";
}

// Cuts each character down to a char, which keeps ASCII only; it serves the failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Something put into the registry without the registrar. Keys here and in the structs below are
// relative to the scratch key.
struct Seed {
    std::wstring key;
    const wchar_t* value = nullptr;  // a value named so, else just the key
};

struct ValueIs {
    std::wstring key;
    const wchar_t* name;  // nullptr: the default value
    std::wstring text;    // as scratch::Read gives it
};

// The fields follow the order of the test: plant seedBefore, register, check the next three lists,
// plant seedBetween, unregister, check the last three. An empty list checks nothing.
struct ApplyCase {
    const char* name;
    std::vector<Seed> seedBefore;
    std::wstring body;
    std::vector<ValueIs> registered;
    std::vector<std::wstring> presentAfterRegister;
    std::vector<std::wstring> goneAfterRegister;
    std::vector<Seed> seedBetween;  // foreign content added by someone else after registration
    std::vector<ValueIs> removed;
    std::vector<std::wstring> presentAfterRemove;
    std::vector<std::wstring> goneAfterRemove;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.name; }

void Plant(const std::vector<Seed>& seeds) {
    for (const Seed& seed : seeds) {
        scratch::Create(seed.key);
        if (seed.value) scratch::SetText(seed.key, seed.value, L"seed");
    }
}

// Stands before the table that uses it: objects in one source file are initialized in the order of
// their definitions.
const std::wstring kClassKey = L"CLSID\\{0BC9E0F1-0000-4000-8000-000000000001}";

// Doubled characters stand for one: 'It''s here' must be stored as It's here, and '100%%' as 100%.
// A d value may be decimal or hexadecimal, so '0x10' reads back as dword:16. The foreign seeds
// tell the kinds of key apart: a plain key stays while it holds something foreign, whereas a
// ForceRemove key goes with all its content.
const ApplyCase kApplyCases[] = {
    {"default and named values",
     {},
     L"Plain = s 'Top' { val Text = s 'It''s here' val Number = d '42' val Hex = d '0x10' Sub { Leaf = s 'x' "
     L"} }",
     {{L"Plain", nullptr, L"Top"},
      {L"Plain", L"Text", L"It's here"},
      {L"Plain", L"Number", L"dword:42"},
      {L"Plain", L"Hex", L"dword:16"},
      {L"Plain\\Sub", nullptr, L"<missing>"},
      {L"Plain\\Sub\\Leaf", nullptr, L"x"}},
     {L"Plain\\Sub\\Leaf"},
     {},
     {},
     {},
     {},
     {L"Plain"}},
    {"NoRemove keeps its key and removes what the script put in it",
     {},
     L"NoRemove Kept = s 'k' { val Mine = s 'm' Child = s 'c' }",
     {{L"Kept", nullptr, L"k"}, {L"Kept", L"Mine", L"m"}, {L"Kept\\Child", nullptr, L"c"}},
     {},
     {},
     {},
     {{L"Kept", L"Mine", L"<missing>"}},
     {L"Kept"},
     {L"Kept\\Child"}},
    {"ForceRemove replaces the key and is removed whole",
     {{L"Forced\\Old"}},
     L"ForceRemove Forced = s 'f' { New }",
     {{L"Forced", nullptr, L"f"}},
     {L"Forced\\New"},
     {L"Forced\\Old"},
     {{L"Forced\\Foreign", L"Other"}},
     {},
     {},
     {L"Forced"}},
    {"a plain key that holds a foreign key stays",
     {},
     L"Shared { Mine = s 'm' }",
     {{L"Shared\\Mine", nullptr, L"m"}},
     {},
     {},
     {{L"Shared\\Foreign"}},
     {},
     {L"Shared", L"Shared\\Foreign"},
     {L"Shared\\Mine"}},
    {"a plain key that holds a foreign value stays, without the script's values",
     {},
     L"Valued = s 'v' { val Mine = s 'm' }",
     {{L"Valued", L"Mine", L"m"}},
     {},
     {},
     {{L"Valued", L"Foreign"}},
     {{L"Valued", L"Mine", L"<missing>"}, {L"Valued", L"Foreign", L"seed"}},
     {L"Valued"},
     {}},
    {"Delete removes a key at registration only",
     {{L"Old\\Deep", L"Value"}},
     L"Delete Old\r\nNew = s 'n'",
     {{L"New", nullptr, L"n"}},
     {},
     {L"Old"},
     {},
     {},
     {},
     {L"New", L"Old"}},
    {"replacements and the escaped percent sign",
     {},
     L"Repl = s '%MODULE%' { val Percent = s '100%%' val '%NAME%' = s '<%name%>' 'Key %NAME%' }",
     {{L"Repl", nullptr, L"C:\\dir\\it's.dll"},
      {L"Repl", L"Percent", L"100%"},
      {L"Repl", L"Alpha", L"<Alpha>"}},
     {L"Repl\\Key Alpha"},
     {},
     {},
     {},
     {},
     {L"Repl"}},
    {"a class key under a kept CLSID key, braces right after texts",
     {},
     L"NoRemove CLSID { ForceRemove {0BC9E0F1-0000-4000-8000-000000000001} = s 'Class' {\r\n"
     L"\tInprocServer32 = s 'x.dll' { val ThreadingModel = s 'Both'}\r\n\t'Programmable'}}",
     {{kClassKey, nullptr, L"Class"},
      {kClassKey + L"\\InprocServer32", nullptr, L"x.dll"},
      {kClassKey + L"\\InprocServer32", L"ThreadingModel", L"Both"}},
     {kClassKey + L"\\Programmable"},
     {},
     {},
     {},
     {L"CLSID"},
     {kClassKey}},
};

class RegistrarApply : public testing::TestWithParam<ApplyCase> {
  protected:
    void SetUp() override {
        // Clears what an aborted earlier run may have left; the checks for absent keys depend on
        // an empty start.
        scratch::Clear();
        registrar.AddReplacement(L"SCRATCH", scratch::Name().c_str());
        // The apostrophe is deliberate: a replacement put inside quoted text must not end that
        // text, so the value has to come back whole.
        registrar.AddReplacement(L"MODULE", L"C:\\dir\\it's.dll");
        // The script spells this name both as %NAME% and as %name%, and both must give Alpha.
        registrar.AddReplacement(L"NAME", L"Alpha");
    }
    void TearDown() override { scratch::Clear(); }

    // EXPECT rather than ASSERT, so one wrong value does not hide the others; the key and value
    // name in the message tell which entry of the list failed.
    static void ExpectValues(const std::vector<ValueIs>& values) {
        for (const ValueIs& value : values)
            EXPECT_EQ(value.text, scratch::Read(value.key, value.name))
                << Narrow(value.key) << " value " << (value.name ? Narrow(value.name) : "(default)");
    }
    static void ExpectKeys(const std::vector<std::wstring>& keys, bool present) {
        for (const std::wstring& key : keys)
            EXPECT_EQ(present, scratch::Exists(key))
                << Narrow(key) << (present ? " is missing" : " is still there");
    }

    CRegObject registrar;
};

// Registers and unregisters with the same script text, since the removal is worked out from the
// script and not from a record of what was written.
TEST_P(RegistrarApply, RegisterThenRemove) {
    const ApplyCase& c = GetParam();
    std::wstring script = InScratch(c.body);
    Plant(c.seedBefore);

    HRESULT hr = registrar.StringRegister(script.c_str());
    // Fatal, because the checks below would only repeat the failure if nothing was registered.
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ExpectValues(c.registered);
    ExpectKeys(c.presentAfterRegister, true);
    ExpectKeys(c.goneAfterRegister, false);

    // Planted after registration, so that removal meets content which the script does not name.
    Plant(c.seedBetween);
    hr = registrar.StringUnregister(script.c_str());
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    ExpectValues(c.removed);
    ExpectKeys(c.presentAfterRemove, true);
    ExpectKeys(c.goneAfterRemove, false);
    // The empty relative path is the scratch key itself.
    EXPECT_TRUE(scratch::Exists(L"")) << "the NoRemove scratch key was removed";

    // Removing what is no longer there is no failure.
    hr = registrar.StringUnregister(script.c_str());
    EXPECT_EQ(S_OK, hr) << std::hex << hr;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarApply, testing::ValuesIn(kApplyCases),
                         [](const testing::TestParamInfo<ApplyCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the rest is dropped: "default and named values" becomes
                             // "defaultandnamedvalues". Case names must still differ from each
                             // other after that.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

struct BadScript {
    const char* name;
    std::wstring script;
};

void PrintTo(const BadScript& c, std::ostream* out) { *out << c.name; }

// Each script has one fault, and the good parts around it must not be written either. 4294967296
// is 2 to the 32nd, one more than a DWORD can hold. In the last case the first root is sound and
// the error comes only in the second, so the whole text has to be parsed before the first write.
// Two cases do without InScratch because their fault lies at the root.
const BadScript kBadScripts[] = {
    {"unknown replacement", InScratch(L"K = s '%NOPE%'")},
    {"lone percent sign", InScratch(L"K = s '50%'")},
    {"unterminated text", InScratch(L"K = s 'abc")},
    {"missing closing brace", InScratch(L"K { A")},
    {"unknown value type", InScratch(L"K = x 'a'")},
    {"number with letters", InScratch(L"K { val N = d '12a' }")},
    {"number beyond 32 bits", InScratch(L"K { val N = d '4294967296' }")},
    {"negative number", InScratch(L"K { val N = d '-1' }")},
    {"value without type", InScratch(L"K { val N = 'a' }")},
    {"keyword without key name", InScratch(L"K { NoRemove }")},
    {"unknown root", L"HKXX { K }"},
    {"value at root level", L"HKCU { val X = s 'a' }"},
    {"broken second root", InScratch(L"Good") + L"HKCU { Bad = q 'x' }"},
};

class RegistrarBadScript : public testing::TestWithParam<BadScript> {
  protected:
    // The test takes the absence of the scratch key as proof that nothing was written, so the key
    // must not exist beforehand.
    void SetUp() override { scratch::Clear(); }
    void TearDown() override { scratch::Clear(); }
};

TEST_P(RegistrarBadScript, FailsAndWritesNothing) {
    CRegObject registrar;
    registrar.AddReplacement(L"SCRATCH", scratch::Name().c_str());
    // NAME and MODULE are not registered here; the cases need only SCRATCH, and %NOPE% must stay
    // unknown.
    HRESULT hr = registrar.StringRegister(GetParam().script.c_str());
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // Not even the NoRemove keys around the body may have been created.
    EXPECT_FALSE(scratch::Exists(L"")) << "a script that cannot be read wrote to the registry";
    hr = registrar.StringUnregister(GetParam().script.c_str());
    // Removal must refuse the same scripts, not treat them as having nothing to remove.
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistrarBadScript, testing::ValuesIn(kBadScripts),
                         [](const testing::TestParamInfo<BadScript>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(Registrar, LaterReplacementOfTheSameNameWins) {
    scratch::Clear();
    CRegObject registrar;
    registrar.AddReplacement(L"SCRATCH", scratch::Name().c_str());
    registrar.AddReplacement(L"NAME", L"First");
    // Differs from the line above only in case, so it must replace that entry and not stand beside
    // it.
    registrar.AddReplacement(L"name", L"Second");
    HRESULT hr = registrar.StringRegister(InScratch(L"K = s '%NAME%'").c_str());
    ASSERT_EQ(S_OK, hr) << std::hex << hr;
    EXPECT_EQ(L"Second", scratch::Read(L"K", nullptr));

    registrar.ClearReplacements();
    // Clearing dropped SCRATCH as well. It is added again so that %NAME% is the only unknown name
    // left and the failure can have no other cause.
    registrar.AddReplacement(L"SCRATCH", scratch::Name().c_str());
    hr = registrar.StringRegister(InScratch(L"K = s '%NAME%'").c_str());
    EXPECT_TRUE(FAILED(hr)) << "a cleared replacement is still known: " << std::hex << hr;
    scratch::Clear();
}

TEST(Registrar, NullArguments) {
    CRegObject registrar;
    EXPECT_EQ(E_POINTER, registrar.StringRegister(nullptr));
    EXPECT_EQ(E_POINTER, registrar.StringUnregister(nullptr));
    EXPECT_EQ(E_POINTER, registrar.AddReplacement(nullptr, L"x"));
    EXPECT_EQ(E_POINTER, registrar.AddReplacement(L"X", nullptr));
    // An empty name is a bad argument, not a null pointer, and has its own error code.
    EXPECT_EQ(E_INVALIDARG, registrar.AddReplacement(L"", L"x"));
}

}  // namespace
