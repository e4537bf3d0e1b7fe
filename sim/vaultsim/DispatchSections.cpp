/*
 * Reads the user, workflow, serial, action and events sections of a dispatch scenario into a
 * Scenario, and checks afterwards that the names in them agree. Start opens a section and adds its
 * entry, then Line hands every following line to the reader for that section, which fills the
 * entry added last. An action's commands are read through a table that pairs each kind with a
 * parsing function and the form shown when a line is refused. What may refer to text further down
 * waits for Finish, which must run after the last line. A refusal returns false with the reason in
 * *problem.
 */
#include "DispatchSections.h"

#include <algorithm>

#include "Action.h"
#include "Cmd.h"
#include "JumpCommands.h"
#include "SetCardVarCommand.h"
#include "ShellCommand.h"
#include "Output.h"
#include "ScenarioText.h"

namespace vaultsim {

namespace {

// The subfolder of the scenario's folder that holds the contents of files an "add" event brings
// in. FinishEvent puts it before the name given in the event.
constexpr wchar_t kFilesFolder[] = L"files";

// Always returns false, so that a reader can store its message and leave in one return statement.
bool Refuse(std::wstring* problem, const std::wstring& text) {
    *problem = text;
    return false;
}

// The parts of a list "a, b, c", trimmed; empty parts are kept so that the caller refuses them.
std::vector<std::wstring> ListParts(const std::wstring& text) {
    // "a, , b" gives "a", "" and "b", and a comma at the end gives one more empty part.
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(L',', start);
        parts.push_back(Trim(text.substr(start, comma - start)));
        // Without another comma the count passed to substr is far larger than the text, and substr
        // cuts it to what is left, so the last part needs no separate case.
        if (comma == std::wstring::npos) return parts;
        start = comma + 1;
    }
}

// Splits at the last " <word> ": false when the word is not there.
bool SplitAtLast(const std::wstring& text, const std::wstring& word, std::wstring* before,
                 std::wstring* after) {
    // The blanks are part of what is searched for, so "to" inside a name such as "tools" does not
    // split the text. The search minds case, unlike the tests made with SameText.
    const std::wstring separator = L" " + word + L" ";
    std::size_t at = text.rfind(separator);
    if (at == std::wstring::npos) return false;
    *before = Trim(text.substr(0, at));
    *after = Trim(text.substr(at + separator.size()));
    return true;
}

// The end of a text, case ignored: true with *rest the text before it, trimmed.
bool EndsWithWords(const std::wstring& text, const std::wstring& end, std::wstring* rest) {
    // The size test comes first because the index of the character before the ending would wrap
    // below zero for a shorter text. That character must be white space, so the ending counts only
    // as whole words with something in front of it.
    if (text.size() <= end.size() || !iswspace(text[text.size() - end.size() - 1]) ||
        !SameText(text.substr(text.size() - end.size()), end))
        return false;
    *rest = Trim(text.substr(0, text.size() - end.size()));
    return true;
}

// "<first> <op> <second> [no case]", "<path> exists as file", "<path> exists in vault", "always".
bool JumpTest(const std::wstring& test, ScenarioCommand* command, std::wstring* problem) {
    // The word forms are tried before the operators, so a path that holds " = " still reads as a
    // path when the text ends in "exists as file". "no case" is taken off before the operator
    // search, as it would otherwise become part of the second operand.
    std::wstring rest = test;
    if (SameText(rest, L"always")) {
        command->jumpOperator = CmdJump::OperatorAlways;
        return true;
    }
    if (EndsWithWords(rest, L"exists as file", &command->first)) {
        command->jumpOperator = CmdJump::OperatorExistsAsFile;
        return true;
    }
    if (EndsWithWords(rest, L"exists in vault", &command->first)) {
        command->jumpOperator = CmdJump::OperatorExistsInVault;
        return true;
    }
    std::wstring withoutCase;
    if (EndsWithWords(rest, L"no case", &withoutCase)) {
        command->noCase = true;
        rest = withoutCase;
    }
    // The first operator in the text wins; ">=" and "!=" are not found as ">" or "=" because the
    // blanks around an operator are part of it.
    const std::pair<const wchar_t*, unsigned> operators[] = {
        {L" = ", CmdJump::OperatorEqual},
        {L" != ", CmdJump::OperatorNotEqual},
        {L" > ", CmdJump::OperatorGreater},
        {L" >= ", CmdJump::OperatorGreaterOrEqual},
    };
    // npos is the largest value, so the first operator found replaces it and a later one must
    // stand further left to win. For "%a% >= 3" only " >= " is found, at 3 with length 4, which
    // leaves "%a%" and "3".
    std::size_t best = std::wstring::npos, length = 0;
    for (const auto& [text, op] : operators) {
        std::size_t at = rest.find(text);
        if (at < best) {
            best = at;
            length = wcslen(text);
            command->jumpOperator = op;
        }
    }
    // The test arrives trimmed, so one that begins or ends with its operator, such as "%a% =",
    // lacks a blank on one side and is refused here as well.
    if (best == std::wstring::npos) {
        *problem =
            L"a jump tests \"<first> = | != | > | >= <second> [no case]\", \"<path> exists as file\", "
            L"\"<path> exists in vault\" or \"always\", not \"" +
            test + L"\"";
        return false;
    }
    command->first = Trim(rest.substr(0, best));
    command->second = Trim(rest.substr(best + length));
    return true;
}

// The '|'-separated fields of a command, trimmed.
std::vector<std::wstring> Fields(const std::wstring& text) {
    // The result holds at least one entry, as a text without '|' is one field and an empty text is
    // one empty field. The form readers rely on this when they use fields[0] without looking at
    // the size.
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = text.find(L'|', start);
        fields.push_back(Trim(text.substr(start, bar - start)));
        if (bar == std::wstring::npos) return fields;
        start = bar + 1;
    }
}

