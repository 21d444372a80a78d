// The kernel services of Platform.h, passed to KERNEL32.

#include <windows.h>

#include "launcher/Platform.h"
#include "plan/LaunchPlan.h"

static_assert(MaxPath == MAX_PATH, "plan buffers are MAX_PATH characters");
static_assert(Kernel::DetachedProcess == DETACHED_PROCESS, "creation flag value");
static_assert(Kernel::FileAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY, "attribute value");
static_assert(Kernel::AnsiCodePage == CP_ACP, "code page value");
static_assert(Kernel::DosBinary == SCS_DOS_BINARY && Kernel::WowBinary == SCS_WOW_BINARY &&
                  Kernel::PifBinary == SCS_PIF_BINARY,
              "binary types");
static_assert(Kernel::MaxLeadBytes == MAX_LEADBYTES, "lead-byte ranges of CPINFO");
static_assert(sizeof(wchar_t) == sizeof(WCHAR), "UTF-16 characters");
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
    return ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wideText, count, text, size,
                                 nullptr, nullptr);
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

bool FindFirstFileA(const char* fileName, Handle* find, unsigned long* attributes)
{
    // Of what the search finds, only the entry's attributes are looked at.
    WIN32_FIND_DATAA findData;
    *find = ::FindFirstFileA(fileName, &findData);
    if (*find == INVALID_HANDLE_VALUE) {
        return false;
    }
    *attributes = findData.dwFileAttributes;
    return true;
}

bool FindClose(Handle find)
{
    return ::FindClose(find) != FALSE;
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

unsigned long GetLastError()
{
    return ::GetLastError();
}

bool CloseHandle(Handle object)
{
    return ::CloseHandle(object) != FALSE;
}

} // namespace Kernel
