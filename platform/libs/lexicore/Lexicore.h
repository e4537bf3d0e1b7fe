// Lexicore: the client's string files and StrWnd, the localising and laying-out base of dialogs.
//
// How a caller uses it:
//   1. Once per process, gvInitStrDll(product, product long name, language, string-file folder)
//      names the language and the folder of the string files.
//   2. Texts: TSS_internal(id, section, file, default). A string file "<file>" is the INI file
//          <string-file folder>\<file>.<language>.ini
//      (the format of the client's own string files): the section is the text's section, the key
//      is its id in decimal. In a value "\n" is a line feed, "\t" a tab, "\\" one backslash; double
//      quotes around a value keep its leading and trailing blanks. A null file means the default
//      file on top of the stack that gvPushDefaultFile / gvPopDefaultFile keep.
//   3. Dialogs derive from StrWnd as their second base. In their initialisation they call
//      mbInitStrWnd(dialog, section, flag, "", "", ""), which localises the caption (key 0) and
//      every direct child control (key = control id) from the section of the default string file;
//      a missing file or key keeps the template's text. Then they anchor controls (mvFixCtrl) and
//      call mvUpdateFixedCtrls from their own WM_SIZE handler: StrWnd subclasses no window.
//      A modal dialog calls mvDeInitialize before it ends.
//
// Everything but the string lookup runs on the dialog's thread.
#pragma once
#include <windows.h>

#ifdef LEXICORE_BUILD
#define LEXICORE_API __declspec(dllexport)
#elif defined(_WIN64)
#define LEXICORE_API __declspec(dllimport)
#else
// The 32-bit delay-import libraries' __imp_ aliases link to nothing: 32-bit callers go through
// the import thunks instead.
#define LEXICORE_API
#endif

// The localised text of id in section of the string file (null: the pushed default file), or
// defaultText when the file, the section or the key is missing (an empty text when defaultText is
// null as well). The text lives in a buffer of the calling thread that the next call on that
// thread overwrites: copy it at once.
LEXICORE_API const wchar_t* TSS_internal(int id, const wchar_t* section, const wchar_t* file,
                                         const wchar_t* defaultText);

// The stack of default string files (process-wide). Popping an empty stack does nothing.
LEXICORE_API void gvPushDefaultFile(const wchar_t* file);
LEXICORE_API void gvPopDefaultFile();

// Names the language (as in "<file>.<language>.ini") and the string-file folder. The product
// names and the reserved argument are kept for the caller's symmetry and not used.
LEXICORE_API void gvInitStrDll(const wchar_t* product, const wchar_t* productLong, const wchar_t* language,
                               const wchar_t* folder, const wchar_t* reserved = nullptr);

class StrWndState;

class LEXICORE_API StrWnd {
  public:
    // Anchor bits of mvFixCtrl: a control keeps its distance to each side named; named left and
    // right it stretches across, named top and bottom it stretches down. Bits 16 and 32 are unused.
    enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

    StrWnd();
    StrWnd(const StrWnd&) = delete;
    StrWnd& operator=(const StrWnd&) = delete;

    // Virtual slots, in this order.
    virtual ~StrWnd();
    // The help text of a control; the base has none and answers false.
    virtual bool mbGetHelpString(int controlId, wchar_t* text, int capacity);
    // A message box over the dialog, caption the dialog's caption, text formatted printf-style
    // (wide, %s takes a wide string).
    virtual void mvAlertine(const wchar_t* format, ...);
    // Whether mbAddToolTip may give the control that tip; the base permits every tip.
    virtual bool mbPermitToolTip(int controlId, const wchar_t* text);
    // Ends the localisation: forgets the dialog, its anchored controls and groups, and destroys
    // its tooltips. mbIsStrWndInitialized is false afterwards.
    virtual void mvDeInitialize();

    // Localises dialog from section (see above) and binds this StrWnd to it. flag true lets
    // mvFlushWindowSize keep the dialog's window size under the section's name; with false (or
    // an empty section) mvFlushWindowSize does nothing. The three texts are reserved.
    bool mbInitStrWnd(HWND dialog, const wchar_t* section, int flag, const wchar_t* reserved1 = L"",
                      const wchar_t* reserved2 = L"", const wchar_t* reserved3 = L"");
    bool mbIsStrWndInitialized() const;

    // Layout. mvFixCtrl remembers the control's rectangle and the dialog's client size now; each
    // update places the control by the difference between the new client size and that one.
    void mvFixCtrl(int controlId, int anchor);
    void mvUpdateFixedCtrls();  // by the dialog's current client size
    void mvUpdateFixedCtrls(int clientWidth, int clientHeight);
    // A control's rectangle in the dialog's client coordinates (empty when there is no such control).
    RECT moGetCtrlPos(int controlId) const;
    // Moves a control (repaint non-zero repaints it); an anchored control keeps the new place as
    // its reference for later updates.
    void mvSetCtrlPos(int controlId, const RECT& rect, int repaint = 0);
    // Fits a control to its text in its own font: the width at least minWidth and, when maxWidth is
    // positive, at most maxWidth; the height given (0: the text's height). singleLine non-zero
    // measures the text on one line, else wrapped at the control's width. corner names the
    // anchor bits of the edges that stay: AnchorRight keeps the right edge (else the left),
    // AnchorBottom the bottom (else the top).
    void mvAutoSizeCtrl(int controlId, int minWidth, int maxWidth, int height, int singleLine, int corner);
    // false: gives the dialog the window size stored for its section, when there is one;
    // true: stores the dialog's current window size (HKCU\Software\Fernhold\Lexicore\WindowSizes,
    // value = section, REG_BINARY width and height as two 32-bit numbers).
    void mvFlushWindowSize(int store);

    // Groups of controls, by number.
    void mvAddControl(int group, int controlId);
    void mvAddControl(int group, HWND control);
    void mvShowGroup(int group, bool show);
    void mvEnableGroup(int group, bool enable);
    void mvMoveGroup(int group, int dx, int dy);
    // Single controls; false when the dialog has no such control.
    bool mbShowCtrl(int controlId, bool show);
    bool mbEnableCtrl(int controlId, bool enable);

    // Gives the control a tooltip (one tooltip control per dialog); false when not permitted or
    // when there is no such control.
    bool mbAddToolTip(int controlId, const wchar_t* text);

    // Opens the help for a section. There is no help system: the request is recorded and true
    // answered; mzLastHelpSection / mzLastHelpFile give the last one (empty before any).
    static bool mzbShowHelp(HWND owner, const wchar_t* section, const wchar_t* file, int reserved);
    static const wchar_t* mzLastHelpSection();
    static const wchar_t* mzLastHelpFile();

  private:
    StrWndState* state_;
};