// Splits at the first `separator`: false when it is not there.
bool SplitAtFirst(const std::wstring& text, const std::wstring& separator, std::wstring* before,
                  std::wstring* after) {
    // Taking the first separator lets the second part hold it again: "Title = a = b" splits into
    // "Title" and "a = b". The name in front therefore cannot contain it.
    std::size_t at = text.find(separator);
    if (at == std::wstring::npos) return false;
    *before = Trim(text.substr(0, at));
    *after = Trim(text.substr(at + separator.size()));
    return true;
}

// "<name> = <text>" with a name.
bool NamedText(const std::wstring& field, std::wstring* name, std::wstring* text) {
    // Only the name is required. An empty text after the '=' is accepted, which allows an empty
    // prompt or value.
    return SplitAtFirst(field, L"=", name, text) && !name->empty();
}

// "<source> -> <target>", both given.
bool SourceTarget(const std::wstring& text, ScenarioCommand* command) {
    return SplitAtFirst(text, L"->", &command->source, &command->target) && !command->source.empty() &&
           !command->target.empty();
}

// The optional fields after the first `fixed` ones: each must be one that `take` knows.
template <typename Take>
bool Options(const std::vector<std::wstring>& fields, std::size_t fixed, Take take) {
    // Stops at the first field `take` does not know, which refuses the whole command. The fields
    // may come in whatever order, since each is tested against all the options.
    for (std::size_t i = fixed; i < fields.size(); ++i)
        if (!take(fields[i])) return false;
    return true;
}

// "<word> <rest>" with the word's rest in *rest; false for another word.
bool Option(const std::wstring& field, const wchar_t* word, std::wstring* rest) {
    return StartsWithWords(field, word, rest) && !rest->empty();
}

// A second field is refused, so a prompt cannot hold '|'. The prompt may hold '=', because the
// split is at the first one.
bool EditBoxForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    return fields.size() == 1 && NamedText(fields[0], &command->variable, &command->prompt);
}

bool ComboBoxForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    if (!NamedText(fields[0], &command->variable, &command->prompt)) return false;
    // Everything after the first field is a choice, kept in the order written. No choices at all
    // is accepted and leaves the list empty.
    command->choices.assign(fields.begin() + 1, fields.end());
    return true;
}

bool YesNoBoxForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    // Both values must have a field of their own, though either may be empty: "Ok = Go on? | 1 |"
    // gives the yes value "1" and an empty no value.
    if (fields.size() != 3 || !NamedText(fields[0], &command->variable, &command->prompt)) return false;
    command->yesValue = fields[1];
    command->noValue = fields[2];
    return true;
}

// The whole text, '|' included: a message has one field.
bool MessageForm(const std::wstring& text, ScenarioCommand* command) {
    command->text = text;
    return true;
}

bool SendMessageForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    // The text needs its field even when it is empty. Recipients are optional here, and a second
    // "users" or "groups" field replaces the list of the first.
    if (fields.size() < 2) return false;
    command->subject = fields[0];
    command->text = fields[1];
    return Options(fields, 2, [&](const std::wstring& field) {
        std::wstring names;
        if (Option(field, L"users", &names)) {
            command->users = ListParts(names);
        } else if (Option(field, L"groups", &names)) {
            command->groups = ListParts(names);
        } else {
            return false;
        }
        return true;
    });
}

// A field that is one of `names`: *value its index.
bool OneOf(const std::wstring& field, std::initializer_list<const wchar_t*> names, unsigned* value) {
    // The order of the names in the call is the stored number, so reordering a caller's list
    // changes what the command means. On no match *value keeps what it had.
    unsigned index = 0;
    for (const wchar_t* name : names) {
        if (SameText(field, name)) {
            *value = index;
            return true;
        }
        ++index;
    }
    return false;
}

bool RegistryForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    // The value types in the order of their stored numbers.
    return fields.size() == 2 && NamedText(fields[0], &command->path, &command->value) &&
           OneOf(fields[1], {L"string", L"binary", L"dword"}, &command->option);
}

bool WaitForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    // fields[0] exists even for an empty text, so it can be read before the size is tested. For
    // "a.txt | file deleted" the option becomes 1, the index of the event in the list below.
    command->path = fields[0];
    return fields.size() == 2 && !command->path.empty() &&
           OneOf(fields[1], {L"file created", L"file deleted", L"registry value set"}, &command->option);
}

bool ShellForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    // Three fields are needed so that the optional words cannot be taken for parameters. A command
    // without parameters keeps the bar: "open | a.txt |" has an empty third field.
    if (fields.size() < 3) return false;
    command->verb = fields[0];
    command->path = fields[1];
    command->parameters = fields[2];
    return Options(fields, 3, [&](const std::wstring& field) {
        if (SameText(field, L"wait")) {
            command->flag = true;
        } else if (SameText(field, L"command line")) {
            command->option = CmdShell::ModeCommandLine;
        } else {
            return false;
        }
        return true;
    });
}

