// The kit's dispatch event sinks (atlevents.h), and the controller's sink of the application
// events that attaches the open documents, against FERNCAD.EXE.
#include "cad_support.h"
#include "atlevents.h"

namespace fhtest {
namespace {

// Two sink bases in one class, as a document sink has them; the drawing base starts with a
// library version that is not registered.
class TwoSinks : public IDispEventImpl<1, TwoSinks, &DIID_DPartEvents, &LIBID_FernCad, 32, 0>,
                 public IDispEventImpl<3, TwoSinks, &DIID_DDrawingEvents, &LIBID_FernCad, 17, 0> {
  public:
    using PartSink = IDispEventImpl<1, TwoSinks, &DIID_DPartEvents, &LIBID_FernCad, 32, 0>;
    using DrawingSink = IDispEventImpl<3, TwoSinks, &DIID_DDrawingEvents, &LIBID_FernCad, 17, 0>;

    BEGIN_SINK_MAP(TwoSinks)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kSaveNotify, OnPartSaved)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kPartExportDxfDwg, OnExportedAsNumber)
    SINK_ENTRY_EX(3, DIID_DDrawingEvents, ferncad::kSaveNotify, OnDrawingSaved)
    SINK_ENTRY_EX(3, DIID_DDrawingEvents, ferncad::kDestroyNotify, OnDrawingDestroyed)
    END_SINK_MAP()

    std::vector<std::wstring> calls;

  private:
    HRESULT OnPartSaved(BSTR name) {
        calls.push_back(L"part saved " + std::wstring(name ? name : L""));
        return S_OK;
    }
    HRESULT OnExportedAsNumber(long) {
        calls.push_back(L"exported");
        return S_OK;
    }
    HRESULT OnDrawingSaved(BSTR name) {
        calls.push_back(L"drawing saved " + std::wstring(name ? name : L""));
        return S_OK;
    }
    HRESULT OnDrawingDestroyed() {
        calls.push_back(L"drawing destroyed");
        return S_OK;
    }
};

// Fires event `dispid` with `arguments` (in declaration order) at `sink`.
HRESULT Fire(IDispatch* sink, DISPID dispid, std::vector<_variant_t> arguments) {
    std::vector<VARIANT> reversed;
    for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument)
        reversed.push_back(*argument);
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    _variant_t result;
    return sink->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
}

TEST(DispEventSink, RoutesEachEventToTheHandlerOfItsBase) {
    TwoSinks sinks;
    sinks.DrawingSink::SetTypeLibraryVersion(32, 0);
    IDispatch* part = static_cast<TwoSinks::PartSink*>(&sinks);
    IDispatch* drawing = static_cast<TwoSinks::DrawingSink*>(&sinks);
    struct Case {
        IDispatch* sink;
        DISPID dispid;
        std::vector<_variant_t> arguments;
        HRESULT expected;
        const wchar_t* call;  // null: no handler runs
    };
    const Case cases[] = {
        {part, ferncad::kSaveNotify, {_variant_t(L"a.step")}, S_OK, L"part saved a.step"},
        {part,
         ferncad::kSaveNotify,
         {_variant_t(42L)},
         S_OK,
         L"part saved 42"},  // converted to the event's type
        {part, ferncad::kPartSaveAsNotify, {_variant_t(L"a.step")}, S_OK, nullptr},  // not in the map
        {part, ferncad::kSaveNotify, {}, DISP_E_BADPARAMCOUNT, nullptr},
        {part, ferncad::kPartExportDxfDwg, {_variant_t(L"a.dxf")}, DISP_E_TYPEMISMATCH, nullptr},
        {drawing, ferncad::kSaveNotify, {_variant_t(L"b.pdf")}, S_OK, L"drawing saved b.pdf"},
        {drawing, ferncad::kDestroyNotify, {}, S_OK, L"drawing destroyed"},
        {drawing, ferncad::kPartSaveAsNotify, {_variant_t(L"b.pdf")}, S_OK, nullptr},
    };
    for (const Case& c : cases) {
        sinks.calls.clear();
        const HRESULT hr = Fire(c.sink, c.dispid, c.arguments);
        EXPECT_EQ(c.expected, hr) << "event " << c.dispid << ": " << Hex(hr);
        EXPECT_EQ(c.call ? std::vector<std::wstring>{c.call} : std::vector<std::wstring>{}, sinks.calls)
            << "event " << c.dispid;
    }
}

