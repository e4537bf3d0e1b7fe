/*
 * Names task types and output formats, and reads and writes task values on whichever COM object
 * the caller holds. GetTaskValue and SetTaskValue let FindTaskInterface choose between task
 * properties and task instance, while ReadTaskType is told which one to use and insists on it
 * through RequireInterface. Host failures are raised through ThrowHostError, except that
 * ReadTaskType returns a failed read as its HRESULT. S_FALSE from a host read means the value does
 * not exist.
 */
#include "TaskValues.h"

#include <comdef.h>

#include <iterator>

#include "ComPtr.h"
#include "TaskText.h"

namespace {

// The string ids do not follow the identifiers: the table grew over the years.
constexpr OutputFormatInfo kOutputFormats[] = {
    {OutputFormatPrompt, 57, L"<Prompt the user>", FormatOptions::None},
    {OutputFormat3DPdf, 185, L"3D PDF - MBD (*.pdf)", FormatOptions::None},
    {OutputFormatTrivexa, 58, L"Trivexa (*.trvex)", FormatOptions::None},
    {OutputFormatAcis, 59, L"ACIS (*.sat)", FormatOptions::Acis},
    {OutputFormatIllustrator, 60, L"Adobe Illustrator (*.ai)", FormatOptions::None},
    {OutputFormatPdf, 61, L"Adobe PDF (*.pdf)", FormatOptions::Pdf},
    {OutputFormatPhotoshop, 62, L"Adobe Photoshop (*.psd)", FormatOptions::TiffPsd},
    {OutputFormatKelvorGraphics, 63, L"Kelvor Graphics (*.kvg)", FormatOptions::None},
    {OutputFormatDxf, 64, L"DXF Format (*.dxf)", FormatOptions::DxfDwg},
    {OutputFormatDwg, 65, L"DWG Format (*.dwg)", FormatOptions::DxfDwg},
    {OutputFormatVistral, 66, L"Vistral (*.vprt; *.vasm; *.vdrw)", FormatOptions::Vistral},
    {OutputFormatZrk, 67, L"ZRK-File (*.zrk)", FormatOptions::None},
    {OutputFormatHoopsHsf, 68, L"HOOPS HSF (*.hsf)", FormatOptions::None},
    {OutputFormatIges, 69, L"IGES (*.igs)", FormatOptions::Iges},
    {OutputFormatJpeg, 70, L"JPEG (*.jpg)", FormatOptions::None},
    {OutputFormatXaml, 71, L"Microsoft XAML (*.xaml)", FormatOptions::None},
    {OutputFormatParasolid, 72, L"Parasolid (*.x_t)", FormatOptions::Parasolid},
    {OutputFormatParasolidBinary, 73, L"Parasolid Binary (*.x_b)", FormatOptions::Parasolid},
    {OutputFormatStep, 142, L"STEP (*.step)", FormatOptions::Step},
    {OutputFormatStl, 74, L"STL (*.stl)", FormatOptions::Stl},
    {OutputFormatTif, 75, L"TIF (*.tif)", FormatOptions::TiffPsd},
    {OutputFormatVdafs, 77, L"VDAFS (*.vda)", FormatOptions::None},
    {OutputFormatVrml, 78, L"VRML (*.wrl)", FormatOptions::Vrml},
    {OutputFormatVistralHtml, 198, L"Vistral Web HTML (*.html)", FormatOptions::Vistral},
};

std::map<long, CString> BuildOutputFormatNames() {
    std::map<long, CString> names;
    // The key is the format's identifier, not its string id: PDF is found under 5, while its text
    // has id 61.
    for (const OutputFormatInfo& format : kOutputFormats)
        names.emplace(format.id, TaskText(format.textId, format.englishName));
    return names;
}

// The task properties when the object offers them, else the task instance; E_POINTER when
// neither. Exactly one of the two comes back set.
void FindTaskInterface(IUnknown* task, ComPtr<IVdxTaskProperties>& properties,
                       ComPtr<IVdxTaskInstance>& instance) {
    if (!task) ThrowHostError(E_POINTER);
    // The order decides for an object that offers both interfaces: the properties win and the
    // instance stays unset, which the callers rely on when they test properties alone.
    if (SUCCEEDED(task->QueryInterface(IidOf<IVdxTaskProperties>(), reinterpret_cast<void**>(&properties))))
        return;
    if (SUCCEEDED(task->QueryInterface(IidOf<IVdxTaskInstance>(), reinterpret_cast<void**>(&instance))))
        return;
    // Whatever reason the second request failed for, the caller sees E_POINTER; RequireInterface
    // does tell the reasons apart.
    ThrowHostError(E_POINTER);
}

// Asks the object for interface I; an object that does not offer it raises E_POINTER, any other
// failure of the request is raised as it is.
template <class I>
ComPtr<I> RequireInterface(IUnknown* task) {
    if (!task) ThrowHostError(E_POINTER);
    ComPtr<I> result;
    const HRESULT hr = task->QueryInterface(IidOf<I>(), reinterpret_cast<void**>(&result));
    if (hr == E_NOINTERFACE) ThrowHostError(E_POINTER);
    if (FAILED(hr)) ThrowHostError(hr);
    // Covers an object that reports success but hands back no pointer.
    if (!result) ThrowHostError(E_POINTER);
    return result;
}

}  // namespace

