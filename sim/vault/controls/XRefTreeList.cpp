/*
 * Shows a tree of file references as indented rows of a flat list view, with content and ticks
 * asked from callback objects. Create makes the window, its list and its columns; rows appear only
 * after a Refresh, which starts again from the top level. Expanding a row asks its item for
 * children and inserts them below it, and collapsing drops them. rows_ mirrors the list item by
 * item, and updating_ mutes notifications while the control itself changes the list. The window
 * owns its state; that state and the COM object point at each other until either goes.
 */
#include "XRefTreeList.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"

namespace standin {

namespace {

HINSTANCE ThisModule() {
    HMODULE module = nullptr;
    // The address of this function picks the DLL that contains it, where a null module name would
    // give the host program's executable. UNCHANGED_REFCOUNT takes no reference, so no FreeLibrary
    // is owed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// A text handed out by a callback. The BSTR is freed whatever the call answered (a careless
// callback may hand out a text with a failure), but only a success counts.
template <class Call>
std::wstring TextFrom(Call call) {
    BSTR text = nullptr;
    const HRESULT hr = call(&text);
    std::wstring result = SUCCEEDED(hr) && text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

const wchar_t* DefaultHeader(long type) {
    switch (type) {
        case kColumnName: return L"Name";
        case kColumnFolder: return L"Folder";
        case kColumnConfiguration: return L"Configuration";
        case kColumnTick: return L"Selected";
        case kColumnStatus: return L"Status";
        case kColumnVersion: return L"Version";
        case kColumnAttachedVersion: return L"Referenced version";
        default: return L"";
    }
}

std::vector<long> LongsOf(SAFEARRAY* array) {
    std::vector<long> values;
    LONG lower = 0, upper = -1;
    // Only a one-dimensional array is read, from its own lower bound. An empty one has its upper
    // bound one below the lower (0 and -1), so the loop does not run.
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return values;
    for (LONG i = lower; i <= upper; ++i) {
        long value = 0;
        if (SUCCEEDED(SafeArrayGetElement(array, &i, &value))) values.push_back(value);
    }
    return values;
}

}  // namespace

// The control's window and what it shows; it lives as long as the window.
class TreeListWindow {
  public:
    static HRESULT Make(XRefTreeListObject* owner, HWND parent, const RECT& place, IFileRefCmd* cmd);

    HWND Window() const { return window_; }
    HRESULT Refresh();
    void Detach() { owner_ = nullptr; }

  private:
    // Depth is kept only as a level: a row's descendants are the rows straight after it with a
    // greater level, so the order in rows_ carries the tree.
    struct Row {
        ComPtr<IFileRefItem> item;
        int level = 0;
        bool expanded = false;
    };

    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(const NMHDR& header);
    void MakeColumns();
    void ShowRows(std::vector<Row> rows, int at);
    std::wstring CellText(IFileRefItem* item, long type) const;
    void Expand(int index);
    void Collapse(int index);
    void OnTick(int index, bool ticked);
    void ShowTicks();
    void Forget();

    XRefTreeListObject* owner_ = nullptr;
    HWND window_ = nullptr;
    HWND list_ = nullptr;
    ComPtr<IFileRefCmd> cmd_;
    std::vector<long> columns_;
    std::vector<Row> rows_;  // one per list item, in the list's order
    bool updating_ = false;  // the control itself changes the ticks: no tick from the user
};

namespace {

// Items whose children a walk gives, one call at a time.
template <class Next>
void Walk(Next next, std::vector<ComPtr<IFileRefItem>>* items) {
    // S_FALSE, a failure or a null item ends the walk alike, and items gathered before it are
    // kept. The callback has to move its own position on, since the loop has no other end.
    for (;;) {
        ComPtr<IFileRefItem> item;
        const HRESULT hr = next(&item);
        if (hr != S_OK || !item) return;
        items->push_back(item);
    }
}

}  // namespace

HRESULT TreeListWindow::Make(XRefTreeListObject* owner, HWND parent, const RECT& place, IFileRefCmd* cmd) {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &TreeListWindow::Proc;
        windowClass.hInstance = ThisModule();
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.lpszClassName = kXRefTreeListClass;
        return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) return HRESULT_FROM_WIN32(GetLastError());
    auto made = std::make_unique<TreeListWindow>();
    TreeListWindow* state = made.get();
    state->owner_ = owner;
    state->cmd_ = cmd;
    // From WM_NCCREATE on the window owns the state.
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kXRefTreeListClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                  place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                                  nullptr, ThisModule(), &made);
    // If WM_CREATE failed, WM_NCDESTROY has already deleted the state by now, so it must not be
    // touched before this check.
    if (!window) return HRESULT_FROM_WIN32(GetLastError());
    owner->window_ = state;
    state->MakeColumns();
    return S_OK;
}

LRESULT CALLBACK TreeListWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* made =
            static_cast<std::unique_ptr<TreeListWindow>*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Until this release the unique_ptr in Make frees the state if creation fails; after it,
        // WM_NCDESTROY does.
        TreeListWindow* state = made->release();
        state->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    auto* state = reinterpret_cast<TreeListWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE: {
            RECT client{};
            GetClientRect(window, &client);
            state->list_ = CreateWindowExW(
                WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL, 0, 0,
                client.right, client.bottom, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kXRefTreeListViewId)),
                ThisModule(), nullptr);
            if (!state->list_) return -1;
            ListView_SetExtendedListViewStyle(state->list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
            // ShowRows picks icons by position, 1 for a row that names an icon and 0 otherwise, so
            // the order of the two adds matters.
            HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
            ImageList_AddIcon(images, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION)));
            ImageList_AddIcon(images, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION)));
            ListView_SetImageList(state->list_, images, LVSIL_SMALL);  // the list destroys it
            return 0;
        }
        case WM_SIZE:
            if (state->list_) MoveWindow(state->list_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_SETFOCUS:
            if (state->list_) SetFocus(state->list_);
            return 0;
        case WM_NOTIFY:
            return state->OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_DESTROY:
            // WM_DESTROY reaches this window before its children go, so the list still exists and
            // can be emptied.
            state->Forget();
            break;
        case WM_NCDESTROY:
            // This is the last message a window gets. The case returns at once after the delete,
            // since state then dangles.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            if (state->owner_) state->owner_->window_ = nullptr;
            delete state;
            return DefWindowProcW(window, message, wParam, lParam);
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TreeListWindow::Forget() {
    // Stays true for good, so notifications from the dying list no longer reach rows or callbacks.
    // The callback objects are let go here, while the state lives on until WM_NCDESTROY; a Refresh
    // in between gets E_UNEXPECTED.
    updating_ = true;
    if (list_) ListView_DeleteAllItems(list_);
    rows_.clear();
    cmd_ = nullptr;
}

void TreeListWindow::MakeColumns() {
    SAFEARRAY* columns = nullptr;
    SAFEARRAY* shown = nullptr;
    long flags = 0;
    if (SUCCEEDED(cmd_->GetColumnTypes(&columns, &shown, &flags))) columns_ = LongsOf(columns);
    if (columns) SafeArrayDestroy(columns);
    if (shown) SafeArrayDestroy(shown);
    // ShowRows reads columns_[0] for every row, so there has to be at least one column; a failed
    // or empty answer leaves just the name.
    if (columns_.empty()) columns_ = {kColumnName};
    std::wstring tickHeader =
        TextFrom([this](BSTR* text) { return cmd_->GetCmdString(kTickHeaderText, text); });
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        std::wstring header = columns_[i] == kColumnTick && !tickHeader.empty() ? tickHeader
                                                                                : DefaultHeader(columns_[i]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = i == 0 ? 160 : 80;
        column.pszText = header.data();
        column.iSubItem = static_cast<int>(i);
        ListView_InsertColumn(list_, static_cast<int>(i), &column);
    }
}

// The new top-level items are fetched before the old rows go, so a failing cmd_->Refresh leaves
// the list as it was. A success with a null position empties it. Rows the user had expanded come
// back collapsed.
HRESULT TreeListWindow::Refresh() {
    if (!cmd_) return E_UNEXPECTED;
    ComPtr<IUnknown> position;
    HRESULT hr = cmd_->Refresh(0, &position);
    if (FAILED(hr)) return hr;
    std::vector<ComPtr<IFileRefItem>> items;
    if (position)
        Walk([&](IFileRefItem** item) { return cmd_->GetChildItems(0, position, item); }, &items);
    updating_ = true;
    ListView_DeleteAllItems(list_);
    rows_.clear();
    updating_ = false;
    std::vector<Row> rows;
    for (const auto& item : items) rows.push_back({item, 0, false});
    ShowRows(std::move(rows), 0);
    return S_OK;
}

std::wstring TreeListWindow::CellText(IFileRefItem* item, long type) const {
    long number = 0;
    switch (type) {
        case kColumnName:
            return TextFrom([item](BSTR* text) { return item->GetName(0, text); });
        case kColumnFolder:
            return TextFrom([item](BSTR* text) { return item->GetFolder(0, text); });
        case kColumnConfiguration: {
            ComPtr<IFileRefItem3> more;
            if (FAILED(item->QueryInterface(IidOf<IFileRefItem3>(), reinterpret_cast<void**>(&more)))) return {};
            _variant_t value;
            if (FAILED(more->GetProperty(0, 0, &value)) || value.vt != VT_BSTR || !value.bstrVal) return {};
            return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
        }
        case kColumnStatus: {
            long kind = 1, state = 0;
            return TextFrom([&](BSTR* text) {
                // Kind 1 leaves the cell blank even when a text came back: E_FAIL makes TextFrom
                // free the text and drop it. A callback that leaves kind alone also gives a blank,
                // as it starts at 1.
                const HRESULT hr = item->GetStatus(0, &kind, &state, text);
                return SUCCEEDED(hr) && kind != 1 ? hr : E_FAIL;
            });
        }
        case kColumnVersion:
        case kColumnAttachedVersion:
            if (FAILED(item->GetVersion(type == kColumnVersion ? 0 : 8, &number))) return {};
            return std::to_wstring(number);
        // The tick column lands here too: its value shows as the row's state image, not as text.
        default:
            return {};
    }
}

// Row n of the batch goes to index at + n, in the list and in rows_ alike: with at = 3, two rows
// take 3 and 4 and the old row 3 moves to 5. Notifications are muted because an insert can report
// changes while rows_ is still one short.
void TreeListWindow::ShowRows(std::vector<Row> rows, int at) {
    updating_ = true;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const int index = at + static_cast<int>(n);
        IFileRefItem* item = rows[n].item;
        int image = 0;
        ComPtr<IFileRefItemIcon> icon;
        if (SUCCEEDED(item->QueryInterface(IidOf<IFileRefItemIcon>(), reinterpret_cast<void**>(&icon)))) {
            _variant_t id;
            if (SUCCEEDED(icon->GetIcon(&id)) && id.vt == VT_I4 && id.lVal != 0) image = 1;
        }
        std::wstring first = CellText(item, columns_[0]);
        LVITEMW entry{};
        entry.mask = LVIF_TEXT | LVIF_INDENT | LVIF_IMAGE;
        entry.iItem = index;
        entry.iIndent = rows[n].level;
        entry.iImage = image;
        entry.pszText = first.data();
        ListView_InsertItem(list_, &entry);
        for (std::size_t column = 1; column < columns_.size(); ++column) {
            std::wstring text = CellText(item, columns_[column]);
            ListView_SetItemText(list_, index, static_cast<int>(column), text.data());
        }
        rows_.insert(rows_.begin() + index, std::move(rows[n]));
    }
    updating_ = false;
    // LVS_EX_CHECKBOXES gives new items an unticked box, so the real ticks are set once the rows
    // are in.
    ShowTicks();
}

