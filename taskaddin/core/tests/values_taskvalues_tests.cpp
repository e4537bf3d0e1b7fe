// Task values: the helpers that read and write a value on whichever task object they are given,
// the task type, and the output formats, against the vault stand-in's task objects.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "ComError.h"
#include "TaskObjects.h"
#include "TaskText.h"
#include "TaskValues.h"
#include "test_support.h"

namespace {

using velmoratest::Narrow;
using velmoratest::RefusingUnknown;

std::string Hex(HRESULT hr) {
    // The prefix, eight digits and the terminator take 11 characters, so 16 are enough.
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Converts into a second VARIANT, so the value under test keeps its type and the result names that
// type, not the converted one. A VT_I4 of 19 is shown as vt 3 "19".
std::string Show(const VARIANT& value) {
    _variant_t text;
    // Must come before the conversion, which would turn an empty VARIANT into an empty string
    // without failing.
    if (V_VT(&value) == VT_EMPTY) return "(empty)";
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), 0, VT_BSTR)))
        return "(vt " + std::to_string(V_VT(&value)) + ")";
    return "vt " + std::to_string(V_VT(&value)) + " \"" + Narrow(V_BSTR(&text)) + "\"";
}

std::wstring DescriptionOf(const _com_error& error) {
    // The description can be a null string when the error carries no text. Building a std::wstring
    // from a null pointer is undefined, so the length is tested first; it is 0 for null as well.
    const _bstr_t description = error.Description();
    return description.length() ? std::wstring(static_cast<const wchar_t*>(description)) : std::wstring();
}

using velmoratest::Thrown;

// Both task objects, each over its own state, logging into one call log.
struct TaskValueTest : testing::Test {
    void SetUp() override {
        // S_FALSE, the answer when COM is already initialised on this thread, fails here too, so
        // every test has to leave the thread as it found it.
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        MakeObjects();
    }
    // New objects over empty states.
    void MakeObjects() {
        propertiesState = std::make_shared<standin::TaskPropertiesState>();
        instanceState = std::make_shared<standin::TaskInstanceState>();
        // Lets go of the objects of the previous round before new pointers are written into the
        // same members. The log is not replaced, so recorded calls and injected faults outlive
        // this method.
        properties = nullptr;
        instance = nullptr;
        ASSERT_EQ(S_OK, standin::CreateTaskPropertiesObject(propertiesState, log, &properties));
        ASSERT_EQ(S_OK, standin::CreateTaskInstanceObject(instanceState, log, &instance));
    }
    void TearDown() override {
        // The fixture's members are destroyed only after TearDown(), so the objects have to be
        // released here, while COM is still initialised on the thread.
        properties = nullptr;
        instance = nullptr;
        CoUninitialize();
    }

    // The two objects, by the interface name the stand-in logs, with the state behind each.
    struct Kind {
        const wchar_t* interfaceName;
        IUnknown* object;
        standin::TaskValues* state;
    };
    // The entries hold plain pointers into the fixture and own nothing. A list taken before
    // MakeObjects() is stale afterwards, so ask for a new one in each round.
    std::vector<Kind> Kinds() {
        return {{L"IVdxTaskProperties", properties, propertiesState.get()},
                {L"IVdxTaskInstance", instance, instanceState.get()}};
    }

    std::shared_ptr<standin::CallLog> log = std::make_shared<standin::CallLog>();
    std::shared_ptr<standin::TaskPropertiesState> propertiesState;
    std::shared_ptr<standin::TaskInstanceState> instanceState;
    ComPtr<IVdxTaskProperties> properties;
    ComPtr<IVdxTaskInstance> instance;
};

