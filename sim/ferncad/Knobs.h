/*
 * How a test makes the CAD application stand-in (FERNCAD.EXE) misbehave, and how it reads what
 * the stand-in was started with and what it did.
 *
 * The whole sequence:
 *  1. Installing. `FERNCAD.EXE /regserver` registers the stand-in as an installed Fernhold 2024
 *     (the classes FernCad.Application.32 and FernCad.Application, the type library, the setup,
 *     product, start-up add-in and export-settings keys; see ferncad.rgs and install.rgs);
 *     `/unregserver` removes it. `launcher\ORNAVEX.exe /regserver` installs the desktop launcher
 *     beside it (launcher/Launcher.h).
 *  2. Arming knobs. Before the stand-in starts, the test writes values under HKEY_CURRENT_USER
 *     "Software\FernCad Stand-in" (kKnobKey), or passes them on the stand-in's command line as
 *     "-Name" or "-Name=value"; the command line wins over the registry. Knobs reach a stand-in
 *     that the controller or the launcher starts through the registry only. The knobs:
 *         Log            text   file to which every stand-in process appends its record (below)
 *         NeverRegister  number not 0: never enter the running-object table
 *         RegisterDelay  number milliseconds to wait after the start before entering it
 *         Revision       text   what RevisionNumber answers instead of "32.3"
 *         RefuseExit     number not 0: ExitApplication answers S_OK and changes nothing
 *         ExitAtStart    number not 0: end (exit code 0) at once after the start is recorded
 *         FailMacroCalls number the next that many macro calls, in this process or a later one,
 *                        fail as calls (E_FAIL) without running anything, as a call into a
 *                        busy application can; each counts the value down when it is made
 *         LauncherStays  number not 0: ORNAVEX.exe keeps running after it started its child, as
 *                        the real launcher does, until it is ended
 *         Printers       text   the printers the application knows, separated by ";" (default:
 *                        the print system's, as the add-in's print pages list them: Windows'
 *                        default printer first, then the others in the spooler's order; none
 *                        while the print system is not running, see scripts/printers.sh); the
 *                        first is every document's printer at the start, and a document refuses
 *                        any other (its Printer reads back the one it had)
 *         PrintFolder    text   folder of the print records that Extension.PrintOut writes
 *                        ("<document file name>.print.txt", OutputFiles.h); default: beside the
 *                        document
 *         Timing         text   file to which every process appends a line of its own time at
 *                        its end (step 4); for the benchmarks, off by default
 *  3. Running. The stand-in records its start, creates its main frame "Fernhold CAD", offers its
 *     class object when COM started it ("-Embedding") and enters the running-object table
 *     (unless a knob says otherwise); the exit call or closing the frame ends it. Macro
 *     files make it do things: directives/DirectiveMacro.h tells the directives, among them
 *     the misbehaving ones (fail with an error code, show a dialog that waits for Enter, Escape
 *     or WM_CLOSE, grow the working set, crash with exit code 5, hang).
 *  4. Reading. With a Log file set, every process appends UTF-8 lines "<program> <pid>: <what>":
 *         FERNCAD.EXE 1234: started "C:\x\FERNCAD.EXE" /B
 *         FERNCAD.EXE 1234: mode background, connected no, extra arguments ""
 *         FERNCAD.EXE 1234: start-up add-ins on: <subkey paths joined by ", ", or none>
 *         FERNCAD.EXE 1234: registered Fernhold_PID_1234 and Fernhold_LaunchComplete_PID_1234
 *         FERNCAD.EXE 1234: macro C:\t\TFR1.fhb by RunMacroEx: ran 0, error 2
 *         FERNCAD.EXE 1234: dialog "Drevane" answered Escape
 *         FERNCAD.EXE 1234: exiting
 *     The mode is background (/B, /BQdv), regression (/R, /RQdv) or interactive (neither);
 *     connected is yes when the launcher started it (-object on its command line); the extra
 *     arguments are the launcher's environment variable RIVIrerodiDevazuviExtraCommandLineArguments
 *     as the stand-in inherited it. Other lines: "not registering" (NeverRegister), "registering
 *     in <n> ms" (RegisterDelay), "exiting at start" (ExitAtStart), "exit refused" (RefuseExit);
 *     "macro <file> by <call>: call failed" (FailMacroCalls);
 *     "opened <file>", "cannot open <file>: <why>", "saved <file>", "printed <document> to
 *     <file>", "closed <file>", "grew the working set by <n> MiB", "crashing", "hanging";
 *     "ended" after the last message. The Timing file gets one line from every process that
 *     ran as the application and ended by itself (a terminated one writes none):
 *         FERNCAD.EXE 1234: served 250 calls, busy 812.500 ms; made 83 calls, 95.100 ms;
 *         between 40.000 ms; thread cpu 700.000 ms; process cpu 1234.000 ms
 *     (one line): busy is the time its main thread spent serving calls from other processes,
 *     the work they started included; made counts its calls into other processes (the events)
 *     and the time it waited in them; between is the rest of the time from its first call to its
 *     last; thread cpu is the main thread's CPU time over the same span, process cpu the whole
 *     process's over its life (CallMeter.h). The launcher's programs log "started
 *     <command line>" and "starting <child>"; ORNAVEX.exe logs "staying" when LauncherStays
 *     keeps it running.
 *  5. Cleaning up. The test deletes kKnobKey (and its Log file) when it is done.
 */
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ferncad {

inline constexpr const wchar_t* kKnobKey = L"Software\\FernCad Stand-in";
inline constexpr const wchar_t* kDefaultRevision = L"32.3";

struct Knobs {
    std::wstring log;
    bool neverRegister = false;
    DWORD registerDelayMs = 0;
    std::wstring revision = kDefaultRevision;
    bool refuseExit = false;
    bool exitAtStart = false;
    bool launcherStays = false;
    std::vector<std::wstring> printers;  // ReadKnobs fills in the print system's
    std::wstring printFolder;
    std::wstring timing;
};

// The knobs of kKnobKey, then those of `arguments` (the command line without the program).
Knobs ReadKnobs(const std::vector<std::wstring>& arguments);

// The printers of the print system as the spooler lists them to the add-in's pages (local and
// connected), Windows' default printer first: the Printers knob's default.
std::vector<std::wstring> PrintSystemPrinters();

// Whether the macro call being made is to fail: true when FailMacroCalls is above 0, after
// counting it down. Read at each call rather than at the start, so that the count holds over
// restarts.
bool TakeFailingMacroCall();

}  // namespace ferncad