// Asks each row's item anew. A failure or present = 0 gives state image 0, no box; otherwise value
// 0 gives 1 and any other value 2. Setting the image sends the same LVN_ITEMCHANGED as a click,
// which would lead back into OnTick if it were not muted.
void TreeListWindow::ShowTicks() {
    updating_ = true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        long value = 0, present = 0;
        UINT image = 0;
        if (SUCCEEDED(rows_[i].item->GetColumnValue(0, 0, kColumnTick, &value, &present)) && present)
            image = value ? 2 : 1;
        ListView_SetItemState(list_, static_cast<int>(i), INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
    }
    updating_ = false;
}

void TreeListWindow::Expand(int index) {
    Row& row = rows_[index];
    if (row.expanded) return;
    // Stays set even when no children turn up. References come first, then drawings where the item
    // offers IFileRefItem2, all one level below the row.
    row.expanded = true;
    // Copied out of the row, because ShowRows inserts into rows_ and can move its elements,
    // leaving the reference dangling.
    ComPtr<IFileRefItem> item = row.item;
    const int level = row.level + 1;
    std::vector<ComPtr<IFileRefItem>> children;
    ComPtr<IUnknown> references;
    if (SUCCEEDED(item->GetReferences(0, 0, &references)) && references)
        Walk([&](IFileRefItem** child) { return item->GetNextReference(0, 0, references, child); }, &children);
    ComPtr<IFileRefItem2> withDrawings;
    if (SUCCEEDED(item->QueryInterface(IidOf<IFileRefItem2>(), reinterpret_cast<void**>(&withDrawings)))) {
        ComPtr<IUnknown> drawings;
        if (SUCCEEDED(withDrawings->GetDrawings(0, 0, &drawings)) && drawings)
            Walk([&](IFileRefItem** child) { return withDrawings->GetNextDrawing(0, 0, drawings, child); },
                 &children);
    }
    std::vector<Row> rows;
    for (const auto& child : children) rows.push_back({child, level, false});
    ShowRows(std::move(rows), index + 1);
}

