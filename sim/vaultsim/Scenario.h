/*
 * A scenario: the vault of one vaultsim run and the tasks run on it, each with its selection,
 * read from the text file scenario.ini of a scenario folder. The folder also holds files\ (the
 * contents of the vault's files) and whatever files the tasks name (their macros).
 *
 * scenario.ini is UTF-8. Each line is "key = value" or a bare key; blanks around both are dropped.
 * Lines starting with '#' or ';' are comments (there are no comments at the end of a line: values
 * such as card mapping lines hold ';'). "[name]" starts a section. Vault paths are relative to the
 * vault root, with '\' or '/' between the parts, compared ignoring case.
 *
 *     [variables]                          the vault's card variables, in this order
 *     Description = text                   text, integer, floating point, yes/no or date
 *
 *     [folders]                            folders to create (a file's folders are made anyway)
 *     Converted
 *
 *     [file Parts\Bracket.fhdprt]          one section per vault file, its folders made as needed
 *     from = Bracket.fhdprt                the content: this file of files\ (default: the name)
 *     versions = 2                         versions 1 to 2 exist, the local copy holds 2 (default 1)
 *     revision 2 = B                       per version: its revision and its workflow state
 *     state 2 = Released
 *     card Description = Bracket           a card value of the latest version, the file's own ("@")
 *     card Description @ Large = Bracket L ... or in one configuration; dates are 2024-03-15,
 *                                          yes/no values yes or no, numbers with a '.'
 *     reference = Parts\Plate.fhdprt       a reference of the latest version, one line each
 *
 *     [task]                               a task instance; several [task] sections run one
 *                                          after the other on the same vault, in file order
 *     name = Convert to PDF                its name
 *     type = conversion                    __type: conversion (1), print (2) or script (3)
 *     script file = convert.fhb            __script: this file's text, lines ended by CR LF
 *     script resource = 209                ... or the add-in's SCRIPT resource of that number,
 *                                          its text as the add-in's setup page stores it (the
 *                                          built-in templates: 209 conversion, 210 print, 211
 *                                          empty); read from the add-in DLL before the run
 *     FileCardData = Number;100;Number     one line of the card mapping each, in order
 *     text OutputPath = <VaultPath>\Out    any other task value: its type (text, integer,
 *     integer FileFormat = 5               number, single or yes/no), its name and its value
 *     yes/no RefToSource = yes             (number is a VT_R8, single a VT_R4)
 *
 *     [selection]                          the command's items, in this order
 *     file Parts\Bracket.fhdprt = Large    a file, with the configuration selected (may be none)
 *     folder Drawings                      a folder
 *
 *     [status]                             what the task instance's status reads answer
 *     read 3 = cancel                      the 3rd read finds cancel (6) requested; suspend (10)
 *                                          and resume (11) likewise; other reads answer the
 *                                          status last set
 *
 * [selection] and [status] belong to the [task] above them; those above the first [task] belong
 * to the first task. A scenario without a [task] section has one task with the stand-in's
 * defaults.
 *
 * The loader checks everything it can before a vault exists: unknown sections and keys, numbers,
 * card values against their variable's type, references, selection entries and files that must
 * exist. Every problem is reported with the line it is on.
 */
#pragma once
#include <comdef.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace vaultsim {

struct ScenarioVariable {
    std::wstring name;
    long type = 1;  // 1 text, 2 integer, 3 floating point, 4 yes/no, 5 date
};

struct ScenarioCardValue {
    std::wstring variable;
    std::wstring configuration;  // "@" for the file's own value
    _variant_t value;            // of the variable's type
};

struct ScenarioFile {
    std::wstring vaultPath;  // parts joined by '\'
    std::string content;     // the bytes of its file of the files folder
    long versions = 1;
    std::map<long, std::wstring> revisions;  // by version
    std::map<long, std::wstring> states;
    std::vector<ScenarioCardValue> cards;
    std::vector<std::wstring> references;  // vault paths of declared files
};

struct ScenarioTaskValue {
    std::wstring name;
    _variant_t value;
    WORD scriptResource = 0;  // not 0: the value is the text of this SCRIPT resource of the add-in
};

struct ScenarioItem {
    long kind = 1;  // 1 file, 2 folder
    std::wstring vaultPath;
    std::wstring configuration;
};

// Status values a played read answers.
enum StatusRequest : long {
    kStatusCancelRequested = 6,
    kStatusSuspendRequested = 10,
    kStatusResumeRequested = 11,
};

struct ScenarioTask {
    std::wstring name;                      // empty: the stand-in's default
    std::vector<ScenarioTaskValue> values;  // in the order given
    std::vector<ScenarioItem> selection;
    std::map<long, long> statusAnswers;  // status read number (from 1) -> status it finds
};

struct Scenario {
    std::vector<ScenarioVariable> variables;
    std::vector<std::wstring> folders;  // every folder, explicit or holding a file; parents first
    std::vector<ScenarioFile> files;
    std::vector<ScenarioTask> tasks;  // in the order they run; at least one
};

// Reads <folder>\scenario.ini and the files it names. False with *error set ("scenario.ini
// line 7: ...") when the folder holds no valid scenario.
bool LoadScenario(const std::wstring& folder, Scenario* scenario, std::wstring* error);

// The form in which a scenario stores a vault path: '/' turned into '\', parts checked. Empty
// when the path is not a relative path of named parts.
std::wstring NormalVaultPath(const std::wstring& path);
// The folder part of a vault path ("" for the root) and its last part.
std::wstring VaultParent(const std::wstring& vaultPath);
std::wstring VaultName(const std::wstring& vaultPath);

}  // namespace vaultsim
