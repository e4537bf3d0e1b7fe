#include "OutputFiles.h"

#include <cwctype>

#include "Win32.h"

namespace ferncad {

namespace {

const wchar_t kExportSettingsKey[] = L"SOFTWARE\\Fernhold\\Fernhold 2024\\Export Settings";

void AddLine(std::wstring& text, const wchar_t* key, const std::wstring& value) {
    text += key;
    text += L": ";
    text += value;
    text += L"\n";
}

void AddConfigurationOrSheet(std::wstring& text, const DocumentModel& model) {
    if (model.type == 3 && !model.sheets.empty()) AddLine(text, L"sheet", model.sheets.front());
    if (model.type != 3 && !model.configurations.empty())
        AddLine(text, L"configuration", model.configurations.front());
}

}  // namespace

StlSettings ReadStlSettings() {
    StlSettings settings;
    RegKey key;
    if (!key.Open(HKEY_CURRENT_USER, kExportSettingsKey)) return settings;
    if (auto number = key.Number(L"STL Tessellation Number")) settings.tessellationNumber = *number;
    settings.angleTolerance = key.Text(L"STL Tessellation Angle Tolerance");
    return settings;
}

std::wstring FlatPatternFileName(const std::wstring& target, const std::wstring& feature) {
    std::wstring folder = FolderOf(target);
    return (folder.empty() ? std::wstring() : folder + L"\\") + feature + L" - " + FileNameOf(target);
}

std::wstring FormatOf(const std::wstring& path) {
    std::wstring name = FileNameOf(path);
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring format = name.substr(dot + 1);
    for (auto& c : format) c = static_cast<wchar_t>(towupper(c));
    return format;
}

std::wstring DescribeExport(const DocumentModel& model, const std::wstring& source,
                            const std::wstring& target, const std::wstring& flatPattern,
                            const std::optional<StlSettings>& stl) {
    std::wstring text;
    AddLine(text, L"exported", target);
    AddLine(text, L"source", source);
    AddLine(text, L"name", model.name);
    AddLine(text, L"type", DocumentTypeName(model.type));
    AddConfigurationOrSheet(text, model);
    AddLine(text, L"format", FormatOf(target));
    if (!flatPattern.empty()) AddLine(text, L"flat-pattern", flatPattern);
    if (stl && stl->tessellationNumber)
        AddLine(text, L"stl-tessellation-number", std::to_wstring(*stl->tessellationNumber));
    if (stl && stl->angleTolerance) AddLine(text, L"stl-angle-tolerance", *stl->angleTolerance);
    return text;
}

std::wstring DescribePrint(const DocumentModel& model, const std::wstring& source,
                           const std::wstring& printer) {
    std::wstring text;
    AddLine(text, L"printed", source);
    AddLine(text, L"name", model.name);
    AddLine(text, L"type", DocumentTypeName(model.type));
    AddConfigurationOrSheet(text, model);
    AddLine(text, L"printer", printer);
    if (!model.views.empty()) AddLine(text, L"view", model.views.front());
    return text;
}

}  // namespace ferncad
