/*
 * Keeps a vault in memory and mirrors its folders and files in a real folder tree on disk. Methods
 * that touch changing state lock mutex_, while helpers ending in Locked, the Find methods and
 * NameTaken expect the caller to hold it. Folders, files, users, groups, variables, workflows and
 * states are found by position, computed from the id, so entries are appended and never erased; a
 * removed file is just marked. Two maps keyed by upper-case path find files and folders, and
 * adding, renaming, moving or removing has to keep them in step.
 */
#include "VaultModel.h"

#include <algorithm>

#include "Handles.h"
#include "VaultErrors.h"

namespace standin {

namespace {

// Accepts one path component: no separators, and neither "." nor "..", which would make folder
// path plus name point at another folder. Other characters that Windows forbids are left for the
// file call to refuse.
bool IsValidName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos && name != L"." && name != L"..";
}

// Call it straight after the failed call, since a later one may overwrite the thread's error code.
// ERROR_SUCCESS becomes E_FAIL because HRESULT_FROM_WIN32 would turn it into S_OK and report the
// failure as a success.
HRESULT LastError() {
    DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// Replaces the whole content or creates the file. Share mode 0 makes the open fail while someone
// else has the file open.
HRESULT WriteWholeFile(const std::wstring& path, std::string_view content) {
    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastError();
    DWORD written = 0;
    // Tested after the open, so that empty content still creates the file or cuts an existing one
    // to nothing.
    if (content.empty()) return S_OK;
    if (!WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        return LastError();
    // A write that succeeds but stores fewer bytes than asked is reported as an error too.
    return written == content.size() ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

HRESULT ReadWholeFile(const std::wstring& path, std::string* content) {
    // Sharing both read and write lets the file be read while another program still holds it open
    // for writing, as long as that program shares reading.
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return LastError();
    content->assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!content->empty() &&
        !ReadFile(file.get(), content->data(), static_cast<DWORD>(content->size()), &read, nullptr))
        return LastError();
    // Fewer bytes than the size asked for a moment ago, for instance because the file has shrunk
    // since, is an error and not a short content.
    return read == content->size() ? S_OK : HRESULT_FROM_WIN32(ERROR_READ_FAULT);
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    // A directory of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "" names the file's own values, as "@" does.
std::wstring ConfigurationKey(const std::wstring& configuration) {
    return configuration.empty() ? std::wstring(L"@") : configuration;
}

std::wstring LocalComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    // On success length has become the number of characters without the terminating null. A
    // failure gives an empty name.
    return GetComputerNameW(name, &length) ? std::wstring(name, length) : std::wstring();
}

// Splits at either kind of slash and drops empty parts, so leading, trailing and doubled
// separators vanish: "\a\\b/" gives a and b. An empty path gives no parts.
std::vector<std::wstring> PathParts(const std::wstring& path) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The result is an OLE date in local time: days in the whole part, time of day in the fraction.
DATE LocalNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return date;
}

// `number` as a "%d" directive with an optional zero flag and width would write it; the width
// is capped so that a seeded format cannot ask for a huge text.
std::wstring FormatNumber(long long number, bool zeroPadded, std::size_t width) {
    // The sign counts towards the width, and zeros go between sign and digits: -5 at width 4 is
    // "-005" with the zero flag and "  -5" without. A number longer than the width is written in
    // full.
    std::wstring digits = std::to_wstring(number < 0 ? -number : number);
    std::wstring sign = number < 0 ? L"-" : L"";
    std::size_t length = sign.size() + digits.size();
    std::wstring padding(width > length ? width - length : 0, zeroPadded ? L'0' : L' ');
    return zeroPadded ? sign + padding + digits : padding + sign + digits;
}

// The serial-number format with its first number directive filled in (see VaultModel.h).
std::wstring FormatSerial(const std::wstring& format, long long number) {
    constexpr std::size_t kMaxWidth = 64;
    std::wstring text;
    bool numbered = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            text += format[i];
            continue;
        }
        // A doubled percent sign stands for one, and both characters are consumed, so "%%d" yields
        // "%d" and not a number.
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            text += L'%';
            ++i;
            continue;
        }
        // Scans ahead with j and leaves i on the percent sign until the directive proves to be a
        // number. For "%05d" the zero flag is taken, the width becomes 5, and 42 is written as
        // "00042".
        std::size_t j = i + 1;
        bool zeroPadded = j < format.size() && format[j] == L'0';
        if (zeroPadded) ++j;
        std::size_t width = 0;
        // The cap is applied at each digit, so that a long run of digits cannot overflow the
        // width: "%999d" goes through 9, 64 and 64.
        for (; j < format.size() && format[j] >= L'0' && format[j] <= L'9'; ++j)
            width = std::min(kMaxWidth, width * 10 + (format[j] - L'0'));
        // Whatever is not the first number directive stays as written: the percent sign is copied
        // and the loop goes on with the character after it. A second "%d", a "%s" or a percent
        // sign at the end thus comes out unchanged.
        if (numbered || j >= format.size() || format[j] != L'd') {
            text += format[i];
            continue;
        }
        text += FormatNumber(number, zeroPadded, width);
        numbered = true;
        // Moves to the d, so that the loop's increment continues behind the directive.
        i = j;
    }
    return text;
}

// The id of the first user or group of that name (case ignored), 0 when none has it.
template <class Named>
long IdByName(const std::vector<Named>& named, const std::wstring& name) {
    for (const Named& item : named)
        if (SamePath(item.name, name)) return item.id;
    return 0;
}

}  // namespace