bool GenerateFileForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    if (!SourceTarget(fields[0], command)) return false;
    return Options(fields, 1, [&](const std::wstring& field) {
        // This returns at once because Option has already written the variable. "into" without a
        // name fails in Option, matches neither word below and so refuses the command.
        if (Option(field, L"into", &command->variable)) return true;
        if (SameText(field, L"numbered")) {
            command->flag = true;
        } else if (SameText(field, L"append")) {
            command->append = true;
        } else {
            return false;
        }
        return true;
    });
}

// The whole text is the path.
bool PathForm(const std::wstring& text, ScenarioCommand* command) {
    // The text is not split at '|', so a bar stays part of the path and options are not possible
    // in this form.
    command->path = text;
    return !text.empty();
}

bool SourceTargetForm(const std::wstring& text, ScenarioCommand* command) { return SourceTarget(text, command); }

// A path and flags that are one word each.
bool PathAndFlag(const std::wstring& text, const wchar_t* flagName, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    command->path = fields[0];
    // The flag is both the result and the verdict on the field: a field that is not flagName
    // clears it and refuses the command, so a cleared flag does not survive in an accepted one.
    return !command->path.empty() && Options(fields, 1, [&](const std::wstring& field) {
               command->flag = SameText(field, flagName);
               return command->flag;
           });
}

bool DeleteFileForm(const std::wstring& text, ScenarioCommand* command) {
    return PathAndFlag(text, L"from vault", command);
}

bool GetFileForm(const std::wstring& text, ScenarioCommand* command) {
    return PathAndFlag(text, L"refresh older", command);
}

bool CheckInFileForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    command->path = fields[0];
    return !command->path.empty() && Options(fields, 1, [&](const std::wstring& field) {
               // Returns before the flag is assigned, otherwise a comment written after
               // "overwrite" would clear the flag again. The comment ends at the next '|', as the
               // fields are split first.
               if (Option(field, L"comment", &command->comment)) return true;
               command->flag = SameText(field, L"overwrite");
               return command->flag;
           });
}

bool SetCardVariableForm(const std::wstring& text, ScenarioCommand* command) {
    const std::vector<std::wstring> fields = Fields(text);
    if (!NamedText(fields[0], &command->variable, &command->value)) return false;
    // The target when no "file" or "folder" field follows. It also serves as the mark that no
    // target has been chosen yet, which the options below test.
    command->option = CmdSetCardVar::TargetCurrentDocument;
    return Options(fields, 1, [&](const std::wstring& field) {
        std::wstring rest;
        // Read anew for each field, so that a command has at most one target. In "Rev = B | file
        // a.txt | folder b" the first option takes the target, the second finds it taken, matches
        // nothing else and is refused.
        const bool targetFree = command->option == CmdSetCardVar::TargetCurrentDocument;
        if (Option(field, L"file", &command->path) && targetFree) {
            command->option = CmdSetCardVar::TargetFileByPath;
        } else if (Option(field, L"folder", &command->path) && targetFree) {
            command->option = CmdSetCardVar::TargetFolderByPath;
        } else if (Option(field, L"configurations", &rest)) {
            command->configurations = ListParts(rest);
        } else {
            return false;
        }
        return true;
    });
}

// The commands with fields after "<kind>:", and the form each is written in.
struct CommandForm {
    // Compared without case with the text before the colon, and also listed when a command is
    // unknown.
    const wchar_t* kind;
    unsigned type;
    // Gets the trimmed text after the colon. On false the command may be half filled and must be
    // dropped.
    bool (*read)(const std::wstring& fields, ScenarioCommand* command);
    // Shown after "<kind>: " when `read` refuses, so it must be kept in step with what the reader
    // accepts.
    const wchar_t* form;
};
const CommandForm kCommandForms[] = {
    {L"edit box", Cmd::TypeEditBox, EditBoxForm, L"<variable> = <prompt>"},
    {L"combo box", Cmd::TypeComboBox, ComboBoxForm, L"<variable> = <prompt> | <choice> | <choice> ..."},
    {L"yes no box", Cmd::TypeYesNoBox, YesNoBoxForm, L"<variable> = <prompt> | <yes value> | <no value>"},
    {L"message", Cmd::TypeOkMsgBox, MessageForm, L"<text>"},
    {L"send message", Cmd::TypeSendMsg, SendMessageForm,
     L"<subject> | <text> [| users <name>, ...] [| groups <name>, ...]"},
    {L"registry", Cmd::TypeRegistry, RegistryForm, L"<key path> = <value> | string, dword or binary"},
    {L"wait", Cmd::TypeWait, WaitForm, L"<path> | file created, file deleted or registry value set"},
    {L"shell", Cmd::TypeShell, ShellForm, L"<verb> | <file> | <parameters> [| wait] [| command line]"},
    {L"generate file", Cmd::TypeGenerateFile, GenerateFileForm,
     L"<template> -> <output> [| into <variable>] [| numbered] [| append]"},
    {L"create folder", Cmd::TypeCreateFolder, PathForm, L"<path>"},
    {L"delete file", Cmd::TypeDeleteFile, DeleteFileForm, L"<path> [| from vault]"},
    {L"copy file", Cmd::TypeCopyFile, SourceTargetForm, L"<source> -> <target>"},
    {L"move file", Cmd::TypeMoveFile, SourceTargetForm, L"<source> -> <target>"},
    {L"move folder", Cmd::TypeMoveFolder, SourceTargetForm, L"<source> -> <target>"},
    {L"get file", Cmd::TypeGetFile, GetFileForm, L"<path> [| refresh older]"},
    {L"check out file", Cmd::TypeLockFile, PathForm, L"<path>"},
    {L"check in file", Cmd::TypeUnlockFile, CheckInFileForm, L"<path> [| comment <text>] [| overwrite]"},
    {L"set card variable", Cmd::TypeSetCardVar, SetCardVariableForm,
     L"<variable> = <value> [| file <path> | folder <path>] [| configurations <name>, ...]"},
};

