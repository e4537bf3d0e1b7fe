// The life of the document and view sinks against FERNCAD.EXE: advising and unadvising, the view
// sinks of a print task, and a document that closes while a macro runs.
#include "CFHDocument.h"
#include "sinks_support.h"
#include "TaskValues.h"

namespace sinktest {
namespace {

using fhtest::Hex;

using LifecycleTest = SinkTest;

// A sink hears its document until it is unadvised; a second unadvise answers S_OK and changes
// nothing, and a detached sink cannot be advised again.
TEST_F(LifecycleTest, AnUnadvisedSinkHearsNothingAndUnadvisesAgainWithSOk) {
    ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
    folder.Write(L"Bracket.fcpart", "type: part\n");
    IFernDocumentPtr part = Open(folder.File(L"Bracket.fcpart"));
    ASSERT_TRUE(part);
    RecordingContext own;
    CFHDocument sink(&own, manager.get(), part, ferncad::kPart, TaskTypeConversion, manager->VersionMajor(),
                     manager->VersionMinor());
    HRESULT hr = sink.Advise();
    ASSERT_EQ(S_OK, hr) << Hex(hr);
    hr = sink.Advise();
    EXPECT_EQ(E_FAIL, hr) << "advised already: " << Hex(hr);
    const std::wstring heard = folder.File(L"Heard.step");
    RunDirectives("save " + Quoted(heard) + "\n");
    EXPECT_EQ(Recorded(heard, L"Default"), own.calls);

    hr = sink.Unadvise();
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_TRUE(sink.IsDetached());
    hr = sink.Unadvise();
    EXPECT_EQ(S_OK, hr) << "the second time: " << Hex(hr);
    EXPECT_TRUE(sink.IsDetached());
    hr = sink.Advise();
    EXPECT_EQ(E_INVALIDARG, hr) << "a detached sink stays detached: " << Hex(hr);

    context.calls.clear();
    own.calls.clear();
    const std::wstring unheard = folder.File(L"Unheard.step");
    RunDirectives("save " + Quoted(unheard) + "\n");
    EXPECT_EQ(std::vector<std::wstring>{}, own.calls);
    EXPECT_EQ(Recorded(unheard, L"Default"), context.calls) << "the controller's own sink still records it";
}

// Sinks that have nothing to advise: a document of type 0 gets no events, and a sink without a
// document refuses.
TEST_F(LifecycleTest, ASinkWithoutEventsToAdviseHearsNothing) {
    ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
    folder.Write(L"Bracket.fcpart", "type: part\n");
    IFernDocumentPtr part = Open(folder.File(L"Bracket.fcpart"));
    ASSERT_TRUE(part);
    struct Case {
        const char* what;
        IUnknown* document;
        long type;
        HRESULT advised;
        HRESULT unadvised;
    };
    const Case cases[] = {
        {"a document of type 0", part, 0, E_UNEXPECTED, S_OK},
        {"no document", nullptr, ferncad::kPart, E_INVALIDARG, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingContext own;
        CFHDocument sink(&own, manager.get(), c.document, c.type, TaskTypeConversion, manager->VersionMajor(),
                         manager->VersionMinor());
        HRESULT hr = sink.Advise();
        EXPECT_EQ(c.advised, hr) << Hex(hr);
        RunDirectives("save " + Quoted(folder.File(L"Bracket.step")) + "\n");
        EXPECT_EQ(std::vector<std::wstring>{}, own.calls);
        hr = sink.Unadvise();
        EXPECT_EQ(c.unadvised, hr) << Hex(hr);
        hr = sink.Unadvise();
        EXPECT_EQ(S_OK, hr) << "the second time: " << Hex(hr);
    }
}

// A print task's document sink advises a sink on each model view; the view sinks go with it,
// whether it is unadvised or destroyed while still advised.
TEST_F(LifecycleTest, TheViewSinksOfAPrintTaskGoWithTheirDocumentSink) {
    // The controller's own sinks are those of a conversion task, which have no view sinks.
    ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
    folder.Write(L"Bracket.fcdrawing", "type: drawing\nviews: Front, Top, Side\n");
    IFernDocumentPtr drawing = Open(folder.File(L"Bracket.fcdrawing"));
    ASSERT_TRUE(drawing);
    const std::string print = "print " + Quoted(folder.File(L"printed.txt")) + "\n";
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "unadvised");
        RecordingContext own;
        auto sink =
            std::make_unique<CFHDocument>(&own, manager.get(), drawing, ferncad::kDrawing, TaskTypePrint,
                                          manager->VersionMajor(), manager->VersionMinor());
        const HRESULT hr = sink->Advise();
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        const long age = manager->InstanceAge();
        RunDirectives(print);
        EXPECT_EQ(age + 1, manager->InstanceAge()) << "the print counts";
        EXPECT_EQ(std::vector<std::wstring>{}, own.calls);

        if (destroyed) {
            sink.reset();
        } else {
            EXPECT_EQ(S_OK, sink->Unadvise());
        }
        RunDirectives(print);
        EXPECT_EQ(age + 1, manager->InstanceAge()) << "no view sink hears the next print";
    }
}

// A macro that closes a document: the sink's destroy handler detaches it from the controller,
// and the sinks of the documents opened later record as before.
TEST_F(LifecycleTest, ADocumentClosedInsideAMacroDetachesItsSink) {
    ASSERT_NO_FATAL_FAILURE(StartTask(TaskTypeConversion));
    folder.Write(L"Bracket.fcpart", "type: part\n");
    folder.Write(L"Bracket.fcdrawing", "type: drawing\n");
    const std::string part = Quoted(folder.File(L"Bracket.fcpart"));
    const std::string drawing = Quoted(folder.File(L"Bracket.fcdrawing"));
    RunDirectives("open " + part + "\nsave " + Quoted(folder.File(L"A.step")) + "\nclose\nopen " + drawing +
                  "\nsave " + Quoted(folder.File(L"B.pdf")) + "\nopen " + part + "\nsave " +
                  Quoted(folder.File(L"C.step")) + "\nclose\n");

    std::vector<std::wstring> expected = Recorded(folder.File(L"A.step"), L"Default");
    for (const auto& more :
         {Recorded(folder.File(L"B.pdf"), L"Sheet1"), Recorded(folder.File(L"C.step"), L"Default")})
        expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(expected, context.calls);
    EXPECT_EQ(1u, manager->DocumentSinkCount()) << "only the drawing is still open";
    EXPECT_TRUE(standIn.RecordHas(L"closed " + folder.File(L"Bracket.fcpart")))
        << fhtest::Narrow(standIn.Record());

    RunDirectives("open " + part + "\nsave " + Quoted(folder.File(L"D.step")) + "\n");
    EXPECT_EQ(2u, manager->DocumentSinkCount());
    const HRESULT hr = manager->StopApplication(S_OK);
    EXPECT_EQ(S_OK, hr) << Hex(hr);
    EXPECT_EQ(0u, manager->DocumentSinkCount());
}

}  // namespace
}  // namespace sinktest