// The events are described in the library's version that the base holds: a version that is not
// registered describes nothing, until the version of the installed library is set.
TEST(DispEventSink, DescribesTheEventsInTheVersionItHolds) {
    TwoSinks sinks;
    IDispatch* drawing = static_cast<TwoSinks::DrawingSink*>(&sinks);
    const HRESULT unregistered = Fire(drawing, ferncad::kSaveNotify, {_variant_t(L"b.pdf")});
    EXPECT_TRUE(FAILED(unregistered)) << Hex(unregistered);
    EXPECT_TRUE(sinks.calls.empty());

    sinks.DrawingSink::SetTypeLibraryVersion(32, 0);
    EXPECT_EQ(S_OK, Fire(drawing, ferncad::kSaveNotify, {_variant_t(L"b.pdf")}));
    EXPECT_EQ(std::vector<std::wstring>{L"drawing saved b.pdf"}, sinks.calls);

    UINT count = 0;
    EXPECT_EQ(S_OK, drawing->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    DISPID dispid = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"SaveNotify");
    EXPECT_EQ(S_OK, drawing->GetIDsOfNames(IID_NULL, &name, 1, 0, &dispid));
    EXPECT_EQ(ferncad::kSaveNotify, dispid);
}

TEST(DispEventSink, AnswersItsEventInterfaceWithoutCountingReferences) {
    TwoSinks sinks;
    IDispatch* part = static_cast<TwoSinks::PartSink*>(&sinks);
    for (const IID* iid : {&DIID_DPartEvents, &IID_IDispatch, &IID_IUnknown}) {
        void* object = nullptr;
        EXPECT_EQ(S_OK, part->QueryInterface(*iid, &object));
        EXPECT_EQ(static_cast<void*>(part), object);
    }
    void* object = nullptr;
    EXPECT_EQ(E_NOINTERFACE, part->QueryInterface(DIID_DDrawingEvents, &object));
    EXPECT_EQ(1u, part->AddRef());
    EXPECT_EQ(1u, part->Release());
    EXPECT_FALSE(sinks.PartSink::IsAdvised());
    EXPECT_EQ(E_INVALIDARG, sinks.PartSink::DispEventAdvise(nullptr));
}

using DocumentEventsTest = ControllerTest;

// Every application event attaches a sink to each open document that has none, also while a
// macro runs; the stop disconnects them all.
TEST_F(DocumentEventsTest, AttachesASinkToEveryOpenDocument) {
    Start();
    folder.Write(L"Bracket.fcpart", "type: part\n");
    folder.Write(L"Frame.fcassembly", "type: assembly\n");
    folder.Write(L"Bracket.fcdrawing", "type: drawing\n");
    IFernCad* application = manager->Application();
    IFernDocumentPtr document;
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &document));
    EXPECT_EQ(1u, manager->DocumentSinkCount());
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Frame.fcassembly").c_str()), &document));
    EXPECT_EQ(2u, manager->DocumentSinkCount());
    ASSERT_EQ(S_OK, application->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()), &document));
    EXPECT_EQ(2u, manager->DocumentSinkCount()) << "a document that is open already keeps its sink";
    document = nullptr;

    const std::string macro =
        "#ferncad directives\nopen \"" + Narrow(folder.File(L"Bracket.fcdrawing")) + "\"\n";
    EXPECT_EQ(S_OK, Thrown([&] { manager->RunMacro(_bstr_t(macro.c_str())); }));
    EXPECT_EQ(3u, manager->DocumentSinkCount());

    EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
    EXPECT_EQ(0u, manager->DocumentSinkCount());
}

}  // namespace
}  // namespace fhtest
