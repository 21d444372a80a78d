// A setup program that reads its command line as MEDIUM.md shows, with the example
// there, ReadSetupArguments, and writes what it read into arguments.txt beside itself,
// in UTF-8: "inf=PATH" and "source=PATH", a line each, or "not read"; then the command
// line, "command-line=LINE". The real runs start it as SETUP.EXE.

#include <windows.h>

#include <stdio.h>
#include <wchar.h>

#include "tests/ReadSetupArguments.h"
#include "tests/probe/BesideProgram.h"

namespace {

// text in UTF-8, "unknown" when it does not fit.
const char* Utf8(const wchar_t* text, char (&utf8)[4 * MAX_PATH])
{
    return WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, static_cast<int>(sizeof utf8),
                               nullptr, nullptr) == 0
               ? "unknown"
               : utf8;
}

// Writes text into the file name beside the program.
bool WriteBesideProgram(const wchar_t* name, const char* text)
{
    wchar_t path[MAX_PATH] = L"";
    if (!PathBesideProgram(name, path)) {
        return false;
    }
    FILE* file = _wfopen(path, L"wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = fputs(text, file) >= 0;
    return fclose(file) == 0 && written;
}

} // namespace

int main()
{
    wchar_t infPath[MAX_PATH];
    wchar_t sourceDir[MAX_PATH];
    static char first[4 * MAX_PATH];
    static char second[4 * MAX_PATH];
    static char commandLine[4 * MAX_PATH];
    static char record[12 * MAX_PATH + 64];
    const bool read = ReadSetupArguments(GetCommandLineW(), infPath, sourceDir, MAX_PATH) != 0;
    Utf8(GetCommandLineW(), commandLine);
    const int length = read ? snprintf(record, sizeof record, "inf=%s\nsource=%s\ncommand-line=%s\n",
                                       Utf8(infPath, first), Utf8(sourceDir, second), commandLine)
                            : snprintf(record, sizeof record, "not read\ncommand-line=%s\n",
                                       commandLine);
    if (length < 0 || static_cast<size_t>(length) >= sizeof record ||
        !WriteBesideProgram(L"arguments.txt", record)) {
        return 2;
    }
    return read ? 0 : 1;
}
