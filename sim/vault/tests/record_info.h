// The record info of a client record taken from the type library file beside the test program,
// so that a test needs no installed client.
#pragma once
#include <windows.h>

#include "ClientInstallation.h"
#include "ComPtr.h"

namespace standin {

inline ComPtr<IRecordInfo> RecordInfoFromFile(const GUID& recordId) {
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> info;
    ComPtr<IRecordInfo> record;
    if (SUCCEEDED(LoadTypeLibEx(TypeLibBesideProgram().c_str(), REGKIND_NONE, &library)) &&
        SUCCEEDED(library->GetTypeInfoOfGuid(recordId, &info)))
        GetRecordInfoFromTypeInfo(info, &record);
    return record;
}

}  // namespace standin
