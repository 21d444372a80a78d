#ifndef BRIXHOLD_TESTS_PROBE_COMMANDLINE_H
#define BRIXHOLD_TESTS_PROBE_COMMANDLINE_H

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

#endif
