/*
 * Shows a modal message box with the caller's own buttons and returns the id of the chosen one.
 * giMessageBox gathers the content in a Box on its stack and opens a dialog from a template in
 * memory that has no controls. BoxProc receives that Box with WM_INITDIALOG, and LayOut then
 * measures the texts, makes the controls and sizes the window. Before the dialog opens,
 * giMessageBox makes sure that there is at least one button and that the default id is a listed
 * one; LayOut and BoxProc rely on the first button.
 */
#include "Alertine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LibOwners.h"

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 6;
constexpr int kIconGap = 10;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonHeight = 23;
// Shared by the icon and the text, which are never looked up by id.
constexpr int kUnnamed = 0xFFFF;

// Text and icon are borrowed from the caller. The font is owned here, because WM_SETFONT does not
// pass ownership and the controls need it until the dialog is gone.
struct Box {
    const wchar_t* text;
    HICON icon;
    AlertineButtonList buttons;
    int defaultId;
    libs::UniqueFont font;
};

// A dialog template with the caption and no items: the controls are made when the box opens,
// measured in its font. The vector's storage is aligned as DLGTEMPLATE needs.
std::vector<WORD> BoxTemplate(const std::wstring& caption) {
    DLGTEMPLATE dialog{};
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Only a provisional size; LayOut sets the real one once the texts are measured.
    dialog.cx = 100;
    dialog.cy = 50;
    // DLGTEMPLATE takes 18 bytes, so 9 words; the menu, class and caption must follow directly
    // after it.
    std::vector<WORD> words(sizeof(dialog) / sizeof(WORD));
    memcpy(words.data(), &dialog, sizeof(dialog));
    words.push_back(0);  // no menu
    words.push_back(0);  // the standard dialog class
    words.insert(words.end(), caption.begin(), caption.end());
    words.push_back(0);
    return words;
}

