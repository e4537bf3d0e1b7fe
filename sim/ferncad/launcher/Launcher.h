/*
 * The desktop launcher stand-in: the folder that a connected start finds (ORNAVEX.exe,
 * RIVIrerodiDevazuvi.exe and Nimbara.dat), and how its programs start FERNCAD.EXE connected.
 *
 *  1. `ORNAVEX.exe /regserver` writes the keys that the controller checks: HKLM
 *     "SOFTWARE\Merovan\ZOZAveduvezod\RIVIrerodiDevazuvi" "Path" = the launcher folder, and HKCU
 *     "Software\Merovan\ROZUZEROVOV\Servers\NIMBARA" "SpaceURL", "MyAppsURL", "RegistryURL" and
 *     "Tenant" (launcher.rgs). `ORNAVEX.exe /unregserver` removes them.
 *  2. The controller starts
 *         "<folder>\ORNAVEX.exe" -run "RIVIrerodiDevazuvi.exe" -object "-Url=... (the rest)
 *     with RIVIrerodiDevazuviExtraCommandLineArguments ("/BQdv" or "/RQdv") in its environment.
 *     ORNAVEX.exe starts the program that -run names, from its own folder, with everything from
 *     " -object" on, and ends (exit code 0; 2 when -run names no program of its folder).
 *  3. RIVIrerodiDevazuvi.exe starts the registered FERNCAD.EXE (LocalServer32 of the class of
 *     "FernCad.Application") as
 *         "<path>\FERNCAD.EXE" <extra arguments> -object "-Url=... (the rest)
 *     and ends (exit code 0; 2 when FERNCAD.EXE is not registered or does not start). The
 *     environment passes down the chain, so FERNCAD.EXE records which mode it got (Knobs.h).
 * Both programs log to the stand-in's Log file (Knobs.h) "started <command line>" and
 * "starting <command line of the child>".
 */
#pragma once

#include <string>

namespace ferncad::launcher {

// The part of this process's command line from " -object" on, as it was written; empty when
// there is none.
std::wstring ObjectArguments();

// Starts `commandLine` (inheriting the environment) and records it; false when it did not start.
bool StartChild(const std::wstring& commandLine);

}  // namespace ferncad::launcher
