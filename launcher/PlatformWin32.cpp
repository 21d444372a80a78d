// The kernel services of Platform.h, passed to KERNEL32.

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string.h>
#include <wchar.h>

#include "launcher/Platform.h"
#include "plan/LaunchPlan.h"

static_assert(MaxPath == MAX_PATH, "plan buffers are MAX_PATH characters");
static_assert(Kernel::DetachedProcess == DETACHED_PROCESS, "creation flag value");
static_assert(Kernel::FileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY, "attribute value");
static_assert(Kernel::StartupUsesShowWindow == STARTF_USESHOWWINDOW && Kernel::ShowHide == SW_HIDE,
              "start-up record values");
static_assert(Kernel::AnsiCodePage == CP_ACP, "code page value");
static_assert(Kernel::DosBinary == SCS_DOS_BINARY && Kernel::WowBinary == SCS_WOW_BINARY &&
                  Kernel::PifBinary == SCS_PIF_BINARY,
              "binary types");
static_assert(Kernel::MaxLeadBytes == MAX_LEADBYTES, "lead-byte ranges of CPINFO");
static_assert(sizeof(wchar_t) == sizeof(WCHAR), "UTF-16 characters");
static_assert(Kernel::StdInputHandle == STD_INPUT_HANDLE &&
                  Kernel::StdOutputHandle == STD_OUTPUT_HANDLE,
              "standard handles");
static_assert(Kernel::WindowStationVisible == WSF_VISIBLE, "window station flag");
static_assert(Kernel::ShellNoCloseProcess == SEE_MASK_NOCLOSEPROCESS &&
                  Kernel::ShellNoAsync == SEE_MASK_NOASYNC && Kernel::ShellNoUi == SEE_MASK_FLAG_NO_UI,
              "shell start flags");
static_assert(Kernel::ShowNormal == SW_SHOWNORMAL, "show-window value");
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOA) == 68,
              "the 32-bit start-up record is 68 bytes");

namespace {

// A function of KERNEL32 that some Windows the launcher loads on lacks; null there.
// KERNEL32 is loaded in every process, so nothing is searched for or loaded.
FARPROC KernelFunction(const char* name)
{
    const HMODULE kernel = ::GetModuleHandleA("KERNEL32.DLL");
    return kernel == nullptr ? nullptr : ::GetProcAddress(kernel, name);
}

// The function pointer of the type its declaration gives it.
template <typename Function>
Function* Cast(FARPROC function)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(function));
}

// Loads the DLL name from the system directory, by its full path: given a bare name,
// Windows would look in the launcher's own folder first, where a medium could hold a
// DLL of that name. Null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    const size_t directoryLength = ::GetSystemDirectoryW(path, MAX_PATH);
    const size_t nameLength = wcslen(name);
    // The directory, a backslash, the name and the terminator must fit.
    if (directoryLength == 0 || directoryLength + nameLength + 2 > MAX_PATH) {
        return nullptr;
    }
    path[directoryLength] = L'\\';
    memcpy(path + directoryLength + 1, name, (nameLength + 1) * sizeof name[0]);
    return ::LoadLibraryW(path);
}

// Sets up COM on this thread as the shell asks of a caller of ShellExecuteEx, whose verbs
// may be carried out by extensions that need a single-threaded apartment, without OLE1's
// DDE. OLE32 is loaded for this only. Returns the CoUninitialize that ends it, or null
// where COM could not be set up; the shell is asked all the same.
decltype(::CoUninitialize)* InitializeComForShell()
{
    const HMODULE ole32 = LoadSystemLibrary(L"OLE32.DLL");
    if (ole32 == nullptr) {
        return nullptr;
    }
    const auto coInitializeEx = Cast<decltype(::CoInitializeEx)>(::GetProcAddress(ole32, "CoInitializeEx"));
    const auto coUninitialize = Cast<decltype(::CoUninitialize)>(::GetProcAddress(ole32, "CoUninitialize"));
    if (coInitializeEx == nullptr || coUninitialize == nullptr ||
        FAILED(coInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
        return nullptr;
    }
    return coUninitialize;
}

// The status the process ends with when its console is closed or interrupted.
UINT ExitCodeOnConsoleControl = 0;

// Runs on a thread of its own: the process ends there, whatever the main thread is
// waiting for.
BOOL WINAPI EndOnConsoleControl(DWORD /*controlType*/)
{
    ::ExitProcess(ExitCodeOnConsoleControl);
}

} // namespace