CString TaskTypeName(long type) {
    switch (type) {
        case TaskTypeConversion:
            return TaskText(89, L"File Conversion");
        case TaskTypePrint:
            return TaskText(90, L"Printing");
        case TaskTypeScript:
            return TaskText(91, L"General");
        default:
            return CString();
    }
}

std::span<const OutputFormatInfo> OutputFormatTable() { return kOutputFormats; }

const std::map<long, CString>& OutputFormatNames() {
    // The names are fetched once, at the first call, and stay the same for the life of the
    // process.
    static const std::map<long, CString> names = BuildOutputFormatNames();
    return names;
}

CString OutputFormatName(long id) {
    const std::map<long, CString>& names = OutputFormatNames();
    // A lookup with find leaves the shared map unchanged for unknown identifiers.
    const auto found = names.find(id);
    return found != names.end() ? found->second : CString();
}

void ThrowHostError(HRESULT hr) {
    IErrorInfo* info = nullptr;
    // GetErrorInfo returns S_FALSE when the thread has no error object, and it clears the one it
    // returns. Call this function directly after the failed call, before other COM work can
    // replace that information.
    if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    // The exception takes over the reference GetErrorInfo gave us.
    throw _com_error(hr, info);
}

bool GetTaskValue(IUnknown* task, const wchar_t* name, VARIANT* value) {
    if (!value) ThrowHostError(E_POINTER);
    ComPtr<IVdxTaskProperties> properties;
    ComPtr<IVdxTaskInstance> instance;
    FindTaskInterface(task, properties, instance);
    // VariantClear frees what the VARIANT held, so the caller must have initialised it. It runs
    // after the interface search, so a task that offers neither interface leaves the old content
    // in place.
    HRESULT hr = VariantClear(value);
    if (FAILED(hr)) ThrowHostError(hr);
    const _bstr_t valueName(name);
    hr = properties ? properties->GetValue(valueName, value) : instance->GetValue(valueName, value);
    if (FAILED(hr)) ThrowHostError(hr);
    // S_FALSE is a success code and passes the FAILED test above, so it has to be told apart here.
    return hr != S_FALSE;
}

void SetTaskValue(IUnknown* task, const wchar_t* name, const VARIANT& value) {
    ComPtr<IVdxTaskProperties> properties;
    ComPtr<IVdxTaskInstance> instance;
    FindTaskInterface(task, properties, instance);
    // The host is handed this copy, so the caller's const value is not exposed to the call; its
    // destructor frees the copy even when the write raises.
    _variant_t copy(value);
    const _bstr_t valueName(name);
    const HRESULT hr =
        properties ? properties->SetValue(valueName, copy) : instance->SetValue(valueName, copy);
    if (FAILED(hr)) ThrowHostError(hr);
}

HRESULT ReadTaskType(IUnknown* task, bool fromInstance, long& taskType) {
    _variant_t value;
    const _bstr_t name(taskvalue::kType.name);
    // The temporary interface pointer lives until the end of the whole expression, so it is still
    // valid during GetValue. RequireInterface raises its failures, whereas a failed read is
    // returned below.
    const HRESULT hr = fromInstance ? RequireInterface<IVdxTaskInstance>(task)->GetValue(name, &value)
                                    : RequireInterface<IVdxTaskProperties>(task)->GetValue(name, &value);
    if (FAILED(hr)) return hr;
    // Must come before the conversion: a missing value leaves nothing to convert and counts as a
    // script task.
    if (hr == S_FALSE) {
        taskType = TaskTypeScript;
        return S_OK;
    }
    if (V_VT(&value) != VT_I4) {
        // Converting in place is allowed, as source and target may be the same VARIANT. A stored
        // string "2" becomes the number 2, TaskTypePrint.
        const HRESULT converted = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(converted)) ThrowHostError(converted);
    }
    // The number is not checked against TaskType; a stored 7 comes back as 7, for which
    // TaskTypeName gives an empty name.
    taskType = V_I4(&value);
    return S_OK;
}