TEST_F(TaskValueTest, GetTaskValueReadsTheObjectItIsGiven) {
    for (const Kind& kind : Kinds()) {
        kind.state->SetValue(L"FileFormat", _variant_t(19L));
        kind.state->SetValue(L"OutputPath", _variant_t(L"<Path>\\<Filename>.stl"));
        // Without this the second object would see the three calls made on the first, and the
        // counts at the end of the loop would be wrong.
        log->Clear();

        // One VARIANT goes through all the reads, from a string to a number, to a string and to
        // empty, so content left over from an earlier read would show.
        _variant_t value(L"stale");
        EXPECT_TRUE(GetTaskValue(kind.object, taskvalue::kFileFormat, &value)) << Narrow(kind.interfaceName);
        EXPECT_EQ(VT_I4, V_VT(&value)) << Narrow(kind.interfaceName) << ": " << Show(value);
        EXPECT_EQ(19, V_I4(&value)) << Narrow(kind.interfaceName);

        EXPECT_TRUE(GetTaskValue(kind.object, taskvalue::kOutputPath, &value)) << Narrow(kind.interfaceName);
        EXPECT_EQ("vt 8 \"<Path>\\<Filename>.stl\"", Show(value)) << Narrow(kind.interfaceName);

        // An absent value is no error, and the old content of the VARIANT is gone.
        EXPECT_FALSE(GetTaskValue(kind.object, taskvalue::kNamedConf, &value)) << Narrow(kind.interfaceName);
        EXPECT_EQ(VT_EMPTY, V_VT(&value)) << Narrow(kind.interfaceName) << ": " << Show(value);

        const std::wstring getter = std::wstring(kind.interfaceName) + L"::GetValue";
        // Three calls of this getter and three calls in total together prove that the other
        // interface was not touched.
        EXPECT_EQ(3u, log->CallsTo(getter).size()) << Narrow(getter);
        EXPECT_EQ(3u, log->Calls().size()) << "only " << Narrow(getter) << " is called";
    }
}

TEST_F(TaskValueTest, SetTaskValueWritesACopyOnTheObjectItIsGiven) {
    for (const Kind& kind : Kinds()) {
        _variant_t written(L"C:\\Logs");
        SetTaskValue(kind.object, taskvalue::kErrorLogPath, written);
        // Changes the caller's VARIANT after the write; the stored value must not follow it.
        written = L"changed afterwards";

        const std::optional<_variant_t> stored = kind.state->Value(L"ErrorLogPath");
        ASSERT_TRUE(stored.has_value()) << Narrow(kind.interfaceName);
        EXPECT_EQ("vt 8 \"C:\\Logs\"", Show(*stored)) << Narrow(kind.interfaceName);

        _variant_t read;
        // Reads by the literal name what was written through the constant, which ties
        // kErrorLogPath to that text.
        EXPECT_TRUE(GetTaskValue(kind.object, L"ErrorLogPath", &read));
        EXPECT_EQ("vt 8 \"C:\\Logs\"", Show(read)) << Narrow(kind.interfaceName);
    }
    // Counted after both rounds: one write on each interface, so neither object was written
    // through the other's.
    EXPECT_EQ(1u, log->CallsTo(L"IVdxTaskProperties::SetValue").size());
    EXPECT_EQ(1u, log->CallsTo(L"IVdxTaskInstance::SetValue").size());
}

TEST_F(TaskValueTest, HostFailuresAreThrownWithTheErrorInfoOfTheCall) {
    for (const Kind& kind : Kinds()) {
        // Getter and setter fail with different codes, so a result carried over from the wrong
        // call would be noticed.
        log->Fail(std::wstring(kind.interfaceName) + L"::GetValue", E_ACCESSDENIED);
        log->Fail(std::wstring(kind.interfaceName) + L"::SetValue", E_OUTOFMEMORY);
        // The failed call leaves its error info on the thread, as the client's calls do.
        SetErrorInfo(0, CreateErrorInfoWithText(E_ACCESSDENIED, L"The vault is offline."));

        _variant_t value;
        // Caught by hand because the description is checked as well; Thrown() yields only the
        // HRESULT.
        try {
            GetTaskValue(kind.object, L"FileFormat", &value);
            ADD_FAILURE() << Narrow(kind.interfaceName) << ": nothing thrown";
        } catch (const _com_error& error) {
            EXPECT_EQ(E_ACCESSDENIED, error.Error())
                << Narrow(kind.interfaceName) << ": " << Hex(error.Error());
            EXPECT_EQ("The vault is offline.", Narrow(DescriptionOf(error))) << Narrow(kind.interfaceName);
        }
        const HRESULT hr = Thrown([&] { SetTaskValue(kind.object, L"FileFormat", _variant_t(1L)); });
        EXPECT_EQ(E_OUTOFMEMORY, hr) << Narrow(kind.interfaceName) << ": " << Hex(hr);
        log->ClearFaults();
    }
}