// Makes paths comparable as text: a relative path is resolved against the process's current
// folder, and "." and ".." are worked out. The path need not exist. A failure gives an empty
// string, as an empty input does.
std::wstring CanonicalPath(const std::wstring& path) {
    if (path.empty()) return {};
    // The first call returns the size needed including the terminating null, the second the length
    // without it. A second result that no longer fits means the answer grew in between, for
    // instance because the current folder changed.
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    // "C:\" keeps its backslash; every other folder is compared without one.
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

// Compares ordinally with case ignored, whatever the user's locale. Names of users, computers,
// states and generators are compared with it as well as paths.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool PathIsInside(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    if (!SamePath(path.substr(0, folder.size()), folder)) return false;
    return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// ---- folders and files

VaultModel::VaultModel(const std::wstring& rootPath)
    : rootPath_(CanonicalPath(rootPath)), computerName_(LocalComputerName()) {
    // The root becomes the first folder and the logged-in user the first user, because look-ups
    // take id n from position n - 1; kRootFolderId and kLoggedInUserId have to agree with that.
    // The root directory is not created here, so it must exist before anything is added below it.
    VaultFolder root;
    root.id = kRootFolderId;
    root.localPath = rootPath_;
    // The name is what follows the last backslash: "vault" for C:\data\vault, and nothing for a
    // drive root such as C:\.
    std::size_t slash = rootPath_.find_last_of(L'\\');
    root.name = slash == std::wstring::npos ? rootPath_ : rootPath_.substr(slash + 1);
    folderIdsByPath_[PathKey(root.localPath)] = root.id;
    folders_.push_back(root);
    users_.push_back({kLoggedInUserId, userName_});
}

// Files and subfolders share one set of names within a folder, as on disk, so both maps are asked.
// This consults the records and not the disk.
bool VaultModel::NameTaken(const VaultFolder& folder, const std::wstring& name) const {
    const std::wstring key = PathKey(folder.localPath + L"\\" + name);
    return fileIdsByPath_.count(key) > 0 || folderIdsByPath_.count(key) > 0;
}

// SamePath compares ignoring case as the system's ordinal comparison does: the key is the path
// in the system's upper case, so that a vault of thousands of files finds a path in one look-up.
std::wstring VaultModel::PathKey(const std::wstring& path) {
    std::wstring key = path;
    if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}

// Folder ids run from 1 without gaps, so the id is the position plus one; anything outside that
// range gives null. The pointer leads into folders_, so do not rely on it after a folder has been
// added.
VaultFolder* VaultModel::FindFolder(long id) {
    return id < 1 || id > static_cast<long>(folders_.size()) ? nullptr : &folders_[id - 1];
}

// Borrows the bounds check of the non-const overload, which modifies nothing; the const return
// type keeps callers from writing through the result.
const VaultFolder* VaultModel::FindFolder(long id) const {
    return const_cast<VaultModel*>(this)->FindFolder(id);
}

// Ids start at kFirstFileId and follow the position in files_. A removed file keeps its place so
// that later ids stay right, and is reported as null like an unknown one.
VaultModel::StoredFile* VaultModel::FindFile(long id) {
    if (id < kFirstFileId || id - kFirstFileId >= static_cast<long>(files_.size())) return nullptr;
    StoredFile& stored = files_[id - kFirstFileId];
    return stored.removed ? nullptr : &stored;
}

const VaultModel::StoredFile* VaultModel::FindFile(long id) const {
    return const_cast<VaultModel*>(this)->FindFile(id);
}

// Versions count from 1, and 0 or less means the latest. With three versions, 0 gives the third, 2
// the second and 4 null. Calling back() relies on a stored file having at least one version, which
// AddFile, AddLocalFile and AddFileCopy ensure.
VaultModel::StoredVersion* VaultModel::FindVersion(long fileId, long version) {
    StoredFile* stored = FindFile(fileId);
    if (!stored || version > static_cast<long>(stored->versions.size())) return nullptr;
    return version <= 0 ? &stored->versions.back() : &stored->versions[version - 1];
}

const VaultModel::StoredVersion* VaultModel::FindVersion(long fileId, long version) const {
    return const_cast<VaultModel*>(this)->FindVersion(fileId, version);
}

// Needs mutex_ held by the caller. It answers 0 for every kind of refusal, so callers that must
// report a reason check the parent and the name themselves first.
long VaultModel::AddFolderLocked(long parentId, const std::wstring& name) {
    VaultFolder* parent = FindFolder(parentId);
    if (!IsValidName(name) || !parent || NameTaken(*parent, name)) return 0;
    VaultFolder folder;
    folder.id = static_cast<long>(folders_.size()) + 1;
    folder.parentId = parentId;
    folder.name = name;
    folder.localPath = parent->localPath + L"\\" + name;
    // A directory that is already on disk is taken over, so a vault can be laid over existing
    // folders.
    if (!CreateDirectoryW(folder.localPath.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;
    // The parent pointer leads into folders_, so it is used before push_back, which may move the
    // elements.
    parent->subFolderIds.push_back(folder.id);
    folderIdsByPath_[PathKey(folder.localPath)] = folder.id;
    folders_.push_back(folder);
    return folder.id;
}

long VaultModel::AddFolder(long parentId, const std::wstring& name) {
    std::lock_guard lock(mutex_);
    return AddFolderLocked(parentId, name);
}

// Seeds a file as though it had been checked in `version` times, writes its local copy and returns
// its id, or 0 when the name, folder or version is refused or the write fails.
long VaultModel::AddFile(long folderId, const std::wstring& name, long version, std::string_view content) {
    std::lock_guard lock(mutex_);
    VaultFolder* folder = FindFolder(folderId);
    if (!IsValidName(name) || !folder || version < 1 || NameTaken(*folder, name)) return 0;
    StoredFile stored;
    stored.file.id = kFirstFileId + static_cast<long>(files_.size());
    stored.file.folderId = folderId;
    stored.file.name = name;
    stored.file.localPath = folder->localPath + L"\\" + name;
    // Written before anything is recorded, so a failure leaves the model as it was. A file on disk
    // that the vault does not know is overwritten here, while AddFileCopy refuses it.
    if (FAILED(WriteWholeFile(stored.file.localPath, content))) return 0;
    StoredVersion seeded;
    seeded.content = content;
    seeded.date = LocalNow();
    // A version of 3 creates versions 1 to 3 with the same content and date, and the local copy
    // counts as version 3.
    stored.versions.assign(version, seeded);
    stored.localVersion = version;
    folder->fileIds.push_back(stored.file.id);
    fileIdsByPath_[PathKey(stored.file.localPath)] = stored.file.id;
    files_.push_back(std::move(stored));
    return files_.back().file.id;
}

std::optional<VaultFolder> VaultModel::Folder(long id) const {
    std::lock_guard lock(mutex_);
    const VaultFolder* folder = FindFolder(id);
    if (!folder) return std::nullopt;
    return *folder;
}

std::optional<VaultFile> VaultModel::File(long id) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(id);
    if (!stored) return std::nullopt;
    VaultFile file = stored->file;
    // AddVersion and CheckIn do not update the version in the stored record, so the copy gets it
    // here from the number of versions.
    file.version = static_cast<long>(stored->versions.size());
    return file;
}

long VaultModel::FileIdAt(const std::wstring& path) const {
    // Done before locking, as it needs nothing from the model. Spelling, relative parts and case
    // then no longer matter to the look-up. The answer is 0 for a file removed from the vault,
    // since its map entry is erased.
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    const auto found = fileIdsByPath_.find(PathKey(full));
    return found == fileIdsByPath_.end() ? 0 : found->second;
}

long VaultModel::FolderIdAt(const std::wstring& path) const {
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    const auto found = folderIdsByPath_.find(PathKey(full));
    return found == folderIdsByPath_.end() ? 0 : found->second;
}

bool VaultModel::IsInsideRoot(const std::wstring& path) const {
    // Needs no lock: rootPath_ is set by the constructor and only read afterwards in this code.
    return PathIsInside(CanonicalPath(path), rootPath_);
}

std::wstring VaultModel::Name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void VaultModel::SetName(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    name_ = name;
}

void VaultModel::Version(long* major, long* minor) const {
    std::lock_guard lock(mutex_);
    *major = major_;
    *minor = minor_;
}

void VaultModel::SetVersion(long major, long minor) {
    std::lock_guard lock(mutex_);
    major_ = major;
    minor_ = minor;
}

// ---- card variables and values

long VaultModel::VariableIdLocked(const std::wstring& name) const {
    // Variable names are compared exactly, unlike the names of users or states: "Weight" and
    // "weight" are two variables.
    for (const VaultVariable& variable : variables_)
        if (variable.name == name) return variable.id;
    return 0;
}

long VaultModel::AddVariableLocked(const std::wstring& name, long type) {
    if (name.empty()) return 0;
    // A known name keeps its id and its first type; the type passed this time is ignored.
    if (long known = VariableIdLocked(name)) return known;
    variables_.push_back({static_cast<long>(variables_.size()) + 1, name, type});
    return variables_.back().id;
}

long VaultModel::AddVariable(const std::wstring& name, long type) {
    std::lock_guard lock(mutex_);
    return AddVariableLocked(name, type);
}

std::optional<long> VaultModel::VariableId(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    long id = VariableIdLocked(name);
    if (id == 0) return std::nullopt;
    return id;
}

std::optional<VaultVariable> VaultModel::Variable(long id) const {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<long>(variables_.size())) return std::nullopt;
    return variables_[id - 1];
}

std::vector<VaultVariable> VaultModel::Variables() const {
    std::lock_guard lock(mutex_);
    return variables_;
}

bool VaultModel::SetVariableFlags(long id, long flags) {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<long>(variables_.size())) return false;
    variables_[id - 1].flags = flags;
    return true;
}