HFONT MessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // On failure the result is null, and MakeChild then leaves the controls with their default
    // font.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return {0, 0};
    // GetIconInfo creates both bitmaps for the caller, who must delete them. The colour one is
    // null for a monochrome icon, whose 32 by 64 mask then gives a height of 32.
    libs::UniqueBitmap mask(info.hbmMask), colour(info.hbmColor);
    BITMAP bitmap{};
    GetObjectW(mask.get(), sizeof(bitmap), &bitmap);
    // A monochrome icon's mask holds the AND and the XOR halves one above the other.
    return {bitmap.bmWidth, colour ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

SIZE MeasureText(HDC dc, const wchar_t* text, int maxWidth, UINT format) {
    RECT rect{0, 0, maxWidth, 0};
    // DT_CALCRECT only computes the rectangle and draws nothing. Empty text is measured as a
    // space, so it still gets the height of one line.
    DrawTextW(dc, text && *text ? text : L" ", -1, &rect, DT_CALCRECT | format);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

HWND MakeChild(HWND box, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, const RECT& rect,
               HFONT font) {
    // For a child window the menu parameter carries the control id, which comes back in
    // WM_COMMAND.
    HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, box,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

void CentreOver(HWND box, HWND owner, int width, int height) {
    // Centres over a visible owner, else in the work area. With an owner from 100 to 500 and a
    // width of 200, x is 100 + (400 - 200) / 2 = 200.
    RECT area{};
    if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(box, nullptr, std::max(0, x), std::max(0, y), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayOut(HWND box, Box& content) {
    content.font.reset(MessageFont());
    HFONT font = content.font.get();
    libs::WindowDC dc(box);
    // Measuring needs the same font that the controls get, or the text would not fit them.
    // Declared after dc, so it is destroyed before it.
    libs::SelectedObject selected(dc.get(), font);

    SIZE icon = IconSize(content.icon);
    SIZE text = MeasureText(dc.get(), content.text, kMaxTextWidth, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    std::vector<int> widths;
    int buttonsWidth = 0;
    for (const AlertineButton& button : content.buttons) {
        // The 16 pixels leave room around the label: a text 40 wide gives 56 and is raised to 75,
        // one 80 wide gives 96.
        int width = std::max<int>(kButtonMinWidth, MeasureText(dc.get(), button.moText.c_str(), 0, DT_SINGLELINE).cx + 16);
        widths.push_back(width);
        // The gap counts only between buttons: two of 75 make 75 + 6 + 75 = 156.
        buttonsWidth += width + (buttonsWidth ? kGap : 0);
    }

    int textLeft = kMargin + (icon.cx ? icon.cx + kIconGap : 0);
    // The wider of the two rows decides. With a 32 pixel icon the text starts at 54, so a text 100
    // wide needs 166, but two minimum buttons need 156 + 24 = 180.
    int clientWidth = std::max<int>(textLeft + text.cx + kMargin, buttonsWidth + 2 * kMargin);
    int bodyHeight = std::max<int>(icon.cy, text.cy);
    int buttonsTop = kMargin + bodyHeight + kMargin;
    int clientHeight = buttonsTop + kButtonHeight + kMargin;

    if (content.icon) {
        HWND iconControl = MakeChild(box, L"STATIC", nullptr, SS_ICON, kUnnamed,
                                     {kMargin, kMargin, kMargin + icon.cx, kMargin + icon.cy}, nullptr);
        SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(content.icon), 0);
    }
    MakeChild(box, L"STATIC", content.text, SS_LEFT | SS_NOPREFIX, kUnnamed,
              {textLeft, kMargin, textLeft + text.cx, kMargin + text.cy}, font);

    // Aligns the row to the right margin; widths holds one entry per button in the same order.
    int left = clientWidth - kMargin - buttonsWidth;
    HWND defaultButton = nullptr;
    for (std::size_t i = 0; i < content.buttons.size(); ++i) {
        const AlertineButton& button = content.buttons[i];
        bool isDefault = button.miId == content.defaultId;
        HWND control = MakeChild(box, L"BUTTON", button.moText.c_str(),
                                 WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), button.miId,
                                 {left, buttonsTop, left + widths[i], buttonsTop + kButtonHeight}, font);
        if (isDefault) defaultButton = control;
        left += widths[i] + kGap;
    }
    // Tells the dialog manager which id Enter stands for; the button style alone only sets the
    // look.
    if (defaultButton) SendMessageW(box, DM_SETDEFID, content.defaultId, 0);
    SetFocus(defaultButton ? defaultButton : GetDlgItem(box, content.buttons.front().miId));

    RECT window{0, 0, clientWidth, clientHeight};
    // The layout counted the client area, while SetWindowPos wants the whole window with frame and
    // caption.
    AdjustWindowRectEx(&window, GetWindowLongW(box, GWL_STYLE), FALSE, GetWindowLongW(box, GWL_EXSTYLE));
    CentreOver(box, GetWindow(box, GW_OWNER), window.right - window.left, window.bottom - window.top);
}

bool IsListed(const Box& content, int id) {
    return std::any_of(content.buttons.begin(), content.buttons.end(),
                       [id](const AlertineButton& button) { return button.miId == id; });
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before LayOut, so that messages sent while the controls are made already find the
        // content. Messages that arrive before WM_INITDIALOG find null and are left to the default
        // handling.
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        LayOut(box, *reinterpret_cast<Box*>(lParam));
        return FALSE;  // focus is set
    }
    auto* content = reinterpret_cast<Box*>(GetWindowLongPtrW(box, DWLP_USER));
    if (!content || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
    int id = LOWORD(wParam);
    // Tested before IDCANCEL, so a listed cancel button returns its own id. Without one, Escape
    // counts as the first button.
    if (IsListed(*content, id)) {
        EndDialog(box, id);
    } else if (id == IDCANCEL) {  // Escape or the close box
        EndDialog(box, content->buttons.front().miId);
    }
    return TRUE;
}

}  // namespace

int giMessageBox(HWND parent, const wchar_t* caption, const wchar_t* text, HICON icon,
                 const AlertineButtonList& buttons, const void*, const void*, int defaultId, bool, const wchar_t*,
                 const wchar_t*, const void*, const void*, const void*, const void*, int, const void*, int,
                 const void*) {
    // The button list is a copy, so the OK button can be added without touching the caller's list.
    Box content{text ? text : L"", icon, buttons, defaultId, nullptr};
    if (content.buttons.empty()) {
        AlertineButton ok;
        ok.moText = L"OK";
        ok.miId = IDOK;
        content.buttons.push_back(ok);
    }
    if (!IsListed(content, content.defaultId)) content.defaultId = content.buttons.front().miId;

    std::vector<WORD> boxTemplate = BoxTemplate(caption ? caption : L"");
    HINSTANCE module = nullptr;
    // Finds the module that holds this code, which may be a DLL and not the program. The reference
    // count stays unchanged, so nothing has to be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&giMessageBox), &module);
    INT_PTR result = DialogBoxIndirectParamW(module, reinterpret_cast<const DLGTEMPLATE*>(boxTemplate.data()),
                                             parent, BoxProc, reinterpret_cast<LPARAM>(&content));
    // If the dialog could not be opened, this is the 0 or -1 of DialogBoxIndirectParamW, not a
    // button's id.
    return static_cast<int>(result);
}
