// Runs a command line alone on this host's console with Enter already typed at it, as a
// user may press keys while a program is starting: the command is started suspended,
// the keys are put in the console's input, the host leaves the console, and the command
// goes on. Ends with the command's exit status.
// Usage: TypeAhead.exe COMMAND LINE...

#include <windows.h>

#include "tests/probe/Host.h"

int main()
{
    INPUT_RECORD enter[2] = {};
    for (int i = 0; i < 2; ++i) {
        enter[i].EventType = KEY_EVENT;
        enter[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
        enter[i].Event.KeyEvent.wRepeatCount = 1;
        enter[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        enter[i].Event.KeyEvent.uChar.AsciiChar = '\r';
    }
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, CommandAfterProgramName(), nullptr, nullptr, FALSE,
                       CREATE_SUSPENDED, nullptr, nullptr, &startupInfo, &process) == FALSE) {
        return 102;
    }
    DWORD written = 0;
    if (WriteConsoleInputA(GetStdHandle(STD_INPUT_HANDLE), enter, 2, &written) == FALSE ||
        written != 2 || FreeConsole() == FALSE || ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.hProcess, 104);
    }
    return ExitStatusOf(process);
}
