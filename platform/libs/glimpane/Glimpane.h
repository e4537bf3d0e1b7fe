// Glimpane: display scaling (CDPIHelper) and the pattern edit (Blob) of the client's dialogs.
//
// CDPIHelper: one shared instance (get(), deleteInstance()) that scales lengths from 96 dots per
// inch to the display's and gives the image sizes of the image uses: uses 1 to 3 are 16 pixels,
// 4 is 32 and 5 is 48 (the size classes of the icon library, Iconvale), scaled.
//
// Blob: a pattern edit over a rich edit control of a dialog. The dialog declares the control
// (class "RichEdit20W"; constructing a Blob loads the rich edit library, so a Blob member made
// before the dialog's window is enough), then in its initialisation binds it
// (mvDDX_Control(dialog, id)), registers its placeholders (mvAddPattern) and its BlobCallback.
// A button calls mbShowMenu to offer the placeholders; the chosen one is inserted at the caret.
// The edit marks every placeholder in its text (placeholders blue, variables green) and tells the
// callback after every change of its text, whether typed, inserted or set by mvSetText. To hear
// the control's EN_CHANGE, the Blob subclasses the dialog (comctl32 SetWindowSubclass) until the
// dialog or the Blob goes.
#pragma once
#include <windows.h>

#include <string>

#ifdef GLIMPANE_BUILD
#define GLIMPANE_API __declspec(dllexport)
#elif defined(_WIN64)
#define GLIMPANE_API __declspec(dllimport)
#else
// The 32-bit delay-import libraries' __imp_ aliases link to nothing: 32-bit callers go through
// the import thunks instead.
#define GLIMPANE_API
#endif

class GLIMPANE_API CDPIHelper {
  public:
    // The shared instance, made on first use; deleteInstance deletes it (the next get makes a new one).
    static CDPIHelper* get();
    static void deleteInstance();

    CDPIHelper();  // reads the display's resolution

    int scaleX(int length) const;
    int scaleY(int length) const;
    // The image size of an image use (0 x 0 for an unknown use).
    SIZE getDesiredBitmapImageSz(int use) const;
    // size scaled for the display, or the image use's size when size is empty.
    SIZE getDesiredBitmapImageSize(int use, SIZE size) const;
    // The LOGFONT height (negative: the character height) of a font of points points.
    int getOrvxLogFontHeight(int points) const;

    // The resolution the system reports for itself, and the display's, in dots per inch.
    int getDPI_OS() const { return m_dpiOS; }
    int getSystemDPI() const { return m_dpiX; }
    // Toolbar buttons of the explorer-like bars (24 x 24 at 96 dots per inch) and of the client's
    // own bars (32 x 32).
    SIZE getToolbarButtonSizeExp() const { return {scaleX(24), scaleY(24)}; }
    SIZE getToolbarButtonSizeFH() const { return {scaleX(32), scaleY(32)}; }
    CDPIHelper& operator=(const CDPIHelper& other) {
        m_dpiOS = other.m_dpiOS;
        m_dpiX = other.m_dpiX;
        m_dpiY = other.m_dpiY;
        return *this;
    }

  private:
    int m_dpiOS;
    int m_dpiX;
    int m_dpiY;
};

class Blob;

class GLIMPANE_API BlobCallback {
  public:
    virtual ~BlobCallback();
    // The edit's text changed.
    virtual void mvOnBlobTextChanged(Blob& blob) = 0;
};

class BlobState;

class GLIMPANE_API Blob {
  public:
    explicit Blob(int reserved = 0);
    virtual ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // Binds the Blob to the dialog's control (a rich edit). Binding again to another control
    // moves it; to the same one does nothing.
    void mvDDX_Control(HWND dialog, int controlId);
    // The same from a dialog's data exchange (the class library's CDataExchange: its dialog
    // window object m_pDlgWnd with its m_hWnd).
    template <class DataExchange>
    void mvDDX_Control(DataExchange* exchange, int controlId) {
        mvDDX_Control(exchange->m_pDlgWnd->m_hWnd, controlId);
    }
    // Registers a placeholder: its text, whether it is a variable, its menu text (label; empty:
    // the description; that empty too: the pattern itself), a description and the submenu path it
    // is listed under ("Variables\A-F": levels separated by "\"; empty: the top level). The menu
    // lists the placeholders in the order registered.
    void mvAddPattern(const wchar_t* pattern, bool variable, const wchar_t* label = nullptr,
                      const wchar_t* description = nullptr, const wchar_t* menuPath = nullptr);
    // Shows the placeholder menu at the right of the dialog's button buttonId (as a submenu of
    // parentMenu is not supported: pass null) and inserts the chosen placeholder at the caret.
    // True when one was inserted. The menu is a "#32768" popup window on the caller's thread.
    bool mbShowMenu(int buttonId, HMENU parentMenu = nullptr);
    void mvSetText(const wchar_t* text);
    std::wstring moGetText() const;
    // The rich edit control (null until bound).
    HWND mroGetCtrl() const;
    // The callback told of every text change (null: none); not owned.
    void mvRegisterCallback(BlobCallback* callback);

  private:
    BlobState* state_;
};