// Fills a fresh command from the value of a "command" key. On false the command may already have a
// type and some fields, so ActionKey adds it to the action only after a success.
bool ParseCommand(const std::wstring& value, ScenarioCommand* command, std::wstring* problem) {
    // These have no fields and no colon, so the whole value must match. They are tried before the
    // value is split.
    const std::pair<const wchar_t*, unsigned> blocks[] = {
        {L"for all documents", Cmd::TypeAllDocuments},
        {L"end for all documents", Cmd::TypeEndAllDocuments},
        {L"for all configurations", Cmd::TypeAllConfigs},
        {L"end for all configurations", Cmd::TypeEndAllConfigs},
    };
    for (const auto& [name, type] : blocks) {
        if (SameText(value, name)) {
            command->type = type;
            return true;
        }
    }
    // The first colon ends the kind, so later ones belong to the fields: "create folder: C:\out"
    // splits into "create folder" and "C:\out". Without a colon the kind is the whole value and
    // the fields are empty.
    std::size_t colon = value.find(L':');
    const std::wstring kind = Trim(value.substr(0, colon));
    const std::wstring fields = colon == std::wstring::npos ? std::wstring() : Trim(value.substr(colon + 1));
    if (SameText(kind, L"label") && colon != std::wstring::npos) {
        if (fields.empty()) return Refuse(problem, L"a label needs a name");
        command->type = Cmd::TypeLabel;
        command->text = fields;
        return true;
    }
    if (SameText(kind, L"cancel") && colon != std::wstring::npos) {
        // The two words are compared exactly, so "true" is refused, although the kind in front of
        // them may be written in either case. The word is stored as text.
        if (fields != L"TRUE" && fields != L"FALSE")
            return Refuse(problem, L"cancel is TRUE or FALSE, not \"" + fields + L"\"");
        command->type = Cmd::TypeCancel;
        command->text = fields;
        return true;
    }
    if (SameText(kind, L"jump") && colon != std::wstring::npos) {
        // The last arrow is taken so that the test may hold one: "%a% = x->y -> End" has the test
        // "%a% = x->y" and the label "End". A label itself cannot contain "->". Whether the label
        // exists is not looked up here.
        std::size_t arrow = fields.rfind(L"->");
        if (arrow == std::wstring::npos || Trim(fields.substr(arrow + 2)).empty())
            return Refuse(problem, L"a jump is \"jump: <test> -> <label>\"");
        command->type = Cmd::TypeJump;
        command->label = Trim(fields.substr(arrow + 2));
        return JumpTest(Trim(fields.substr(0, arrow)), command, problem);
    }
    for (const CommandForm& form : kCommandForms) {
        // A kind without its colon is skipped and ends in the unknown command message, which lists
        // the kinds with their colons.
        if (colon == std::wstring::npos || !SameText(kind, form.kind)) continue;
        command->type = form.type;
        if (form.read(fields, command)) return true;
        return Refuse(problem, L"a " + std::wstring(form.kind) + L" command is \"" + form.kind + L": " +
                                   form.form + L"\", not \"" + value + L"\"");
    }
    // The list is built from the table, so a new row appears in the message by itself. The
    // commands handled above the table are written out in the text and must be added there by
    // hand.
    std::wstring kinds;
    for (const CommandForm& form : kCommandForms) kinds += std::wstring(L", ") + form.kind + L":";
    *problem = L"unknown command \"" + value +
               L"\" (jump:, label:, cancel:, for all documents, end for all documents, for all "
               L"configurations, end for all configurations" +
               kinds + L")";
    return false;
}

// "before check-out" and the like: the activation bit, lock kind and which after flag.
struct Activation {
    const wchar_t* event;
    // The three lock events share one bit and differ in lockKind, so an action can hold only one
    // of them, while state change and add have bits of their own and can be combined with it.
    unsigned bit;
    // 0 for the events that are not about locks, which also picks the wording when an event is
    // given a second time.
    int lockKind;
};
constexpr Activation kActivations[] = {
    {L"check-out", Action::ActivationCheckOut, Action::LockKindCheckOut},
    {L"check-in", Action::ActivationCheckOut, Action::LockKindCheckIn},
    {L"undo check-out", Action::ActivationCheckOut, Action::LockKindUndoCheckOut},
    {L"state change", Action::ActivationStateChange, 0},
    {L"add", Action::ActivationAdd, 0},
};

}  // namespace

