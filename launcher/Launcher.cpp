#include "launcher/Launcher.h"

#include <stdio.h>
#include <string.h>

#include "plan/LaunchPlan.h"
#include "launcher/ConsoleWait.h"
#include "launcher/ElevatedStart.h"
#include "launcher/ModulePath.h"
#include "launcher/Platform.h"

namespace {

// The prefix stays "Brixhold.exe: " whatever name the launcher was started under.
const char MessageNoModuleFileName[] = "Brixhold.exe: Failed to get the module file name\n";
const char MessageModuleFileNameNotValid[] = "Brixhold.exe: Module file name not valid\n";
const char MessageModuleFileNameTooLong[] = "Brixhold.exe: Module file name too long\n";
const char MessageInfNotFound[] = "Brixhold.exe: INF %s not found.\n";
const char MessageRunFailed[] = "Brixhold.exe: Failed to run: %s, Error Code: %d\n";

const int ExitSuccess = 0;
const int ExitFailure = 1;

// ERROR_FILE_NOT_FOUND: what Windows reports when it finds no program to start.
const int ErrorFileNotFound = 2;
// ERROR_BAD_PATHNAME: a path Windows cannot take as it is.
const unsigned long ErrorBadPathName = 161;

// Ends a failure once its line is printed: the line is flushed at once, so that it is
// written out in full however the process ends, and kept on screen where the launcher
// has a console window of its own. The run fails whether or not the line could be
// written: there is nowhere else to report it.
int FailureReported()
{
    static_cast<void>(fflush(stdout));
    KeepFailureOnScreen(ExitFailure);
    return ExitFailure;
}

// Print one of the messages above, filled in, and give the failure status for the entry
// routine to end with.
int ReportFailure(const char* message)
{
    static_cast<void>(fputs(message, stdout));
    return FailureReported();
}

int ReportFailure(const char* format, const char* text)
{
    static_cast<void>(printf(format, text));
    return FailureReported();
}

int ReportFailure(const char* format, const char* text, int number)
{
    static_cast<void>(printf(format, text, number));
    return FailureReported();
}

// Whether an entry of that name is there, and its attributes; nothing is opened or read.
bool FindEntry(const char* path, unsigned long* attributes)
{
    Kernel::Handle find = nullptr;
    if (!Kernel::FindFirstFileA(path, &find, attributes)) {
        return false;
    }
    Kernel::FindClose(find);
    return true;
}

// Any entry of that name passes, file or directory.
bool InfFileExists(const char* infPath)
{
    unsigned long attributes = 0;
    return FindEntry(infPath, &attributes);
}

// Only a file passes. A setup program started by name (see SetupApplicationName) that
// is not beside the launcher would be looked for in the current directory and along the
// search path, and whatever SETUP.EXE was found there would start.
bool SetupProgramExists(const char* setupPath)
{
    unsigned long attributes = 0;
    return FindEntry(setupPath, &attributes) &&
           (attributes & Kernel::FileAttributeDirectory) == 0;
}

// The setup program is started by its full path, so that Windows starts exactly the file
// found beside the launcher and searches for none. A DOS or 16-bit Windows program can
// only be started by name, and so can any where the system cannot tell the kind: null,
// and Windows takes SETUP.EXE, the first token of the command line. A file that is no
// program is started by its path, and Windows says so.
const char* SetupApplicationName(const LaunchPlan& plan)
{
    unsigned long binaryType = 0;
    switch (Kernel::GetBinaryTypeA(plan.SetupPath, &binaryType)) {
    case Kernel::OptionalResult::Missing:
        return nullptr;
    case Kernel::OptionalResult::Failed:
        return plan.SetupPath;
    case Kernel::OptionalResult::Succeeded:
        break;
    }
    const bool startedByName = binaryType == Kernel::DosBinary ||
                               binaryType == Kernel::WowBinary ||
                               binaryType == Kernel::PifBinary;
    return startedByName ? nullptr : plan.SetupPath;
}

// By name, Windows looks for SETUP.EXE along a list of directories separated by ';',
// the launcher's first, where SetupProgramExists has found it. A ';' in the launcher's
// directory would split it, and a SETUP.EXE in the current directory, along the search
// path or in a folder named by a piece of the split could start instead. No byte of a
// double-byte character is a ';'.
bool CanStartByName(const LaunchPlan& plan)
{
    return strchr(plan.SourceDir, ';') == nullptr;
}

// The setup program runs in the source directory without the launcher's console; it
// inherits none of the launcher's handles but does get its environment. The command line
// is the same however it is started. One that needs administrator rights is started
// again through Windows' consent prompt; a DOS or 16-bit one, started by name, never
// needs them. On failure *error holds the platform's error number, read before anything
// else can change it.
bool StartSetup(LaunchPlan* plan, Kernel::ProcessInformation* process, unsigned long* error)
{
    const char* const applicationName = SetupApplicationName(*plan);
    if (applicationName == nullptr && !CanStartByName(*plan)) {
        *error = ErrorBadPathName;
        return false;
    }
    if (Kernel::CreateProcessA(applicationName, plan->CommandLine, false,
                               Kernel::DetachedProcess, nullptr, plan->SourceDir, process)) {
        return true;
    }
    *error = Kernel::GetLastError();
    return *error == ErrorElevationRequired && applicationName != nullptr &&
           StartElevated(*plan, &process->Process, error);
}

// The launcher does not wait for the setup program: it lets go of whichever of its
// handles it was given, the thread's first.
void LetGoOf(const Kernel::ProcessInformation& process)
{
    if (process.Thread != nullptr) {
        Kernel::CloseHandle(process.Thread);
    }
    if (process.Process != nullptr) {
        Kernel::CloseHandle(process.Process);
    }
}

} // namespace

int RunLauncher()
{
    char modulePath[MaxPath];
    const unsigned long length = Kernel::GetModuleFileNameA(nullptr, modulePath, MaxPath);
    if (length == 0) {
        return ReportFailure(MessageNoModuleFileName);
    }

    LaunchPlan plan;
    switch (BuildLaunchPlanFromModulePath(modulePath, length, &plan)) {
    case LaunchPlanResult::Built:
        break;
    case LaunchPlanResult::NoSeparator:
    case LaunchPlanResult::NamedSetupProgram:
    case LaunchPlanResult::TrimmedFolderName:
    case LaunchPlanResult::NotInCodePage:
        return ReportFailure(MessageModuleFileNameNotValid);
    case LaunchPlanResult::TooLong:
        return ReportFailure(MessageModuleFileNameTooLong);
    }

    if (!InfFileExists(plan.InfPath)) {
        return ReportFailure(MessageInfNotFound, plan.InfPath);
    }
    // Reported as Windows would report a start that found no program.
    if (!SetupProgramExists(plan.SetupPath)) {
        return ReportFailure(MessageRunFailed, plan.CommandLine, ErrorFileNotFound);
    }

    Kernel::ProcessInformation process = {};
    unsigned long error = 0;
    if (!StartSetup(&plan, &process, &error)) {
        // Shown as a signed decimal, the form in which users and scripts know the message.
        return ReportFailure(MessageRunFailed, plan.CommandLine, static_cast<int>(error));
    }
    LetGoOf(process);
    return ExitSuccess;
}
