// IconsManager: the icons of a dialog by number, shared by reference. The owner looks an id up
// and, when it is missing, loads the icon (LoadPngImageIconAsPerDPI) and inserts it; the manager
// owns every icon it holds and destroys them with itself.
#pragma once
#include <windows.h>

#include <map>
#include <memory>

#include "RefObj.h"

class IconsManager : public RefObj {
  public:
    IconsManager() = default;
    // Public: a dialog may embed one as a member as well as share one by reference.
    ~IconsManager() override = default;

    // Null when no icon is held under the id.
    HICON Find(UINT32 id) const {
        auto found = m_icons.find(id);
        return found == m_icons.end() ? nullptr : found->second.get();
    }
    // Takes ownership of the icon; an icon held under the id before is destroyed.
    void Insert(UINT32 id, HICON icon) {
        auto& held = m_icons[id];
        if (held.get() != icon) held.reset(icon);
    }
    std::size_t Count() const { return m_icons.size(); }

  private:
    struct IconDestroyer {
        void operator()(HICON icon) const { DestroyIcon(icon); }
    };
    std::map<UINT32, std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>> m_icons;
};
