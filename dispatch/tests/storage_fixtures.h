// Small helpers of the storage tests: actions to store, old-version records written by hand,
// and views of lists and streams that failure messages can print.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"
#include "Archive.h"
#include "CString.h"
#include "HexStringFile.h"
#include "TestActions.h"

namespace storage_test {

using dispatchtest::MakeAction;

// "id:name" of every action, in list order.
inline std::wstring Describe(const ActionList& actions) {
    std::wstring text;
    for (const auto& action : actions) {
        if (!text.empty()) text += L" ";
        text += std::to_wstring(action->GetId()) + L":" + action->GetName().GetString();
    }
    return text;
}

inline std::vector<Action*> Pointers(const ActionList& actions) {
    std::vector<Action*> pointers;
    for (const auto& action : actions) pointers.push_back(action.get());
    return pointers;
}

// The hex text of what `write` puts into an archive.
inline CString HexOf(const std::function<void(CArchive&)>& write) {
    HexStringFile file;
    CArchive archive(&file, CArchive::store);
    write(archive);
    archive.Close();
    return file.ToHexString();
}

// An action record laid out as a reader of `version` (1, 2 or 3 and later) expects it, without
// variables. The after flags are all written as `afterFlag`. With a `commandType` the record
// holds one command of that type, and nothing after the type: for types no reader knows.
inline void WriteOldRecord(CArchive& archive, unsigned version, int id, const wchar_t* name,
                           unsigned afterFlag = 1, unsigned commandType = 0) {
    archive << unsigned{Action::ActivationMenuCommand} << CString(L"Old\\Menu") << CString(name)
            << CString(L"Old description") << static_cast<unsigned>(id) << CString(L"C:\\State")
            << CString(L"C:\\Lock");
    if (version >= 3) archive << CString(L"C:\\Add");
    archive << unsigned{7} << int{Action::LockKindCheckIn};
    if (version >= 2) archive << static_cast<int>(afterFlag) << afterFlag;
    if (version >= 3) archive << afterFlag;
    if (commandType != 0) {
        archive << unsigned{1} << commandType;
        return;
    }
    archive << unsigned{0} << unsigned{0};
}

}  // namespace storage_test
