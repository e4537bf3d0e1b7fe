/*
 * Keeps placeholders coloured in a rich edit control and inserts them from a popup menu. Blob is a
 * thin shell over BlobState, which holds the bound window handles, the registered patterns and the
 * callback. Typing arrives as EN_CHANGE in the subclassed dialog; setting or inserting text from
 * code raises the quiet count first, so that its EN_CHANGE is passed over. Both ways end in
 * Changed, which recolours the text and then calls the callback. Until Bind has found a control,
 * text calls do nothing, but patterns are still collected.
 */
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include <map>
#include <string>
#include <vector>

#include "Glimpane.h"
#include "LibOwners.h"

namespace {

constexpr COLORREF kPlaceholderColour = RGB(0, 0, 192);
constexpr COLORREF kVariableColour = RGB(0, 128, 0);

// The variable flag picks the colour only; an empty menuPath puts the entry at the top level.
struct Pattern {
    std::wstring text;
    bool variable;
    std::wstring menuText;
    std::wstring menuPath;
};

// The rich edit library stays loaded for the life of the process once a Blob needed it.
void LoadRichEdit() {
    static HMODULE library = LoadLibraryW(L"riched20.dll");
    (void)library;
}

// Empty levels are dropped, so "Variables\A-F" and "\Variables\\A-F" both give two levels, and an
// empty path gives none.
std::vector<std::wstring> SplitPath(const std::wstring& path) {
    std::vector<std::wstring> levels;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

}  // namespace

class BlobState {
  public:
    HWND dialog = nullptr;
    HWND control = nullptr;
    int controlId = 0;
    std::vector<Pattern> patterns;
    BlobCallback* callback = nullptr;
    // A count and not a flag, so that nested changes stay quiet until the outermost one ends.
    int quiet = 0;  // programmatic changes in progress: their EN_CHANGE is not the user's

    static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) {
        auto* self = reinterpret_cast<BlobState*>(data);
        if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && reinterpret_cast<HWND>(lParam) == self->control &&
            self->quiet == 0) {
            // The dialog's own handling of the change comes first, then the marking and the
            // callback.
            LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            self->Changed();
            return result;
        }
        // The dialog is going: the subclass and both handles are dropped here, so that later calls
        // on the Blob find it unbound.
        if (message == WM_NCDESTROY) self->Unbind();
        return DefSubclassProc(window, message, wParam, lParam);
    }

    void Unbind() {
        // The procedure and the id together name a subclass. With the state's address as id,
        // several Blobs can share one dialog.
        if (dialog) RemoveWindowSubclass(dialog, DialogProc, reinterpret_cast<UINT_PTR>(this));
        dialog = nullptr;
        control = nullptr;
    }

    void Bind(HWND newDialog, int id) {
        HWND newControl = newDialog ? GetDlgItem(newDialog, id) : nullptr;
        // Without this return, each repeated exchange would remove and reinstall the subclass and
        // mark the text again.
        if (newControl && newControl == control) return;  // every data exchange binds again
        Unbind();
        if (!newControl) return;
        dialog = newDialog;
        control = newControl;
        controlId = id;
        // A rich edit sends EN_CHANGE only when its event mask asks for it; the bits already set
        // are kept.
        SendMessageW(control, EM_SETEVENTMASK, 0, SendMessageW(control, EM_GETEVENTMASK, 0, 0) | ENM_CHANGE);
        SetWindowSubclass(dialog, DialogProc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this));
        Mark();
    }

    void Changed() {
        Mark();
        if (callback) callback->mvOnBlobTextChanged(*owner);
    }

    // The text as the edit counts characters (paragraphs end in one CR), for selections.
    std::wstring SelectionText() const {
        // Code page 1200 is UTF-16, so the length counts wchar_t units, the same units that
        // text.find returns below.
        GETTEXTLENGTHEX lengthQuery{GTL_NUMCHARS | GTL_PRECISE, 1200};
        LRESULT length = SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0);
        if (length <= 0) return L"";
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        // The size is given in bytes and includes the terminator. GT_DEFAULT leaves a paragraph
        // end as one CR; with CR LF each paragraph would shift the later colour ranges by one.
        GETTEXTEX query{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
        LRESULT copied = SendMessageW(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&query),
                                      reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
        return text;
    }

    void Colour(LONG start, LONG end, COLORREF colour, bool automatic) {
        CHARRANGE range{start, end};
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        format.dwMask = CFM_COLOR;
        format.dwEffects = automatic ? CFE_AUTOCOLOR : 0;
        format.crTextColor = colour;
        SendMessageW(control, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }

    // Recolours from scratch: the whole text goes back to the automatic colour, then each
    // pattern's matches are coloured. Where matches of two patterns overlap, the one registered
    // later wins. Colouring works through the selection, so the user's selection is saved first
    // and put back at the end.
    void Mark() {
        if (!control) return;
        ++quiet;
        CHARRANGE selection{};
        SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        std::wstring text = SelectionText();
        Colour(0, -1, 0, true);
        for (const Pattern& pattern : patterns) {
            // An empty pattern would match at every position without moving on, and the loop would
            // not end.
            if (pattern.text.empty()) continue;
            for (std::size_t at = text.find(pattern.text); at != std::wstring::npos;
                 at = text.find(pattern.text, at + pattern.text.size())) {
                Colour(static_cast<LONG>(at), static_cast<LONG>(at + pattern.text.size()),
                       pattern.variable ? kVariableColour : kPlaceholderColour, false);
            }
        }
        SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        --quiet;
    }

    // Finds or makes the submenu for a path. The map is keyed by the path so far: "Variables\A-F"
    // makes "\Variables" and "\Variables\A-F", and a later "Variables\G-Z" reuses the first.
    // Handles in the map are not owned by it, as destroying a menu also destroys the submenus
    // attached to it.
    HMENU SubmenuFor(HMENU top, const std::wstring& path, std::map<std::wstring, HMENU>& made) {
        HMENU menu = top;
        std::wstring key;
        for (const std::wstring& level : SplitPath(path)) {
            key += L"\\" + level;
            auto found = made.find(key);
            if (found != made.end()) {
                menu = found->second;
                continue;
            }
            HMENU submenu = CreatePopupMenu();
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu), level.c_str());
            made[key] = submenu;
            menu = submenu;
        }
        return menu;
    }

    // Command i + 1 inserts pattern i.
    libs::UniqueMenu BuildMenu() {
        libs::UniqueMenu top(CreatePopupMenu());
        std::map<std::wstring, HMENU> submenus;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            HMENU menu = SubmenuFor(top.get(), patterns[i].menuPath, submenus);
            // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen.
            AppendMenuW(menu, MF_STRING, i + 1, patterns[i].menuText.c_str());
        }
        return top;
    }

    void Insert(const std::wstring& text) {
        ++quiet;
        // Replaces the selection, or inserts at the caret when nothing is selected; TRUE lets the
        // user undo it.
        SendMessageW(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        --quiet;
        Changed();
    }

    Blob* owner = nullptr;
};