void VaultModel::SetCardValue(long fileId, long version, const std::wstring& variable,
                              const std::wstring& configuration, const _variant_t& value) {
    std::lock_guard lock(mutex_);
    // The version is looked up first, so an unknown file or version changes nothing, not even the
    // list of variables.
    StoredVersion* found = FindVersion(fileId, version);
    if (!found) return;
    // An unknown name is added as a new variable of type 1, which makes seeding a value enough.
    // WriteCardValue, by contrast, refuses a variable that has not been added.
    long id = AddVariableLocked(variable, 1);
    if (id != 0) found->cardValues[{id, ConfigurationKey(configuration)}] = value;
}

std::optional<_variant_t> VaultModel::CardValue(long fileId, long version, const std::wstring& variable,
                                                const std::wstring& configuration) const {
    // Takes no lock of its own, because VariableId and CardValueById each lock mutex_. The id
    // stays good between the two, as variables are not removed.
    std::optional<long> id = VariableId(variable);
    if (!id) return std::nullopt;
    return CardValueById(fileId, version, *id, configuration);
}

std::optional<_variant_t> VaultModel::CardValueById(long fileId, long version, long variableId,
                                                    const std::wstring& configuration) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    if (!found) return std::nullopt;
    // There is no fallback between configurations: a value set for "@" is not found under another
    // name, nor the other way round.
    auto value = found->cardValues.find({variableId, ConfigurationKey(configuration)});
    if (value == found->cardValues.end()) return std::nullopt;
    return value->second;
}

// Lists "@" first, then the names from SetConfigurations, then those that the latest version has
// values for, without repeats. An unknown file still answers "@".
std::vector<std::wstring> VaultModel::Configurations(long fileId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> names{L"@"};
    const StoredFile* stored = FindFile(fileId);
    if (!stored) return names;
    auto add = [&names](const std::wstring& name) {
        for (const std::wstring& known : names)
            if (known == name) return;
        names.push_back(name);
    };
    for (const std::wstring& name : stored->configurations) add(name);
    if (const StoredVersion* latest = FindVersion(fileId, 0))
        for (const auto& [key, value] : latest->cardValues) add(key.second);
    return names;
}

void VaultModel::SetConfigurations(long fileId, const std::vector<std::wstring>& names) {
    std::lock_guard lock(mutex_);
    if (StoredFile* stored = FindFile(fileId)) stored->configurations = names;
}

// Differs from Configurations in leaving "@" out, in taking the values of the requested version
// instead of the latest, and in answering an empty list for an unknown file or version.
std::vector<std::wstring> VaultModel::ConfigurationList(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> names;
    const StoredFile* stored = FindFile(fileId);
    const StoredVersion* found = FindVersion(fileId, version);
    if (!stored || !found) return names;
    auto add = [&names](const std::wstring& name) {
        if (name == L"@" || std::find(names.begin(), names.end(), name) != names.end()) return;
        names.push_back(name);
    };
    for (const std::wstring& name : stored->configurations) add(name);
    for (const auto& [key, value] : found->cardValues) add(key.second);
    return names;
}

std::vector<long> VaultModel::VariablesWithValues(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    std::vector<long> ids;
    const StoredVersion* found = FindVersion(fileId, version);
    if (!found) return ids;
    // Comparing with the last id alone is enough because entries of one variable lie next to each
    // other, the keys starting with the variable id. Keys (2, "@"), (2, "A") and (5, "@") give 2
    // and 5.
    for (const auto& [key, value] : found->cardValues)
        if (ids.empty() || ids.back() != key.first) ids.push_back(key.first);
    return ids;
}

HRESULT VaultModel::WriteCardValue(long fileId, long variableId, const std::wstring& configuration,
                                   const _variant_t& value) {
    std::lock_guard lock(mutex_);
    // The value goes into the latest version as it stands; no version is added. Later versions
    // start as copies of it and so inherit the value.
    StoredVersion* latest = FindVersion(fileId, 0);
    if (!latest) return kNotFound;
    if (variableId < 1 || variableId > static_cast<long>(variables_.size())) return kVdxUnknownVariable;
    latest->cardValues[{variableId, ConfigurationKey(configuration)}] = value;
    return S_OK;
}

HRESULT VaultModel::WriteFolderCardValue(long folderId, long variableId, const _variant_t& value) {
    std::lock_guard lock(mutex_);
    // Folder values have neither versions nor configurations: one value per folder and variable,
    // which a later write replaces.
    if (!FindFolder(folderId)) return kNotFound;
    if (variableId < 1 || variableId > static_cast<long>(variables_.size())) return kVdxUnknownVariable;
    folderCardValues_[{folderId, variableId}] = value;
    return S_OK;
}

std::optional<_variant_t> VaultModel::FolderCardValue(long folderId, long variableId) const {
    std::lock_guard lock(mutex_);
    auto value = folderCardValues_.find({folderId, variableId});
    if (value == folderCardValues_.end()) return std::nullopt;
    return value->second;
}

// ---- revisions and workflow states

void VaultModel::SetRevision(long fileId, long version, const std::wstring& revision) {
    std::lock_guard lock(mutex_);
    if (StoredVersion* found = FindVersion(fileId, version)) found->revision = revision;
}

