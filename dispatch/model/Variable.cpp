/*
 * Stores and loads a variable's four fields, and finds the display text of a type number in a
 * fixed table. The type passes through the record unchecked, so a number outside the enumeration
 * survives a load and save, and TypeText answers it with an empty string.
 */
#include "Variable.h"

#include <iterator>

#include "Texts.h"

void Variable::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        // The record has no field tags: this order and the one in the loading branch must stay
        // identical, or every later field and record is read from the wrong place.
        archive << name_ << type_ << value_ << extra_;
    } else {
        archive >> name_ >> type_ >> value_ >> extra_;
    }
}

namespace {

struct TypeTextEntry {
    unsigned type;
    int stringId;
    // DispatchText caches by this pointer, not by the characters behind it. A literal in the table
    // keeps one address, so repeated lookups of a type hit the same cache entry.
    const wchar_t* englishDefault;
};

// Searched by type, since the string ids do not follow the type numbers: type 104 has id 59, but
// type 105 has id 101. A new type needs a row here, or its text is empty.
constexpr TypeTextEntry kTypeTexts[] = {
    {Variable::VarTypeStaticString, 63, L"Static string"},
    {Variable::VarTypeNameOfLoggedInUser, 62, L"Name of logged-in user"},
    {Variable::VarTypeNameOfSelectedFile, 61, L"Name of selected file(s)"},
    {Variable::VarTypePathToSelectedFile, 60, L"Path to selected file(s)"},
    {Variable::VarTypeNameOfCurrentFolder, 59, L"Name of current folder"},
    {Variable::VarTypeCurrentFolderPath, 101, L"Path to current folder"},
    {Variable::VarTypeRootFolderPath, 110, L"Path to Tavorin root folder"},
    {Variable::VarTypeWorkflowState, 58, L"Selected file(s) current workflow state"},
    {Variable::VarTypeDatacardVariable, 57, L"Variable value from selected file(s) datacard"},
    {Variable::VarTypeNameOfUserCreatedFile, 56, L"Name of user who created selected file(s)"},
    {Variable::VarTypeCurrentVersion, 55, L"Current version of selected file(s)"},
    {Variable::VarTypeCurrentRevision, 54, L"Current revision of selected file(s)"},
    {Variable::VarTypeTimeFileCreated, 53, L"Time when selected file(s) was created"},
    {Variable::VarTypeTimeFileModified, 52, L"Time when selected file(s) was modified"},
    {Variable::VarTypeEnvironmentVariable, 51, L"Value of environment variable"},
    {Variable::VarTypeRegistryVariable, 50, L"Value of registry variable"},
    {Variable::VarTypeRuntimeVariable, 49, L"Runtime variable"},
    {Variable::VarTypeDirOfSelectedFile, 114, L"Directory of selected file(s)"},
    {Variable::VarTypeCurrentConfig, 138, L"Current configuration"},
    {Variable::VarTypeNameOfCurrentVault, 155, L"Name of current vault"},
    {Variable::VarTypeSerialNumber, 181, L"Serial Number"},
    {Variable::VarTypeReuseSerialNumber, 182, L"Reuse Serial Number"},
};

}  // namespace

CString Variable::TypeText(unsigned type) {
    for (const TypeTextEntry& entry : kTypeTexts) {
        if (entry.type == type) return DispatchText(entry.stringId, entry.englishDefault);
    }
    return CString();
}
