// The "Configurations" and "Sheets" tabs of the conversion settings page: which configurations of
// a model and which sheets of a drawing a conversion outputs, whether several go into one output
// file, and whether the user may change either choice at launch. At launch a page hides the
// groups the user may not change and reports which remain. The two pages are one design; a
// descriptor gives each its template, control ids, task-value keys and formats.
#pragma once
#include <windows.h>

#include "TaskDialog.h"
#include "TaskValues.h"

// A stored value as the pages read it: converted to VT_I4, VT_BOOL (true only for VARIANT_TRUE)
// or text, of any length. A value that does not convert raises its _com_error.
long TaskValueAsLong(const VARIANT& value);
bool TaskValueAsBool(const VARIANT& value);
CString TaskValueAsText(const VARIANT& value);

struct OutputPageIds {
    UINT templateId;
    const wchar_t* section;
    // What to output: group box, the three radios, the name edit and its user check box.
    int outputGroup, all, lastActive, named, name, outputUser;
    // How many files: group box, the two radios and the user check box.
    int fileGroup, oneEach, allInOne, fileUser;
    int paperSpace;  // "Export all drawing sheets to paper space"; 0 when the page has none
    TaskValueName outputKey, nameKey, fileKey;
    // The formats that can put several configurations or sheets into one file.
    bool (*isMultiFileFormat)(long format);
};

class COutputTemplateDlg : public CTaskDialog {
  public:
    // Stores the output format and arranges the multi-file group for it.
    void SetFormat(long format);
    // Read and write the page's task values; failures are raised (_com_error).
    void LoadSettings(IUnknown* task);
    void SaveSettings(IUnknown* task);
    // Whether a launch-mode load left the user the choice of what to output, or of the files.
    bool IsOutputUserChangeable() const { return outputChoice_; }
    bool IsFileUserChangeable() const { return fileChoice_; }
    // The name edit follows the named choice; the multi-file group follows the format.
    void UpdateControls();

  protected:
    COutputTemplateDlg(const OutputPageIds& ids, bool launchMode);
    BOOL OnInitDialog() override;

  private:
    void ArrangeFileGroup();
    void RestrictToUserChoices(long output, long files);
    void MoveFileUserCheck(const RECT& place);

    const OutputPageIds& ids_;
    bool launchMode_;
    bool outputChoice_ = false;
    bool fileChoice_ = false;
    long format_ = OutputFormatPrompt;
    RECT fileUserPlace_{};  // where the template puts the file user check box
};

class CConfsTemplateDlg : public COutputTemplateDlg {
  public:
    explicit CConfsTemplateDlg(bool launchMode);
};

class CSheetsTemplateDlg : public COutputTemplateDlg {
  public:
    explicit CSheetsTemplateDlg(bool launchMode);
};
