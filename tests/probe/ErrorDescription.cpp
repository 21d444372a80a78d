// Prints Windows' description of an error number, as FormatMessageW gives it from the
// system's messages in the user's language, in UTF-8, for the real-run tests to compare
// with what the launcher shows on a console. Exits with 1 when Windows has none.
// Usage: ErrorDescription.exe NUMBER

#include <windows.h>

#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    const DWORD error = strtoul(argv[1], nullptr, 10);
    wchar_t description[1024];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, description, 1024, nullptr);
    char utf8[4096];
    const int bytes = length == 0 ? 0
        : WideCharToMultiByte(CP_UTF8, 0, description, static_cast<int>(length), utf8,
                              sizeof utf8, nullptr, nullptr);
    DWORD written = 0;
    if (bytes <= 0 || WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8, static_cast<DWORD>(bytes),
                                &written, nullptr) == FALSE) {
        return 1;
    }
    return 0;
}
