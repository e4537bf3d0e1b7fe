/*
 * Finds out what a task changed by comparing the vault with a snapshot taken before it ran, and
 * prints the result line by line. TakeSnapshot must therefore run before the task: PrintReport
 * sees outputs and other files only as differences from it, by version number for vault files and
 * by last write time for files on disk. The error log's path is worked out once per report and
 * given to both searches, so that the log counts neither as an output nor as another file.
 */
#include "RunReport.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "Handles.h"
#include "Output.h"

namespace vaultsim {

namespace {

// The ids come folder by folder in the model's order, and the report lists its outputs in that
// same order.
std::vector<long> AllFileIds(const standin::VaultModel& model) {
    std::vector<long> ids;
    for (long folderId : model.FolderIds())
        for (long fileId : model.FileIds(folderId)) ids.push_back(fileId);
    return ids;
}

// Cuts the root off by length and does not compare it: with the root C:\Vault (8 characters),
// C:\Vault\Parts\A.txt becomes substr(9), Parts\A.txt, the + 1 dropping the backslash. An id the
// model does not know gets a placeholder, so that the report can still name it.
std::wstring VaultPathOf(const standin::VaultModel& model, long fileId) {
    std::optional<standin::VaultFile> file = model.File(fileId);
    if (!file) return L"(file " + std::to_wstring(fileId) + L")";
    const std::wstring& root = model.RootPath();
    return file->localPath.size() > root.size() ? file->localPath.substr(root.size() + 1) : file->localPath;
}

// The invariant locale keeps the report independent of the machine's regional settings, and
// VARIANT_ALPHABOOL makes a boolean read as a word, not as -1 or 0. A value without a text form is
// shown by its type number: a VT_NULL prints as (vt 1).
std::wstring ValueText(const _variant_t& value) {
    _variant_t text;
    if (FAILED(VariantChangeTypeEx(&text, const_cast<_variant_t*>(&value), LOCALE_INVARIANT,
                                   VARIANT_ALPHABOOL, VT_BSTR)))
        return L"(vt " + std::to_wstring(value.vt) + L")";
    return Text(text.bstrVal);
}

// A file is an output when the snapshot lacks it or holds a lower version: 2 before and 3 now
// counts, 2 and still 2 does not. A change that leaves the version number alone is therefore not
// listed here.
std::vector<long> OutputIds(const standin::VaultModel& model, const VaultSnapshot& before,
                            const std::wstring& errorLog) {
    std::vector<long> outputs;
    for (long fileId : AllFileIds(model)) {
        auto known = before.versions.find(fileId);
        if (known != before.versions.end() && known->second >= model.LatestVersion(fileId)) continue;
        std::optional<standin::VaultFile> file = model.File(fileId);
        if (file && !errorLog.empty() && standin::SamePath(file->localPath, errorLog)) continue;
        outputs.push_back(fileId);
    }
    return outputs;
}

// The first line of the CAD application's record of a file it exported (sim/ferncad OutputFiles.h).
constexpr wchar_t kExportRecordStart[] = L"exported: ";

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// FindFirstFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so unique_ptr would
// pass it to the deleter; the test keeps it from FindClose.
struct FindCloser {
    void operator()(HANDLE find) const {
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
};
using UniqueFind = std::unique_ptr<void, FindCloser>;

// Adds to `files` under the full path, going down into each subfolder. A folder that cannot be
// listed adds nothing and raises no error. Both walks start from the model's root path, so the
// keys of the snapshot and of the later walk can be matched as plain text.
void AddLocalFiles(const std::wstring& folder, std::map<std::wstring, ULONGLONG>& files) {
    WIN32_FIND_DATAW found{};
    UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        // Following these two entries would list the same folders again without end.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            AddLocalFiles(path, files);
        else
            files[path] = Ticks(found.ftLastWriteTime);
    } while (FindNextFileW(find.get(), &found));
}

std::wstring RelativeToRoot(const standin::VaultModel& model, const std::wstring& path) {
    const std::wstring& root = model.RootPath();
    return path.size() > root.size() ? path.substr(root.size() + 1) : path;
}

// Files new or rewritten under the vault root that are neither a vault file's local copy nor the
// error log.
std::vector<std::wstring> OtherFiles(const standin::VaultModel& model, const VaultSnapshot& before,
                                     const std::wstring& errorLog) {
    // The map is sorted by path, which gives the report a fixed order whatever order the file
    // system lists in.
    std::map<std::wstring, ULONGLONG> now;
    AddLocalFiles(model.RootPath(), now);
    std::vector<std::wstring> others;
    for (const auto& [path, written] : now) {
        // Any other write time counts as rewritten, an earlier one too.
        auto known = before.localFiles.find(path);
        if (known != before.localFiles.end() && known->second == written) continue;
        // The vault's own look-up of the path, not a comparison with every local copy.
        const bool isVaultFile = (!errorLog.empty() && standin::SamePath(path, errorLog)) || model.FileIdAt(path) != 0;
        if (!isVaultFile) others.push_back(path);
    }
    return others;
}

// Each line of `text` (ended by LF or CR LF) to `print`, after `indent`.
void PrintLines(const std::wstring& text, const std::wstring& indent, const LinePrinter& print) {
    // Stepping past the LF means that a final LF adds no empty line: "a\r\n\r\nb\n" prints a, an
    // empty line and b.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        print(indent + line);
        start = end + 1;
    }
}

// Sharing for writing lets a file be read that another process still holds open to write. `found`
// tells an empty file from one that could not be opened, since both give empty bytes.
std::string ReadBytes(const std::wstring& path, bool* found) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    *found = file.valid();
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (file.valid() && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

// The text of `bytes` in code page `codePage`; nullopt when they are not text of it.
std::optional<std::wstring> Decoded(const std::string& bytes, UINT codePage, DWORD flags) {
    // The first call only measures, the second converts. It answers 0 for malformed input under
    // MB_ERR_INVALID_CHARS and also for a size of 0, so the size decides: empty bytes are an empty
    // text, not a failure.
    const int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (length == 0 && size > 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), size, text.data(), length);
    return text;
}

void PrintOutput(const standin::VaultModel& model, long fileId, const Scenario& scenario,
                 const LinePrinter& print) {
    const std::optional<standin::VaultFile> file = model.File(fileId);
    const long version = model.LatestVersion(fileId);
    std::vector<std::wstring> comments = model.CheckInComments(fileId);
    // Comments are indexed from 0 and versions from 1, so version 3 has comments[2]. A version
    // without a comment in the list prints an empty one instead of reading past the end.
    std::wstring comment =
        version >= 1 && version <= static_cast<long>(comments.size()) ? comments[version - 1] : L"";
    print(L"  " + VaultPathOf(model, fileId) + L": version " + std::to_wstring(version) + L", " +
          (model.IsCheckedOut(fileId) ? L"checked out" : L"checked in") + L", comment " + Quoted(comment));
    // Goes by the scenario's variables, not by the card, so a value under a variable the scenario
    // does not declare stays out of the report.
    for (const ScenarioVariable& variable : scenario.variables) {
        std::optional<_variant_t> value = model.CardValue(fileId, 0, variable.name, L"@");
        if (value) print(L"    " + variable.name + L" = " + ValueText(*value));
    }
    std::wstring references;
    for (long referenced : model.References(fileId, 0))
        references += (references.empty() ? L"" : L", ") + VaultPathOf(model, referenced);
    print(L"    references: " + (references.empty() ? std::wstring(L"none") : references));
    // The CAD stand-in writes no real formats: an exported file is its record of the export.
    if (!file) return;
    bool found = false;
    // `found` needs no test: a missing file decodes to an empty text, which fails the test for the
    // record's first words.
    const std::optional<std::wstring> text =
        Decoded(ReadBytes(file->localPath, &found), CP_UTF8, MB_ERR_INVALID_CHARS);
    if (!text || text->rfind(kExportRecordStart, 0) != 0) return;
    print(L"    export record:");
    PrintLines(*text, L"      ", print);
}

// The final status with the result files it carries, each by its vault path and version.
void PrintStatus(const standin::VaultModel& model, const standin::TaskInstanceState& task,
                 const LinePrinter& print) {
    std::vector<standin::StatusCall> calls = task.StatusCalls();
    if (calls.empty()) {
        print(L"Task status: none set");
        return;
    }
    // Only the last status is reported; the calls before it are passed over.
    const standin::StatusCall& last = calls.back();
    std::wstring name = StatusName(last.status);
    print(L"Task status: " + std::to_wstring(last.status) + (name.empty() ? L"" : L" (" + name + L")") +
          L", " + HresultText(last.result) + L", " +
          (last.message ? Quoted(*last.message) : std::wstring(L"no message")));
    print(L"Result files: " + std::to_wstring(last.results.size()));
    for (const VdxResultFile& file : last.results)
        print(L"  " + VaultPathOf(model, file.fileId) + L": version " + std::to_wstring(file.version));
}

void PrintList(const standin::TaskInstanceState& task, const wchar_t* name, const LinePrinter& print) {
    std::optional<_variant_t> value = task.Value(name);
    // The inner parentheses are needed: name + L": " would add two pointers, which does not
    // compile.
    print(name + (L": " + (value ? ValueText(*value) : std::wstring(L"(none)"))));
}

// The CAD application writes its records of what it printed or saved as UTF-8 text; a file that
// is no such text is only named.
void PrintOtherFiles(const standin::VaultModel& model, const std::vector<std::wstring>& files,
                     const LinePrinter& print) {
    print(L"Other files in the vault folders: " + std::to_wstring(files.size()));
    for (const std::wstring& path : files) {
        print(L"  " + RelativeToRoot(model, path));
        bool found = false;
        const std::string bytes = ReadBytes(path, &found);
        // A NUL byte is valid UTF-8 and would pass the strict decoding, so it is what marks such a
        // file as binary here.
        if (bytes.find('\0') != std::string::npos) continue;
        if (std::optional<std::wstring> text = Decoded(bytes, CP_UTF8, MB_ERR_INVALID_CHARS))
            PrintLines(*text, L"    ", print);
    }
}

// The log is written in the ANSI code page, its lines ended by CR LF.
void PrintErrorLog(const std::wstring& path, const LinePrinter& print) {
    if (path.empty()) {
        print(L"Error log: none (the task names no ErrorLogPath)");
        return;
    }
    bool found = false;
    std::string bytes = ReadBytes(path, &found);
    print(L"Error log: " + path + (found ? L"" : L" (not written)"));
    PrintLines(Decoded(bytes, CP_ACP, 0).value_or(L""), L"  ", print);
}

}  // namespace

