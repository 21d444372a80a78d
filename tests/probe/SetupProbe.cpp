// A stand-in for SETUP.EXE in the real-run tests: it writes down what it was given.
//
// It writes probe.txt beside its own executable: its command line, the arguments a
// program that reads argv gets from it, as the C runtime splits it (arguments) and as
// CommandLineToArgvW does (wide-arguments), each followed by "|", its current directory,
// and that directory's long form (current-directory-long), whether it has a console,
// what its standard handles are, the start-up record it got, the value of
// BRIXHOLD_PROBE_TOKEN, and what it could read through the handle that
// BRIXHOLD_PROBE_INHERITED names, if any. The wide arguments, the long directory and the
// title of the start-up record are in UTF-8, the rest in the ANSI code page. It then
// writes a line to each standard handle, so that a test can see whether any of them
// reaches the launcher's output. When BRIXHOLD_PROBE_WAIT_FOR names a file, it then waits
// for that file before writing probe-done.txt.

#include <windows.h>

#include <shellapi.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tests/probe/BesideProgram.h"

namespace {

const char* HandleKind(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr) {
        return "null";
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return "invalid";
    }
    switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
        return "character";
    case FILE_TYPE_DISK:
        return "disk";
    case FILE_TYPE_PIPE:
        return "pipe";
    default:
        return "unknown";
    }
}

// GetConsoleWindow is no help: a console without a window, as under Wine without a
// display, has none. The process list of a console names at least its caller.
bool HasConsole()
{
    DWORD processes[4];
    return GetConsoleProcessList(processes, 4) != 0;
}

// What the probe can read through the handle whose value BRIXHOLD_PROBE_INHERITED gives
// (as printf's %p writes it), or why it read nothing: a handle to a file of the test's token when the
// probe inherited it. The same value may name some other object of the probe's, so only
// what is read counts; a file other than the token's reads as something else. Reading
// never blocks on a disk file, and nothing else is tried.
const char* ReadThroughInheritedHandle(char (&text)[64])
{
    char value[32] = "";
    if (GetEnvironmentVariableA("BRIXHOLD_PROBE_INHERITED", value, sizeof value) == 0) {
        return "none";
    }
    HANDLE handle = nullptr;
    if (sscanf(value, "%p", &handle) != 1 || GetFileType(handle) != FILE_TYPE_DISK) {
        return "not a file";
    }
    DWORD read = 0;
    if (ReadFile(handle, text, sizeof text - 1, &read, nullptr) == FALSE) {
        return "unreadable";
    }
    text[read] = '\0';
    return text;
}

// text in UTF-8, "unknown" when it does not fit.
const char* Utf8(const wchar_t* text, char (&utf8)[4 * MAX_PATH])
{
    return WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, static_cast<int>(sizeof utf8),
                               nullptr, nullptr) == 0
               ? "unknown"
               : utf8;
}

// The long form of the current directory: whatever form the probe was started in, the
// directory it runs in.
const char* LongCurrentDirectory(char (&utf8)[4 * MAX_PATH])
{
    wchar_t directory[MAX_PATH];
    wchar_t longDirectory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    const DWORD longLength = GetLongPathNameW(directory, longDirectory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || longLength == 0 || longLength >= MAX_PATH) {
        return "unknown";
    }
    return Utf8(longDirectory, utf8);
}

