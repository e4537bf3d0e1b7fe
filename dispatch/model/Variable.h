// Variable: one named variable of an action. Its type says where its value comes from when the
// action runs (VarHandler); its record is part of the action record.
#pragma once
#include "Archive.h"
#include "CString.h"

class Variable {
  public:
    enum VariableType : unsigned {
        VarTypeStaticString = 100,
        VarTypeNameOfLoggedInUser = 101,
        VarTypeNameOfSelectedFile = 102,
        VarTypePathToSelectedFile = 103,
        VarTypeNameOfCurrentFolder = 104,
        VarTypeCurrentFolderPath = 105,
        VarTypeRootFolderPath = 106,
        VarTypeWorkflowState = 107,
        VarTypeDatacardVariable = 108,
        VarTypeNameOfUserCreatedFile = 109,
        VarTypeCurrentVersion = 110,
        VarTypeCurrentRevision = 111,
        VarTypeTimeFileCreated = 112,
        VarTypeTimeFileModified = 113,
        VarTypeEnvironmentVariable = 114,
        VarTypeRegistryVariable = 115,
        VarTypeRuntimeVariable = 116,
        VarTypeDirOfSelectedFile = 117,
        VarTypeCurrentConfig = 118,
        VarTypeNone = 119,
        VarTypeNameOfCurrentVault = 120,
        VarTypeSerialNumber = 121,
        VarTypeReuseSerialNumber = 122,
    };

    virtual ~Variable() = default;

    const CString& GetName() const { return name_; }
    void SetName(const wchar_t* name) { name_ = name; }
    unsigned GetType() const { return type_; }
    void SetType(unsigned type) { type_ = type; }
    const CString& GetValue() const { return value_; }
    void SetValue(const wchar_t* value) { value_ = value; }
    CString GetExtra() const { return extra_; }
    void SetExtra(const wchar_t* extra) { extra_ = extra; }

    // Record: text name, u32 type, text value, text extra (every record version).
    void Serialize(CArchive& archive);

    // The editor's display text of a type (string id and default), empty for VarTypeNone and
    // for values outside the enumeration.
    static CString TypeText(unsigned type);

  private:
    CString name_;
    unsigned type_ = VarTypeNone;
    CString value_;
    CString extra_;
};