TEST_F(TaskValueTest, AnObjectThatIsNoTaskIsRefusedWithEPointer) {
    // An object that answers a request for a task interface with E_NOINTERFACE ends in the same
    // E_POINTER as a null pointer, so callers cannot tell the two apart by the code.
    RefusingUnknown plain(E_NOINTERFACE);
    _variant_t value;
    struct Case {
        const char* what;
        IUnknown* object;
    } cases[] = {{"plain object", &plain}, {"null", nullptr}};
    for (const Case& c : cases) {
        HRESULT hr = Thrown([&] { GetTaskValue(c.object, L"FileFormat", &value); });
        EXPECT_EQ(E_POINTER, hr) << "get on " << c.what << ": " << Hex(hr);
        hr = Thrown([&] { SetTaskValue(c.object, L"FileFormat", _variant_t(1L)); });
        EXPECT_EQ(E_POINTER, hr) << "set on " << c.what << ": " << Hex(hr);
    }
}

// The function has two ways to fail, and callers must handle both. A failing getter comes back as
// the result, while a stored value that cannot be converted to a number is thrown. In both cases
// the caller's type stays as it was. An absent value is no failure and yields type 3.
TEST_F(TaskValueTest, ReadTaskTypeReadsOrConvertsTheStoredType) {
    struct Case {
        const char* what;
        std::optional<_variant_t> stored;
        HRESULT getterFault;  // S_OK: none
        HRESULT expectedResult;
        long expectedType;  // the type starts at 77
        HRESULT expectedThrow;
    } cases[] = {
        {"absent: a script task", std::nullopt, S_OK, S_OK, 3, S_OK},
        {"VT_I4 1", _variant_t(1L), S_OK, S_OK, 1, S_OK},
        {"VT_BSTR \"2\"", _variant_t(L"2"), S_OK, S_OK, 2, S_OK},
        {"VT_I2 3", _variant_t(short{3}), S_OK, S_OK, 3, S_OK},
        {"failing getter", _variant_t(1L), E_ACCESSDENIED, E_ACCESSDENIED, 77, S_OK},
        {"VT_BSTR that is no number", _variant_t(L"Printing"), S_OK, S_OK, 77, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        // A new pair of objects for each case, or the absent case would depend on what earlier
        // rows had stored.
        MakeObjects();
        for (const Kind& kind : Kinds()) {
            // The flag has to match the interface of the object, as ReadTaskType does not look for
            // the other one by itself.
            const bool fromInstance = kind.object == instance.GetInterfacePtr();
            const std::string what = std::string(c.what) + " on " + Narrow(kind.interfaceName);
            if (c.stored) kind.state->SetValue(L"__type", *c.stored);
            if (FAILED(c.getterFault))
                log->Fail(std::wstring(kind.interfaceName) + L"::GetValue", c.getterFault);

            long type = 77;
            // A code that no row expects, so a result that was never assigned cannot pass for
            // S_OK.
            HRESULT result = E_PENDING;
            const HRESULT thrown = Thrown([&] { result = ReadTaskType(kind.object, fromInstance, type); });
            EXPECT_EQ(c.expectedThrow, thrown) << what << ": thrown " << Hex(thrown);
            // After an expected throw the result still holds E_PENDING, so it is compared only
            // when nothing should be thrown.
            if (SUCCEEDED(c.expectedThrow)) {
                EXPECT_EQ(c.expectedResult, result) << what << ": " << Hex(result);
            }
            EXPECT_EQ(c.expectedType, type) << what;

            // The log is kept by MakeObjects(), so a fault left in it would also fail the getter
            // in the next case.
            log->ClearFaults();
        }
    }
}

// The flag alone decides which interface is requested, with no falling back to the other. A
// missing interface or a null object gives E_POINTER, but another failure of the request, here
// E_OUTOFMEMORY, is passed on unchanged.
TEST_F(TaskValueTest, ReadTaskTypeUsesOnlyTheChosenInterface) {
    RefusingUnknown busy(E_OUTOFMEMORY);
    struct Case {
        const char* what;
        IUnknown* object;
        bool fromInstance;
        HRESULT expectedThrow;
    } cases[] = {
        {"task properties asked as instance", properties, true, E_POINTER},
        {"task instance asked as properties", instance, false, E_POINTER},
        {"object whose request fails", &busy, false, E_OUTOFMEMORY},
        {"null", nullptr, true, E_POINTER},
    };
    for (const Case& c : cases) {
        long type = 77;
        const HRESULT thrown = Thrown([&] { ReadTaskType(c.object, c.fromInstance, type); });
        EXPECT_EQ(c.expectedThrow, thrown) << c.what << ": " << Hex(thrown);
        // The output keeps its starting value on each of these paths.
        EXPECT_EQ(77, type) << c.what;
    }
    EXPECT_TRUE(log->Calls().empty()) << "no getter is called";
}

TEST(OutputFormats, IdentifiersRunFrom0To23WithTheirDisplayNames) {
    const auto table = OutputFormatTable();
    ASSERT_EQ(24u, table.size());
    int withOptions = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The identifier of an entry equals its position, so a format inserted in the middle would
        // shift the identifiers after it and fail here.
        EXPECT_EQ(static_cast<long>(i), table[i].id) << "entry " << i;
        EXPECT_EQ(CString(table[i].englishName), OutputFormatName(table[i].id)) << "format " << i;
        if (table[i].options != FormatOptions::None) ++withOptions;
    }
    EXPECT_EQ(14, withOptions) << "formats with an option dialog";
    EXPECT_EQ(24u, OutputFormatNames().size());

    struct Case {
        long id;
        const wchar_t* name;
    } cases[] = {
        {0, L"<Prompt the user>"},
        {18, L"STEP (*.step)"},
        {21, L"VDAFS (*.vda)"},
        {23, L"Vistral Web HTML (*.html)"},
        {24, L""},
        {-1, L""},
        {76, L""},
    };
    // Identifiers outside 0 to 23 give an empty name and no error; 24 is the first one past the
    // end and -1 the first one before the start.
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.name), std::wstring(OutputFormatName(c.id).GetString()))
            << "format " << c.id;
}

TEST(TaskTypes, DisplayNames) {
    // Type 3, which ReadTaskType gives for a task without a stored type, is shown as General. The
    // neighbours 0 and 4 have no name.
    struct Case {
        long type;
        const wchar_t* name;
    } cases[] = {{1, L"File Conversion"}, {2, L"Printing"}, {3, L"General"}, {0, L""}, {4, L""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.name), std::wstring(TaskTypeName(c.type).GetString())) << "type " << c.type;
}

TEST(TaskTexts, AnswerTheDefaultUntilTheStringLibraryComes) {
    EXPECT_EQ(std::wstring(L"Printing"), std::wstring(TaskText(90, L"Printing").GetString()));
    // A null default is allowed and gives an empty string.
    EXPECT_TRUE(TaskText(90, nullptr).IsEmpty());
}

}  // namespace
