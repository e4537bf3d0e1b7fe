// The dispatch add-in's user-visible texts and message boxes.
//
// Every text has a string id and an English default. DispatchText looks the id up in the pushed
// default string file (section "TS") and falls back to the default; without an installed client
// (no string-file library to load) it answers the default.
#pragma once
#include <windows.h>

#include "CString.h"

CString DispatchText(int stringId, const wchar_t* englishDefault);

// A text of the add-in's own: its id in the string file "Omvar" and its English default.
struct OwnText {
    int id;
    const wchar_t* englishDefault;
};

inline CString DispatchText(const OwnText& text) { return DispatchText(text.id, text.englishDefault); }

// The add-in's own texts, in one list so that no two share an id. The client's string file uses
// the ids up to 182 (178 is "OK to All"); ours start above.
namespace owntext {
inline constexpr OwnText kBlockStart{184, L"Block START"};
inline constexpr OwnText kNotAdministrator{185,
                                           L"You are not allowed to administer the actions of this vault."};
// Shown only when the string-file library cannot be loaded: always its English default.
inline constexpr OwnText kLibrariesMissing{
    186, L"The administration cannot be opened: the vault client's libraries are missing."};
inline constexpr OwnText kStoredListNotSaved{
    187,
    L"The stored actions could not be read completely. Saving now would overwrite them, so the actions "
    L"were not saved."};
inline constexpr OwnText kStoredListDamaged{
    188,
    L"The actions stored in this vault are damaged and could not be read completely. The stored list "
    L"cannot be saved over: changes made here will not be saved to the vault."};
inline constexpr OwnText kClipboardUnreadable{
    190, L"The actions in the clipboard cannot be read. Nothing was pasted."};
inline constexpr OwnText kOperationFailed{191, L"The operation could not be completed."};
// Followed by the serial number generator's name, "\nCause: " and the vault's error text.
inline constexpr OwnText kSerialNumberFailed{192, L"Error re-naming file with serial number "};
// A choice prompt of a running action when the string-file library cannot be loaded; the
// answer is then empty.
inline constexpr OwnText kChoicesMissing{
    200, L"The choices cannot be shown: the vault client's libraries are missing. The answer is left empty."};
// %s: the path as it was expanded.
inline constexpr OwnText kPathLeavesItsFolder{
    220,
    L"A value put into this path would lead outside the path that the action gives, so the command did "
    L"nothing:\n%s"};
inline constexpr OwnText kValueBreaksCommandLine{
    221,
    L"The command line was not run: a value put into it holds a quote or a line break, or follows a "
    L"\"^\", so it cannot be passed on as one argument."};
// The generate command: a value put into a path would lead it out of the place the
// administrator's path names; the path is filled in. Nothing was touched.
inline constexpr OwnText kPathRefused{
    240,
    L"Error generating parameter file.\n\n The path '%s' is refused: a value put into it leads out of the "
    L"folder or drive it names. Nothing was written."};
// A parameter file that could not be written is not checked in: the check-out that the command
// made for it is given back. Path and error text.
inline constexpr OwnText kUndoCheckOutFailed{
    241, L"Error generating parameter file.\n\n Failed to undo the check-out of the file '%s'.\n\n%s"};
// After "Error checking in file" and a line break: a value expanded into the check-in's path
// adds a parent segment or changes the root that the administrator wrote.
inline constexpr OwnText kPathLeavesFolder{
    260,
    L"A value in the file's path leads out of the folder that the action names. Nothing was checked in."};
// %s: the action's name. A before-event's action did not get a value it asked the vault for.
inline constexpr OwnText kValueUnread{
    280, L"Action: %s\nThe vault did not hand over a value that the action needs, so the operation was "
         L"cancelled."};
}  // namespace owntext

// Pushes a default string file for the life of the object and pops it again (the add-in's
// entries push "Omvar"); does nothing without the string-file library.
class DefaultFileScope {
  public:
    explicit DefaultFileScope(const wchar_t* file);
    ~DefaultFileScope();
    DefaultFileScope(const DefaultFileScope&) = delete;
    DefaultFileScope& operator=(const DefaultFileScope&) = delete;

  private:
    bool pushed_;
};

// While one lives on the thread, DispatchText looks each text up in the string file only once: a
// load of the stored list makes thousands of commands, and each names its texts, which the
// string-file library reads from the file on every call. Nested scopes share the outer one's texts.
class TextCacheScope {
  public:
    TextCacheScope();
    ~TextCacheScope();
    TextCacheScope(const TextCacheScope&) = delete;
    TextCacheScope& operator=(const TextCacheScope&) = delete;

  private:
    bool owner_;
};

// The caption of every message box of the add-in.
inline constexpr wchar_t kDispatchCaption[] = L"Dispatch";

// MessageBoxW on the owner; the one place the add-in shows a plain message box.
int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);
