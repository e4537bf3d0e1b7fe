// The kit's dispatch event sinks (atlevents.h), and the controller's sink of the application
// events that attaches the open documents, against FERNCAD.EXE.
#include <new>
#include <stdexcept>

#include "ComBoundary.h"
#include "atlevents.h"
#include "cad_support.h"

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

// A source in this process with one connection point, for the part events; it counts what a
// sink asks of it.
class CountingSource : public IConnectionPointContainer, public IConnectionPoint {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IConnectionPoint)
            *object = static_cast<IConnectionPoint*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        ++found;
        *point = nullptr;
        if (iid != DIID_DPartEvents) return CONNECT_E_NOCONNECTION;
        *point = this;
        return S_OK;
    }
    STDMETHODIMP GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
        if (refuseAdvise) return CONNECT_E_CANNOTCONNECT;
        advised.push_back(sink);
        *cookie = static_cast<DWORD>(advised.size()) + 40;
        return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD cookie) override {
        unadvised.push_back(cookie);
        return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    IUnknown* Unknown() { return static_cast<IConnectionPointContainer*>(this); }

    int found = 0;
    bool refuseAdvise = false;
    std::vector<IUnknown*> advised;
    std::vector<DWORD> unadvised;
};

// A source in another process answers every question with a call: the point found for the
// advise also serves the unadvise, with the cookie it gave.
TEST(DispEventSink, UnadvisesThroughThePointItAdvised) {
    TwoSinks sinks;
    CountingSource source;
    ASSERT_EQ(S_OK, sinks.PartSink::DispEventAdvise(source.Unknown()));
    EXPECT_EQ(S_OK, sinks.PartSink::DispEventUnadvise(source.Unknown()));
    EXPECT_EQ(1, source.found);
    EXPECT_EQ(std::vector<DWORD>{41}, source.unadvised);
    EXPECT_FALSE(sinks.PartSink::IsAdvised());

    // Advised again, the base finds the point again, once; after an advise the source refused
    // it keeps none, and an unadvise looks it up.
    ASSERT_EQ(S_OK, sinks.PartSink::DispEventAdvise(source.Unknown()));
    EXPECT_EQ(S_OK, sinks.PartSink::DispEventUnadvise(source.Unknown()));
    EXPECT_EQ(2, source.found);
    EXPECT_EQ((std::vector<DWORD>{41, 42}), source.unadvised);
    source.refuseAdvise = true;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, sinks.PartSink::DispEventAdvise(source.Unknown()));
    EXPECT_FALSE(sinks.PartSink::IsAdvised());
    sinks.PartSink::DispEventUnadvise(source.Unknown());
    EXPECT_EQ(4, source.found);
}

// The kit's own answers to what a handler throws, and the answers of an add-in's sink, which
// answers at the COM boundary.
struct KitAnswers {};

// A part sink whose handlers throw, each something else; it counts the events it heard.
template <class Answers>
class ThrowingSink
    : public IDispEventImpl<1, ThrowingSink<Answers>, &DIID_DPartEvents, &LIBID_FernCad, 32, 0>,
      public Answers {
  public:
    BEGIN_SINK_MAP(ThrowingSink)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kSaveNotify, ThrowComError)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kPartSaveAsNotify, ThrowStdException)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kPartExportDxfDwg, ThrowBadAlloc)
    SINK_ENTRY_EX(1, DIID_DPartEvents, ferncad::kDestroyNotify, ThrowAnything)
    END_SINK_MAP()

    int heard = 0;

  private:
    HRESULT ThrowComError(BSTR) {
        ++heard;
        throw _com_error(E_ACCESSDENIED);
    }
    HRESULT ThrowStdException(BSTR) {
        ++heard;
        throw std::runtime_error("disk on fire");
    }
    HRESULT ThrowBadAlloc(BSTR) {
        ++heard;
        throw std::bad_alloc();
    }
    HRESULT ThrowAnything() {
        ++heard;
        throw 42;
    }
};

// The description of the thread's error info; empty when there is none.
std::wstring ErrorInfoText() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return L"";
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    const _bstr_t owner(description, false);
    return description ? description : L"";
}

// Nothing a handler throws reaches the source: the event is answered with an HRESULT, by the
// kit or, for a sink that answers at the COM boundary, with the error's text as well.
TEST(DispEventSink, AnswersWhatAHandlerThrowsWithAnHResult) {
    struct Case {
        DISPID dispid;
        std::vector<_variant_t> arguments;
        HRESULT expected;
        const wchar_t* text;  // of the boundary's error info; null: not looked at
    };
    const Case cases[] = {
        {ferncad::kSaveNotify, {_variant_t(L"a.step")}, E_ACCESSDENIED, nullptr},
        {ferncad::kPartSaveAsNotify,
         {_variant_t(L"a.step")},
         E_UNEXPECTED,
         L"Unexpected error: disk on fire"},
        {ferncad::kPartExportDxfDwg, {_variant_t(L"a.dxf")}, E_OUTOFMEMORY, nullptr},
        {ferncad::kDestroyNotify, {}, E_UNEXPECTED, L"Unexpected error of an unknown kind."},
    };
    ThrowingSink<KitAnswers> kit;
    ThrowingSink<ComBoundaryEventSink> boundary;
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Fire(&kit, c.dispid, c.arguments)) << "kit, event " << c.dispid;
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.expected, Fire(&boundary, c.dispid, c.arguments)) << "boundary, event " << c.dispid;
        if (c.text) {
            EXPECT_EQ(Narrow(c.text), Narrow(ErrorInfoText())) << "event " << c.dispid;
        }
    }
    EXPECT_EQ(4, kit.heard);
    EXPECT_EQ(4, boundary.heard);
}

using DocumentEventsTest = ControllerTest;

// A handler that throws while the CAD application fires its event in a macro: the application's
// call gets an HRESULT, and the application goes on with the macro and its next events.
TEST_F(DocumentEventsTest, AHandlerThatThrowsLeavesTheApplicationRunningTheMacro) {
    Start();
    folder.Write(L"Bracket.fcpart", "type: part\n");
    IFernDocumentPtr document;
    ASSERT_EQ(S_OK, manager->Application()->OpenDocument(_bstr_t(folder.File(L"Bracket.fcpart").c_str()),
                                                         &document));
    ThrowingSink<ComBoundaryEventSink> sink;
    sink.SetTypeLibraryVersion(manager->VersionMajor(), 0);
    ASSERT_EQ(S_OK, sink.DispEventAdvise(document));

    const std::string macro = "#ferncad directives\nopen \"" + Narrow(folder.File(L"Bracket.fcpart")) +
                              "\"\nsave \"" + Narrow(folder.File(L"A.step")) + "\"\nsave \"" +
                              Narrow(folder.File(L"B.dxf")) + "\"\n";
    EXPECT_EQ(S_OK, Thrown([&] { manager->RunMacro(_bstr_t(macro.c_str())); }));
    EXPECT_EQ(3, sink.heard) << "A.step saved; B.dxf saved and exported";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.File(L"A.step").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.File(L"B.dxf").c_str()));

    EXPECT_EQ(S_OK, sink.DispEventUnadvise(document));
    document = nullptr;
    EXPECT_EQ(S_OK, manager->StopApplication(S_OK));
}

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
