// VarMenuHelper: the submenus of the vault variables in a pattern edit's placeholder menu. A long
// list of variables is easier to walk when consecutive names with the same initial share a
// submenu labelled by the first three letters of its first and last name ("Des - Doc"); a name
// alone with its initial stays directly under "Variables". Built on the stack for one
// registration.
#pragma once
#include <windows.h>

#include <cstddef>
#include <map>
#include <vector>

#include "CString.h"

class VarMenuHelper {
  public:
    // names is read in list order and must outlive the helper.
    explicit VarMenuHelper(const std::vector<CString>& names);

    // Takes the name at position, advances position and gives the name's menu path below
    // "Variables": label + "\" + name, or the name alone when its initial has no label.
    void GetMenuPath(CString& name, std::size_t& position, CString& menuPath) const;

  private:
    // A run of consecutive names with the same (upper-cased) initial.
    struct SubMenu {
        wchar_t initial;
        long count;
        CString firstName;
        CString lastName;
    };

    static wchar_t KeyOf(const CString& name);

    const std::vector<CString>& names_;
    std::map<wchar_t, CString> labels_;
};