namespace Kernel {

unsigned long GetModuleFileNameA(Handle module, char* fileName, unsigned long size)
{
    return ::GetModuleFileNameA(static_cast<HMODULE>(module), fileName, size);
}

unsigned long GetModuleFileNameW(Handle module, wchar_t* fileName, unsigned long size)
{
    return ::GetModuleFileNameW(static_cast<HMODULE>(module), fileName, size);
}

int MultiByteToWideChar(unsigned int codePage, const char* text, int count,
                        wchar_t* wideText, int size)
{
    return ::MultiByteToWideChar(codePage, 0, text, count, wideText, size);
}

int WideCharToMultiByte(unsigned int codePage, const wchar_t* wideText, int count, char* text,
                        int size)
{
    const int length = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wideText, count,
                                             text, size, nullptr, nullptr);
    // UTF-8, which Windows 10 offers as the ANSI code page, takes no such flag: it has
    // every character, and no look-alikes to refuse.
    if (length == 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
        return ::WideCharToMultiByte(codePage, 0, wideText, count, text, size, nullptr, nullptr);
    }
    return length;
}

unsigned long GetShortPathNameW(const wchar_t* longPath, wchar_t* shortPath, unsigned long size)
{
    return ::GetShortPathNameW(longPath, shortPath, size);
}

bool GetCPInfo(unsigned int codePage, unsigned char (&leadByteRanges)[MaxLeadBytes])
{
    CPINFO info;
    if (::GetCPInfo(codePage, &info) == FALSE) {
        return false;
    }
    for (unsigned int i = 0; i < MaxLeadBytes; ++i) {
        leadByteRanges[i] = info.LeadByte[i];
    }
    return true;
}

bool GetFileAttributesA(const char* fileName, unsigned long* attributes)
{
    const DWORD found = ::GetFileAttributesA(fileName);
    if (found == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    *attributes = found;
    return true;
}

OptionalResult GetBinaryTypeA(const char* applicationName, unsigned long* binaryType)
{
    // Windows 9x lacks it.
    const auto getBinaryType = Cast<decltype(::GetBinaryTypeA)>(KernelFunction("GetBinaryTypeA"));
    if (getBinaryType == nullptr) {
        return OptionalResult::Missing;
    }
    DWORD type = 0;
    if (getBinaryType(applicationName, &type) == FALSE) {
        return OptionalResult::Failed;
    }
    *binaryType = type;
    return OptionalResult::Succeeded;
}

bool CreateProcessA(const char* applicationName, char* commandLine, bool inheritHandles,
                    unsigned long creationFlags, void* environment,
                    const char* currentDirectory, ProcessInformation* processInformation)
{
    // With dwFlags 0 Windows ignores the rest of the record: the new process gets the
    // default window placement, console title and standard handles.
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    PROCESS_INFORMATION created = {};
    if (::CreateProcessA(applicationName, commandLine, nullptr, nullptr,
                         inheritHandles ? TRUE : FALSE, creationFlags, environment,
                         currentDirectory, &startupInfo, &created) == FALSE) {
        return false;
    }
    processInformation->Process = created.hProcess;
    processInformation->Thread = created.hThread;
    return true;
}

OptionalResult ShellExecuteExA(const char* verb, const char* file, const char* parameters,
                               const char* directory, int show, unsigned long mask,
                               Handle* process, unsigned long* error)
{
    // Neither SHELL32 nor OLE32 is let go of: what the shell started on threads of its
    // own may still run in them, and the launcher ends right after.
    const HMODULE shell32 = LoadSystemLibrary(L"SHELL32.DLL");
    const auto shellExecuteEx = shell32 == nullptr ? nullptr
        : Cast<decltype(::ShellExecuteExA)>(::GetProcAddress(shell32, "ShellExecuteExA"));
    if (shellExecuteEx == nullptr) {
        return OptionalResult::Missing;
    }
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    const auto coUninitialize = InitializeComForShell();
    const bool started = shellExecuteEx(&info) != FALSE;
    *error = started ? 0 : ::GetLastError();
    if (coUninitialize != nullptr) {
        coUninitialize();
    }
    if (!started) {
        return OptionalResult::Failed;
    }
    *process = info.hProcess;
    return OptionalResult::Succeeded;
}

Handle GetStdHandle(unsigned long standardHandle)
{
    return ::GetStdHandle(standardHandle);
}

void GetStartupInfoA(unsigned long* flags, unsigned short* showWindow)
{
    STARTUPINFOA startupInfo = {};
    startupInfo.cb = sizeof startupInfo;
    ::GetStartupInfoA(&startupInfo);
    *flags = startupInfo.dwFlags;
    *showWindow = startupInfo.wShowWindow;
}

bool GetConsoleMode(Handle console, unsigned long* mode)
{
    DWORD consoleMode = 0;
    if (::GetConsoleMode(console, &consoleMode) == FALSE) {
        return false;
    }
    *mode = consoleMode;
    return true;
}

bool WriteConsoleW(Handle console, const wchar_t* text, unsigned long length)
{
    // A console may take less than it is given, and the rest then.
    while (length > 0) {
        DWORD written = 0;
        if (::WriteConsoleW(console, text, length, &written, nullptr) == FALSE || written == 0 ||
            written > length) {
            return false;
        }
        text += written;
        length -= written;
    }
    return true;
}

unsigned long FormatMessageW(unsigned long error, wchar_t* text, unsigned long size)
{
    // Language 0: the thread's language first, then the user's and the system's, so that
    // a description is found in the language the user reads, whichever is installed.
    return ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                FORMAT_MESSAGE_MAX_WIDTH_MASK,
                            nullptr, error, 0, text, size, nullptr);
}

