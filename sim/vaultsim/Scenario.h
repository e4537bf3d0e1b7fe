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
 *     versions = 2                         versions 1 to 2 exist, the local copy holds 2 (default 1,
 *                                          at most 100)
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
 *                                          after the last " = " (so a path may hold "=")
 *     folder Drawings                      a folder
 *
 *     [status]                             what the task instance's status reads answer
 *     read 3 = cancel                      the 3rd read finds cancel (6) requested; suspend (10)
 *                                          and resume (11) likewise; other reads answer the
 *                                          status last set
 *
 *     [setup]                              the task set up through its add-in's pages before it
 *                                          runs, in the client's task setup dialog, one step a
 *                                          line in order, as a person does it:
 *     page = Output File Details           shows that page (a click on its title in the list)
 *     type 234 = <Path>\<Filename>_setup   types the text into control 234 of the page shown
 *                                          (an edit or rich edit; it replaces what it held)
 *     pick 211 = STEP (*.step)             chooses the item of that text in combo box 211
 *     tick 236                             checks check box 236 (untick 236 unchecks it)
 *     click 238                            clicks button 238
 *     ok                                   the dialog's OK (or cancel: its Cancel): the last step
 *                                          After OK the task runs with the values the pages
 *                                          stored; after Cancel with the values it had. A refused
 *                                          OK (the add-in names a page) or a step that cannot be
 *                                          done (no such page, control or item; a disabled or
 *                                          hidden control) closes the dialog with Cancel and
 *                                          ends the run. A message box or dialog that a step
 *                                          opens gets its default button. Before the first page
 *                                          line the steps act on the first page.
 *                                          Steps without ok or cancel at the end are for a person
 *                                          (vaultsim --setup, on the first task): done as above,
 *                                          but a box or dialog a step opens waits for the person,
 *                                          and after the last step the dialog is theirs (the last
 *                                          step may open a page or a dialog to start them on).
 *                                          A run refuses such a [setup]; --setup ignores one that
 *                                          ends with ok or cancel.
 *
 *     [launch]                             the dialogs of the task's launch, answered one after
 *                                          the other as they come, each by its steps up to its
 *                                          ok or cancel: the file selection dialog of a task
 *                                          without [selection], the add-in's launch dialogs and
 *                                          the client's launch dialog with the page the add-in
 *                                          offers (its conversion settings):
 *     add folder = Parts                   the selection dialog's Add Folder, that folder chosen
 *                                          in the folder browser (its files and sub-folders'
 *                                          files become the task's)
 *     add files = Parts\A.fhdprt, B.dxf    its Add Files, those files chosen in the file browser
 *                                          (under the file type "All files")
 *     tick file = Plate.fhdprt             the print launch dialog: ticks the first row of that
 *     untick file = Frame.fhddrw           file (its name, case ignored) in the dialog's tree of
 *                                          files, references and drawings (untick file unticks
 *                                          it), opening each closed row above it (a double-click)
 *                                          as a person does to find it
 *     page = Margins                       shows the dialog's tab of that title (a click on it)
 *     type 273 = 20                        type, pick, tick, untick and click as in [setup], on
 *     pick 339 = Plotter                   the dialog or page being answered, on the tab shown
 *                                          (a margin typed on the print dialog's Margins tab,
 *                                          its printer and paper picked)
 *     ok                                   its OK (or cancel: its Cancel); the next steps answer
 *                                          the next dialog. A run presses OK on a dialog that no
 *                                          steps are left for, Cancel on one whose steps cannot
 *                                          be done or that stays open after its OK, and ends when
 *                                          the launch is cancelled; a message box
 *                                          a step opens gets its default button. Steps without
 *                                          ok or cancel at the end are for a person (vaultsim
 *                                          --launch, on the first task), who gets the dialog
 *                                          there and every dialog after it.
 *
 * [selection], [status], [setup] and [launch] belong to the [task] above them; those above the
 * first [task] belong to the first task. A scenario without a [task] section has one task with the stand-in's
 * defaults.
 *
 * A scenario with [events] is one of the dispatch add-in instead: no task runs, and the events
 * happen in the vault one after the other, as a person working in the client makes them.
 *
 *     [user Anna]                          another user of the vault
 *     admin = yes                          whether the vault gives it administrative rights
 *     groups = Shop, Design                the vault groups it is a member of (made as needed)
 *
 *     [workflow Drawings]                  a workflow, its states and the transitions between them
 *     state Work in progress
 *     state Released
 *     transition Work in progress -> Released
 *
 *     [serial Drawing numbers]             a serial-number generator
 *     format = DWG-%04d                    what a value looks like
 *     next = 1                             the number the next value is made of
 *
 *     [action Refuse check-out]            an action of the add-in, stored in the vault dictionary
 *     description = text                   as the add-in's administration stores them
 *     menu = Dispatch\Check documents      a menu command that runs it
 *     on = before check-out                a vault event that runs it: before or after check-out,
 *                                          check-in, undo check-out, state change or add (one of
 *                                          the first three); one line each
 *     state = Released                     a state change's new state (needed with state change)
 *     path = %\Projects\%                  the path condition of its events, '%' any run of text
 *     run-time variable = Reason           a run-time variable of the action (%Reason%), which
 *                                          the prompts fill; one line each
 *     command = jump: <first> = <second> -> <label>
 *                                          the commands in order, one line each (below)
 *
 * The commands of an action. Fields are separated by '|' (so no field holds one), the optional
 * ones at the end in any order; blanks around fields are dropped.
 *     jump: <test> -> <label>              the test is "<first> = | != | > | >= <second>" (with
 *                                          "no case" at its end to ignore case), "<path> exists
 *                                          as file", "<path> exists in vault" or "always"
 *     label: <name>
 *     cancel: TRUE | FALSE
 *     for all documents, end for all documents, for all configurations, end for all configurations
 *     edit box: <variable> = <prompt>
 *     combo box: <variable> = <prompt> | <choice> | <choice> ...
 *     yes no box: <variable> = <prompt> | <yes value> | <no value>
 *     message: <text>                      an OK message box
 *     send message: <subject> | <text> | users <name>, <name> | groups <name>, <name>
 *     registry: <key path> = <value> | string   or dword or binary: the value's type
 *     wait: <path or key path> | file created   or file deleted or registry value set
 *     shell: <verb> | <file> | <parameters> [| wait] [| command line]
 *     generate file: <template> -> <output> [| into <variable>] [| numbered] [| append]
 *     create folder: <path>
 *     delete file: <path> [| from vault]
 *     copy file: <source> -> <target>
 *     move file: <source> -> <target>
 *     move folder: <source> -> <target>
 *     get file: <path> [| refresh older]   also over an older local copy
 *     check out file: <path>
 *     check in file: <path> [| comment <text>] [| overwrite]
 *     set card variable: <variable> = <value> [| file <path> | folder <path>]
 *                         [| configurations <name>, <name>]
 *                                          on the current document unless a file or a folder is
 *                                          named; the variable's type is its type in [variables]
 *
 *     [events]                             in order; files and folders are vault paths, several
 *     check out <file>, <file>             separated by ", "
 *     check in <file>, <file> comment <text>   the comment is optional
 *     undo check out <file>
 *     add <name in files\> to <folder>     the file of files\ copied into the folder, then added
 *     copy <file> to <folder>              a vault file copied into another folder of the vault
 *     change state <file> to <state>
 *     menu <menu text or command id> on <file or folder>, ...
 *     answer choose <entry>                the answers to the run-time prompts of the event above,
 *     answer type <text>                   in the order the prompts come: the entry of a choice
 *     answer yes                           list, the text typed into an edit box, Yes or No of a
 *     answer no                            yes-no box, Cancel of a wait window. A prompt whose
 *     answer cancel wait                   answer is not next gets its default button (a wait
 *                                          window none: it waits for its condition)
 *
 *     [administrate]                       what vaultsim --administrate does on the add-in's
 *                                          dialogs before the person goes on, one step a line, on
 *                                          the dialog that opened last (first the administration):
 *     row 201 = Release a file of Projects selects the list-view row whose first column is the
 *                                          text, as a click on it does
 *     click 202                            clicks button 202; a dialog it opens takes the next
 *                                          steps, a popup menu ("->") waits for the person
 *     type 233 = Release                   types into the edit; pick 232 = Jump chooses the item
 *     tick 213                             in combo box 232; tick and untick as in [setup]
 *                                          A step that cannot be done is told and ends the steps;
 *                                          the person goes on from where they stopped.
 *
 * A file section's "state = <name>" puts its latest version into that state of a [workflow].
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
    std::wstring workflowState;  // a state of a workflow for the latest version; empty: none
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

// One step of a task's [setup] or [launch], or of the administration's [administrate].
struct ScenarioSetupStep {
    enum class Kind {
        Page, Type, Pick, Tick, Untick, Click, Ok, Cancel, Row, AddFolder, AddFiles, TickFile, UntickFile
    } kind = Kind::Page;
    int control = 0;    // type, pick, tick, untick, click and row: the control's id on the page shown
    std::wstring text;  // page: its title; type: the text; pick: the item; row: its first column;
                        // tick file, untick file: the file's name
    std::vector<std::wstring> paths;  // add folder: the folder; add files: the files (vault paths)
    std::wstring line;  // as written
    int lineNumber = 0;
};

struct ScenarioTask {
    std::wstring name;                      // empty: the stand-in's default
    std::vector<ScenarioTaskValue> values;  // in the order given
    std::vector<ScenarioItem> selection;
    std::map<long, long> statusAnswers;  // status read number (from 1) -> status it finds
    std::vector<ScenarioSetupStep> setup;  // empty: no setup before the run; a run's ends with ok or cancel
    int setupLine = 0;                     // the line of its [setup]; 0 when it has none
    std::vector<ScenarioSetupStep> launch;  // the answers to the dialogs of its launch, in order
    int launchLine = 0;                      // the line of its [launch]; 0 when it has none
};

struct ScenarioUser {
    std::wstring name;
    bool administrator = false;
    std::vector<std::wstring> groups;  // the groups it is a member of
};

struct ScenarioWorkflow {
    std::wstring name;
    std::vector<std::wstring> states;
    std::vector<std::pair<std::wstring, std::wstring>> transitions;  // from, to
};

struct ScenarioSerial {
    std::wstring name;
    std::wstring format;
    long next = 1;
};

// One command of an action, by the type ids of the add-in's command record.
struct ScenarioCommand {
    unsigned type = 0;
    std::wstring text;  // a label's name, a cancel's TRUE or FALSE, a message's text
    // A jump's test and target.
    unsigned jumpOperator = 0;
    std::wstring first, second, label;
    bool noCase = false;
    // The fields of the other commands, named as their setters name them; each uses its own.
    std::wstring variable;    // the prompts, generate file's result, set card variable's variable
    std::wstring prompt;      // the prompts
    std::vector<std::wstring> choices;  // combo box
    std::wstring yesValue, noValue;     // yes no box
    std::wstring value;       // registry, set card variable
    std::wstring path;        // the one path of a command; registry and wait: the key path or path
    std::wstring source, target;        // copy, move, generate file (template and output)
    std::wstring verb, parameters;      // shell (path: its file)
    std::wstring comment;     // check in file
    std::wstring subject;     // send message (text: its message)
    std::vector<std::wstring> users, groups;  // send message
    std::vector<std::wstring> configurations;  // set card variable; empty: every configuration
    unsigned option = 0;      // registry value type, wait condition, shell mode, card target
    bool flag = false;        // delete from vault, shell wait, generate numbered, check-in
                              // overwrite, get refresh older
    bool append = false;      // generate file
    long variableType = 0;    // set card variable: the type of its [variables] entry
};

struct ScenarioAction {
    std::wstring name;
    std::wstring description;
    std::wstring menu;        // empty: no menu command
    unsigned activation = 0;  // the add-in's activation bits: 1 menu, 2 state change, 4 lock, 8 add
    int lockKind = 0;         // 1 check-out, 2 check-in, 3 undo check-out
    bool lockAfter = false, stateAfter = false, addAfter = false;
    std::wstring state;  // a state change's new state
    std::wstring path;   // every event's path condition
    std::vector<std::wstring> runtimeVariables;
    std::vector<ScenarioCommand> commands;
    int line = 0;  // of its section
};

// A scenario's answer to a run-time prompt.
struct ScenarioAnswer {
    enum class Kind { Choice, Text, Yes, No, CancelWait } kind = Kind::Choice;
    std::wstring text;  // the entry chosen, the text typed
    std::wstring line;  // as written, after "answer "
};

struct ScenarioEvent {
    enum class Kind { CheckOut, CheckIn, UndoCheckOut, Add, Copy, ChangeState, Menu } kind = Kind::CheckOut;
    std::wstring text;  // the line as written
    int line = 0;
    std::vector<std::wstring> paths;  // the vault paths of the files or menu items; copy: its file
    std::wstring comment;             // check in
    std::wstring source;              // add: the name in files\ ...
    std::string content;              //      and its bytes
    std::wstring folder;              //      and the vault folder it goes to (copy: likewise)
    std::wstring state;               // change state
    std::wstring menu;                // menu: the menu text, or empty with commandId
    long commandId = 0;
    std::vector<ScenarioAnswer> answers;  // to its run-time prompts, in order
};

struct Scenario {
    std::vector<ScenarioVariable> variables;
    std::vector<std::wstring> folders;  // every folder, explicit or holding a file; parents first
    std::vector<ScenarioFile> files;
    std::vector<ScenarioTask> tasks;  // in the order they run; at least one
    // The dispatch add-in's scenario (runs when events is not empty).
    std::vector<ScenarioUser> users;
    std::vector<ScenarioWorkflow> workflows;
    std::vector<ScenarioSerial> serials;
    std::vector<ScenarioAction> actions;
    std::vector<ScenarioEvent> events;
    // The steps vaultsim --administrate does on the add-in's dialogs before the person goes on.
    std::vector<ScenarioSetupStep> administrate;
    int administrateLine = 0;  // the line of its [administrate]; 0 when it has none
};

// Reads <folder>\scenario.ini and the files it names. False with *error set ("scenario.ini
// line 7: ...") when the folder holds no valid scenario.
bool LoadScenario(const std::wstring& folder, Scenario* scenario, std::wstring* error);

// Whether a [setup]'s steps close the dialog (their last is ok or cancel), as those of a run
// must; steps that do not are where a person's setup (vaultsim --setup) starts.
bool ClosesTheDialog(const std::vector<ScenarioSetupStep>& steps);

// For a run of the tasks: false with *error ("scenario.ini line 30: ...") when a task's [setup]
// does not close the dialog, or its [launch] the last dialog its steps answer.
bool CheckSetupsForRun(const Scenario& scenario, std::wstring* error);

// The form in which a scenario stores a vault path: '/' turned into '\', parts checked. Empty
// when the path is not a relative path of named parts.
std::wstring NormalVaultPath(const std::wstring& path);
// The folder part of a vault path ("" for the root) and its last part.
std::wstring VaultParent(const std::wstring& vaultPath);
std::wstring VaultName(const std::wstring& vaultPath);

}  // namespace vaultsim
