#ifndef BRIXHOLD_TESTS_PROBE_HOST_H
#define BRIXHOLD_TESTS_PROBE_HOST_H

// For the test hosts that run a command line given after their own name.

#include <windows.h>

// text after its first word, quoted or not, and the blanks that follow it.
inline char* AfterFirstWord(char* text)
{
    if (*text == '"') {
        ++text;
        while (*text != '\0' && *text != '"') {
            ++text;
        }
        if (*text == '"') {
            ++text;
        }
    }
    while (*text != '\0' && *text != ' ' && *text != '\t') {
        ++text;
    }
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    return text;
}

// The command line after the host's own name and the blanks that follow it.
inline char* CommandAfterProgramName()
{
    return AfterFirstWord(GetCommandLineA());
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