void TreeListWindow::Collapse(int index) {
    if (!rows_[index].expanded) return;
    rows_[index].expanded = false;
    const int level = rows_[index].level;
    updating_ = true;
    // For levels 0, 1, 2, 1, 0 and index 0, the three rows in the middle go and the last 0 stops
    // the loop. Their expanded flags go with them, so a later Expand asks for the children afresh
    // and shows them collapsed.
    while (index + 1 < static_cast<int>(rows_.size()) && rows_[index + 1].level > level) {
        ListView_DeleteItem(list_, index + 1);
        rows_.erase(rows_.begin() + index + 1);
    }
    updating_ = false;
}

void TreeListWindow::OnTick(int index, bool ticked) {
    // Keeps the item for the whole call, even if the callback leads to a Refresh that clears
    // rows_.
    ComPtr<IFileRefItem> item = rows_[index].item;
    item->SetColumnValue(0, 0, 0, kColumnTick, ticked ? 1 : 0);
    // The row decides: it may refuse the tick, and the same file may stand in several places.
    ShowTicks();
}

LRESULT TreeListWindow::OnNotify(const NMHDR& header) {
    if (header.hwndFrom != list_ || updating_) return 0;
    switch (header.code) {
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // Index -1 means a change to all items at once. Selection and focus changes arrive
            // here too; only a differing state image counts as a tick.
            if (change.iItem < 0 || change.iItem >= static_cast<int>(rows_.size()) ||
                !(change.uChanged & LVIF_STATE) ||
                !((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK))
                return 0;
            // The state image number sits in bits 12 to 15: 0x2000 >> 12 is 2, ticked, and 0x1000
            // gives 1, unticked.
            const UINT image = (change.uNewState & LVIS_STATEIMAGEMASK) >> 12;
            OnTick(change.iItem, image == 2);
            return 0;
        }
        case NM_DBLCLK: {
            const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
            if (click.iItem < 0 || click.iItem >= static_cast<int>(rows_.size())) return 0;
            // The callback comes first: a success from OnDoubleClick ends the matter, and only a
            // failure lets the row expand or collapse.
            if (cmd_ && SUCCEEDED(cmd_->OnDoubleClick(rows_[click.iItem].item))) return 0;
            if (rows_[click.iItem].expanded)
                Collapse(click.iItem);
            else
                Expand(click.iItem);
            return 0;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            // The key notification names no row, so the focused one is taken; without one the
            // index is -1.
            const int index = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
            if (index < 0 || index >= static_cast<int>(rows_.size())) return 0;
            if (key.wVKey == VK_RIGHT || key.wVKey == VK_ADD) Expand(index);
            if (key.wVKey == VK_LEFT || key.wVKey == VK_SUBTRACT) Collapse(index);
            return 0;
        }
        default:
            return 0;
    }
}