// Returns false only for a section it knows but cannot accept. A name it does not know gives true
// with *known false, which lets the caller tell another kind of section from an error.
bool DispatchSections::Start(const std::wstring& name, int line, bool* known, std::wstring* problem) {
    *known = true;
    auto [word, rest] = FirstWord(name);
    const std::pair<const wchar_t*, Section> named[] = {
        {L"user", Section::User},
        {L"workflow", Section::Workflow},
        {L"serial", Section::Serial},
        {L"action", Section::Action},
    };
    for (const auto& [kind, section] : named) {
        if (!SameText(word, kind)) continue;
        // The entry is added only after this test, so entries made here have a name. It also keeps
        // the promise the key readers need: once section_ is set to one of these sections, the
        // matching list has a last element.
        if (rest.empty()) return Refuse(problem, L"[" + word + L"] needs a name: [" + word + L" <name>]");
        section_ = section;
        if (section == Section::User) {
            for (const ScenarioUser& user : scenario_.users)
                if (SameText(user.name, rest)) return Refuse(problem, L"user " + rest + L" is given twice");
            scenario_.users.push_back({rest, false});
        } else if (section == Section::Workflow) {
            scenario_.workflows.push_back({rest, {}, {}});
        } else if (section == Section::Serial) {
            scenario_.serials.push_back({rest, L"", 1});
        } else {
            // The line is kept because the action is checked in Finish, long after it was read,
            // and the message should still point at its heading.
            scenario_.actions.push_back(ScenarioAction{});
            scenario_.actions.back().name = rest;
            scenario_.actions.back().line = line;
        }
        return true;
    }
    // Compares the whole name, since this section takes no name of its own: "[events x]" is not
    // recognised.
    if (SameText(name, L"events")) {
        section_ = Section::Events;
        return true;
    }
    *known = false;
    // Without this reset, lines under an unknown heading would still go to the section before it
    // and change its last entry.
    section_ = Section::None;
    return true;
}

bool DispatchSections::Line(const std::wstring& key, const std::wstring& value, bool hasValue,
                            const std::wstring& wholeLine, int line, std::wstring* problem) {
    // The readers get only what their section needs: a workflow line must have no value, and an
    // event is read from the line before it was split at "=".
    switch (section_) {
        case Section::User:
            return UserKey(key, value, problem);
        case Section::Workflow:
            return WorkflowKey(key, hasValue, problem);
        case Section::Serial:
            return SerialKey(key, value, problem);
        case Section::Action:
            return ActionKey(key, value, problem);
        case Section::Events:
            // An event names paths, which may hold "=": the line as it stands.
            return Event(wholeLine, line, problem);
        case Section::None:
            break;
    }
    return Refuse(problem, L"\"" + key + L"\" is outside any section");
}

bool DispatchSections::UserKey(const std::wstring& key, const std::wstring& value, std::wstring* problem) {
    if (SameText(key, L"groups")) {
        scenario_.users.back().groups = ListParts(value);
        if (scenario_.users.back().groups.empty()) return Refuse(problem, L"groups names at least one group");
        return true;
    }
    std::optional<bool> admin = YesNo(value);
    // The key is judged before the value, so a misspelt key is reported as such and not as a bad
    // yes or no. *admin may be read only after the next test.
    if (!SameText(key, L"admin")) return Refuse(problem, L"unknown key \"" + key + L"\" in a user section");
    if (!admin) return Refuse(problem, L"admin is yes or no, not \"" + value + L"\"");
    scenario_.users.back().administrator = *admin;
    return true;
}

bool DispatchSections::WorkflowKey(const std::wstring& key, bool hasValue, std::wstring* problem) {
    // Stays valid through the method, as only the lists inside the workflow grow here, not the
    // list of workflows.
    ScenarioWorkflow& workflow = scenario_.workflows.back();
    auto [word, rest] = FirstWord(key);
    auto known = [&](const std::wstring& state) {
        return std::any_of(workflow.states.begin(), workflow.states.end(),
                           [&](const std::wstring& s) { return SameText(s, state); });
    };
    // A state is written without "=", so the line arrives whole in `key`. A line that was split at
    // "=" fails both tests and gets the message at the end.
    if (!hasValue && SameText(word, L"state") && !rest.empty()) {
        if (known(rest)) return Refuse(problem, L"state " + rest + L" is given twice");
        workflow.states.push_back(rest);
        return true;
    }
    std::size_t arrow = rest.find(L"->");
    if (!hasValue && SameText(word, L"transition") && arrow != std::wstring::npos) {
        const std::wstring from = Trim(rest.substr(0, arrow)), to = Trim(rest.substr(arrow + 2));
        // Both ends must already be in the list, which makes the order of lines matter: with
        // "state A" and "transition A -> B" above "state B", the transition is refused because B
        // is not known yet.
        for (const std::wstring& state : {from, to})
            if (!known(state))
                return Refuse(problem, L"\"" + state + L"\" is not a state of workflow " + workflow.name +
                                           L" (a transition names states given above it)");
        workflow.transitions.emplace_back(from, to);
        return true;
    }
    *problem = L"a workflow line is \"state <name>\" or \"transition <from> -> <to>\"";
    return false;
}