// Writes text to the file name beside the probe, complete or not at all: it appears
// under its name only once written.
bool WriteBesideProbe(const wchar_t* name, const char* text)
{
    wchar_t temporary[MAX_PATH] = L"";
    wchar_t path[MAX_PATH] = L"";
    if (!PathBesideProgram(L"probe.tmp", temporary) || !PathBesideProgram(name, path)) {
        return false;
    }
    FILE* file = _wfopen(temporary, L"wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = fputs(text, file) >= 0;
    if (fclose(file) != 0 || !written) {
        return false;
    }
    return MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// The arguments of argc and argv, each followed by "|"; "unknown" when they do not fit.
const char* JoinedArguments(int argc, char** argv, char (&joined)[4 * MAX_PATH])
{
    size_t length = 0;
    for (int i = 0; i < argc; ++i) {
        const int written = snprintf(joined + length, sizeof joined - length, "%s|", argv[i]);
        if (written < 0 || static_cast<size_t>(written) >= sizeof joined - length) {
            return "unknown";
        }
        length += static_cast<size_t>(written);
    }
    return joined;
}

// CommandLineToArgvW from SHELL32, loaded by its full path with what it needs from the
// system directory: linked by name, it would bring in DLLs of the medium's folder, where
// the real runs plant some, and the probe would not start.
decltype(CommandLineToArgvW)* LoadCommandLineToArgvW()
{
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH - 12);
    if (length == 0 || length >= MAX_PATH - 12) {
        return nullptr;
    }
    wcscpy(path + length, L"\\SHELL32.DLL");
    const HMODULE shell32 = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return shell32 == nullptr ? nullptr
        : reinterpret_cast<decltype(CommandLineToArgvW)*>(
              reinterpret_cast<void*>(GetProcAddress(shell32, "CommandLineToArgvW")));
}

// The arguments CommandLineToArgvW finds in the command line, in UTF-8, each followed by
// "|".
const char* WideArguments(char (&joined)[4 * MAX_PATH])
{
    const auto commandLineToArgvW = LoadCommandLineToArgvW();
    int count = 0;
    wchar_t** arguments = commandLineToArgvW == nullptr ? nullptr : commandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return "unknown";
    }
    size_t length = 0;
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) {
        static char utf8[4 * MAX_PATH];
        const char* argument = Utf8(arguments[i], utf8);
        const int written = snprintf(joined + length, sizeof joined - length, "%s|", argument);
        fits = written >= 0 && static_cast<size_t>(written) < sizeof joined - length;
        length += fits ? static_cast<size_t>(written) : 0;
    }
    LocalFree(arguments);
    return fits ? joined : "unknown";
}

void WriteToStandardHandle(DWORD which, const char* text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, directory);
    char token[MAX_PATH] = "";
    GetEnvironmentVariableA("BRIXHOLD_PROBE_TOKEN", token, MAX_PATH);

    STARTUPINFOW startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    GetStartupInfoW(&startupInfo);
    static char title[4 * MAX_PATH];
    char inheritedText[64];
    const char* inherited = ReadThroughInheritedHandle(inheritedText);
    static char longDirectory[4 * MAX_PATH];
    static char arguments[4 * MAX_PATH];
    static char wideArguments[4 * MAX_PATH];

    static char record[18 * MAX_PATH + 256];
    const int length = snprintf(record, sizeof record,
             "command-line=%s\narguments=%s\nwide-arguments=%s\n"
             "current-directory=%s\ncurrent-directory-long=%s\nconsole=%s\n"
             "stdin=%s\nstdout=%s\nstderr=%s\n"
             "startup-flags=%lu\nshow-window=%u\ntitle=%s\n"
             "token=%s\ninherited-handle=%s\n",
             GetCommandLineA(), JoinedArguments(argc, argv, arguments), WideArguments(wideArguments),
             directory, LongCurrentDirectory(longDirectory),
             HasConsole() ? "yes" : "no",
             HandleKind(STD_INPUT_HANDLE), HandleKind(STD_OUTPUT_HANDLE),
             HandleKind(STD_ERROR_HANDLE), startupInfo.dwFlags, startupInfo.wShowWindow,
             startupInfo.lpTitle == nullptr ? "(null)" : Utf8(startupInfo.lpTitle, title),
             token, inherited);
    if (length < 0 || static_cast<size_t>(length) >= sizeof record ||
        !WriteBesideProbe(L"probe.txt", record)) {
        return 2;
    }
    WriteToStandardHandle(STD_OUTPUT_HANDLE, "probe wrote to its standard output\r\n");
    WriteToStandardHandle(STD_ERROR_HANDLE, "probe wrote to its standard error\r\n");

    char waitFor[MAX_PATH] = "";
    if (GetEnvironmentVariableA("BRIXHOLD_PROBE_WAIT_FOR", waitFor, MAX_PATH) == 0) {
        return 0;
    }
    while (GetFileAttributesA(waitFor) == INVALID_FILE_ATTRIBUTES) {
        Sleep(20);
    }
    return WriteBesideProbe(L"probe-done.txt", "released\n") ? 0 : 2;
}