void VaultModel::SetWorkflowState(long fileId, long version, const std::wstring& state) {
    std::lock_guard lock(mutex_);
    StoredVersion* found = FindVersion(fileId, version);
    if (!found) return;
    long stateId = 0;
    // Takes the first state of that name in any workflow, case ignored. The test for 0 keeps a
    // later namesake from replacing it.
    for (const VaultState& known : states_)
        if (stateId == 0 && SamePath(known.name, state)) stateId = known.id;
    // An unknown name is added as a state of the workflow kSeededWorkflowName, which is itself
    // created at first need, so a test can name a state without building a workflow. An empty name
    // creates nothing and leaves the version without a state.
    if (stateId == 0 && !state.empty()) {
        long seeded = IdByName(workflows_, kSeededWorkflowName);
        if (seeded == 0) seeded = AddWorkflowLocked(kSeededWorkflowName);
        stateId = AddStateLocked(seeded, state);
    }
    found->stateId = stateId;
}

std::wstring VaultModel::Revision(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    return found ? found->revision : std::wstring();
}

std::wstring VaultModel::WorkflowState(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    // State id 0 means no state, and FindState gives null for it, so the answer is then an empty
    // name.
    const VaultState* state = found ? FindState(found->stateId) : nullptr;
    return state ? state->name : std::wstring();
}

std::wstring VaultModel::LatestRevision(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    if (!stored) return {};
    // Walks back from the newest version to the first that has a revision: with "A", "B" and none
    // on versions 1 to 3, the answer is "B". Revision for version 3 would be empty.
    for (auto version = stored->versions.rbegin(); version != stored->versions.rend(); ++version)
        if (!version->revision.empty()) return version->revision;
    return {};
}

// ---- versions

long VaultModel::AddVersion(long fileId, std::string_view content, long userId, std::optional<DATE> date) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored || userId < 1 || userId > static_cast<long>(users_.size())) return 0;
    if (FAILED(WriteWholeFile(stored->file.localPath, content))) return 0;
    // Starts from the previous version, so card values, references and workflow state carry over.
    // Comment and revision belong to a single version and are cleared below.
    StoredVersion next = stored->versions.back();
    next.content = content;
    next.userId = userId;
    next.date = date ? *date : LocalNow();
    next.comment.clear();
    next.revision.clear();
    stored->versions.push_back(std::move(next));
    stored->localVersion = static_cast<long>(stored->versions.size());
    return stored->localVersion;
}

long VaultModel::LatestVersion(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored ? static_cast<long>(stored->versions.size()) : 0;
}

std::optional<VaultVersion> VaultModel::FileVersion(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    if (!found) return std::nullopt;
    // Turns 0 or less into the real number. FindFile cannot be null here, because FindVersion has
    // just found the file.
    long number = version > 0 ? version : static_cast<long>(FindFile(fileId)->versions.size());
    return VaultVersion{number, found->userId, found->date, found->comment, found->revision, found->stateId};
}

std::optional<std::string> VaultModel::VersionContent(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    if (!found) return std::nullopt;
    return found->content;
}

std::vector<std::wstring> VaultModel::CheckInComments(long fileId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> comments;
    if (const StoredFile* stored = FindFile(fileId))
        for (const StoredVersion& version : stored->versions) comments.push_back(version.comment);
    return comments;
}

// ---- references

void VaultModel::SetReferences(long fileId, long version, const std::vector<long>& referencedFileIds) {
    std::lock_guard lock(mutex_);
    StoredVersion* found = FindVersion(fileId, version);
    if (!found) return;
    found->references.clear();
    // Each reference is tied to the version that is the latest now and does not follow later ones.
    // Ids of unknown or removed files are skipped without notice.
    for (long id : referencedFileIds)
        if (const StoredFile* referenced = FindFile(id))
            found->references.push_back({id, static_cast<long>(referenced->versions.size())});
}

std::vector<long> VaultModel::References(long fileId, long version) const {
    std::vector<long> ids;
    // ReferencedVersions locks mutex_ itself, so this method must not hold it while calling.
    for (const VaultReference& reference : ReferencedVersions(fileId, version))
        ids.push_back(reference.fileId);
    return ids;
}

std::vector<VaultReference> VaultModel::ReferencedVersions(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    return found ? found->references : std::vector<VaultReference>();
}

std::vector<long> VaultModel::ReferringFiles(long fileId) const {
    std::lock_guard lock(mutex_);
    std::vector<long> referring;
    for (const StoredFile& stored : files_) {
        // Only the latest version of a file counts: a reference that an older version had and the
        // latest lacks does not make the file a referring one.
        if (stored.removed || stored.versions.empty()) continue;
        for (const VaultReference& reference : stored.versions.back().references) {
            if (reference.fileId != fileId) continue;
            referring.push_back(stored.file.id);
            // Stops at the first hit, so that a file is listed once even if it holds the reference
            // twice.
            break;
        }
    }
    return referring;
}

HRESULT VaultModel::AddReferences(long fileId, const std::vector<VaultReference>& references) {
    std::lock_guard lock(mutex_);
    StoredVersion* latest = FindVersion(fileId, 0);
    if (!latest) return kNotFound;
    // Everything is checked and resolved before the first reference is added, so one unknown file
    // or version leaves the list as it was. A version of 0 or less stands for the latest.
    std::vector<VaultReference> resolved;
    for (const VaultReference& reference : references) {
        const StoredFile* referenced = FindFile(reference.fileId);
        if (!referenced || reference.version > static_cast<long>(referenced->versions.size()))
            return kNotFound;
        long version =
            reference.version > 0 ? reference.version : static_cast<long>(referenced->versions.size());
        resolved.push_back({reference.fileId, version});
    }
    // A file already referenced keeps its entry: with version 2 on record, adding version 3
    // changes nothing. The check runs against the growing list, so of two entries for one file in
    // the same call the first wins.
    for (const VaultReference& reference : resolved) {
        bool known = false;
        for (const VaultReference& existing : latest->references)
            known = known || existing.fileId == reference.fileId;
        if (!known) latest->references.push_back(reference);
    }
    return S_OK;
}

// ---- check-out and check-in

bool VaultModel::CheckOutFile(long fileId, const std::wstring& user, const std::wstring& computer,
                              long folderId) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    // An empty user is refused because an empty checkedOutUser is how a record says that nobody
    // has the file.
    if (!stored || user.empty()) return false;
    if (stored->checkedOutUser.empty()) {
        stored->checkedOutUser = user;
        stored->checkedOutComputer = computer;
        // Without a given folder the file's own is recorded.
        stored->checkedOutFolderId = folderId != 0 ? folderId : stored->file.folderId;
        return true;
    }
    // Asking again for a file one already holds succeeds and changes nothing, not even the
    // recorded folder. Both user and computer have to match, so the same user on another computer
    // gets false.
    return SamePath(stored->checkedOutUser, user) && SamePath(stored->checkedOutComputer, computer);
}