Handle GetConsoleWindow()
{
    return ::GetConsoleWindow();
}

OptionalResult GetConsoleProcessList(unsigned long* processCount)
{
    // Windows 2000 and earlier lack it.
    const auto getConsoleProcessList =
        Cast<decltype(::GetConsoleProcessList)>(KernelFunction("GetConsoleProcessList"));
    if (getConsoleProcessList == nullptr) {
        return OptionalResult::Missing;
    }
    // Given too small a list, it tells the size needed: the number wanted.
    DWORD processes[1];
    const DWORD count = getConsoleProcessList(processes, 1);
    if (count == 0) {
        return OptionalResult::Failed;
    }
    *processCount = count;
    return OptionalResult::Succeeded;
}

OptionalResult GetProcessWindowStationFlags(unsigned long* flags)
{
    const HMODULE user32 = LoadSystemLibrary(L"USER32.DLL");
    if (user32 == nullptr) {
        return OptionalResult::Missing;
    }
    const auto getProcessWindowStation = Cast<decltype(::GetProcessWindowStation)>(
        ::GetProcAddress(user32, "GetProcessWindowStation"));
    const auto getUserObjectInformation = Cast<decltype(::GetUserObjectInformationW)>(
        ::GetProcAddress(user32, "GetUserObjectInformationW"));
    OptionalResult result = OptionalResult::Missing;
    USEROBJECTFLAGS objectFlags = {};
    DWORD needed = 0;
    if (getProcessWindowStation != nullptr && getUserObjectInformation != nullptr) {
        result = getUserObjectInformation(getProcessWindowStation(), UOI_FLAGS, &objectFlags,
                                          sizeof objectFlags, &needed) == FALSE
                     ? OptionalResult::Failed
                     : OptionalResult::Succeeded;
    }
    ::FreeLibrary(user32);
    if (result == OptionalResult::Succeeded) {
        *flags = objectFlags.dwFlags;
    }
    return result;
}

bool SetConsoleCtrlHandler(unsigned int exitCode)
{
    ExitCodeOnConsoleControl = exitCode;
    return ::SetConsoleCtrlHandler(EndOnConsoleControl, TRUE) != FALSE;
}

bool FlushConsoleInputBuffer(Handle consoleInput)
{
    return ::FlushConsoleInputBuffer(consoleInput) != FALSE;
}

bool ReadConsoleA(Handle consoleInput, char* buffer, unsigned long size, unsigned long* read)
{
    DWORD charactersRead = 0;
    if (::ReadConsoleA(consoleInput, buffer, size, &charactersRead, nullptr) == FALSE) {
        return false;
    }
    *read = charactersRead;
    return true;
}

unsigned long GetLastError()
{
    return ::GetLastError();
}

bool CloseHandle(Handle object)
{
    return ::CloseHandle(object) != FALSE;
}

} // namespace Kernel