void XRefTreeListObject::FinalRelease() {
    if (window_) {
        // Detached first, so that WM_NCDESTROY does not write to an object on its way out; hence
        // window_ is cleared by hand below. If the parent destroyed the window earlier, window_ is
        // already null.
        window_->Detach();
        DestroyWindow(window_->Window());
        window_ = nullptr;
    }
}

STDMETHODIMP XRefTreeListObject::Create(long parent, long left, long top, long width, long height,
                                        IFileRefCmd* cmd, BSTR) {
    HWND parentWindow = static_cast<HWND>(LongToHandle(parent));
    if (!cmd || !IsWindow(parentWindow)) return E_INVALIDARG;
    // One window at a time; once it is destroyed window_ is null and Create works again.
    if (window_) return E_UNEXPECTED;
    return TreeListWindow::Make(this, parentWindow, RECT{left, top, left + width, top + height}, cmd);
}

STDMETHODIMP XRefTreeListObject::GetWindow(long* window) {
    if (!window) return E_POINTER;
    *window = window_ ? HandleToLong(window_->Window()) : 0;
    return window_ ? S_OK : E_UNEXPECTED;
}

STDMETHODIMP XRefTreeListObject::Refresh() { return window_ ? window_->Refresh() : E_UNEXPECTED; }

}  // namespace standin
