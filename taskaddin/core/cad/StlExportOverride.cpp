#include "StlExportOverride.h"

#include <comdef.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "CString.h"
#include "Registry.h"
#include "TaskValues.h"

namespace {

constexpr long kCustomQuality = 3;
constexpr const wchar_t* kNumberValue = L"STL Tessellation Number";
constexpr const wchar_t* kAngleValue = L"STL Tessellation Angle Tolerance";  // radians, as text
constexpr double kDegreesPerRadian = 57.295779513082195;
// The key of a task that names no version. It stays at the year this default was set, whatever
// version is installed.
constexpr const wchar_t* kDefaultVersionText = L"2026";

// The task value converted to `type`; a value that cannot be read or converted is thrown.
_variant_t ReadValue(IVdxTaskInstance* task, const wchar_t* name, VARTYPE type) {
    _variant_t value;
    HRESULT hr = task->GetValue(_bstr_t(name), &value);
    if (FAILED(hr)) ThrowHostError(hr);
    if (V_VT(&value) != type) {
        hr = VariantChangeType(&value, &value, 0, type);
        if (FAILED(hr)) ThrowHostError(hr);
    }
    return value;
}

long ReadLong(IVdxTaskInstance* task, const wchar_t* name) {
    const _variant_t value = ReadValue(task, name, VT_I4);
    return V_I4(&value);
}

double ReadDouble(IVdxTaskInstance* task, const wchar_t* name) {
    const _variant_t value = ReadValue(task, name, VT_R8);
    return V_R8(&value);
}

std::wstring ExportSettingsKey(long version) {
    CString versionText = kDefaultVersionText;
    if (version != 0) versionText.Format(L"%ld", version);
    return std::wstring(L"SOFTWARE\\Fernhold\\Fernhold ") + versionText.GetString() + L"\\Export Settings";
}

// The whole part of the deviation's tessellation number. A number outside the 32-bit range (or
// not a number) is clamped, since converting it would be undefined.
DWORD TessellationNumber(double deviation) {
    const double whole = std::trunc(deviation * 9.66 + 42.0);
    if (std::isnan(whole)) return 0;
    return static_cast<DWORD>(static_cast<long>(std::clamp(whole, double(LONG_MIN), double(LONG_MAX))));
}

CString AngleText(double degrees) {
    CString text;
    text.Format(L"%0.8lf", degrees / kDegreesPerRadian);
    return text;
}

}  // namespace

StlExportOverride::StlExportOverride(IVdxTaskInstance* task) {
    if (!task) ThrowHostError(E_POINTER);
    try {
        Apply(task);
    } catch (...) {
        // The destructor of an object that was never made does not run.
        Restore();
        throw;
    }
}

StlExportOverride::~StlExportOverride() { Restore(); }

void StlExportOverride::Apply(IVdxTaskInstance* task) {
    if (ReadLong(task, taskvalue::kStlQuality) != kCustomQuality) return;
    const double deviation = ReadDouble(task, taskvalue::kStlCustomDeviation);
    keyPath_ = ExportSettingsKey(ReadLong(task, taskvalue::kFhVersion));

    const DWORD number = TessellationNumber(deviation);
    Override(kNumberValue, REG_DWORD, &number, sizeof(number), savedNumber_);

    const CString angle = AngleText(ReadDouble(task, taskvalue::kStlCustomAngle));
    Override(kAngleValue, REG_SZ, angle.GetString(),
             static_cast<DWORD>((angle.GetLength() + 1) * sizeof(wchar_t)), savedAngle_);
}

void StlExportOverride::Override(const wchar_t* name, DWORD type, const void* data, DWORD size,
                                 std::optional<SavedValue>& saved) {
    Registry reading;
    if (!reading.Open(HKEY_CURRENT_USER, keyPath_.c_str(), KEY_READ, false)) return;
    SavedValue old;
    DWORD oldSize = 0;
    LONG result = RegQueryValueExW(reading.Key(), name, nullptr, &old.type, nullptr, &oldSize);
    if (result == ERROR_SUCCESS) {
        old.existed = true;
        old.data.resize(oldSize);
        result = RegQueryValueExW(reading.Key(), name, nullptr, &old.type, old.data.data(), &oldSize);
        if (result != ERROR_SUCCESS) return;
        old.data.resize(oldSize);
    } else if (result != ERROR_FILE_NOT_FOUND) {
        return;
    }

    Registry writing;
    if (!writing.Open(HKEY_CURRENT_USER, keyPath_.c_str(), KEY_WRITE, false)) return;
    if (RegSetValueExW(writing.Key(), name, 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
        return;
    saved = std::move(old);
}

void StlExportOverride::Restore() noexcept {
    Restore(kNumberValue, savedNumber_);
    Restore(kAngleValue, savedAngle_);
}

void StlExportOverride::Restore(const wchar_t* name, std::optional<SavedValue>& saved) noexcept {
    if (!saved) return;
    Registry key;
    if (!key.Open(HKEY_CURRENT_USER, keyPath_.c_str(), KEY_WRITE, false)) return;
    // A setting the user did not have goes away again, instead of staying at the task's value.
    if (saved->existed)
        RegSetValueExW(key.Key(), name, 0, saved->type, saved->data.data(),
                       static_cast<DWORD>(saved->data.size()));
    else
        RegDeleteValueW(key.Key(), name);
    saved.reset();
}