bool VaultModel::IsCheckedOut(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored && !stored->checkedOutUser.empty();
}

std::wstring VaultModel::CheckedOutUser(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored ? stored->checkedOutUser : std::wstring();
}

std::wstring VaultModel::CheckedOutComputer(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored ? stored->checkedOutComputer : std::wstring();
}

long VaultModel::CheckedOutFolderId(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored && !stored->checkedOutUser.empty() ? stored->checkedOutFolderId : 0;
}

std::wstring VaultModel::UserName() const {
    std::lock_guard lock(mutex_);
    return userName_;
}

bool VaultModel::SetUserName(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    // Another user's name is refused, but the logged-in user may take his own name again, for
    // instance in other case.
    long taken = IdByName(users_, name);
    if (name.empty() || (taken != 0 && taken != kLoggedInUserId)) return false;
    // The name is held twice, here and in the first user record, and both have to change together:
    // check-in compares with userName_, while look-ups by name go through users_.
    userName_ = name;
    users_[kLoggedInUserId - 1].name = name;
    return true;
}

std::wstring VaultModel::ComputerName() const {
    std::lock_guard lock(mutex_);
    return computerName_;
}

// Makes the local file's content a version by the logged-in user and ends the check-out. A file
// that nobody has checked out is accepted; one held by another user or computer is not.
HRESULT VaultModel::CheckIn(long fileId, const std::wstring& comment, bool overwriteLatest) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored) return kNotFound;
    if (!stored->checkedOutUser.empty() &&
        !(SamePath(stored->checkedOutUser, userName_) && SamePath(stored->checkedOutComputer, computerName_)))
        return kVdxCheckedOutByOther;
    // Work is done on a copy of the latest version, which carries card values, references and
    // state along. If the file cannot be read, the record and its check-out stay unchanged.
    StoredVersion next = stored->versions.back();
    HRESULT hr = ReadWholeFile(stored->file.localPath, &next.content);
    if (FAILED(hr)) return hr;
    next.comment = comment;
    next.userId = kLoggedInUserId;
    next.date = LocalNow();
    // Replaces the latest version instead of adding one. This is also the path for a file that
    // AddLocalFile left checked out: its version 1 is filled by the first check-in and the next
    // one makes version 2. The replaced version keeps its revision.
    if (stored->firstCheckInPending || overwriteLatest) {
        stored->versions.back() = std::move(next);
        stored->firstCheckInPending = false;
    } else {
        // A new version has not been given a revision yet, so the one copied from its predecessor
        // is dropped.
        next.revision.clear();
        stored->versions.push_back(std::move(next));
    }
    stored->localVersion = static_cast<long>(stored->versions.size());
    stored->checkedOutUser.clear();
    stored->checkedOutComputer.clear();
    stored->checkedOutFolderId = 0;
    return S_OK;
}

HRESULT VaultModel::UndoCheckOut(long fileId) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored) return kNotFound;
    // Asked before comparing users, so that a file nobody holds gets its own error rather than the
    // one for another user's check-out.
    if (stored->checkedOutUser.empty()) return kVdxNotCheckedOut;
    if (!(SamePath(stored->checkedOutUser, userName_) && SamePath(stored->checkedOutComputer, computerName_)))
        return kVdxCheckedOutByOther;
    // Overwrites local edits with the latest stored content, or brings the file back if it was
    // deleted. If the write fails, the file stays checked out.
    HRESULT hr = WriteWholeFile(stored->file.localPath, stored->versions.back().content);
    if (FAILED(hr)) return hr;
    stored->localVersion = static_cast<long>(stored->versions.size());
    stored->checkedOutUser.clear();
    stored->checkedOutComputer.clear();
    stored->checkedOutFolderId = 0;
    // The version recorded by AddLocalFile now stands as it is, so the next check-in adds version
    // 2 instead of replacing version 1.
    stored->firstCheckInPending = false;
    return S_OK;
}

// ---- local copies

long VaultModel::LocalVersionLocked(const StoredFile& stored) const {
    // The disk is asked as well, so a local copy deleted behind the model's back counts as missing
    // and answers 0.
    return stored.localVersion > 0 && FileExists(stored.file.localPath) ? stored.localVersion : 0;
}

long VaultModel::LocalVersion(long fileId) const {
    std::lock_guard lock(mutex_);
    const StoredFile* stored = FindFile(fileId);
    return stored ? LocalVersionLocked(*stored) : 0;
}

void VaultModel::RemoveLocalCopy(long fileId) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored) return;
    // DeleteFileW refuses read-only files, so the attributes are reset first.
    SetFileAttributesW(stored->file.localPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(stored->file.localPath.c_str());
    stored->localVersion = 0;
}

HRESULT VaultModel::WriteLocalCopy(long fileId, long version) {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    if (!found) return kNotFound;
    StoredFile* stored = FindFile(fileId);
    // The content comes from the stored version and replaces what is on disk. The model's versions
    // stay the same; just the record of which one is local changes.
    HRESULT hr = WriteWholeFile(stored->file.localPath, found->content);
    if (FAILED(hr)) return hr;
    stored->localVersion = version > 0 ? version : static_cast<long>(stored->versions.size());
    return S_OK;
}

// ---- permissions

void VaultModel::DenyPermission(const std::wstring& path) {
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    // Kept in canonical form because IsDenied compares it with canonical paths. A path that cannot
    // be resolved is ignored.
    if (!full.empty()) deniedPaths_.push_back(full);
}

bool VaultModel::IsDenied(const std::wstring& path) const {
    std::wstring full = CanonicalPath(path);
    std::lock_guard lock(mutex_);
    // A denied folder covers all that lies below it, and a denied file just itself.
    for (const std::wstring& denied : deniedPaths_)
        if (PathIsInside(full, denied)) return true;
    return false;
}

// ---- adding and removing

HRESULT VaultModel::AddFolderPath(long parentId, const std::wstring& relativePath, long* folderId) {
    *folderId = 0;
    // Walks down one part at a time, reusing folders that exist and creating the others. If a
    // later part fails, folders made for earlier parts stay, and *folderId remains 0.
    std::vector<std::wstring> parts = PathParts(relativePath);
    std::lock_guard lock(mutex_);
    if (!FindFolder(parentId) || parts.empty()) return E_INVALIDARG;
    long current = parentId;
    for (const std::wstring& part : parts) {
        if (!IsValidName(part)) return E_INVALIDARG;
        long existing = 0;
        // Folders are addressed by position in each round, and no pointer is kept, because
        // AddFolderLocked may move the elements of folders_.
        for (long id : folders_[current - 1].subFolderIds)
            if (SamePath(folders_[id - 1].name, part)) existing = id;
        // The name is taken though no subfolder has it, so a file does.
        if (existing == 0 && NameTaken(folders_[current - 1], part)) return kVdxNameAlreadyExists;
        if (existing == 0) {
            existing = AddFolderLocked(current, part);
            // Parent and name have been checked above, so a 0 can only come from CreateDirectoryW,
            // and its error code is still current.
            if (existing == 0) return LastError();
        }
        current = existing;
    }
    *folderId = current;
    return S_OK;
}

