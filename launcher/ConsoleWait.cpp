#include "launcher/ConsoleWait.h"

#include <stdio.h>
#include <string.h>

#include "launcher/Platform.h"

namespace {

const char PromptForEnter[] = "Press Enter to close this window.\n";

// Started from Explorer (a double-click, AutoPlay, the Run dialog), the launcher gets a
// console window of its own, which closes when it ends. Started from a command prompt, a
// batch file or a script, it shares theirs, and they hold its output. So a user can be
// reading the failure in a window that closes with the launcher only when standard
// output and input are that console, the console has a window (a program started with
// CREATE_NO_WINDOW is alone on a console without one, where no one could press a key),
// the launcher is the only process attached to it, and its window station is the
// visible one, not a service's. A call this Windows lacks means no wait.
bool IsAloneOnConsoleWindow(Kernel::Handle output, Kernel::Handle input)
{
    unsigned long mode = 0;
    if (!Kernel::GetConsoleMode(output, &mode) || !Kernel::GetConsoleMode(input, &mode) ||
        Kernel::GetConsoleWindow() == nullptr) {
        return false;
    }
    unsigned long processes = 0;
    if (Kernel::GetConsoleProcessList(&processes) != Kernel::OptionalResult::Succeeded ||
        processes != 1) {
        return false;
    }
    unsigned long flags = 0;
    return Kernel::GetProcessWindowStationFlags(&flags) == Kernel::OptionalResult::Succeeded &&
           (flags & Kernel::WindowStationVisible) != 0;
}

// Reads what is typed until a line ends, or until the console is closed and reading fails.
void WaitForEnter(Kernel::Handle input)
{
    char typed[16];
    unsigned long read = 0;
    while (Kernel::ReadConsoleA(input, typed, sizeof typed, &read) && read > 0) {
        if (memchr(typed, '\r', read) != nullptr || memchr(typed, '\n', read) != nullptr) {
            return;
        }
    }
}

} // namespace

void KeepFailureOnScreen(int exitStatus)
{
    const Kernel::Handle output = Kernel::GetStdHandle(Kernel::StdOutputHandle);
    const Kernel::Handle input = Kernel::GetStdHandle(Kernel::StdInputHandle);
    if (!IsAloneOnConsoleWindow(output, input)) {
        return;
    }
    // Closing the window or pressing Ctrl+C ends the wait too, with the failure's status.
    Kernel::SetConsoleCtrlHandler(static_cast<unsigned int>(exitStatus));
    static_cast<void>(fputs(PromptForEnter, stdout));
    static_cast<void>(fflush(stdout));
    // Keys pressed before the prompt was shown do not answer it.
    Kernel::FlushConsoleInputBuffer(input);
    WaitForEnter(input);
}
