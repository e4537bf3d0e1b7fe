// What the tests of the built-in templates share: the controller of the CAD stand-in with a task
// context that records the outputs, a vault stand-in whose root holds the documents, and the
// template of Velmora.dll filled by the macro generator for one source file and run as a macro.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "MacroGenerator.h"
#include "sinks_support.h"
#include "TempFolder.h"
#include "VaultStandIn.h"

namespace macrotest {

class TemplateTest : public sinktest::SinkTest {
  protected:
    void SetUp() override;

    // A document file in the vault root's folder `folder` (made when missing); its local path.
    std::wstring AddDocument(const std::wstring& folder, const std::wstring& name, const std::string& text);
    // Generates the template `id` for `file` (and its selected configuration or sheet) and runs it.
    // The macro's own outcome: S_OK when it ran, else the controller's failure.
    HRESULT RunTemplate(WORD id, const std::wstring& file, const std::wstring& configuration = L"");

    // The task's error log (the macro's own lines), empty when it wrote none.
    std::wstring ErrorLog() const;
    // The paths that the sinks recorded as outputs, in order.
    std::vector<std::wstring> RecordedPaths() const;
    // The text of a file that the stand-in wrote (an export or print record).
    static std::wstring FileText(const std::wstring& path);

    const std::wstring& Root() const { return vaultRoot.path(); }

    standin::TempFolder vaultRoot;
    standin::StandIn client{vaultRoot.path()};
    long releaseYear = 2024;
};

}  // namespace macrotest