bool DispatchSections::SerialKey(const std::wstring& key, const std::wstring& value, std::wstring* problem) {
    ScenarioSerial& serial = scenario_.serials.back();
    if (SameText(key, L"format")) {
        if (value.empty()) return Refuse(problem, L"format needs the form of a value, such as DWG-%04d");
        serial.format = value;
        return true;
    }
    if (SameText(key, L"next")) {
        std::optional<long> next = Number(value);
        // The empty result for text that is no number is tested first, as *next may not be read
        // then. 0 is accepted.
        if (!next || *next < 0) return Refuse(problem, L"next needs a number from 0: \"" + value + L"\"");
        serial.next = *next;
        return true;
    }
    return Refuse(problem, L"unknown key \"" + key + L"\" in a serial section");
}

bool DispatchSections::ActionKey(const std::wstring& key, const std::wstring& value, std::wstring* problem) {
    ScenarioAction& action = scenario_.actions.back();
    if (SameText(key, L"description")) {
        action.description = value;
    } else if (SameText(key, L"menu")) {
        if (value.empty()) return Refuse(problem, L"menu needs the menu text");
        action.menu = value;
        // The menu counts as one way to start the action, so an action with only a menu passes the
        // activation test in FinishAction. A second menu line replaces the text and leaves the bit
        // set.
        action.activation |= Action::ActivationMenuCommand;
    } else if (SameText(key, L"on")) {
        return ActivationLine(value, problem);
    } else if (SameText(key, L"state")) {
        // Only stored, because the workflow that has the state may stand further down.
        // FinishAction looks it up and also refuses a state that no state change uses.
        action.state = value;
    } else if (SameText(key, L"path")) {
        action.path = value;
    } else if (SameText(key, L"run-time variable")) {
        if (value.empty() || value.find(L'%') != std::wstring::npos)
            return Refuse(problem, L"run-time variable needs a name without '%'");
        action.runtimeVariables.push_back(value);
    } else if (SameText(key, L"command")) {
        // A local command keeps a failed parse out of the action. The order of the command lines
        // is kept.
        ScenarioCommand command;
        if (!ParseCommand(value, &command, problem)) return false;
        action.commands.push_back(command);
    } else {
        return Refuse(problem, L"unknown key \"" + key + L"\" in an action section");
    }
    return true;
}

bool DispatchSections::ActivationLine(const std::wstring& value, std::wstring* problem) {
    ScenarioAction& action = scenario_.actions.back();
    // Only the first word is split off, so "after undo check-out" gives "after" and the event
    // "undo check-out", which still has its blank.
    auto [when, event] = FirstWord(value);
    const bool after = SameText(when, L"after");
    for (const Activation& activation : kActivations) {
        if ((!after && !SameText(when, L"before")) || !SameText(event, activation.event)) continue;
        // After "before check-in" has set the shared lock bit, "after check-out" is refused, as it
        // would overwrite the lock kind and the before or after flag of the first line.
        if (action.activation & activation.bit)
            return Refuse(
                problem,
                activation.lockKind
                    ? L"an action reacts to one of check-out, check-in and undo check-out, "
                      L"before or after"
                    : L"an action reacts to " + std::wstring(activation.event) + L" once, before or after");
        action.activation |= activation.bit;
        // Each kind of event has its own after flag, so one action may react before a check-in and
        // after an add. lockKind is written only for the lock events and keeps its value through
        // the others.
        if (activation.bit == Action::ActivationCheckOut) {
            action.lockKind = activation.lockKind;
            action.lockAfter = after;
        } else if (activation.bit == Action::ActivationStateChange) {
            action.stateAfter = after;
        } else {
            action.addAfter = after;
        }
        return true;
    }
    *problem = L"on is before or after check-out, check-in, undo check-out, state change or add, not \"" +
               value + L"\"";
    return false;
}

// "choose <entry>", "type <text>", "yes", "no", "cancel wait".
bool Answer(const std::wstring& text, ScenarioAnswer* answer) {
    using Kind = ScenarioAnswer::Kind;
    // The line is stored before it is understood, so that the answer carries its own wording along
    // with its kind.
    answer->line = text;
    std::wstring rest;
    // "choose" needs an entry, while "type" puts up with an empty text, since leaving a field
    // empty is also an answer.
    if (StartsWithWords(text, L"choose", &rest) && !rest.empty()) {
        answer->kind = Kind::Choice;
        answer->text = rest;
    } else if (StartsWithWords(text, L"type", &rest)) {
        answer->kind = Kind::Text;
        answer->text = rest;
    } else if (SameText(text, L"yes") || SameText(text, L"no")) {
        answer->kind = SameText(text, L"yes") ? Kind::Yes : Kind::No;
    } else if (SameText(text, L"cancel wait")) {
        answer->kind = Kind::CancelWait;
    } else {
        return false;
    }
    return true;
}

