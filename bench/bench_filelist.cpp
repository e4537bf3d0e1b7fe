// The task's file lists: __selection_list written and read back through VdxManager for 10,000
// selected files, against MSXML's own load and save of the same document: <= 1.5 times.
#include <windows.h>

#include <memory>

#include "BenchHarness.h"
#include "TempFolder.h"
#include "VaultStandIn.h"
#include "VdxManager.h"
#include "VdxManagerXml.h"

int wmain(int argc, wchar_t** argv) {
    const bench::Options options = bench::ParseOptions(argc, argv);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    int result = 1;
    {
        const long size = options.smoke ? 100 : 10000;
        standin::TempFolder temp;
        standin::StandIn client(temp.path());
        auto state = std::make_shared<standin::TaskInstanceState>();
        state->SetValue(L"__type", _variant_t(1L));
        ComPtr<IVdxTaskInstance> task;
        if (FAILED(client.CreateTaskInstance(state, &task))) return 1;
        // Sized in full before any address is taken: selection points into this vector, so growing
        // it later would leave those pointers dangling.
        std::vector<VdxManager::File> files(size);
        std::vector<VdxManager::File*> selection;
        for (long n = 0; n < size; ++n) {
            VdxManager::File& file = files[n];
            // Puts 100 files in each folder. File 250 becomes G2\F250.fhdprt with docId 1251 and
            // projId 4, and as 250 is no multiple of 3 its configuration stays empty.
            file.path = L"C:\\Vault\\Parts\\G" + std::to_wstring(n / 100) + L"\\F" + std::to_wstring(n) + L".fhdprt";
            file.revision = L"A";
            file.workflowState = L"Released";
            file.docId = 1001 + n;
            file.projId = 2 + n / 100;
            file.version = 1;
            file.configuration = n % 3 ? L"" : L"Default";
            selection.push_back(&file);
        }
        VdxManager manager;
        bool ok = true;
        const bench::Figure write = bench::Measure(options.repetitions, nullptr, [&] {
            // The call stands before "&& ok", so each repetition does the full work and one
            // failure is still remembered.
            ok = manager.WriteFileList(task, 1, &selection) == S_OK && ok;
        });
        std::size_t read = 0;
        const bench::Figure readBack = bench::Measure(options.repetitions, nullptr, [&] {
            // A new vector each time, so a read never starts from the records of the one before;
            // freeing them is part of the time.
            std::vector<VdxManager::File> records;
            ok = manager.ReadFileList(task, records, false) == S_OK && ok;
            read = records.size();
        });
        _variant_t stored;
        // The type is tested before bstrVal is used below, and the count shows that no record was
        // lost on the way.
        ok = ok && task->GetValue(_bstr_t(L"__selection_list"), &stored) == S_OK && stored.vt == VT_BSTR &&
             read == static_cast<std::size_t>(size);
        IXMLDOMDocumentPtr document;
        ok = ok && SUCCEEDED(vdxmanager::CreateDomDocument(document));
        if (!ok) return std::fwprintf(stderr, L"bench_filelist: the lists did not write and read back\n"), 1;
        const bench::Figure msxml = bench::Measure(options.repetitions, nullptr, [&] {
            VARIANT_BOOL loaded = VARIANT_FALSE;
            // loadXML replaces what the document held, so one object serves all repetitions. The
            // text from get_xml belongs to the caller and is freed inside the timed part.
            document->loadXML(stored.bstrVal, &loaded);
            BSTR xml = nullptr;
            document->get_xml(&xml);
            SysFreeString(xml);
        });
        bench::PrintFigure("filelist_write", size, options.repetitions, write);
        bench::PrintFigure("filelist_read", size, options.repetitions, readBack);
        bench::PrintFigure("filelist_msxml_load_save", size, options.repetitions, msxml,
                           bench::Value("chars", SysStringLen(stored.bstrVal)));
        // Writing and reading are added up because the MSXML turn does both a load and a save: 40
        // ms and 50 ms against 60 ms give 1.5.
        if (!options.smoke)
            bench::PrintRatio("filelist_over_msxml", (write.median + readBack.median) / msxml.median, 1.5);
        result = 0;
    }
    CoUninitialize();
    return result;
}
