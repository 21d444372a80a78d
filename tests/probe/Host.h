#ifndef BRIXHOLD_TESTS_PROBE_HOST_H
#define BRIXHOLD_TESTS_PROBE_HOST_H

// For the test hosts that run a command line given after their own name.

#include <windows.h>

// The command line after the host's own name and the blanks that follow it.
inline char* CommandAfterProgramName()
{
    char* command = GetCommandLineA();
    if (*command == '"') {
        ++command;
        while (*command != '\0' && *command != '"') {
            ++command;
        }
        if (*command == '"') {
            ++command;
        }
    }
    while (*command != '\0' && *command != ' ' && *command != '\t') {
        ++command;
    }
    while (*command == ' ' || *command == '\t') {
        ++command;
    }
    return command;
}

// Waits for the process started, lets go of it and gives its exit status.
inline int ExitStatusOf(const PROCESS_INFORMATION& process)
{
    DWORD status = 103;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

#endif