bool DispatchSections::Event(const std::wstring& text, int line, std::wstring* problem) {
    ScenarioEvent event;
    event.text = text;
    event.line = line;
    std::wstring rest;
    using Kind = ScenarioEvent::Kind;
    // An answer is not an event of its own. It is appended to the event read last, so several
    // answers keep their order, and the method returns before anything is added to the events.
    if (StartsWithWords(text, L"answer", &rest)) {
        if (scenario_.events.empty()) return Refuse(problem, L"an answer belongs to an event above it");
        ScenarioAnswer answer;
        if (!Answer(rest, &answer))
            return Refuse(problem, L"an answer is \"answer choose <entry>\", \"answer type <text>\", "
                                   L"\"answer yes\", \"answer no\" or \"answer cancel wait\", not \"" +
                                       text + L"\"");
        scenario_.events.back().answers.push_back(answer);
        return true;
    }
    if (StartsWithWords(text, L"check out", &rest)) {
        event.kind = Kind::CheckOut;
        event.paths = ListParts(rest);
    } else if (StartsWithWords(text, L"check in", &rest)) {
        event.kind = Kind::CheckIn;
        // The first " comment " ends the files: the comment may hold anything.
        const std::wstring separator = L" comment ";
        // "check in \A\x.txt, \A\y.txt comment new, see notes" gives two paths and the comment
        // "new, see notes". Cutting the comment off before ListParts keeps its commas from being
        // read as more files.
        const std::size_t comment = rest.find(separator);
        if (comment != std::wstring::npos) event.comment = Trim(rest.substr(comment + separator.size()));
        event.paths = ListParts(Trim(rest.substr(0, comment)));
    } else if (StartsWithWords(text, L"undo check out", &rest)) {
        event.kind = Kind::UndoCheckOut;
        event.paths = ListParts(rest);
    } else if (StartsWithWords(text, L"add", &rest)) {
        event.kind = Kind::Add;
        // The last " to " splits, so a file name may hold the word: "a to b.txt to \Docs" has the
        // source "a to b.txt". Slashes are refused because the source is a plain name inside the
        // files folder and becomes the name in the vault.
        if (!SplitAtLast(rest, L"to", &event.source, &event.folder) || event.source.empty() ||
            event.source.find_first_of(L"\\/") != std::wstring::npos)
            return Refuse(problem, L"an add is \"add <name in files\\> to <folder>\"");
    } else if (StartsWithWords(text, L"copy", &rest)) {
        event.kind = Kind::Copy;
        std::wstring file;
        if (!SplitAtLast(rest, L"to", &file, &event.folder) || file.empty())
            return Refuse(problem, L"a copy is \"copy <file> to <folder>\"");
        // Exactly one path, which FinishEvent relies on when it forms the name of the copy from
        // paths[0]. A comma in the file name does not split it.
        event.paths = {file};
    } else if (StartsWithWords(text, L"change state", &rest)) {
        event.kind = Kind::ChangeState;
        std::wstring files;
        if (!SplitAtLast(rest, L"to", &files, &event.state) || event.state.empty())
            return Refuse(problem, L"a state change is \"change state <file>, ... to <state>\"");
        event.paths = ListParts(files);
    } else if (StartsWithWords(text, L"menu", &rest)) {
        event.kind = Kind::Menu;
        std::wstring items;
        // The last " on " separates the menu text from the items. Without one the whole rest is
        // the menu and the event has no paths.
        if (SplitAtLast(rest, L"on", &event.menu, &items))
            event.paths = ListParts(items);
        else
            event.menu = rest;
        if (event.menu.empty())
            return Refuse(problem, L"a menu event is \"menu <menu text or id> on <item>, ...\"");
        // A number is taken as a command id and the text is cleared, so an event has either an id
        // or a menu text. FinishEvent looks up only the text.
        if (std::optional<long> id = Number(event.menu)) {
            event.commandId = *id;
            event.menu.clear();
        }
    } else {
        *problem =
            L"unknown event \"" + text +
            L"\" (check out, check in, undo check out, add, copy, change state, menu, answer)";
        return false;
    }
    // Every path is replaced by its normal form, so that later comparisons with the vault's files
    // and folders see one spelling. An empty normal form means the path was refused, and the event
    // is then not added.
    for (std::wstring& path : event.paths) {
        std::wstring normal = NormalVaultPath(path);
        if (normal.empty()) return Refuse(problem, L"not a vault path below the root: \"" + path + L"\"");
        path = normal;
    }
    scenario_.events.push_back(event);
    return true;
}

// Gives a file its state and notes the line for Finish, since the workflows may be read later.
// `file` must be the index of a file already in the scenario; an index stays right when the list
// of files grows, which a pointer would not.
void DispatchSections::FileState(std::size_t file, const std::wstring& state, int line) {
    scenario_.files[file].workflowState = state;
    fileStates_.push_back({file, line});
}

// Looks through all workflows, so a name passes when one of them has it. Case is ignored.
bool DispatchSections::IsState(const std::wstring& name) const {
    for (const ScenarioWorkflow& workflow : scenario_.workflows)
        for (const std::wstring& state : workflow.states)
            if (SameText(state, name)) return true;
    return false;
}

bool DispatchSections::IsFolder(const std::wstring& path) const {
    return std::any_of(scenario_.folders.begin(), scenario_.folders.end(),
                       [&](const std::wstring& folder) { return SameText(folder, path); });
}