BlobCallback::~BlobCallback() = default;

Blob::Blob(int) : state_(new BlobState) {
    // Changed dereferences owner, so it is set before a control can be bound.
    state_->owner = this;
    LoadRichEdit();
}

Blob::~Blob() {
    // The subclass holds the state's address, so it must be removed before the state is deleted.
    state_->Unbind();
    delete state_;
}

void Blob::mvDDX_Control(HWND dialog, int controlId) { state_->Bind(dialog, controlId); }

void Blob::mvAddPattern(const wchar_t* pattern, bool variable, const wchar_t* label, const wchar_t* description,
                        const wchar_t* menuPath) {
    Pattern entry{pattern ? pattern : L"", variable, label ? label : L"", menuPath ? menuPath : L""};
    if (entry.menuText.empty()) entry.menuText = description ? description : L"";
    if (entry.menuText.empty()) entry.menuText = entry.text;
    state_->patterns.push_back(entry);
    // Colours matches in text that is already there; before binding, Mark returns at once.
    state_->Mark();
}

bool Blob::mbShowMenu(int buttonId, HMENU) {
    if (!state_->control || state_->patterns.empty()) return false;
    RECT button{};
    HWND buttonWindow = GetDlgItem(state_->dialog, buttonId);
    if (buttonWindow) {
        GetWindowRect(buttonWindow, &button);
    } else {
        GetWindowRect(state_->control, &button);
    }
    libs::UniqueMenu menu = state_->BuildMenu();
    // With these flags the choice comes back as the return value and the dialog gets no WM_COMMAND
    // for it. The menu's top left corner is at the button's top right.
    UINT chosen = TrackPopupMenu(menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                 button.right, button.top, 0, state_->dialog, nullptr);
    // 0 means the menu was dismissed. The upper bound protects the index below, where command 1 is
    // pattern 0.
    if (chosen == 0 || chosen > state_->patterns.size()) return false;
    SetFocus(state_->control);
    state_->Insert(state_->patterns[chosen - 1].text);
    return true;
}

void Blob::mvSetText(const wchar_t* text) {
    if (!state_->control) return;
    ++state_->quiet;
    SetWindowTextW(state_->control, text ? text : L"");
    --state_->quiet;
    state_->Changed();
}

std::wstring Blob::moGetText() const {
    if (!state_->control) return L"";
    // One more than the length leaves room for the terminator; the resize then cuts the string to
    // the characters actually copied.
    std::wstring text(GetWindowTextLengthW(state_->control) + 1, L'\0');
    text.resize(GetWindowTextW(state_->control, text.data(), static_cast<int>(text.size())));
    return text;
}

HWND Blob::mroGetCtrl() const { return state_->control; }

void Blob::mvRegisterCallback(BlobCallback* callback) { state_->callback = callback; }