// Takes a file already lying in the vault's folder tree into the vault as version 1, adding
// missing folders to the model on the way. Nothing is copied: the file on disk is the local copy.
HRESULT VaultModel::AddLocalFile(const std::wstring& localPath, const std::wstring& folderPath,
                                 bool keepCheckedOut, long* fileId, long* folderId) {
    *fileId = 0;
    *folderId = 0;
    std::wstring full = CanonicalPath(localPath);
    std::wstring folderFull = CanonicalPath(folderPath);
    if (!PathIsInside(full, rootPath_) || !PathIsInside(folderFull, rootPath_)) return kVdxOutsideVault;
    // The file has to lie directly in the named folder; one in a subfolder of it is refused.
    std::size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || !SamePath(CanonicalPath(full.substr(0, slash)), folderFull))
        return E_INVALIDARG;
    StoredVersion first;
    first.date = LocalNow();
    // Read before any folder is added, so an unreadable file leaves the model unchanged.
    HRESULT hr = ReadWholeFile(full, &first.content);
    if (FAILED(hr)) return hr;
    long folder = kRootFolderId;
    // The rest after the root path is the relative path: for root C:\v and folder C:\v\a\b it is
    // "\a\b", whose leading backslash AddFolderPath drops. If the two are equally long, the folder
    // is the root itself.
    if (folderFull.size() > rootPath_.size()) {
        hr = AddFolderPath(kRootFolderId, folderFull.substr(rootPath_.size()), &folder);
        if (FAILED(hr)) return hr;
    }
    // Locked only now, because AddFolderPath above takes mutex_ itself. The name is checked after
    // this, under the same lock that covers the insertion.
    std::lock_guard lock(mutex_);
    StoredFile stored;
    stored.file.name = full.substr(slash + 1);
    if (NameTaken(folders_[folder - 1], stored.file.name)) return kVdxNameAlreadyExists;
    stored.file.id = kFirstFileId + static_cast<long>(files_.size());
    stored.file.folderId = folder;
    stored.file.localPath = folders_[folder - 1].localPath + L"\\" + stored.file.name;
    stored.versions.push_back(std::move(first));
    stored.localVersion = 1;
    // The file stays with the logged-in user, and the flag makes the first check-in complete
    // version 1 instead of adding version 2.
    if (keepCheckedOut) {
        stored.checkedOutUser = userName_;
        stored.checkedOutComputer = computerName_;
        stored.checkedOutFolderId = folder;
        stored.firstCheckInPending = true;
    }
    folders_[folder - 1].fileIds.push_back(stored.file.id);
    fileIdsByPath_[PathKey(stored.file.localPath)] = stored.file.id;
    files_.push_back(std::move(stored));
    *fileId = files_.back().file.id;
    *folderId = folder;
    return S_OK;
}

bool VaultModel::RemoveFileFromVault(long fileId) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored) return false;
    // The record stays in place because ids are positions; FindFile hides it from now on. The file
    // on disk is left alone, and erasing the map entry frees the name for another file.
    stored->removed = true;
    fileIdsByPath_.erase(PathKey(stored->file.localPath));
    std::vector<long>& siblings = folders_[stored->file.folderId - 1].fileIds;
    std::erase(siblings, fileId);
    return true;
}

long VaultModel::SubFolderId(long parentId, const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    const VaultFolder* parent = FindFolder(parentId);
    if (!parent) return 0;
    // Looks at direct subfolders only, ignoring case; 0 means none has the name.
    for (long id : parent->subFolderIds)
        if (SamePath(folders_[id - 1].name, name)) return id;
    return 0;
}

HRESULT VaultModel::AddSubFolder(long parentId, const std::wstring& name, long* folderId) {
    *folderId = 0;
    std::lock_guard lock(mutex_);
    VaultFolder* parent = FindFolder(parentId);
    // AddFolderLocked makes the same checks but answers 0 for all of them. Repeating them here
    // gives each its own error and leaves a failed CreateDirectoryW as the one cause for the
    // LastError below.
    if (!parent || !IsValidName(name)) return E_INVALIDARG;
    if (NameTaken(*parent, name)) return kVdxNameAlreadyExists;
    *folderId = AddFolderLocked(parentId, name);
    return *folderId ? S_OK : LastError();
}

HRESULT VaultModel::AddFileCopy(long folderId, const std::wstring& sourcePath, const std::wstring& name,
                                long* fileId) {
    *fileId = 0;
    std::lock_guard lock(mutex_);
    VaultFolder* folder = FindFolder(folderId);
    if (!folder || !IsValidName(name)) return E_INVALIDARG;
    if (NameTaken(*folder, name)) return kVdxNameAlreadyExists;
    StoredFile stored;
    stored.file.id = kFirstFileId + static_cast<long>(files_.size());
    stored.file.folderId = folderId;
    stored.file.name = name;
    stored.file.localPath = folder->localPath + L"\\" + name;
    // TRUE forbids overwriting, so a file on disk that the vault does not know makes the copy fail
    // and stays intact.
    if (!CopyFileW(sourcePath.c_str(), stored.file.localPath.c_str(), TRUE)) return LastError();
    StoredVersion first;
    first.date = LocalNow();
    HRESULT hr = ReadWholeFile(stored.file.localPath, &first.content);
    // The content is read from the new copy, not the source. If that fails, the copy is deleted,
    // so that no file without a record is left behind.
    if (FAILED(hr)) {
        DeleteFileW(stored.file.localPath.c_str());
        return hr;
    }
    stored.versions.push_back(std::move(first));
    stored.localVersion = 1;
    folder->fileIds.push_back(stored.file.id);
    fileIdsByPath_[PathKey(stored.file.localPath)] = stored.file.id;
    files_.push_back(std::move(stored));
    *fileId = files_.back().file.id;
    return S_OK;
}

HRESULT VaultModel::RenameFile(long fileId, const std::wstring& newName) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    if (!stored) return kNotFound;
    if (!IsValidName(newName)) return E_INVALIDARG;
    const VaultFolder& folder = folders_[stored->file.folderId - 1];
    // A name that differs in case alone counts as the same: the call succeeds and the old spelling
    // stays.
    if (SamePath(stored->file.name, newName)) return S_OK;
    if (NameTaken(folder, newName)) return kVdxNameAlreadyExists;
    const std::wstring target = folder.localPath + L"\\" + newName;
    // With no local copy there is nothing to move on disk and just the record is renamed. A failed
    // move leaves the record untouched.
    if (FileExists(stored->file.localPath) && !MoveFileW(stored->file.localPath.c_str(), target.c_str()))
        return LastError();
    stored->file.name = newName;
    // The old entry has to go while localPath still holds the old path, since its key is computed
    // from that.
    fileIdsByPath_.erase(PathKey(stored->file.localPath));
    stored->file.localPath = target;
    fileIdsByPath_[PathKey(target)] = fileId;
    return S_OK;
}