// The two maps differ in reach: a vault file without a local copy is only in `versions`, a file
// the vault does not know only in `localFiles`.
VaultSnapshot TakeSnapshot(const standin::VaultModel& model) {
    VaultSnapshot snapshot;
    for (long fileId : AllFileIds(model)) snapshot.versions[fileId] = model.LatestVersion(fileId);
    AddLocalFiles(model.RootPath(), snapshot.localFiles);
    return snapshot;
}

std::wstring ErrorLogPath(const standin::VaultModel& model, const standin::TaskInstanceState& task) {
    std::optional<_variant_t> value = task.Value(L"ErrorLogPath");
    if (!value) return {};
    std::wstring folder = ValueText(*value);
    // Absolute means a drive letter or a leading double backslash. Under the root C:\Vault, both
    // "Logs\" and "\Logs" give C:\Vault\Logs\<GUID>.log, and an empty value puts the log in the
    // root itself.
    const bool absolute = (folder.size() >= 2 && folder[1] == L':') || folder.rfind(L"\\\\", 0) == 0;
    if (!absolute) {
        while (!folder.empty() && folder.front() == L'\\') folder.erase(0, 1);
        folder = folder.empty() ? model.RootPath() : model.RootPath() + L"\\" + folder;
    }
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\" + task.Guid() + L".log";
}

void PrintReport(const standin::VaultModel& model, const VaultSnapshot& before, const Scenario& scenario,
                 const standin::TaskInstanceState& task, const LinePrinter& print) {
    const std::wstring errorLog = ErrorLogPath(model, task);
    std::vector<long> outputs = OutputIds(model, before, errorLog);
    print(L"Outputs in the vault: " + std::to_wstring(outputs.size()));
    for (long fileId : outputs) PrintOutput(model, fileId, scenario, print);
    PrintOtherFiles(model, OtherFiles(model, before, errorLog), print);
    PrintStatus(model, task, print);
    PrintList(task, L"__selection_list", print);
    PrintList(task, L"__output_list", print);
    PrintErrorLog(errorLog, print);
}

}  // namespace vaultsim
