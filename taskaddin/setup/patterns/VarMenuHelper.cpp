#include "VarMenuHelper.h"

VarMenuHelper::VarMenuHelper(const std::vector<CString>& names) : names_(names) {
    std::vector<SubMenu> groups;
    for (const CString& name : names_) {
        const wchar_t key = KeyOf(name);
        if (!groups.empty() && groups.back().initial == key) {
            ++groups.back().count;
            groups.back().lastName = name;
        } else {
            groups.push_back({key, 1, name, name});
        }
    }
    // A later run with the same initial takes the label over: the names of both runs then go
    // into the submenu that the later label names.
    for (const SubMenu& group : groups) {
        if (group.count <= 1) continue;
        CString label;
        label.Format(L"%s - %s", static_cast<const wchar_t*>(group.firstName.Left(3)),
                     static_cast<const wchar_t*>(group.lastName.Left(3)));
        labels_[group.initial] = label;
    }
}

void VarMenuHelper::GetMenuPath(CString& name, std::size_t& position, CString& menuPath) const {
    name = names_.at(position++);
    const auto label = labels_.find(KeyOf(name));
    menuPath = label == labels_.end() ? name : label->second + L"\\" + name;
}

wchar_t VarMenuHelper::KeyOf(const CString& name) {
    wchar_t key[2] = {name.IsEmpty() ? L'\0' : name[0], L'\0'};
    CharUpperBuffW(key, 1);
    return key[0];
}