HRESULT VaultModel::MoveFileToFolder(long fileId, long folderId) {
    std::lock_guard lock(mutex_);
    StoredFile* stored = FindFile(fileId);
    VaultFolder* target = FindFolder(folderId);
    if (!stored || !target) return kNotFound;
    if (stored->file.folderId == folderId) return S_OK;
    // The name has to be free in the target folder, among files and subfolders alike.
    if (NameTaken(*target, stored->file.name)) return kVdxNameAlreadyExists;
    const std::wstring targetPath = target->localPath + L"\\" + stored->file.name;
    if (FileExists(stored->file.localPath) && !MoveFileW(stored->file.localPath.c_str(), targetPath.c_str()))
        return LastError();
    // From here on nothing can be refused: both folders' lists, the file's folder and path, and
    // the path map change together under the lock.
    std::erase(folders_[stored->file.folderId - 1].fileIds, fileId);
    target->fileIds.push_back(fileId);
    stored->file.folderId = folderId;
    fileIdsByPath_.erase(PathKey(stored->file.localPath));
    stored->file.localPath = targetPath;
    fileIdsByPath_[PathKey(targetPath)] = fileId;
    // The folder recorded for a check-out follows the file. Without a check-out it stays as it is,
    // and CheckedOutFolderId answers 0 anyway.
    if (!stored->checkedOutUser.empty()) stored->checkedOutFolderId = folderId;
    return S_OK;
}

std::vector<long> VaultModel::FileIds(long folderId) const {
    std::lock_guard lock(mutex_);
    const VaultFolder* folder = FindFolder(folderId);
    return folder ? folder->fileIds : std::vector<long>();
}

std::vector<long> VaultModel::FolderIds() const {
    std::lock_guard lock(mutex_);
    std::vector<long> ids;
    for (const VaultFolder& folder : folders_) ids.push_back(folder.id);
    return ids;
}

// ---- dictionaries

bool VaultModel::OpenDictionary(const std::wstring& name, bool create) {
    std::lock_guard lock(mutex_);
    // The subscript adds an empty dictionary if there is none and leaves an existing one with its
    // texts.
    if (create) dictionaries_[name];
    return dictionaries_.contains(name);
}

bool VaultModel::HasDictionary(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    return dictionaries_.contains(name);
}

void VaultModel::SetDictionaryText(const std::wstring& name, const std::wstring& key,
                                   const std::wstring& text) {
    std::lock_guard lock(mutex_);
    // Both subscripts create what is missing, so neither the dictionary nor the key has to exist.
    // An existing text is replaced.
    dictionaries_[name][key] = text;
}

std::optional<std::wstring> VaultModel::DictionaryText(const std::wstring& name,
                                                       const std::wstring& key) const {
    std::lock_guard lock(mutex_);
    auto dictionary = dictionaries_.find(name);
    if (dictionary == dictionaries_.end()) return std::nullopt;
    auto entry = dictionary->second.find(key);
    if (entry == dictionary->second.end()) return std::nullopt;
    return entry->second;
}

bool VaultModel::RemoveDictionaryText(const std::wstring& name, const std::wstring& key) {
    std::lock_guard lock(mutex_);
    auto dictionary = dictionaries_.find(name);
    // False covers both a missing dictionary and a missing key. A dictionary that loses its last
    // key still exists, empty.
    return dictionary != dictionaries_.end() && dictionary->second.erase(key) > 0;
}

bool VaultModel::TestAndSetDictionaryText(const std::wstring& name, const std::wstring& key,
                                          const std::wstring& text) {
    std::lock_guard lock(mutex_);
    auto dictionary = dictionaries_.find(name);
    // Unlike SetDictionaryText this does not create the dictionary, so a missing one answers false
    // just as a key already present does.
    if (dictionary == dictionaries_.end()) return false;
    // try_emplace leaves an existing text alone and tells whether it inserted. Test and insertion
    // happen under one lock, so callers can use a key as a claim that the first one gets.
    return dictionary->second.try_emplace(key, text).second;
}

std::vector<std::wstring> VaultModel::DictionaryKeys(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> keys;
    auto dictionary = dictionaries_.find(name);
    if (dictionary != dictionaries_.end())
        for (const auto& entry : dictionary->second) keys.push_back(entry.first);
    return keys;
}

// ---- users and groups

long VaultModel::AddUser(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    // User names are unique ignoring case. Groups are checked against groups alone, so a user and
    // a group may share a name.
    if (name.empty() || IdByName(users_, name) != 0) return 0;
    long id = static_cast<long>(users_.size()) + 1;
    users_.push_back({id, name});
    return id;
}

long VaultModel::AddGroup(const std::wstring& name, const std::vector<long>& memberIds) {
    std::lock_guard lock(mutex_);
    if (name.empty() || IdByName(groups_, name) != 0) return 0;
    // All members have to exist already, or no group is made. The list is then stored as given,
    // duplicates included.
    for (long member : memberIds)
        if (member < 1 || member > static_cast<long>(users_.size())) return 0;
    long id = kFirstGroupId + static_cast<long>(groups_.size());
    groups_.push_back({id, name, memberIds});
    return id;
}

std::optional<VaultUser> VaultModel::User(long id) const {
    std::lock_guard lock(mutex_);
    if (id < 1 || id > static_cast<long>(users_.size())) return std::nullopt;
    return users_[id - 1];
}

std::optional<VaultGroup> VaultModel::Group(long id) const {
    std::lock_guard lock(mutex_);
    // Groups count from kFirstGroupId, so the position is the id minus that; ids outside the range
    // give nothing.
    if (id < kFirstGroupId || id - kFirstGroupId >= static_cast<long>(groups_.size())) return std::nullopt;
    return groups_[id - kFirstGroupId];
}

long VaultModel::UserIdByName(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    return IdByName(users_, name);
}

long VaultModel::GroupIdByName(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    return IdByName(groups_, name);
}

std::vector<VaultUser> VaultModel::Users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

std::vector<VaultGroup> VaultModel::Groups() const {
    std::lock_guard lock(mutex_);
    return groups_;
}

bool VaultModel::SetAdministrator(long userId, bool administrator) {
    std::lock_guard lock(mutex_);
    if (userId < 1 || userId > static_cast<long>(users_.size())) return false;
    users_[userId - 1].administrator = administrator;
    return true;
}

// ---- messages

HRESULT VaultModel::DeliverMessage(const VaultMessage& message) {
    std::lock_guard lock(mutex_);
    if (message.recipientIds.empty()) return E_INVALIDARG;
    // All recipients are checked before the message is stored, so one unknown id stops it for
    // everybody.
    for (long recipient : message.recipientIds)
        if (recipient < 1 || recipient > static_cast<long>(users_.size())) return kNotFound;
    messages_.push_back(message);
    return S_OK;
}

