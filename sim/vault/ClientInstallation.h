// The vault client's installation as the add-ins find it: registry settings, folders and the
// registered type library of the client's interfaces (GetRecordInfoFromGuids needs it).
//
// Install writes, in both registry views of the machine key
//     HKEY_LOCAL_MACHINE\Software\Fernhold\Applications\Quillvault Enterprise
// the values "Location" (the install folder), "SharedLocation", "LanFileDir" (the string-file
// folder) and "DefaultLanguage" = "GB"; under the same path in HKEY_CURRENT_USER the value
// "0" = "GB" of the subkey Vaults\_-Global\Settings. It creates the client's per-user folder
// <local application data>\FERNHOLD\FERNHOLD QDV and registers the type library. It copies the
// maker's libraries this build made (Lexicore.dll, Alertine.dll, Iconvale.dll, Glimpane.dll) and
// the client's string component VdxStrings.dll and its controls VdxControls.dll into the install folder and the English string
// files (Omvar.GB.ini, Velmora.GB.ini, the client's own VdxInterface.GB.ini) into the
// string-file folder, so that the add-ins load the real libraries; the optional change recorder
// Tempotrace.dll only when the options ask for it (Knobs.h). It registers the string
// component (class VdxLocalizedStrings), which reads the string files in the user's language,
// and the file-reference tree-list control (class XRefTreeListCtrl), both in-process under
// HKEY_LOCAL_MACHINE\Software\Classes in this process's view. Uninstall, or the destructor,
// removes all of it again (folders only when Install made them and they are empty; a library
// still loaded by the process cannot be deleted and stays until its folder goes).
// Installation changes machine-wide state: tests that install run under the CTest lock
// client_registry.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace standin {

constexpr wchar_t kClientKeyPath[] = L"Software\\Fernhold\\Applications\\Quillvault Enterprise";
constexpr wchar_t kClientLanguage[] = L"GB";

struct ClientFolders {
    std::wstring install;      // "Location", with a trailing backslash
    std::wstring shared;       // "SharedLocation", with a trailing backslash
    std::wstring stringFiles;  // "LanFileDir", with a trailing backslash
};

// The layout Install makes under a base folder: <base>\Client\, <base>\Shared\, <base>\Shared\LanFiles\.
ClientFolders ClientFoldersUnder(const std::wstring& baseFolder);

// vdx.tlb beside the running program (the build copies it there).
std::wstring TypeLibBesideProgram();

// What an installation holds beyond the client's own libraries.
struct ClientOptions {
    // Tempotrace.dll, the change recorder that the dispatch add-in reports to, in the install
    // folder; how it records and what it answers is told in Tempotrace.h.
    bool tempotrace = false;
};

class ClientInstallation {
  public:
    // Installs the client under baseFolder (which must exist). On failure nothing stays installed
    // and *installation is null.
    static HRESULT Install(const std::wstring& baseFolder, const std::wstring& typeLibPath,
                           std::unique_ptr<ClientInstallation>* installation,
                           const ClientOptions& options = {});
    ~ClientInstallation();
    ClientInstallation(const ClientInstallation&) = delete;
    ClientInstallation& operator=(const ClientInstallation&) = delete;

    const ClientFolders& Folders() const { return folders_; }
    std::wstring Language() const { return kClientLanguage; }

    // Removes what Install wrote; the destructor calls it. Answers the first failure.
    HRESULT Uninstall();

  private:
    ClientInstallation() = default;
    HRESULT WriteSettings();
    HRESULT MakeFolders();
    HRESULT CopyClientFiles(const ClientOptions& options);
    HRESULT RegisterTypeLibrary(const std::wstring& typeLibPath);
    HRESULT RegisterClasses();

    ClientFolders folders_;
    std::vector<std::wstring> createdUserFolders_;  // deepest last
    std::vector<std::wstring> copiedFiles_;
    bool typeLibRegistered_ = false;
    TLIBATTR typeLib_{};  // what RegisterTypeLib registered
    bool classesRegistered_ = false;
    bool installed_ = false;
};

}  // namespace standin
