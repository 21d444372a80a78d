// Runs a command line on this host's console as the real-run tests need it, and ends
// with the command's exit status:
//   type-ahead  Alone on the console, with Enter already typed at it, as a user may press
//               keys while a program is starting: the command is started suspended, the
//               keys are put in the console's input, the host leaves the console, and the
//               command goes on.
//   no-window   On a console of its own that has no window (CREATE_NO_WINDOW), as some
//               programs start others.
//   hidden      Alone on the console, started with its window hidden (STARTF_USESHOWWINDOW,
//               SW_HIDE), as a script starts a program unseen: as with type-ahead, but
//               with no key typed.
// Usage: ConsoleHost.exe type-ahead|no-window|hidden COMMAND LINE...

#include <windows.h>

#include <string.h>

#include "tests/probe/Host.h"

namespace {

// Enter pressed and released, in the console's input.
bool TypeEnter()
{
    INPUT_RECORD enter[2] = {};
    for (int i = 0; i < 2; ++i) {
        enter[i].EventType = KEY_EVENT;
        enter[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
        enter[i].Event.KeyEvent.wRepeatCount = 1;
        enter[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        enter[i].Event.KeyEvent.uChar.AsciiChar = '\r';
    }
    DWORD written = 0;
    return WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), enter, 2, &written) != FALSE &&
           written == 2;
}

} // namespace

int main()
{
    char* const mode = CommandAfterProgramName();
    char* const command = AfterFirstWord(mode);
    const bool typeAhead = strncmp(mode, "type-ahead ", 11) == 0;
    const bool hidden = strncmp(mode, "hidden ", 7) == 0;
    if (!typeAhead && !hidden && strncmp(mode, "no-window ", 10) != 0) {
        return 101;
    }
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    if (hidden) {
        startupInfo.dwFlags = STARTF_USESHOWWINDOW;
        startupInfo.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process = {};
    // Started suspended, the command cannot run before the host has left the console.
    const bool leaves = typeAhead || hidden;
    const DWORD flags = leaves ? CREATE_SUSPENDED : CREATE_NO_WINDOW;
    if (CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                       &startupInfo, &process) == FALSE) {
        return 102;
    }
    if (leaves && ((typeAhead && !TypeEnter()) || FreeConsole() == FALSE ||
                   ResumeThread(process.hThread) == static_cast<DWORD>(-1))) {
        TerminateProcess(process.hProcess, 104);
    }
    return ExitStatusOf(process);
}