std::vector<VaultMessage> VaultModel::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

// ---- workflows

long VaultModel::AddWorkflowLocked(const std::wstring& name) {
    // Needs mutex_ held. Names are unique ignoring case, and the id follows from the position, as
    // with groups.
    if (name.empty() || IdByName(workflows_, name) != 0) return 0;
    long id = kFirstWorkflowId + static_cast<long>(workflows_.size());
    workflows_.push_back({id, name, {}});
    return id;
}

long VaultModel::AddStateLocked(long workflowId, const std::wstring& name) {
    if (name.empty() || workflowId < kFirstWorkflowId ||
        workflowId - kFirstWorkflowId >= static_cast<long>(workflows_.size()))
        return 0;
    VaultWorkflow& workflow = workflows_[workflowId - kFirstWorkflowId];
    // A state name has to be unique within its workflow only; two workflows may both have a state
    // of one name. StateIdByName then answers the one added first.
    for (long known : workflow.stateIds)
        if (SamePath(states_[known - kFirstStateId].name, name)) return 0;
    long id = kFirstStateId + static_cast<long>(states_.size());
    states_.push_back({id, workflowId, name});
    workflow.stateIds.push_back(id);
    return id;
}

const VaultState* VaultModel::FindState(long id) const {
    if (id < kFirstStateId || id - kFirstStateId >= static_cast<long>(states_.size())) return nullptr;
    return &states_[id - kFirstStateId];
}

long VaultModel::AddWorkflow(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    return AddWorkflowLocked(name);
}

long VaultModel::AddState(long workflowId, const std::wstring& name) {
    std::lock_guard lock(mutex_);
    return AddStateLocked(workflowId, name);
}

bool VaultModel::AddTransition(long fromStateId, long toStateId) {
    std::lock_guard lock(mutex_);
    const VaultState* from = FindState(fromStateId);
    const VaultState* to = FindState(toStateId);
    // Both states have to belong to one workflow, so a file cannot pass from one workflow to
    // another through a transition.
    if (!from || !to || from->workflowId != to->workflowId) return false;
    std::pair<long, long> transition{fromStateId, toStateId};
    // A transition that is already known counts as success and is not stored twice, so Transitions
    // lists each target once.
    if (std::find(transitions_.begin(), transitions_.end(), transition) == transitions_.end())
        transitions_.push_back(transition);
    return true;
}

std::vector<VaultWorkflow> VaultModel::Workflows() const {
    std::lock_guard lock(mutex_);
    return workflows_;
}

std::optional<VaultWorkflow> VaultModel::Workflow(long id) const {
    std::lock_guard lock(mutex_);
    if (id < kFirstWorkflowId || id - kFirstWorkflowId >= static_cast<long>(workflows_.size()))
        return std::nullopt;
    return workflows_[id - kFirstWorkflowId];
}

std::optional<VaultState> VaultModel::State(long id) const {
    std::lock_guard lock(mutex_);
    const VaultState* state = FindState(id);
    if (!state) return std::nullopt;
    return *state;
}

long VaultModel::StateIdByName(const std::wstring& name) const {
    std::lock_guard lock(mutex_);
    return IdByName(states_, name);
}

std::vector<long> VaultModel::Transitions(long fromStateId) const {
    std::lock_guard lock(mutex_);
    std::vector<long> targets;
    for (const auto& [from, to] : transitions_)
        if (from == fromStateId) targets.push_back(to);
    return targets;
}

long VaultModel::StateId(long fileId, long version) const {
    std::lock_guard lock(mutex_);
    const StoredVersion* found = FindVersion(fileId, version);
    return found ? found->stateId : 0;
}

bool VaultModel::SetState(long fileId, long version, long stateId) {
    std::lock_guard lock(mutex_);
    StoredVersion* found = FindVersion(fileId, version);
    // Sets the state without asking for a transition, unlike ChangeState, and on any version.
    // State id 0 takes the state away.
    if (!found || (stateId != 0 && !FindState(stateId))) return false;
    found->stateId = stateId;
    return true;
}

HRESULT VaultModel::CanChangeStateLocked(long fileId, long stateId) const {
    const StoredVersion* latest = FindVersion(fileId, 0);
    const VaultState* target = FindState(stateId);
    if (!latest || !target) return kNotFound;
    // A file without a state can enter a workflow only through its first state. That list is not
    // empty, as it contains the target at least. With states A and B, such a file may go to A but
    // not to B.
    if (latest->stateId == 0) {
        const VaultWorkflow& workflow = workflows_[target->workflowId - kFirstWorkflowId];
        return workflow.stateIds.front() == stateId ? S_OK : kVdxTransitionNotAllowed;
    }
    // Transitions have a direction: with A to B on record, B to A is refused. Staying in the same
    // state also needs a transition of its own.
    std::pair<long, long> transition{latest->stateId, stateId};
    bool allowed = std::find(transitions_.begin(), transitions_.end(), transition) != transitions_.end();
    return allowed ? S_OK : kVdxTransitionNotAllowed;
}

HRESULT VaultModel::CanChangeState(long fileId, long stateId) const {
    std::lock_guard lock(mutex_);
    return CanChangeStateLocked(fileId, stateId);
}

HRESULT VaultModel::ChangeState(long fileId, long stateId) {
    std::lock_guard lock(mutex_);
    HRESULT hr = CanChangeStateLocked(fileId, stateId);
    // The check and the change happen under one lock, so the state cannot change in between. A
    // success also means that the latest version exists, so the pointer is not null.
    if (SUCCEEDED(hr)) FindVersion(fileId, 0)->stateId = stateId;
    return hr;
}

// ---- serial-number generators

bool VaultModel::AddSerialGenerator(const std::wstring& name, const std::wstring& format, long next) {
    std::lock_guard lock(mutex_);
    // Generator names are unique ignoring case, which is what lets DrawSerialValue stop at the
    // first match.
    if (name.empty() || IdByName(serialGenerators_, name) != 0) return false;
    serialGenerators_.push_back({static_cast<long>(serialGenerators_.size()) + 1, name, format, next});
    return true;
}

std::vector<std::wstring> VaultModel::SerialGeneratorNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::wstring> names;
    for (const SerialGenerator& generator : serialGenerators_) names.push_back(generator.name);
    return names;
}

std::optional<std::wstring> VaultModel::DrawSerialValue(const std::wstring& name) {
    std::lock_guard lock(mutex_);
    for (SerialGenerator& generator : serialGenerators_) {
        if (!SamePath(generator.name, name)) continue;
        // Uses the number and then advances it, so no two draws share one: with format "P-%04d"
        // and next at 7, this call gives "P-0007" and the following one "P-0008".
        return FormatSerial(generator.format, generator.next++);
    }
    return std::nullopt;
}

}  // namespace standin
