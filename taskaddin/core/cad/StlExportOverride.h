// The task's STL tessellation settings, put into the CAD application's user export settings
// for one task run. A task that asks for custom STL quality (StlQuality 3) gets its deviation
// and angle written as "STL Tessellation Number" and "STL Tessellation Angle Tolerance" under
// HKEY_CURRENT_USER\SOFTWARE\Fernhold\Fernhold <version>\Export Settings; the user's own values
// come back when the override ends. Nothing is created: without that key nothing is changed.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "vdx.h"

class StlExportOverride {
  public:
    // Reads the task values on the task instance and writes the settings. Throws _com_error with
    // the HRESULT of a task value that cannot be read (or converted); what was written by then
    // is put back first.
    explicit StlExportOverride(IVdxTaskInstance* task);
    // Puts the user's settings back; never throws.
    ~StlExportOverride();
    StlExportOverride(const StlExportOverride&) = delete;
    StlExportOverride& operator=(const StlExportOverride&) = delete;

  private:
    // An export setting as it was before the override: absent, or its registry type and bytes,
    // so that the restore puts back exactly what the user had, whatever its type.
    struct SavedValue {
        bool existed = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };

    void Apply(IVdxTaskInstance* task);
    // Writes the setting `name` after keeping its old state in `saved`. A setting whose old
    // state cannot be read is not written, since it could not be put back.
    void Override(const wchar_t* name, DWORD type, const void* data, DWORD size,
                  std::optional<SavedValue>& saved);
    void Restore() noexcept;
    void Restore(const wchar_t* name, std::optional<SavedValue>& saved) noexcept;

    std::wstring keyPath_;
    // Set once the setting was written: what the restore puts back.
    std::optional<SavedValue> savedNumber_;
    std::optional<SavedValue> savedAngle_;
};