// Checks the file states first, then the actions, then the events, and stops at the first failure
// with *line set to where that item was read. After a success *line holds no result.
bool DispatchSections::Finish(int* line, std::wstring* problem) {
    for (const PendingFileState& pending : fileStates_) {
        if (!IsState(scenario_.files[pending.file].workflowState)) {
            *line = pending.line;
            *problem = L"state " + scenario_.files[pending.file].workflowState +
                       L" is not a state of any [workflow]";
            return false;
        }
    }
    for (ScenarioAction& action : scenario_.actions) {
        *line = action.line;
        if (!FinishAction(action, problem)) return false;
    }
    // Grows as the events are checked in file order, so an event may name a file that an earlier
    // add or copy creates, but not one that comes only later.
    std::vector<std::wstring> addedFiles;
    for (ScenarioEvent& event : scenario_.events) {
        *line = event.line;
        if (!FinishEvent(event, addedFiles, problem)) return false;
    }
    return true;
}

bool DispatchSections::FinishAction(ScenarioAction& action, std::wstring* problem) const {
    // The bits were set while the keys were read, so 0 means that nothing could ever start the
    // action.
    if (action.activation == 0)
        return Refuse(problem, L"action " + action.name + L" has neither a menu nor an \"on\" event");
    // An empty state is refused by the same test, as a workflow holds only states with names.
    if ((action.activation & Action::ActivationStateChange) && !IsState(action.state))
        return Refuse(problem, L"action " + action.name +
                                   L" reacts to a state change: its state = names no state of "
                                   L"a [workflow] (\"" +
                                   action.state + L"\")");
    if (!(action.activation & Action::ActivationStateChange) && !action.state.empty())
        return Refuse(problem, L"action " + action.name + L" has a state but no \"on = ... state change\"");
    // The administration takes a card variable's type from the vault, as the run does.
    for (ScenarioCommand& command : action.commands) {
        if (command.type != Cmd::TypeSetCardVar) continue;
        // Waits until now because the variables may stand below the action. The name must match
        // exactly, with its case, and the type found is written into the command.
        auto variable = std::find_if(scenario_.variables.begin(), scenario_.variables.end(),
                                     [&](const ScenarioVariable& v) { return v.name == command.variable; });
        if (variable == scenario_.variables.end())
            return Refuse(problem, L"action " + action.name + L" sets the card variable " + command.variable +
                                       L", which [variables] does not name");
        command.variableType = variable->type;
    }
    return true;
}

bool DispatchSections::FinishEvent(ScenarioEvent& event, std::vector<std::wstring>& addedFiles,
                                   std::wstring* problem) const {
    // A file counts as present when the scenario starts with it or an earlier event has added it.
    // The paths must be in normal form, since apart from case they are compared as they stand.
    auto isFile = [&](const std::wstring& path) {
        auto same = [&](const std::wstring& known) { return SameText(known, path); };
        return std::any_of(addedFiles.begin(), addedFiles.end(), same) ||
               std::any_of(scenario_.files.begin(), scenario_.files.end(),
                           [&](const ScenarioFile& file) { return same(file.vaultPath); });
    };
    using Kind = ScenarioEvent::Kind;
    // Runs before this event's own additions below, so a copy cannot name its own result as the
    // source. Folders are accepted only for a menu event, which can act on them.
    for (const std::wstring& path : event.paths) {
        const bool known = isFile(path) || (event.kind == Kind::Menu && IsFolder(path));
        if (!known)
            return Refuse(problem,
                          (event.kind == Kind::Menu ? L"item " : L"file ") + path + L" is not in the vault");
    }
    if (event.kind == Kind::Add) {
        std::wstring folder = NormalVaultPath(event.folder);
        if (folder.empty() || !IsFolder(folder))
            return Refuse(problem, L"folder " + event.folder + L" is not in the vault");
        // Replaces the written folder with its normal form, which the path noted in addedFiles is
        // then built from.
        event.folder = folder;
        const std::wstring relative = std::wstring(kFilesFolder) + L"\\" + event.source;
        // The content is read here, so a missing file is reported with the line of its event. The
        // message names only the path relative to the scenario's folder.
        HRESULT hr = ReadWholeFile(folder_ + L"\\" + relative, &event.content);
        if (FAILED(hr)) return Refuse(problem, L"cannot read " + relative + L": " + HresultText(hr));
        // Noted only once the content could be read. Adding "x.txt" to "\Docs" makes "\Docs\x.txt"
        // known to the events that follow.
        addedFiles.push_back(folder + L"\\" + event.source);
    }
    if (event.kind == Kind::Copy) {
        std::wstring folder = NormalVaultPath(event.folder);
        if (!IsFolder(folder)) return Refuse(problem, L"folder " + event.folder + L" is not in the vault");
        event.folder = folder;
        // The copy keeps the last name of its source: copying "\A\x.txt" to "\B" makes "\B\x.txt"
        // known to later events.
        addedFiles.push_back(folder + L"\\" + VaultName(event.paths[0]));
    }
    if (event.kind == Kind::ChangeState && !IsState(event.state))
        return Refuse(problem, L"state " + event.state + L" is not a state of any [workflow]");
    // Skipped when the event gave a command id, because its menu text is empty then. A text must
    // match the menu of an action, case ignored.
    if (event.kind == Kind::Menu && !event.menu.empty() &&
        std::none_of(scenario_.actions.begin(), scenario_.actions.end(),
                     [&](const ScenarioAction& action) { return SameText(action.menu, event.menu); }))
        return Refuse(problem, L"no action has the menu \"" + event.menu + L"\"");
    return true;
}

}  // namespace vaultsim
