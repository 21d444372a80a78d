#ifndef BRIXHOLD_TESTS_PROBE_BESIDEPROGRAM_H
#define BRIXHOLD_TESTS_PROBE_BESIDEPROGRAM_H

#include <windows.h>

#include <wchar.h>

// Builds the path of name in the running program's own folder. In UTF-16: the program
// may run in a folder whose name the ANSI code page cannot show.
inline bool PathBesideProgram(const wchar_t* name, wchar_t (&path)[MAX_PATH])
{
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    wchar_t* separator = wcsrchr(path, L'\\');
    const size_t nameSize = wcslen(name) + 1;
    if (separator == nullptr || nameSize > MAX_PATH - static_cast<size_t>(separator + 1 - path)) {
        return false;
    }
    wmemcpy(separator + 1, name, nameSize);
    return true;
}

#endif
