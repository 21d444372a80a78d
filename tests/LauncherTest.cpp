#include "launcher/Launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "plan/LaunchPlan.h"
#include "tests/KernelDouble.h"

namespace {

struct LauncherRun {
    int Status;
    std::string Output;
};

// The release options of a launcher as released by default: unbound, any SETUP.EXE
// beside it starts, and the paths of the setup program's command line unquoted; and of
// one that quotes them.
const ReleaseOptions DefaultRelease = {nullptr, false};
const ReleaseOptions QuotedPaths = {nullptr, true};

LauncherRun RunAgainst(const KernelScript& script, const ReleaseOptions& options = DefaultRelease)
{
    ResetKernel(script);
    testing::internal::CaptureStdout();
    const int status = RunLauncher(options);
    const std::string output = testing::internal::GetCapturedStdout();
    return LauncherRun{status, output};
}

using Calls = std::vector<std::string>;
// Characters of a code page, each with its bytes.
using CodePageCharacters = std::vector<std::pair<wchar_t, std::string>>;

const char GetModuleFileNameCall[] = "GetModuleFileNameA(null, 260)";
const char GetModuleFileNameWideCall[] = "GetModuleFileNameW(null, 260)";
const char GetCodePageCall[] = "GetCPInfo(0)";

std::string ConvertBackCall(const std::string& modulePath)
{
    return "MultiByteToWideChar(0, \"" + modulePath + "\", " +
           std::to_string(modulePath.size()) + ", 260)";
}

// The calls of a run, calls after its first: those that take the launcher's folder out
// of the DLL search before anything may load a DLL (here on Windows 10, where they can).
Calls AfterDllSearch(const Calls& calls)
{
    Calls run = {"GetVersion() -> 10.0", "SetDefaultDllDirectories(0x800) -> succeeded"};
    run.insert(run.end(), calls.begin(), calls.end());
    return run;
}

// The calls that then read the launcher's own path, check it and learn the code page.
Calls PathCalls(const std::string& modulePath)
{
    return AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall, ConvertBackCall(modulePath),
                           GetCodePageCall});
}

std::string AttributesCall(const std::string& path, const std::string& result)
{
    return "GetFileAttributesA(\"" + path + "\") -> " + result;
}

// The only way the launcher may start the setup program, as the double logs it; the
// application name is quoted, or null.
std::string CreateProcessCall(const std::string& applicationName, const std::string& infPath,
                              const std::string& sourceDir, const std::string& result)
{
    return "CreateProcessA(" + applicationName + ", \"SETUP.EXE -i " + infPath + " -s " +
           sourceDir + "\", inherit false, flags 8, environment null, directory \"" +
           sourceDir + "\") -> " + result;
}

// The calls up to the start: the path, the INF file and the setup program found, a
// 32-bit program, started by its full path.
Calls CallsUpToStart(const Calls& pathCalls, const std::string& directory,
                     const std::string& sourceDir, const std::string& createProcessResult)
{
    Calls calls = pathCalls;
    const std::string setupPath = directory + "\\SETUP.EXE";
    const Calls searches = {
        AttributesCall(directory + "\\BRIXHOLD.INF", "file"), AttributesCall(setupPath, "file"),
        "GetBinaryTypeA(\"" + setupPath + "\") -> 0",
        CreateProcessCall("\"" + setupPath + "\"", directory + "\\BRIXHOLD.INF", sourceDir,
                          createProcessResult)};
    calls.insert(calls.end(), searches.begin(), searches.end());
    return calls;
}

Calls StartedCalls(const Calls& pathCalls, const std::string& directory,
                   const std::string& sourceDir)
{
    Calls calls = CallsUpToStart(pathCalls, directory, sourceDir, "process#1, thread#2");
    calls.insert(calls.end(), {"CloseHandle(thread#2)", "CloseHandle(process#1)"});
    return calls;
}

// "C:\ddd...d", a directory of the given length.
std::string DirectoryOfLength(size_t length)
{
    return "C:\\" + std::string(length - 3, 'd');
}

KernelScript ModuleFileName(const std::string& path,
    ModuleFileNameTruncation truncation = ModuleFileNameTruncation::Terminated)
{
    KernelScript script;
    script.ModuleFileName = path;
    script.Truncation = truncation;
    return script;
}

// Code page 932 (Japanese): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC. Its katakana
// SO, FU, TO are 0x83 0x5C, 0x83 0x74, 0x83 0x67: the second byte of SO is a backslash's.
KernelScript InJapaneseCodePage(const std::string& path)
{
    KernelScript script = ModuleFileName(path);
    script.LeadByteRanges = {0x81, 0x9F, 0xE0, 0xFC};
    return script;
}
const char KatakanaSoFuTo[] = "\x83\x5C\x83\x74\x83\x67";

struct StartCase {
    const char* Name;
    KernelScript Script;
    Calls ExpectedCalls;
};

TEST(RunLauncher, StartsSetupDetachedInTheSourceDirAndLetsGoOfIt)
{
    const std::string deepest = DirectoryOfLength(114);
    const std::string longest = deepest + "\\" + std::string(144, 'f');
    const std::string cafe = "C:\\CAF\xC9\\BRIXHOLD.EXE";
    KernelScript noWideCalls = ModuleFileName("D:\\PKG\\BRIXHOLD.EXE");
    noWideCalls.WideCallsMissing = true;
    const std::string japaneseName = "C:\\PKG\\" + std::string(KatakanaSoFuTo) + ".exe";
    // Whatever GetCPInfo left in its buffer when it failed, the path is read as single
    // bytes: the second byte of SO is a backslash.
    KernelScript codePageUnknown = InJapaneseCodePage(japaneseName);
    codePageUnknown.CodePageUnknown = true;
    const std::string japaneseDirectory = "C:\\" + std::string(KatakanaSoFuTo);
    const StartCase cases[] = {
        {"deep directory", ModuleFileName("D:\\PKG\\DISK1\\BRIXHOLD.EXE"),
         StartedCalls(PathCalls("D:\\PKG\\DISK1\\BRIXHOLD.EXE"), "D:\\PKG\\DISK1", "D:\\PKG\\DISK1")},
        // At a drive root the setup program runs in the root, not the drive's current
        // directory; the launcher's own name does not matter.
        {"drive root", ModuleFileName("M:\\Brixhold.exe"),
         StartedCalls(PathCalls("M:\\Brixhold.exe"), "M:", "M:\\")},
        {"longest directory", ModuleFileName(deepest + "\\BRIXHOLD.EXE"),
         StartedCalls(PathCalls(deepest + "\\BRIXHOLD.EXE"), deepest, deepest)},
        // Every path shorter than the buffer is used: 259 characters fill it but for the
        // terminator.
        {"longest path", ModuleFileName(longest), StartedCalls(PathCalls(longest), deepest, deepest)},
        // A character of the code page beyond ASCII converts back to the real path.
        {"high ANSI", ModuleFileName(cafe), StartedCalls(PathCalls(cafe), "C:\\CAF\xC9", "C:\\CAF\xC9")},
        // Without wide calls there is nothing to compare the path with.
        {"no wide calls", noWideCalls,
         StartedCalls(AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall, GetCodePageCall}),
                      "D:\\PKG", "D:\\PKG")},
        {"code page unknown: single bytes", codePageUnknown,
         StartedCalls(PathCalls(japaneseName), "C:\\PKG\\\x83", "C:\\PKG\\\x83")},
        // The code page's lead bytes reach the plan: no character is cut in half.
        {"double-byte name", InJapaneseCodePage(japaneseName),
         StartedCalls(PathCalls(japaneseName), "C:\\PKG", "C:\\PKG")},
        {"double-byte directory", InJapaneseCodePage(japaneseDirectory + "\\BRIXHOLD.EXE"),
         StartedCalls(PathCalls(japaneseDirectory + "\\BRIXHOLD.EXE"), japaneseDirectory,
                      japaneseDirectory)},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(0, run.Status);
        EXPECT_EQ("", run.Output);
        EXPECT_EQ(c.ExpectedCalls, KernelCalls());
        EXPECT_EQ(Calls(), OpenHandles());
    }
}

struct BinaryTypeCase {
    const char* Name;
    Kernel::OptionalResult Result;
    unsigned long BinaryType;
    const char* ApplicationName; // as the double logs it
};

// A program Windows can start by its path gets it, so that no search can reach another
// SETUP.EXE; a DOS or 16-bit Windows program, and any where the system cannot tell the
// kind, gets none and is started by name. A file that is no program gets its path, and
// Windows reports it.
TEST(RunLauncher, StartsTheSetupProgramByItsPathUnlessWindowsStartsItOnlyByName)
{
    const char* const setupPath = "\"D:\\PKG\\DISK1\\SETUP.EXE\"";
    const BinaryTypeCase cases[] = {
        {"32-bit", Kernel::OptionalResult::Succeeded, 0, setupPath},
        {"64-bit", Kernel::OptionalResult::Succeeded, 6, setupPath},
        {"POSIX", Kernel::OptionalResult::Succeeded, 4, setupPath},
        {"OS/2", Kernel::OptionalResult::Succeeded, 5, setupPath},
        {"16-bit Windows", Kernel::OptionalResult::Succeeded, 2, "null"},
        {"DOS", Kernel::OptionalResult::Succeeded, 1, "null"},
        {"PIF", Kernel::OptionalResult::Succeeded, 3, "null"},
        {"GetBinaryTypeA missing", Kernel::OptionalResult::Missing, 0, "null"},
        {"no program", Kernel::OptionalResult::Failed, 0, setupPath},
    };
    for (const BinaryTypeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        KernelScript script;
        script.BinaryTypeResult = c.Result;
        script.SetupBinaryType = c.BinaryType;
        const LauncherRun run = RunAgainst(script);
        EXPECT_EQ(0, run.Status);
        EXPECT_EQ("", run.Output);
        ASSERT_LE(3U, KernelCalls().size());
        const std::string createProcess = KernelCalls()[KernelCalls().size() - 3];
        EXPECT_EQ(CreateProcessCall(c.ApplicationName, "D:\\PKG\\DISK1\\BRIXHOLD.INF",
                                    "D:\\PKG\\DISK1", "process#1, thread#2"),
                  createProcess);
    }
}

struct FailureCase {
    const char* Name;
    KernelScript Script;
    std::string ExpectedOutput;
    Calls ExpectedCalls;
};

KernelScript ModuleFileNameFails()
{
    KernelScript script;
    script.ModuleFileNameFails = true;
    return script;
}

// A path that the code page could not show: Windows holds realPath.
KernelScript NotTheRealPath(const std::string& path, const std::wstring& realPath)
{
    KernelScript script = ModuleFileName(path);
    script.RealModuleFileName = realPath;
    return script;
}

KernelScript WithoutWideCalls(KernelScript script)
{
    script.WideCallsMissing = true;
    return script;
}

KernelScript ConversionFails()
{
    KernelScript script;
    script.ConversionFails = true;
    return script;
}

KernelScript Entries(Entry inf, Entry setup)
{
    KernelScript script;
    script.Inf = inf;
    script.Setup = setup;
    return script;
}

// SETUP.EXE there, but its attributes not to be read (ERROR_ACCESS_DENIED).
KernelScript SetupUnreachable()
{
    KernelScript script = Entries(Entry::File, Entry::Absent);
    script.SetupError = 5;
    return script;
}

// SETUP.EXE of the given kind, in a directory with a ';'.
KernelScript SetupBesideSemicolon(Kernel::OptionalResult result, unsigned long binaryType)
{
    KernelScript script = ModuleFileName("D:\\m;1\\BRIXHOLD.EXE");
    script.BinaryTypeResult = result;
    script.SetupBinaryType = binaryType;
    return script;
}

KernelScript StartFails(unsigned long error)
{
    KernelScript script;
    script.CreateProcessSucceeds = false;
    script.LastError = error;
    return script;
}

// A start failing in a directory of 114 characters, the longest the command line holds,
// with the number that takes the most characters as a signed decimal.
KernelScript LongestStartFailing()
{
    KernelScript script = StartFails(0x80000000UL);
    script.ModuleFileName = DirectoryOfLength(114) + "\\BRIXHOLD.EXE";
    return script;
}

const char DefaultPath[] = "D:\\PKG\\DISK1\\BRIXHOLD.EXE";
const char DefaultDirectory[] = "D:\\PKG\\DISK1";

Calls Then(Calls calls, const Calls& more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// How many of the calls logged are to the function named.
std::ptrdiff_t CallsTo(const char* function)
{
    const std::string prefix = std::string(function) + "(";
    return std::count_if(KernelCalls().begin(), KernelCalls().end(),
                         [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// The calls of a run whose start failed: the error number is read at once, and then
// nothing else is called.
Calls FailedStartCalls(const std::string& lastError)
{
    return Then(CallsUpToStart(PathCalls(DefaultPath), DefaultDirectory, DefaultDirectory, "failed"),
                {"GetLastError() -> " + lastError});
}

std::string FailedStartOutput(const std::string& errorCode)
{
    return "Brixhold.exe: Failed to run: SETUP.EXE -i D:\\PKG\\DISK1\\BRIXHOLD.INF -s "
           "D:\\PKG\\DISK1, Error Code: " + errorCode + "\n";
}

// After a failure's message: standard output is no console (here, a test's capture),
// which gets the message's bytes, and nothing more.
Calls NotOnAConsoleCalls()
{
    return {"GetStdHandle(STD_OUTPUT_HANDLE) -> output", "GetConsoleMode(output) -> failed"};
}

TEST(RunLauncher, ReportsEachFailureAndStopsThere)
{
    const std::string notValid = "Brixhold.exe: Module file name not valid\n";
    const std::string tooLong = "Brixhold.exe: Module file name too long\n";
    const std::string cutShort = DirectoryOfLength(114) + "\\" + std::string(300, 'f');
    const std::string cutInFolder = DirectoryOfLength(53) + "\\" + std::string(250, 'f') + "\\BRIXHOLD.EXE";
    const std::string infFound = AttributesCall(std::string(DefaultDirectory) + "\\BRIXHOLD.INF", "file");
    const Calls infMissing = {AttributesCall(std::string(DefaultDirectory) + "\\BRIXHOLD.INF", "failed"),
                              "GetLastError() -> 2"};
    const std::string setupSearch = std::string(DefaultDirectory) + "\\SETUP.EXE";
    const std::string semicolonRefusal =
        "Brixhold.exe: Failed to run: SETUP.EXE -i D:\\m;1\\BRIXHOLD.INF -s D:\\m;1, Error Code: 161\n";
    const Calls semicolonSearches = Then(PathCalls("D:\\m;1\\BRIXHOLD.EXE"),
        {AttributesCall("D:\\m;1\\BRIXHOLD.INF", "file"), AttributesCall("D:\\m;1\\SETUP.EXE", "file")});
    const FailureCase cases[] = {
        {"no module file name", ModuleFileNameFails(),
         "Brixhold.exe: Failed to get the module file name\n", AfterDllSearch({GetModuleFileNameCall})},
        {"no backslash", ModuleFileName("C:/PKG/BRIXHOLD.EXE"), notValid,
         PathCalls("C:/PKG/BRIXHOLD.EXE")},
        {"launcher named SETUP.EXE", ModuleFileName("D:\\PKG\\setup.exe"), notValid,
         PathCalls("D:\\PKG\\setup.exe")},
        // Windows would drop the blank: the setup program would run in "D:\t".
        {"folder name ending in a blank", ModuleFileName("D:\\t \\BRIXHOLD.EXE"), notValid,
         PathCalls("D:\\t \\BRIXHOLD.EXE")},
        // 260 characters or more: beyond every buffer, the real path's too.
        {"real path too long", NotTheRealPath("B:\\PKG\\BRIXHOLD.EXE", L"B:\\PKG\\BRIXHOLD.EXE" + std::wstring(250, L'x')),
         tooLong, AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall})},
        {"path cut short", ModuleFileName(cutShort), tooLong,
         AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall})},
        {"path cut short, unterminated",
         ModuleFileName(cutShort, ModuleFileNameTruncation::Unterminated), tooLong,
         AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall})},
        // Cut and terminated, the path names some folder above the launcher's.
        {"path cut short, no wide calls", WithoutWideCalls(ModuleFileName(cutInFolder)), tooLong,
         AfterDllSearch({GetModuleFileNameCall, GetModuleFileNameWideCall})},
        {"INF absent", Entries(Entry::Absent, Entry::File),
         "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.\n",
         Then(PathCalls(DefaultPath), infMissing)},
        // The INF file is reported first when both are missing.
        {"INF and setup program absent", Entries(Entry::Absent, Entry::Absent),
         "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.\n",
         Then(PathCalls(DefaultPath), infMissing)},
        // Without its own SETUP.EXE the launcher starts none, and says so as Windows would.
        {"setup program absent", Entries(Entry::File, Entry::Absent), FailedStartOutput("2"),
         Then(PathCalls(DefaultPath), {infFound, AttributesCall(setupSearch, "failed"), "GetLastError() -> 2"})},
        // What kept the check from the entry is what the message names.
        {"setup program not to be reached", SetupUnreachable(), FailedStartOutput("5"),
         Then(PathCalls(DefaultPath), {infFound, AttributesCall(setupSearch, "failed"), "GetLastError() -> 5"})},
        {"setup program a directory", Entries(Entry::File, Entry::Directory), FailedStartOutput("2"),
         Then(PathCalls(DefaultPath), {infFound, AttributesCall(setupSearch, "directory")})},
        // By name, Windows would split the directory at the ';' and look elsewhere.
        {"DOS program in a directory with a ';'", SetupBesideSemicolon(Kernel::OptionalResult::Succeeded, 1),
         semicolonRefusal, Then(semicolonSearches, {"GetBinaryTypeA(\"D:\\m;1\\SETUP.EXE\") -> 1"})},
        {"kind unknown in a directory with a ';'", SetupBesideSemicolon(Kernel::OptionalResult::Missing, 0),
         semicolonRefusal, Then(semicolonSearches, {"GetBinaryTypeA(\"D:\\m;1\\SETUP.EXE\") -> missing"})},
        {"setup program not started", StartFails(2), FailedStartOutput("2"), FailedStartCalls("2")},
        // Shown as a signed decimal, as the message always has.
        {"error number with the top bit set", StartFails(0x80070005UL),
         FailedStartOutput("-2147024891"), FailedStartCalls("2147942405")},
        // The longest message: the longest command line and the longest number.
        {"longest message", LongestStartFailing(),
         "Brixhold.exe: Failed to run: SETUP.EXE -i " + DirectoryOfLength(114) + "\\BRIXHOLD.INF -s " +
             DirectoryOfLength(114) + ", Error Code: -2147483648\n",
         Then(CallsUpToStart(PathCalls(DirectoryOfLength(114) + "\\BRIXHOLD.EXE"), DirectoryOfLength(114),
                             DirectoryOfLength(114), "failed"),
              {"GetLastError() -> 2147483648"})},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ(c.ExpectedOutput, run.Output);
        EXPECT_EQ(Then(c.ExpectedCalls, NotOnAConsoleCalls()), KernelCalls());
        EXPECT_EQ(Calls(), OpenHandles());
    }
}

// A start that needs administrator rights, refused with 740, and the shell's start that
// follows it, with its result.
KernelScript ElevationRequired(Kernel::OptionalResult shellResult, unsigned long shellError = 0)
{
    KernelScript script = StartFails(740);
    script.ShellExecuteResult = shellResult;
    script.ShellError = shellError;
    return script;
}

// The shell's start of SETUP.EXE in directory with the "runas" verb: the same program by
// its full path, the parameters of the command line, the window shown normally, the
// process handle asked for, the start completed before the call returns, no message box.
std::string ShellStartCall(const std::string& directory, const std::string& sourceDir,
                           const std::string& result)
{
    return "ShellExecuteExA(\"runas\", \"" + directory + "\\SETUP.EXE\", \"-i " + directory +
           "\\BRIXHOLD.INF -s " + sourceDir + "\", directory \"" + sourceDir +
           "\", show 1, mask 0x540) -> " + result;
}

struct ElevationCase {
    const char* Name;
    KernelScript Script;
    std::string ExpectedOutput; // empty: started
    Calls ExpectedCalls;
};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The looks at a drive ("M:") and at the path of a file on it, with their results.
std::string DosDeviceCall(const std::string& drive, const std::string& result)
{
    return "QueryDosDeviceW(\"" + drive + "\", 260) -> " + result;
}

std::string DriveTypeCall(const std::string& drive, unsigned int type)
{
    return "GetDriveTypeW(\"" + drive + "\\\") -> " + std::to_string(type);
}

std::string UniversalNameCall(const std::string& path, const std::string& result)
{
    return "WNetGetUniversalNameW(\"" + path + "\", 260) -> " + result;
}

const char LocalDisk[] = R"("\Device\HarddiskVolume1")";
const unsigned int FixedDrive = 3;  // DRIVE_FIXED
const unsigned int RemoteDrive = 4; // DRIVE_REMOTE

// The look at the drive the launcher lies on before a start through the shell: its real
// path, and what the drive stands for, a local disk.
Calls LocalDriveCalls(const std::string& drive)
{
    return {GetModuleFileNameWideCall, DosDeviceCall(drive, LocalDisk), DriveTypeCall(drive, FixedDrive)};
}

// The calls of a run in directory up to a start refused with 740, and the look at its
// drive, a local disk.
Calls RefusedForRights(const std::string& modulePath, const std::string& directory,
                       const std::string& sourceDir)
{
    return Then(CallsUpToStart(PathCalls(modulePath), directory, sourceDir, "failed"),
                Then({"GetLastError() -> 740"}, LocalDriveCalls(modulePath.substr(0, 2))));
}

// Refused with 740, the setup program is started once more through the shell, which asks
// the user for consent first. Its process handle, if any, is let go of; its failure is
// reported as any failed start's, with the shell's error number, and where the shell
// cannot be had, with 740.
TEST(RunLauncher, StartsASetupProgramThatNeedsAdministratorRightsThroughTheShell)
{
    const std::string directory = DefaultDirectory;
    const Calls refused = RefusedForRights(DefaultPath, directory, directory);
    KernelScript noProcess = ElevationRequired(Kernel::OptionalResult::Succeeded);
    noProcess.ShellGivesProcess = false;
    // At a drive root the directory is the root, and the INF path has one backslash.
    KernelScript driveRoot = ElevationRequired(Kernel::OptionalResult::Succeeded);
    driveRoot.ModuleFileName = "M:\\Brixhold.exe";
    const ElevationCase cases[] = {
        {"consent given", ElevationRequired(Kernel::OptionalResult::Succeeded), "",
         Then(refused, {ShellStartCall(directory, directory, "process#1"), "CloseHandle(process#1)"})},
        {"no process handle from the shell", noProcess, "",
         Then(refused, {ShellStartCall(directory, directory, "null")})},
        {"drive root", driveRoot, "",
         Then(RefusedForRights("M:\\Brixhold.exe", "M:", "M:\\"),
              {ShellStartCall("M:", "M:\\", "process#1"), "CloseHandle(process#1)"})},
        // ERROR_CANCELLED
        {"consent declined", ElevationRequired(Kernel::OptionalResult::Failed, 1223),
         FailedStartOutput("1223"),
         Then(refused, Then({ShellStartCall(directory, directory, "failed, error 1223, hInstApp 0")}, NotOnAConsoleCalls()))},
        {"the shell's start failing", ElevationRequired(Kernel::OptionalResult::Failed, 5),
         FailedStartOutput("5"),
         Then(refused, Then({ShellStartCall(directory, directory, "failed, error 5, hInstApp 0")}, NotOnAConsoleCalls()))},
        {"no shell", ElevationRequired(Kernel::OptionalResult::Missing), FailedStartOutput("740"),
         Then(refused, Then({ShellStartCall(directory, directory, "missing")}, NotOnAConsoleCalls()))},
    };
    for (const ElevationCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(c.ExpectedOutput.empty() ? 0 : 1, run.Status);
        EXPECT_EQ(c.ExpectedOutput, run.Output);
        EXPECT_EQ(c.ExpectedCalls, KernelCalls());
        EXPECT_EQ(Calls(), OpenHandles());
    }
}

// Any other failure of the start is reported as it is, and a DOS or 16-bit program,
// started by name, never goes through the shell: neither asks it for anything.
TEST(RunLauncher, GoesThroughTheShellOnlyWhenTheStartNeedsAdministratorRights)
{
    const unsigned long errors[] = {2, 5, 193, 1223, 741};
    for (const unsigned long error : errors) {
        SCOPED_TRACE(error);
        const LauncherRun run = RunAgainst(StartFails(error));
        EXPECT_EQ(FailedStartOutput(std::to_string(error)), run.Output);
        EXPECT_EQ(Then(FailedStartCalls(std::to_string(error)), NotOnAConsoleCalls()), KernelCalls());
    }

    KernelScript dos = ElevationRequired(Kernel::OptionalResult::Succeeded);
    dos.SetupBinaryType = 1; // SCS_DOS_BINARY
    const LauncherRun run = RunAgainst(dos);
    EXPECT_EQ(FailedStartOutput("740"), run.Output);
    EXPECT_EQ(0, CallsTo("ShellExecuteExA"));
}

// A launcher whose path Windows holds as realPath, which GetModuleFileNameA gives as
// modulePath, and whose short form is shortPath (empty: the long form, as on a volume
// that keeps no short names).
KernelScript RealPath(const std::string& modulePath, const std::wstring& realPath,
                      const std::wstring& shortPath = std::wstring())
{
    KernelScript script = NotTheRealPath(modulePath, realPath);
    script.ShortModuleFileName = shortPath;
    return script;
}

KernelScript ShortPathFails(KernelScript script)
{
    script.ShortPathFails = true;
    return script;
}

// "Диск 1" (disk 1), "Установка" (setup): Cyrillic, which the code page lacks.
const wchar_t Disk1[] = L"\x0414\x0438\x0441\x043A 1";
const wchar_t SetupName[] = L"\x0423\x0441\x0442\x0430\x043D\x043E\x0432\x043A\x0430";
// "Łódź": the code page has ó, and GetModuleFileNameA gives look-alikes for Ł and ź.
const wchar_t Lodz[] = L"\x0141\x00F3\x0064\x017A";

std::string Repeated(const std::string& text, size_t count)
{
    std::string repeated;
    for (size_t i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

// Code page 932 (Japanese) as far as these paths need it: the kanji HYOU and the katakana
// SO, whose second bytes are a backslash's. GetModuleFileNameA gives the first 259 bytes
// of a longer path, cut inside a character or not, as it comes: "C:\" and 60 kanji,
// holding a launcher named with 70 katakana, are 138 characters of UTF-16 and 268 bytes
// in the code page, cut inside the 68th katakana.
KernelScript InCodePage(const CodePageCharacters& characters,
                        const std::wstring& directory, const std::wstring& name,
                        const std::wstring& shortPath)
{
    const std::wstring realPath = directory + L"\\" + name;
    KernelScript script;
    script.CodePageCharacters = characters;
    std::string bytes;
    for (const wchar_t c : realPath) {
        std::string character(1, static_cast<char>(c));
        for (const auto& known : characters) {
            character = known.first == c ? known.second : character;
        }
        bytes += character;
    }
    script.ModuleFileName = bytes.substr(0, MaxPath - 1);
    script.RealModuleFileName = realPath;
    script.ShortModuleFileName = shortPath;
    return script;
}

KernelScript InCodePage932(const std::wstring& directory, const std::wstring& name,
                           const std::wstring& shortPath)
{
    KernelScript script = InCodePage({{L'\x8868', "\x95\x5C"}, {L'\x30BD', "\x83\x5C"}},
                                     directory, name, shortPath);
    script.LeadByteRanges = {0x81, 0x9F, 0xE0, 0xFC};
    return script;
}

// UTF-8 as the ANSI code page, which Windows 10 offers: no lead bytes, and HYOU in three
// bytes.
KernelScript InUtf8(const std::wstring& directory, const std::wstring& name,
                    const std::wstring& shortPath = std::wstring())
{
    return InCodePage({{L'\x8868', "\xE8\xA1\xA8"}}, directory, name, shortPath);
}

struct FormCase {
    const char* Name;
    KernelScript Script;
    std::string ExpectedOutput;    // empty: the setup program starts
    std::string ExpectedDirectory; // of a start: that of the form the launcher went by
    bool ShortPathAsked;
};

// The setup program started in directory, by its full path, and let go of.
void ExpectStartedIn(const std::string& directory)
{
    const Calls& calls = KernelCalls();
    ASSERT_LE(3U, calls.size());
    EXPECT_EQ(CreateProcessCall("\"" + directory + "\\SETUP.EXE\"", directory + "\\BRIXHOLD.INF",
                                directory, "process#1, thread#2"),
              calls[calls.size() - 3]);
    EXPECT_EQ(Calls(), OpenHandles());
}

// A start in the expected directory, or the expected message before any search; either
// way GetShortPathNameW asked as expected.
void ExpectFormCase(const FormCase& c)
{
    const LauncherRun run = RunAgainst(c.Script);
    EXPECT_EQ(c.ExpectedOutput, run.Output);
    EXPECT_EQ(c.ExpectedOutput.empty() ? 0 : 1, run.Status);
    EXPECT_EQ(c.ShortPathAsked ? 1 : 0, CallsTo("GetShortPathNameW"));
    if (c.ExpectedOutput.empty()) {
        ExpectStartedIn(c.ExpectedDirectory);
    } else {
        EXPECT_EQ(0, CallsTo("GetFileAttributesA"));
    }
}

// The launcher goes by the path GetModuleFileNameA gives when that is the real one and
// its plan fits; otherwise by the first form of the real path whose directory and name
// the code page shows and whose plan fits: the long directory with the long name, then
// with the short name, then the short directory. Failing those, a path that did not fit
// is too long, one the code page cannot show not valid.
TEST(RunLauncher, GoesByAFormOfItsRealPathThatTheCodePageShowsAndThatFits)
{
    const std::string notValid = "Brixhold.exe: Module file name not valid\n";
    const std::string tooLong = "Brixhold.exe: Module file name too long\n";
    const std::string deep = DirectoryOfLength(130);
    const std::wstring deepWide(deep.begin(), deep.end());
    const std::wstring deepShort = L"C:\\DDDDDD~1";
    const std::wstring inDisk1 = std::wstring(L"V:\\") + Disk1 + L"\\BRIXHOLD.EXE";
    const std::wstring inLodz = std::wstring(L"B:\\") + Lodz + L"\\BRIXHOLD.EXE";
    const std::wstring lossyDeep = std::wstring(L"V:\\") + Disk1 + L"\\" + std::wstring(110, L'd');
    // "V:\" and two Hangul syllables, which code page 932 lacks, holding SO.exe.
    KernelScript japaneseName = InCodePage932(L"V:\\\xD55C\xAD6D", L"\x30BD.exe", L"V:\\____~MVE\\\x30BD.exe");
    japaneseName.ModuleFileName = "V:\\??\\\x83\x5C.exe";
    const FormCase cases[] = {
        {"directory not in the code page: its short form",
         RealPath("V:\\???? 1\\BRIXHOLD.EXE", inDisk1, L"V:\\____~MVE\\BRIXHOLD.EXE"),
         "", "V:\\____~MVE", true},
        {"directory of look-alikes: its short form",
         RealPath("B:\\Lodz\\BRIXHOLD.EXE", inLodz, L"B:\\LODZ~1\\BRIXHOLD.EXE"),
         "", "B:\\LODZ~1", true},
        {"name not in the code page: the long directory kept",
         RealPath("C:\\My Setup Disk\\?????????.exe", std::wstring(L"C:\\My Setup Disk\\") + SetupName + L".exe", L"C:\\MYSETU~1\\________~1.EXE"),
         "", "C:\\My Setup Disk", true},
        {"directory too long: its short form",
         RealPath(deep + "\\BRIXHOLD.EXE", deepWide + L"\\BRIXHOLD.EXE", deepShort + L"\\BRIXHOLD.EXE"),
         "", "C:\\DDDDDD~1", true},
        {"cut inside a double-byte character: the short directory with the long name",
         InCodePage932(L"C:\\" + std::wstring(60, L'\x8868'), std::wstring(70, L'\x30BD') + L".exe",
                       L"C:\\____~ABC\\____~DEF.EXE"),
         "", "C:\\____~ABC", true},
        // The long name would fit with the short directory, but the long directory is
        // kept, with the short name.
        {"name too long for the path: its short form, the long directory kept",
         InCodePage932(L"C:\\" + std::wstring(50, L'\x8868'), std::wstring(80, L'\x30BD') + L".exe",
                       L"C:\\____~1\\____~2.EXE"),
         "", "C:\\" + Repeated("\x95\x5C", 50), true},
        // The forms are read by characters of the code page: the second byte of SO in
        // the name is no backslash.
        {"double-byte name in a directory not in the code page", japaneseName, "", "V:\\____~MVE", true},
        // A short form as long as the long one is still another form.
        {"short form of the same length",
         RealPath("V:\\Lodz1234\\BRIXHOLD.EXE", std::wstring(L"V:\\") + Lodz + L"1234\\BRIXHOLD.EXE",
                  L"V:\\ODZ123~1\\BRIXHOLD.EXE"),
         "", "V:\\ODZ123~1", true},
        {"path a proper prefix of the real one",
         RealPath("C:\\PKG\\DISK", L"C:\\PKG\\DISK1\\BRIXHOLD.EXE"), "", "C:\\PKG\\DISK1", true},
        {"path longer than the real one",
         RealPath("B:\\PKG\\BRIXHOLD.EXE", L"B:\\PKG\\BRIXHOLD.EX"), "", "B:\\PKG", true},
        {"directory not in the code page, no short names",
         RealPath("V:\\???? 1\\BRIXHOLD.EXE", inDisk1), notValid, "", true},
        {"directory not in the code page, GetShortPathNameW failing",
         ShortPathFails(RealPath("V:\\???? 1\\BRIXHOLD.EXE", inDisk1)),
         notValid, "", true},
        {"directory of look-alikes, no short names",
         RealPath("B:\\Lodz\\BRIXHOLD.EXE", inLodz), notValid, "", true},
        {"name not in the code page, no short names",
         RealPath("B:\\PKG\\LAUNCH?", L"B:\\PKG\\LAUNCH\x0414"), notValid, "", true},
        {"short form not in the code page",
         RealPath("V:\\???? 1\\BRIXHOLD.EXE", inDisk1, L"V:\\\x0414~1\\BRIXHOLD.EXE"),
         notValid, "", true},
        // Too long for the buffer: GetShortPathNameW tells the size it needs, and what
        // is in the buffer is no path.
        {"short form longer than the buffer",
         RealPath("V:\\???? 1\\BRIXHOLD.EXE", inDisk1,
                  L"V:\\____~MVE\\" + std::wstring(300, L'S')),
         notValid, "", true},
        {"short form too long",
         RealPath("V:\\???? 1\\" + std::string(110, 'd') + "\\BRIXHOLD.EXE", lossyDeep + L"\\BRIXHOLD.EXE",
                  L"V:\\____~MVE\\" + std::wstring(110, L'd') + L"\\BRIXHOLD.EXE"),
         tooLong, "", true},
        {"directory too long, no short names", ModuleFileName(deep + "\\BRIXHOLD.EXE"), tooLong, "", true},
        {"directory too long, GetShortPathNameW failing",
         ShortPathFails(ModuleFileName(deep + "\\BRIXHOLD.EXE")), tooLong, "", true},
        {"directory too long, no wide calls",
         WithoutWideCalls(ModuleFileName(deep + "\\BRIXHOLD.EXE")), tooLong, "", false},
        {"no conversion back", ConversionFails(), notValid, "", true},
        // Windows drops the blank; the short form might name the folder beside it.
        {"folder name ending in a blank, not in the code page",
         RealPath("V:\\???? 1 \\BRIXHOLD.EXE", std::wstring(L"V:\\") + Disk1 + L" \\BRIXHOLD.EXE", L"V:\\____~MVE\\BRIXHOLD.EXE"),
         notValid, "", true},
        // In UTF-8 a UTF-16 character takes up to three bytes: 40 kanji fit 114 UTF-16
        // characters but not 114 bytes, and 200 are longer than twice the buffer.
        {"UTF-8: directory too long in bytes, its short form",
         InUtf8(L"C:\\" + std::wstring(40, L'\x8868'), L"BRIXHOLD.EXE", L"C:\\____~1\\BRIXHOLD.EXE"),
         "", "C:\\____~1", true},
        {"UTF-8: directory of 600 bytes, its short form",
         InUtf8(L"C:\\" + std::wstring(200, L'\x8868'), L"BRIXHOLD.EXE", L"C:\\____~1\\BRIXHOLD.EXE"),
         "", "C:\\____~1", true},
        {"UTF-8: directory of 600 bytes, no short names",
         InUtf8(L"C:\\" + std::wstring(200, L'\x8868'), L"BRIXHOLD.EXE"), tooLong, "", true},
        {"UTF-8: name of 600 bytes, no short names",
         InUtf8(L"C:\\PKG", std::wstring(200, L'\x8868') + L".exe"), tooLong, "", true},
        {"launcher named SETUP.EXE in a folder not in the code page",
         RealPath("V:\\???? 1\\SETUP.EXE", std::wstring(L"V:\\") + Disk1 + L"\\SETUP.EXE", L"V:\\____~MVE\\SETUP.EXE"),
         notValid, "", true},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectFormCase(c);
    }
}

// The calls that convert a part of the real path to the code page and back.
Calls FormCalls(const std::wstring& part, const std::string& converted)
{
    return {"WideCharToMultiByte(0, \"" + Utf8(part) + "\", " + std::to_string(part.size()) + ", 779)",
            ConvertBackCall(converted)};
}

// Every call, in order, of a start through the short form of a directory.
TEST(RunLauncher, ReadsTheFormsOfItsRealPathThenStarts)
{
    const std::wstring directory = std::wstring(L"V:\\") + Disk1;
    RunAgainst(RealPath("V:\\???? 1\\BRIXHOLD.EXE", directory + L"\\BRIXHOLD.EXE",
                        L"V:\\____~MVE\\BRIXHOLD.EXE"));
    Calls pathCalls = PathCalls("V:\\???? 1\\BRIXHOLD.EXE");
    pathCalls = Then(pathCalls, FormCalls(directory, "V:\\???? 1"));
    pathCalls = Then(pathCalls, FormCalls(L"BRIXHOLD.EXE", "BRIXHOLD.EXE"));
    pathCalls.push_back("GetShortPathNameW(\"" + Utf8(directory) +
                        "\\BRIXHOLD.EXE\", 260) -> \"V:\\____~MVE\\BRIXHOLD.EXE\"");
    pathCalls = Then(pathCalls, FormCalls(L"V:\\____~MVE", "V:\\____~MVE"));
    pathCalls = Then(pathCalls, FormCalls(L"BRIXHOLD.EXE", "BRIXHOLD.EXE"));
    EXPECT_EQ(StartedCalls(pathCalls, "V:\\____~MVE", "V:\\____~MVE"), KernelCalls());
}

// A launcher that needs administrator rights at modulePath, beside a mapped drive M: of
// the share \\HOST\SHARE and the subst drives given, each with its target.
KernelScript OnLogonDrives(const std::string& modulePath,
                           const std::map<std::wstring, std::wstring>& substDrives = {})
{
    KernelScript script = ElevationRequired(Kernel::OptionalResult::Succeeded);
    script.ModuleFileName = modulePath;
    script.NetworkDrives = {{L"M:", LR"(\\HOST\SHARE)"}};
    script.SubstDrives = substDrives;
    return script;
}

// The looks at drives and their paths, of all the calls logged.
Calls DriveCalls()
{
    Calls calls;
    std::copy_if(KernelCalls().begin(), KernelCalls().end(), std::back_inserter(calls),
                 [](const std::string& call) {
                     return call.rfind("QueryDosDeviceW(", 0) == 0 || call.rfind("GetDriveTypeW(", 0) == 0 ||
                            call.rfind("WNetGetUniversalNameW(", 0) == 0;
                 });
    return calls;
}

// The setup program's directory as the plan holds it: a drive's root with its backslash.
std::string SourceDirOf(const std::string& directory)
{
    return directory.size() == 2 ? directory + "\\" : directory;
}

struct LogonDriveCase {
    const char* Name;
    KernelScript Script;
    Calls ExpectedDriveCalls;
    std::string ExpectedDirectory; // of the setup program the shell starts
};

// The looks at the drives, then the shell's start in the directory expected, its process
// let go of.
void ExpectLogonDriveCase(const LogonDriveCase& c)
{
    const LauncherRun run = RunAgainst(c.Script);
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ("", run.Output);
    EXPECT_EQ(c.ExpectedDriveCalls, DriveCalls());
    const Calls& calls = KernelCalls();
    ASSERT_LE(2U, calls.size());
    EXPECT_EQ(ShellStartCall(c.ExpectedDirectory, SourceDirOf(c.ExpectedDirectory), "process#1"),
              calls[calls.size() - 2]);
    EXPECT_EQ(Calls(), OpenHandles());
}

const char MappedDevice[] = R"("\Device\LanmanRedirector\;M:0000000000012345\HOST\SHARE")";

// Before the shell's start, a mapped drive is replaced by its share, a subst drive by the
// folder it stands for, and one onto another drive by what that one stands for; the
// plan is built afresh from that path, by its long form, else its short form, and the
// shell gets its program, parameters and directory. Where no such path can be had, or
// no plan built from it, the shell gets the plan of any start.
TEST(RunLauncher, StartsThroughTheShellFromThePathADriveOfTheUsersLogonStandsFor)
{
    const std::string path = R"(M:\PKG\BRIXHOLD.EXE)";
    const Calls mapped = {DosDeviceCall("M:", MappedDevice), DriveTypeCall("M:", RemoteDrive)};
    const auto with = [](KernelScript script, void (*change)(KernelScript&)) {
        change(script);
        return script;
    };
    // A share whose path holds no plan of 100 characters of folder.
    const std::string deep = R"(M:\)" + std::string(100, 'd') + R"(\BRIXHOLD.EXE)";
    const std::wstring deepOnShare = LR"(\\FILESERVER\INSTALLATION MEDIA\)" + std::wstring(100, L'd') + LR"(\BRIXHOLD.EXE)";
    const auto onLongShare = [](KernelScript& s) { s.NetworkDrives = {{L"M:", LR"(\\FILESERVER\INSTALLATION MEDIA)"}}; };
    KernelScript deepShare = OnLogonDrives(deep);
    onLongShare(deepShare);
    KernelScript deepShareShortForm = deepShare;
    deepShareShortForm.ShortPaths = {{deepOnShare, LR"(\\FILESERVER\INSTALLATION MEDIA\DDDDDD~1\BRIXHOLD.EXE)"}};
    const std::string deepCalls = Quoted(Utf8(deepOnShare));
    // A folder the code page cannot show, whose short form it can.
    const std::wstring inDisk1 = std::wstring(LR"(M:\)") + Disk1 + LR"(\BRIXHOLD.EXE)";
    const std::wstring inDisk1OnShare = std::wstring(LR"(\\HOST\SHARE\)") + Disk1 + LR"(\BRIXHOLD.EXE)";
    KernelScript lossyShare = OnLogonDrives(R"(M:\???? 1\BRIXHOLD.EXE)");
    lossyShare.RealModuleFileName = inDisk1;
    lossyShare.ShortModuleFileName = LR"(M:\____~MVE\BRIXHOLD.EXE)";
    KernelScript lossyShareNoShortNames = lossyShare;
    lossyShareNoShortNames.ShortPaths = {{inDisk1OnShare, inDisk1OnShare}};
    lossyShare.ShortPaths = {{inDisk1OnShare, LR"(\\HOST\SHARE\____~MVE\BRIXHOLD.EXE)"}};
    const Calls lossyCalls = {DosDeviceCall("M:", MappedDevice), DriveTypeCall("M:", RemoteDrive),
                              UniversalNameCall(Utf8(inDisk1), Quoted(Utf8(inDisk1OnShare)))};
    const std::map<std::wstring, std::wstring> substOntoMapped = {{L"S:", LR"(\??\M:\Media)"}};
    // Each stands for a folder of the other.
    Calls circle;
    for (int step = 0; step < 26; ++step) {
        circle.push_back(step % 2 == 0 ? DosDeviceCall("S:", R"("\??\T:\a")") : DosDeviceCall("T:", R"("\??\S:\b")"));
    }
    const LogonDriveCase cases[] = {
        {"mapped drive", OnLogonDrives(path),
         Then(mapped, {UniversalNameCall(path, R"("\\HOST\SHARE\PKG\BRIXHOLD.EXE")")}), R"(\\HOST\SHARE\PKG)"},
        // At a share's root the directory has no backslash at its end.
        {"mapped drive's root", OnLogonDrives(R"(M:\BRIXHOLD.EXE)"),
         Then(mapped, {UniversalNameCall(R"(M:\BRIXHOLD.EXE)", R"("\\HOST\SHARE\BRIXHOLD.EXE")")}), R"(\\HOST\SHARE)"},
        {"subst drive", OnLogonDrives(R"(S:\BRIXHOLD.EXE)", {{L"S:", LR"(\??\C:\Media\Disk 1)"}}),
         {DosDeviceCall("S:", R"("\??\C:\Media\Disk 1")"), DosDeviceCall("C:", LocalDisk), DriveTypeCall("C:", FixedDrive)},
         R"(C:\Media\Disk 1)"},
        {"subst drive of a drive's root", OnLogonDrives(R"(S:\BRIXHOLD.EXE)", {{L"S:", LR"(\??\C:\)"}}),
         {DosDeviceCall("S:", R"("\??\C:\")"), DosDeviceCall("C:", LocalDisk), DriveTypeCall("C:", FixedDrive)}, "C:"},
        {"subst drive of a share's folder", OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", {{L"S:", LR"(\??\UNC\HOST\SHARE\Media)"}}),
         {DosDeviceCall("S:", R"("\??\UNC\HOST\SHARE\Media")")}, R"(\\HOST\SHARE\Media\PKG)"},
        {"subst drive of a folder on the mapped drive", OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", substOntoMapped),
         {DosDeviceCall("S:", R"("\??\M:\Media")"), DosDeviceCall("M:", MappedDevice), DriveTypeCall("M:", RemoteDrive),
          UniversalNameCall(R"(M:\Media\PKG\BRIXHOLD.EXE)", R"("\\HOST\SHARE\Media\PKG\BRIXHOLD.EXE")")},
         R"(\\HOST\SHARE\Media\PKG)"},
        {"subst drive of a folder on another", OnLogonDrives(R"(T:\BRIXHOLD.EXE)", {{L"T:", LR"(\??\S:\Two)"}, {L"S:", LR"(\??\C:\One)"}}),
         {DosDeviceCall("T:", R"("\??\S:\Two")"), DosDeviceCall("S:", R"("\??\C:\One")"), DosDeviceCall("C:", LocalDisk),
          DriveTypeCall("C:", FixedDrive)},
         R"(C:\One\Two)"},
        {"share's path too long: its short form", deepShareShortForm,
         {DosDeviceCall("M:", R"("\Device\LanmanRedirector\;M:0000000000012345\FILESERVER\INSTALLATION MEDIA")"),
          DriveTypeCall("M:", RemoteDrive), UniversalNameCall(deep, deepCalls)},
         R"(\\FILESERVER\INSTALLATION MEDIA\DDDDDD~1)"},
        {"share's path not in the code page: its short form", lossyShare, lossyCalls, R"(\\HOST\SHARE\____~MVE)"},
        // Where none can be had, the plan is the first one.
        {"no MPR", with(OnLogonDrives(path), [](KernelScript& s) { s.UniversalNameResult = Kernel::OptionalResult::Missing; }),
         Then(mapped, {UniversalNameCall(path, "missing")}), R"(M:\PKG)"},
        {"no share's path", with(OnLogonDrives(path), [](KernelScript& s) { s.UniversalNameResult = Kernel::OptionalResult::Failed; }),
         Then(mapped, {UniversalNameCall(path, "failed")}), R"(M:\PKG)"},
        // As Wine answers for a drive it takes for a network drive.
        {"the drive's path given back", with(OnLogonDrives(path), [](KernelScript& s) { s.UniversalNameUnchanged = true; }),
         Then(mapped, {UniversalNameCall(path, Quoted(path))}), R"(M:\PKG)"},
        // The mapped drive's folder is not seen either.
        {"subst drive of a folder on the mapped drive, no share's path",
         with(OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", substOntoMapped),
              [](KernelScript& s) { s.UniversalNameResult = Kernel::OptionalResult::Failed; }),
         {DosDeviceCall("S:", R"("\??\M:\Media")"), DosDeviceCall("M:", MappedDevice), DriveTypeCall("M:", RemoteDrive),
          UniversalNameCall(R"(M:\Media\PKG\BRIXHOLD.EXE)", "failed")},
         R"(S:\PKG)"},
        {"subst drive's target not told",
         with(OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", {{L"S:", LR"(\??\C:\Media)"}}), [](KernelScript& s) { s.DosDeviceQueryFails = true; }),
         {DosDeviceCall("S:", "failed"), DriveTypeCall("S:", FixedDrive)}, R"(S:\PKG)"},
        // Windows takes the subst drive for a network drive, which has no share.
        {"target not told of a subst drive of a folder on the mapped drive",
         with(OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", substOntoMapped), [](KernelScript& s) { s.DosDeviceQueryFails = true; }),
         {DosDeviceCall("S:", "failed"), DriveTypeCall("S:", RemoteDrive), UniversalNameCall(R"(S:\PKG\BRIXHOLD.EXE)", "failed")},
         R"(S:\PKG)"},
        {"share's path too long, no short names", deepShare,
         {DosDeviceCall("M:", R"("\Device\LanmanRedirector\;M:0000000000012345\FILESERVER\INSTALLATION MEDIA")"),
          DriveTypeCall("M:", RemoteDrive), UniversalNameCall(deep, deepCalls)},
         R"(M:\)" + std::string(100, 'd')},
        {"share's path not in the code page, no short names", lossyShareNoShortNames, lossyCalls, R"(M:\____~MVE)"},
        // 243 characters of folder and 17 of the rest are 260, one more than a path holds.
        {"subst drive's folder too long to join",
         OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", {{L"S:", LR"(\??\C:\)" + std::wstring(240, L'x')}}),
         {DosDeviceCall("S:", Quoted(R"(\??\C:\)" + std::string(240, 'x')))}, R"(S:\PKG)"},
        {"subst drives of each other", OnLogonDrives(R"(S:\PKG\BRIXHOLD.EXE)", {{L"S:", LR"(\??\T:\a)"}, {L"T:", LR"(\??\S:\b)"}}),
         circle, R"(S:\PKG)"},
        {"share's path already", OnLogonDrives(R"(\\HOST\SHARE\PKG\BRIXHOLD.EXE)"), {}, R"(\\HOST\SHARE\PKG)"},
    };
    for (const LogonDriveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectLogonDriveCase(c);
    }
}

// Message 4 names the command line of the plan the shell was given; a start that needs no
// administrator rights is that of any drive.
TEST(RunLauncher, LooksAtTheDriveOnlyForTheShellsStartAndReportsItsPlan)
{
    KernelScript declined = OnLogonDrives(R"(M:\PKG\BRIXHOLD.EXE)");
    declined.ShellExecuteResult = Kernel::OptionalResult::Failed;
    declined.ShellError = 1223;
    const LauncherRun run = RunAgainst(declined);
    EXPECT_EQ(R"(Brixhold.exe: Failed to run: SETUP.EXE -i \\HOST\SHARE\PKG\BRIXHOLD.INF -s \\HOST\SHARE\PKG, Error Code: 1223)"
              "\n",
              run.Output);

    KernelScript started = OnLogonDrives(R"(M:\PKG\BRIXHOLD.EXE)");
    started.CreateProcessSucceeds = true;
    const LauncherRun startedRun = RunAgainst(started);
    EXPECT_EQ("", startedRun.Output);
    EXPECT_EQ(StartedCalls(PathCalls(R"(M:\PKG\BRIXHOLD.EXE)"), R"(M:\PKG)", R"(M:\PKG)"), KernelCalls());
}

// Every call, in order, of a start through the shell from a mapped drive: the real path,
// the drive and its share, then the plan from the share's path, its long and short forms
// converted and checked. An answer that is no share's path builds no plan.
TEST(RunLauncher, ReadsTheDriveThenBuildsThePlanAfreshForTheShellsStart)
{
    const std::string path = R"(M:\PKG\BRIXHOLD.EXE)";
    Calls refused = RefusedForRights(path, R"(M:\PKG)", R"(M:\PKG)");
    refused.resize(refused.size() - 2); // not a local disk
    refused = Then(refused, {DosDeviceCall("M:", MappedDevice), DriveTypeCall("M:", RemoteDrive)});

    KernelScript givenBack = OnLogonDrives(path);
    givenBack.UniversalNameUnchanged = true;
    RunAgainst(givenBack);
    EXPECT_EQ(Then(refused, {UniversalNameCall(path, Quoted(path)),
                             ShellStartCall(R"(M:\PKG)", R"(M:\PKG)", "process#1"), "CloseHandle(process#1)"}),
              KernelCalls());

    RunAgainst(OnLogonDrives(path));
    Calls calls = Then(refused, {UniversalNameCall(path, R"("\\HOST\SHARE\PKG\BRIXHOLD.EXE")"), GetCodePageCall});
    calls = Then(calls, FormCalls(LR"(\\HOST\SHARE\PKG)", R"(\\HOST\SHARE\PKG)"));
    calls = Then(calls, FormCalls(L"BRIXHOLD.EXE", "BRIXHOLD.EXE"));
    calls.push_back(R"(GetShortPathNameW("\\HOST\SHARE\PKG\BRIXHOLD.EXE", 260) -> "\\HOST\SHARE\PKG\BRIXHOLD.EXE")");
    calls = Then(calls, FormCalls(LR"(\\HOST\SHARE\PKG)", R"(\\HOST\SHARE\PKG)"));
    calls = Then(calls, FormCalls(L"BRIXHOLD.EXE", "BRIXHOLD.EXE"));
    calls = Then(calls, {ShellStartCall(R"(\\HOST\SHARE\PKG)", R"(\\HOST\SHARE\PKG)", "process#1"),
                         "CloseHandle(process#1)"});
    EXPECT_EQ(calls, KernelCalls());
}

struct ShellResultCase {
    unsigned long LastError;
    unsigned long InstApp;
    const char* ExpectedError; // in message 4
};

// Where the shell's start fails and GetLastError says nothing, message 4 names the error
// its own result (hInstApp, an SE_ERR_ value) is named for, never the value itself; any
// other result, and none, is the refusal the start began with. GetLastError, where it
// says something, is what counts.
TEST(RunLauncher, NamesTheErrorOfTheShellsOwnResultWhereItGivesNoOther)
{
    const ShellResultCase cases[] = {
        {0, 2, "2"},        // SE_ERR_FNF
        {0, 3, "3"},        // SE_ERR_PNF
        {0, 5, "5"},        // SE_ERR_ACCESSDENIED
        {0, 8, "8"},        // SE_ERR_OOM
        {0, 26, "32"},      // SE_ERR_SHARE: ERROR_SHARING_VIOLATION, not ERROR_NOT_DOS_DISK
        {0, 29, "1156"},    // SE_ERR_DDEFAIL
        {0, 31, "1155"},    // SE_ERR_NOASSOC
        {0, 32, "1157"},    // SE_ERR_DLLNOTFOUND
        {0, 0, "740"},      // none
        {0, 27, "740"},     // SE_ERR_ASSOCINCOMPLETE
        {0, 28, "740"},     // SE_ERR_DDETIMEOUT
        {0, 30, "740"},     // SE_ERR_DDEBUSY
        {0, 33, "740"},     // no error at all
        {0, 1157, "740"},   // an error number, not a result
        {1223, 5, "1223"},  // declined
        {5, 26, "5"},
    };
    for (const ShellResultCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.LastError) + ", hInstApp " + std::to_string(c.InstApp));
        KernelScript script = ElevationRequired(Kernel::OptionalResult::Failed, c.LastError);
        script.ShellInstApp = c.InstApp;
        const LauncherRun run = RunAgainst(script);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ(FailedStartOutput(c.ExpectedError), run.Output);
    }
}

// Windows' description of ERROR_FILE_NOT_FOUND, as FormatMessageW gives it.
const wchar_t FileNotFound[] = L"The system cannot find the file specified.\r\n";

// A failing run (no INF file) on a console, everything as when started by a double-click:
// standard output and input are a console, the launcher alone on it, the window station
// visible, and Enter typed.
KernelScript FailingAloneOnConsole()
{
    KernelScript script = Entries(Entry::Absent, Entry::File);
    script.OutputIsConsole = true;
    script.Descriptions = {{2, FileNotFound}};
    script.Typed = {"\r\n"};
    return script;
}

// text, a line in the ANSI code page that ends in a line feed, converted and written to
// the console, its line feed as CR LF; shown is the UTF-8 of what the console shows.
Calls ConsoleLineCalls(const std::string& text, const std::string& shown)
{
    const std::string line = text.substr(0, text.size() - 1);
    return {"MultiByteToWideChar(0, \"" + line + "\", " + std::to_string(line.size()) + ", 512)",
            "WriteConsoleW(output, \"" + shown + "\\r\\n\")"};
}

// The description of error 2 asked for in the console's language, with the INF path
// converted for its %1, and written.
Calls InfNotFoundDescriptionCalls(const std::string& infPath)
{
    return {"SetThreadUILanguage(0)",
            "FormatMessageW(2, 512) -> \"The system cannot find the file specified.\\r\\n\"",
            "MultiByteToWideChar(0, \"" + infPath + "\", " + std::to_string(infPath.size()) + ", 260)",
            "WriteConsoleW(output, \"The system cannot find the file specified.\\r\\n\")"};
}

// The user's temporary folder as the double gives it by default.
const char TempPath[] = "C:\\Users\\Me\\AppData\\Local\\Temp\\";

// The look at whether folder, its own long form, lies in the user's temporary folder.
Calls TemporaryFolderCalls(const std::string& folder)
{
    return {"GetTempPathW(261) -> \"" + std::string(TempPath) + "\"",
            "GetLongPathNameW(\"" + std::string(TempPath) + "\", 260) -> \"" + TempPath + "\"",
            "MultiByteToWideChar(0, \"" + folder + "\", " + std::to_string(folder.size()) + ", 259)",
            "GetLongPathNameW(\"" + folder + "\", 260) -> \"" + folder + "\""};
}

struct ConsoleCase {
    const char* Name;
    KernelScript Script;
    Calls ExpectedConsoleCalls; // after the message and its description
};

// After a failure, the launcher asks for Enter and waits for it only when it is alone on
// a console someone can see: each condition in turn false, a call missing or failing,
// means no wait and nothing more written. Keys typed before the prompt are dropped; the
// wait ends with a line typed, or when the console is gone.
TEST(RunLauncher, KeepsAFailureOnScreenWhenAloneOnAVisibleConsole)
{
    const Calls input = {"GetStdHandle(STD_INPUT_HANDLE) -> input", "GetConsoleMode(input) -> console"};
    const Calls window = Then(input, {"GetConsoleWindow() -> window"});
    const Calls shown = Then(window, {"GetStartupInfoA() -> flags 0x1, show 1"});
    const Calls alone = Then(shown, {"GetConsoleProcessList() -> 1"});
    const Calls visible = Then(Then(alone, {"GetProcessWindowStationFlags() -> 1", "SetConsoleCtrlHandler(exit 1)"}),
                               Then(ConsoleLineCalls("Press Enter to close this window.\n",
                                                     "Press Enter to close this window."),
                                    {"FlushConsoleInputBuffer(input)"}));
    const auto with = [](void (*change)(KernelScript&)) {
        KernelScript script = FailingAloneOnConsole();
        change(script);
        return script;
    };
    const ConsoleCase cases[] = {
        {"alone on a visible console", FailingAloneOnConsole(),
         Then(visible, {"ReadConsoleA(input, 16) -> \"\\r\\n\""})},
        {"keys typed before Enter", with([](KernelScript& s) { s.Typed = {"abc", "x\r\n"}; }),
         Then(visible, {"ReadConsoleA(input, 16) -> \"abc\"", "ReadConsoleA(input, 16) -> \"x\\r\\n\""})},
        {"Enter without a line feed", with([](KernelScript& s) { s.Typed = {"ab", "\r"}; }),
         Then(visible, {"ReadConsoleA(input, 16) -> \"ab\"", "ReadConsoleA(input, 16) -> \"\\r\""})},
        {"console closed", with([](KernelScript& s) { s.Typed = {"ab"}; }),
         Then(visible, {"ReadConsoleA(input, 16) -> \"ab\"", "ReadConsoleA(input, 16) -> failed"})},
        // Without line input, Ctrl+J is a line feed alone.
        {"line feed alone", with([](KernelScript& s) { s.Typed = {"ab", "\n"}; }),
         Then(visible, {"ReadConsoleA(input, 16) -> \"ab\"", "ReadConsoleA(input, 16) -> \"\\n\""})},
        // A read that Ctrl+C cut short gives nothing.
        {"nothing read", with([](KernelScript& s) { s.Typed = {""}; }),
         Then(visible, {"ReadConsoleA(input, 16) -> \"\""})},
        // The show-window value counts only with its flag; any but SW_HIDE shows a window.
        {"show-window value without its flag", with([](KernelScript& s) { s.StartupFlags = 0; s.ShowWindow = 0; }),
         Then(Then(window, {"GetStartupInfoA() -> flags 0x0, show 0"}),
              Then(Calls(visible.begin() + static_cast<std::ptrdiff_t>(shown.size()), visible.end()),
                   {"ReadConsoleA(input, 16) -> \"\\r\\n\""}))},
        {"started minimized", with([](KernelScript& s) { s.ShowWindow = 7; }),
         Then(Then(window, {"GetStartupInfoA() -> flags 0x1, show 7"}),
              Then(Calls(visible.begin() + static_cast<std::ptrdiff_t>(shown.size()), visible.end()),
                   {"ReadConsoleA(input, 16) -> \"\\r\\n\""}))},
        // A script's hidden window, which no one sees.
        {"started hidden", with([](KernelScript& s) { s.ShowWindow = 0; }),
         Then(window, {"GetStartupInfoA() -> flags 0x1, show 0"})},
        {"input not a console", with([](KernelScript& s) { s.InputIsConsole = false; }),
         {"GetStdHandle(STD_INPUT_HANDLE) -> input", "GetConsoleMode(input) -> failed"}},
        {"console without a window", with([](KernelScript& s) { s.ConsoleHasWindow = false; }),
         Then(input, {"GetConsoleWindow() -> null"})},
        {"console shared with a command prompt", with([](KernelScript& s) { s.ConsoleProcesses = 2; }),
         Then(shown, {"GetConsoleProcessList() -> 2"})},
        {"console shared with cmd /c", with([](KernelScript& s) { s.ConsoleProcesses = 3; }),
         Then(shown, {"GetConsoleProcessList() -> 3"})},
        {"GetConsoleProcessList missing",
         with([](KernelScript& s) { s.ConsoleProcessListResult = Kernel::OptionalResult::Missing; }),
         Then(shown, {"GetConsoleProcessList() -> missing"})},
        {"GetConsoleProcessList failing",
         with([](KernelScript& s) { s.ConsoleProcessListResult = Kernel::OptionalResult::Failed; }),
         Then(shown, {"GetConsoleProcessList() -> failed"})},
        {"window station not visible", with([](KernelScript& s) { s.WindowStationFlags = 0; }),
         Then(alone, {"GetProcessWindowStationFlags() -> 0"})},
        {"window station calls missing",
         with([](KernelScript& s) { s.WindowStationResult = Kernel::OptionalResult::Missing; }),
         Then(alone, {"GetProcessWindowStationFlags() -> missing"})},
        {"window station calls failing",
         with([](KernelScript& s) { s.WindowStationResult = Kernel::OptionalResult::Failed; }),
         Then(alone, {"GetProcessWindowStationFlags() -> failed"})},
    };
    const std::string message = "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.\n";
    const Calls failure = Then(
        Then(Then(PathCalls(DefaultPath),
                  {AttributesCall(std::string(DefaultDirectory) + "\\BRIXHOLD.INF", "failed"), "GetLastError() -> 2",
                   "GetStdHandle(STD_OUTPUT_HANDLE) -> output", "GetConsoleMode(output) -> console"}),
             ConsoleLineCalls(message, "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.")),
        Then(InfNotFoundDescriptionCalls("D:\\PKG\\DISK1\\BRIXHOLD.INF"), TemporaryFolderCalls(DefaultDirectory)));
    for (const ConsoleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ("", run.Output);
        EXPECT_EQ(Then(failure, c.ExpectedConsoleCalls), KernelCalls());
    }
}

// The calls that write to the console or ask for a description, in order.
Calls ConsoleWrites()
{
    Calls writes;
    std::copy_if(KernelCalls().begin(), KernelCalls().end(), std::back_inserter(writes),
                 [](const std::string& call) {
                     return call.rfind("WriteConsoleW(", 0) == 0 || call.rfind("FormatMessageW(", 0) == 0;
                 });
    return writes;
}

// A failing run on a console shared with another program, where it does not wait.
KernelScript FailingOnConsole(KernelScript script)
{
    script.OutputIsConsole = true;
    script.ConsoleProcesses = 2;
    return script;
}

// script with its launcher at modulePath, in the code page of characters.
KernelScript InCodePageOf(const CodePageCharacters& characters,
                          const std::string& modulePath, KernelScript script = KernelScript())
{
    script.CodePageCharacters = characters;
    script.ModuleFileName = modulePath;
    return script;
}

// Code page 1252 (Western): OE, the en dash and S with caron, which 850 and 437, the
// console's own, lack or hold elsewhere.
CodePageCharacters Western()
{
    return {{L'\x0152', "\x8C"}, {L'\x2013', "\x96"}, {L'\x0160', "\x8A"}};
}

// Code page 1251 (Cyrillic), whose letters the console's 866 holds at other bytes.
CodePageCharacters Cyrillic()
{
    return {{L'\x0414', "\xC4"}, {L'\x0438', "\xE8"}, {L'\x0441', "\xF1"}, {L'\x043A', "\xEA"}};
}

// Code page 932 (Japanese): HYOU, JI, SO, FU, TO.
CodePageCharacters Japanese()
{
    return {{L'\x8868', "\x95\x5C"}, {L'\x793A', "\x8E\xA6"}, {L'\x30BD', "\x83\x5C"},
            {L'\x30D5', "\x83\x74"}, {L'\x30C8', "\x83\x67"}};
}

struct OutputCase {
    const char* Name;
    KernelScript Script;
    std::string ExpectedBytes; // on standard output
    Calls ExpectedWrites;      // to the console, and the descriptions asked for
};

// Each case fails with status 1, writing what it expects.
template <size_t Count>
void ExpectOutputs(const OutputCase (&cases)[Count])
{
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ(c.ExpectedBytes, run.Output);
        EXPECT_EQ(c.ExpectedWrites, ConsoleWrites());
    }
}

// On a console a failure's message is written as UTF-16, converted from the code page,
// so that it shows in the console's own characters, and Windows' description of its
// error number follows on a line of its own. Anywhere else, and where the console takes
// no UTF-16, the message's bytes are written as they are, and nothing more.
TEST(RunLauncher, WritesAFailureInTheConsolesOwnCharactersAndBytesElsewhere)
{
    const std::string notFound = "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.";
    const std::string denied = "Access is denied.";
    KernelScript western = FailingOnConsole(InCodePageOf(Western(), "C:\\\x8Cuvre \x96 \x8A\\BRIXHOLD.EXE",
                                                         Entries(Entry::Absent, Entry::File)));
    western.Descriptions = {{2, FileNotFound}};
    KernelScript cyrillic = FailingOnConsole(InCodePageOf(Cyrillic(), "C:\\\xC4\xE8\xF1\xEA 1\\BRIXHOLD.EXE", StartFails(5)));
    cyrillic.Descriptions = {{5, L"Access is denied.\r\n"}};
    KernelScript japanese = FailingOnConsole(InCodePageOf(Japanese(), "C:\\\x95\x5C\x8E\xA6\x83\x5C\x83\x74\x83\x67\\BRIXHOLD.EXE",
                                                          ElevationRequired(Kernel::OptionalResult::Missing)));
    japanese.LeadByteRanges = {0x81, 0x9F, 0xE0, 0xFC};
    japanese.Descriptions = {{740, L"The requested operation requires elevation.\r\n"}};
    const auto with = [](KernelScript script, void (*change)(KernelScript&)) {
        change(script);
        return script;
    };
    const KernelScript infMissing = FailingOnConsole(Entries(Entry::Absent, Entry::File));
    const OutputCase cases[] = {
        {"1252", western, "",
         {"WriteConsoleW(output, \"Brixhold.exe: INF C:\\Œuvre – Š\\BRIXHOLD.INF not found.\\r\\n\")",
          "FormatMessageW(2, 512) -> \"The system cannot find the file specified.\\r\\n\"",
          "WriteConsoleW(output, \"The system cannot find the file specified.\\r\\n\")"}},
        {"1251", cyrillic, "",
         {"WriteConsoleW(output, \"Brixhold.exe: Failed to run: SETUP.EXE -i C:\\Диск 1\\BRIXHOLD.INF -s "
          "C:\\Диск 1, Error Code: 5\\r\\n\")",
          "FormatMessageW(5, 512) -> \"Access is denied.\\r\\n\"", "WriteConsoleW(output, \"Access is denied.\\r\\n\")"}},
        {"932", japanese, "",
         {"WriteConsoleW(output, \"Brixhold.exe: Failed to run: SETUP.EXE -i C:\\表示ソフト\\BRIXHOLD.INF -s "
          "C:\\表示ソフト, Error Code: 740\\r\\n\")",
          "FormatMessageW(740, 512) -> \"The requested operation requires elevation.\\r\\n\"",
          "WriteConsoleW(output, \"The requested operation requires elevation.\\r\\n\")"}},
        // Message 3 names no number; its description says why the INF file was not found.
        {"INF not found: access denied",
         with(infMissing, [](KernelScript& s) { s.InfError = 5; s.Descriptions = {{5, L"Access is denied.\r\n"}}; }), "",
         {"WriteConsoleW(output, \"" + notFound + "\\r\\n\")", "FormatMessageW(5, 512) -> \"Access is denied.\\r\\n\"",
          "WriteConsoleW(output, \"" + denied + "\\r\\n\")"}},
        {"a description on two lines",
         with(infMissing, [](KernelScript& s) { s.Descriptions = {{2, L"Line one\r\nline two. \r\n"}}; }), "",
         {"WriteConsoleW(output, \"" + notFound + "\\r\\n\")", "FormatMessageW(2, 512) -> \"Line one\\r\\nline two. \\r\\n\"",
          "WriteConsoleW(output, \"Line one line two.\\r\\n\")"}},
        {"no description", infMissing, "",
         {"WriteConsoleW(output, \"" + notFound + "\\r\\n\")", "FormatMessageW(2, 512) -> none"}},
        {"longest description",
         with(infMissing, [](KernelScript& s) { s.Descriptions = {{2, std::wstring(511, L'x')}}; }), "",
         {"WriteConsoleW(output, \"" + notFound + "\\r\\n\")", "FormatMessageW(2, 512) -> \"" + std::string(511, 'x') + "\"",
          "WriteConsoleW(output, \"" + std::string(511, 'x') + "\\r\\n\")"}},
        {"description too long",
         with(infMissing, [](KernelScript& s) { s.Descriptions = {{2, std::wstring(512, L'x')}}; }), "",
         {"WriteConsoleW(output, \"" + notFound + "\\r\\n\")", "FormatMessageW(2, 512) -> too long"}},
        // No error number, no description.
        {"module file name not valid", FailingOnConsole(ModuleFileName("C:/PKG/BRIXHOLD.EXE")), "",
         {"WriteConsoleW(output, \"Brixhold.exe: Module file name not valid\\r\\n\")"}},
        // A message the code page's conversion fails on is written as its bytes.
        {"no conversion", FailingOnConsole(ConversionFails()), "Brixhold.exe: Module file name not valid\n", {}},
        {"a file or a pipe", with(infMissing, [](KernelScript& s) {
             s.OutputIsConsole = false;
             s.Descriptions = {{2, FileNotFound}};
         }),
         notFound + "\n", {}},
        {"1251 to a file", with(cyrillic, [](KernelScript& s) { s.OutputIsConsole = false; }),
         "Brixhold.exe: Failed to run: SETUP.EXE -i C:\\\xC4\xE8\xF1\xEA 1\\BRIXHOLD.INF -s C:\\\xC4\xE8\xF1\xEA 1, "
         "Error Code: 5\n", {}},
        // The message as its bytes; the description, written only as UTF-16, not at all.
        {"a console that takes no UTF-16", with(western, [](KernelScript& s) { s.ConsoleWriteFails = true; }),
         "Brixhold.exe: INF C:\\\x8Cuvre \x96 \x8A\\BRIXHOLD.INF not found.\n",
         {"WriteConsoleW(output, \"Brixhold.exe: INF C:\\Œuvre – Š\\BRIXHOLD.INF not found.\\r\\n\") -> failed",
          "FormatMessageW(2, 512) -> \"The system cannot find the file specified.\\r\\n\"",
          "WriteConsoleW(output, \"The system cannot find the file specified.\\r\\n\") -> failed"}},
    };
    ExpectOutputs(cases);
}

// The calls that ask for the description in the console's language, ask for it, and
// write to the console, in order.
Calls DescriptionCalls()
{
    Calls calls;
    std::copy_if(KernelCalls().begin(), KernelCalls().end(), std::back_inserter(calls),
                 [](const std::string& call) {
                     return call.rfind("SetThreadUILanguage(", 0) == 0 ||
                            call.rfind("FormatMessageW(", 0) == 0 || call.rfind("WriteConsoleW(", 0) == 0;
                 });
    return calls;
}

// No INF file to be seen, for the reason error.
KernelScript InfError(unsigned long error)
{
    KernelScript script = Entries(Entry::Absent, Entry::File);
    script.InfError = error;
    return script;
}

struct DescriptionCase {
    const char* Name;
    KernelScript Script;
    Calls ExpectedCalls;
    ReleaseOptions Options = DefaultRelease;
};

// Windows' description names the file Windows was asked about where it says %1: the INF
// file after message 3, SETUP.EXE after message 4, however its start, or a bound
// launcher's reading of it, failed; an insert the launcher has nothing for shows as three
// dots. Windows is asked first to describe the error in a language the console can show,
// where it has that call.
TEST(RunLauncher, NamesTheFileWindowsWasAskedAboutInTheDescription)
{
    const std::string notFound = "WriteConsoleW(output, \"Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.\\r\\n\")";
    const std::string failed = "WriteConsoleW(output, \"Brixhold.exe: Failed to run: SETUP.EXE -i "
                               "D:\\PKG\\DISK1\\BRIXHOLD.INF -s D:\\PKG\\DISK1, Error Code: ";
    const auto with = [](KernelScript script, unsigned long error, const std::wstring& description) {
        script = FailingOnConsole(script);
        script.Descriptions = {{error, description}};
        return script;
    };
    const auto asked = [](unsigned long error, const std::string& description) {
        return Calls{"SetThreadUILanguage(0)",
                     "FormatMessageW(" + std::to_string(error) + ", 512) -> \"" + description + "\""};
    };
    const std::string badFormat = "%1 is not a valid Win32 application.\\r\\n";
    const std::string setupBadFormat = "WriteConsoleW(output, \"D:\\PKG\\DISK1\\SETUP.EXE is not a valid Win32 application.\\r\\n\")";
    KernelScript missing = with(Entries(Entry::Absent, Entry::File), 2, L"The system cannot find the file specified.\r\n");
    missing.ThreadUILanguageResult = Kernel::OptionalResult::Missing;
    KernelScript failing = with(Entries(Entry::Absent, Entry::File), 2, L"The system cannot find the file specified.\r\n");
    failing.ThreadUILanguageResult = Kernel::OptionalResult::Failed;
    KernelScript cyrillic = with(InCodePageOf(Cyrillic(), "C:\\\xC4\xE8\xF1\xEA 1\\BRIXHOLD.EXE", StartFails(193)), 193,
                                 L"%1 is not a valid Win32 application.\r\n");
    // A bound launcher that cannot open SETUP.EXE to check it: the SHA-256 it was released
    // with, 32 bytes, is never compared.
    const unsigned char anySha256[32] = {};
    KernelScript unopened;
    unopened.SetupOpenError = 5;
    // A bound launcher that cannot read SETUP.EXE to the end fails before any digest is
    // compared: whatever it is bound to.
        KernelScript unreadByBound = with(KernelScript(), 34, L"Insert %2 into drive %1.\r\n");
    unreadByBound.SetupReadError = 34; // ERROR_WRONG_DISK
    const DescriptionCase cases[] = {
        {"message 3", with(Entries(Entry::Absent, Entry::File), 2, L"Cannot read %1.\r\n"),
         Then({notFound}, Then(asked(2, "Cannot read %1.\\r\\n"),
                               {"WriteConsoleW(output, \"Cannot read D:\\PKG\\DISK1\\BRIXHOLD.INF.\\r\\n\")"}))},
        {"message 4, the start failed", with(StartFails(193), 193, L"%1 is not a valid Win32 application.\r\n"),
         Then({failed + "193\\r\\n\")"}, Then(asked(193, badFormat), {setupBadFormat}))},
        {"message 4, SETUP.EXE not reached", with(SetupUnreachable(), 5, L"Access to %1 is denied.\r\n"),
         Then({failed + "5\\r\\n\")"}, Then(asked(5, "Access to %1 is denied.\\r\\n"),
                                              {"WriteConsoleW(output, \"Access to D:\\PKG\\DISK1\\SETUP.EXE is denied.\\r\\n\")"}))},
        {"message 4, SETUP.EXE not opened by a bound launcher", with(unopened, 5, L"Access to %1 is denied.\r\n"),
         Then({failed + "5\\r\\n\")"}, Then(asked(5, "Access to %1 is denied.\\r\\n"),
                                              {"WriteConsoleW(output, \"Access to D:\\PKG\\DISK1\\SETUP.EXE is denied.\\r\\n\")"})),
         {anySha256, false}},
        {"message 4, the shell's start failed",
         with(ElevationRequired(Kernel::OptionalResult::Failed, 193), 193, L"%1 is not a valid Win32 application.\r\n"),
         Then({failed + "193\\r\\n\")"}, Then(asked(193, badFormat), {setupBadFormat}))},
        {"message 4, the shell missing", with(ElevationRequired(Kernel::OptionalResult::Missing), 740, L"%1 needs elevation.\r\n"),
         Then({failed + "740\\r\\n\")"}, Then(asked(740, "%1 needs elevation.\\r\\n"),
                                                {"WriteConsoleW(output, \"D:\\PKG\\DISK1\\SETUP.EXE needs elevation.\\r\\n\")"}))},
        // The path in the console's own characters, converted from the code page.
        {"1251", cyrillic,
         {"WriteConsoleW(output, \"Brixhold.exe: Failed to run: SETUP.EXE -i C:\\Диск 1\\BRIXHOLD.INF -s C:\\Диск 1, "
          "Error Code: 193\\r\\n\")",
          "SetThreadUILanguage(0)", "FormatMessageW(193, 512) -> \"" + badFormat + "\"",
          "WriteConsoleW(output, \"C:\\Диск 1\\SETUP.EXE is not a valid Win32 application.\\r\\n\")"}},
        {"no insert", with(StartFails(5), 5, L"Access is denied.\r\n"),
         Then({failed + "5\\r\\n\")"}, Then(asked(5, "Access is denied.\\r\\n"), {"WriteConsoleW(output, \"Access is denied.\\r\\n\")"}))},
        {"%2", with(InfError(34), 34, L"Insert %2 into drive %1.\r\n"),
         Then({notFound}, Then(asked(34, "Insert %2 into drive %1.\\r\\n"),
                               {"WriteConsoleW(output, \"Insert ... into drive D:\\PKG\\DISK1\\BRIXHOLD.INF.\\r\\n\")"}))},
        {"message 4, SETUP.EXE not read to the end by a bound launcher", unreadByBound,
         Then({failed + "34\\r\\n\")"}, Then(asked(34, "Insert %2 into drive %1.\\r\\n"),
                                               {"WriteConsoleW(output, \"Insert ... into drive D:\\PKG\\DISK1\\SETUP.EXE.\\r\\n\")"})),
         ReleaseOptions{anySha256, false}},
        // As on Windows 2000.
        {"SetThreadUILanguage missing", missing,
         {notFound, "SetThreadUILanguage(0) -> missing", "FormatMessageW(2, 512) -> \"The system cannot find the file specified.\\r\\n\"",
          "WriteConsoleW(output, \"The system cannot find the file specified.\\r\\n\")"}},
        {"SetThreadUILanguage failing", failing,
         {notFound, "SetThreadUILanguage(0) -> failed", "FormatMessageW(2, 512) -> \"The system cannot find the file specified.\\r\\n\"",
          "WriteConsoleW(output, \"The system cannot find the file specified.\\r\\n\")"}},
        // No error number, no description, nothing asked.
        {"module file name not valid", FailingOnConsole(ModuleFileName("C:/PKG/BRIXHOLD.EXE")),
         {"WriteConsoleW(output, \"Brixhold.exe: Module file name not valid\\r\\n\")"}},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script, c.Options);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ("", run.Output);
        EXPECT_EQ(c.ExpectedCalls, DescriptionCalls());
    }
}

// A console may take a line in parts, and fail part way: what it took is never written
// again, as bytes or otherwise. Only a message the console took nothing of, as one that
// takes no UTF-16, is written as its bytes.
TEST(RunLauncher, NeverWritesWhatTheConsoleTookAgain)
{
    const std::string message = "Brixhold.exe: INF D:\\PKG\\DISK1\\BRIXHOLD.INF not found.";
    const std::string description = "The system cannot find the file specified.";
    const std::string described = "FormatMessageW(2, 512) -> \"" + description + "\\r\\n\"";
    const std::string writtenWhole = "WriteConsoleW(output, \"" + description + "\\r\\n\")";
    const auto takes = [](std::vector<long> parts) {
        KernelScript script = FailingOnConsole(Entries(Entry::Absent, Entry::File));
        script.Descriptions = {{2, FileNotFound}};
        script.ConsoleTakes = std::move(parts);
        return script;
    };
    const long all = 10000;
    const long withoutLineEnd = static_cast<long>(message.size());
    const OutputCase cases[] = {
        {"in two parts", takes({14}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> 14",
          "WriteConsoleW(output, \"" + message.substr(14) + "\\r\\n\")", described, writtenWhole}},
        {"failing part way", takes({14, -1}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> 14",
          "WriteConsoleW(output, \"" + message.substr(14) + "\\r\\n\") -> failed", described, writtenWhole}},
        // A call that takes nothing would take nothing again.
        {"taking nothing part way", takes({14, 0}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> 14",
          "WriteConsoleW(output, \"" + message.substr(14) + "\\r\\n\") -> 0", described, writtenWhole}},
        {"all but the line end", takes({withoutLineEnd, -1}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> " + std::to_string(withoutLineEnd),
          "WriteConsoleW(output, \"\\r\\n\") -> failed", described, writtenWhole}},
        {"nothing of the message", takes({-1}), message + "\n",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> failed", described, writtenWhole}},
        {"nothing of the message, taking none", takes({0}), message + "\n",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\") -> 0", described, writtenWhole}},
        {"the description in part", takes({all, 4, -1}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\")", described,
          "WriteConsoleW(output, \"" + description + "\\r\\n\") -> 4",
          "WriteConsoleW(output, \"" + description.substr(4) + "\\r\\n\") -> failed"}},
        // The description has no bytes of its own to fall back on.
        {"nothing of the description", takes({all, -1}), "",
         {"WriteConsoleW(output, \"" + message + "\\r\\n\")", described,
          "WriteConsoleW(output, \"" + description + "\\r\\n\") -> failed"}},
    };
    ExpectOutputs(cases);
}

// The calls from the look at the temporary folder on, up to the look at the console's
// input.
Calls TemporaryFolderCheck()
{
    const auto begin = std::find_if(KernelCalls().begin(), KernelCalls().end(), [](const std::string& call) {
        return call.rfind("GetTempPathW(", 0) == 0;
    });
    const auto end = std::find(begin, KernelCalls().end(), "GetStdHandle(STD_INPUT_HANDLE) -> input");
    return Calls(begin, end);
}

struct ArchiveCase {
    const char* Name;
    KernelScript Script;
    Calls ExpectedCalls; // from the look at the temporary folder on
};

// Explorer runs a program opened inside a ZIP archive from a copy of it alone in the
// user's temporary folder, where it finds no INF file: after message 3 and its
// description, one more line says to extract the archive first. The launcher's folder and
// the temporary folder are compared by their long forms, in either case, and a folder
// whose name merely begins with the temporary folder's does not lie inside it. Files and
// pipes get their one line, and another failure no hint.
TEST(RunLauncher, TellsALauncherCopiedOutOfAnArchiveToExtractItFirst)
{
    const std::string temp = TempPath;
    const std::string copy = temp + "Temp1_Disk.zip\\Disk";
    const std::string tempFolder = temp.substr(0, temp.size() - 1);
    const std::string temp2 = tempFolder + "2\\Disk";
    const std::string hint = "This program was started in the temporary folder, as from inside a ZIP archive: "
                             "extract all files of the archive first, then start it from the extracted folder.";
    const Calls hinted = {"MultiByteToWideChar(0, \"" + hint + "\", " + std::to_string(hint.size()) + ", 512)",
                          "WriteConsoleW(output, \"" + hint + "\\r\\n\")"};
    const auto in = [](const std::string& folder, void (*change)(KernelScript&)) {
        KernelScript script = FailingOnConsole(Entries(Entry::Absent, Entry::File));
        script.ModuleFileName = folder + "\\BRIXHOLD.EXE";
        change(script);
        return script;
    };
    const auto asIs = [](KernelScript&) {};
    const auto folderCalls = [](const std::string& folder, const std::string& longFolder) {
        return Calls{"MultiByteToWideChar(0, \"" + folder + "\", " + std::to_string(folder.size()) + ", 259)",
                     "GetLongPathNameW(\"" + folder + "\", 260) -> " + longFolder};
    };
    const Calls tempRead = {"GetTempPathW(261) -> \"" + temp + "\"",
                            "GetLongPathNameW(\"" + temp + "\", 260) -> \"" + temp + "\""};
    const std::string shortTemp = "C:\\Users\\ME~1\\AppData\\Local\\Temp\\";
    const std::string shortCopy = "C:\\Users\\ME~1\\AppData\\Local\\Temp\\TEMP1_~1.ZIP\\Disk";
    const std::string lowerCopy = "c:\\users\\me\\appdata\\local\\temp\\temp1_disk.zip\\disk";
    const std::string tooLong = "C:\\" + std::string(257, 't') + "\\";
    const ArchiveCase cases[] = {
        {"inside", in(copy, asIs), Then(Then(tempRead, folderCalls(copy, "\"" + copy + "\"")), hinted)},
        {"the temporary folder itself", in(tempFolder, asIs),
         Then(Then(tempRead, folderCalls(tempFolder, "\"" + tempFolder + "\"")), hinted)},
        {"outside", FailingOnConsole(Entries(Entry::Absent, Entry::File)), TemporaryFolderCalls(DefaultDirectory)},
        {"a folder beginning with the same letters", in(temp2, asIs),
         Then(tempRead, folderCalls(temp2, "\"" + temp2 + "\""))},
        {"a short temporary folder", in(copy, [](KernelScript& s) {
             s.TempPath = L"C:\\Users\\ME~1\\AppData\\Local\\Temp\\";
             s.LongPaths = {{s.TempPath, L"C:\\Users\\Me\\AppData\\Local\\Temp\\"}};
         }),
         Then(Then({"GetTempPathW(261) -> \"" + shortTemp + "\"",
                    "GetLongPathNameW(\"" + shortTemp + "\", 260) -> \"" + temp + "\""},
                   folderCalls(copy, "\"" + copy + "\"")),
              hinted)},
        {"a short folder", in(shortCopy, [](KernelScript& s) {
             s.LongPaths = {{L"C:\\Users\\ME~1\\AppData\\Local\\Temp\\TEMP1_~1.ZIP\\Disk",
                             L"C:\\Users\\Me\\AppData\\Local\\Temp\\Temp1_Disk.zip\\Disk"}};
         }),
         Then(Then(tempRead, folderCalls(shortCopy, "\"" + copy + "\"")), hinted)},
        {"another case", in(lowerCopy, asIs), Then(Then(tempRead, folderCalls(lowerCopy, "\"" + lowerCopy + "\"")), hinted)},
        // The first and the last letter, each in the other case on either side.
        {"a and z in another case", in("C:\\Users\\aZ\\Temp\\Disk", [](KernelScript& s) { s.TempPath = L"C:\\Users\\Az\\Temp\\"; }),
         Then(Then({"GetTempPathW(261) -> \"C:\\Users\\Az\\Temp\\\"",
                    "GetLongPathNameW(\"C:\\Users\\Az\\Temp\\\", 260) -> \"C:\\Users\\Az\\Temp\\\""},
                   folderCalls("C:\\Users\\aZ\\Temp\\Disk", "\"C:\\Users\\aZ\\Temp\\Disk\"")),
              hinted)},
        {"GetTempPathW failing", in(copy, [](KernelScript& s) { s.TempPath.clear(); }), {"GetTempPathW(261) -> failed"}},
        {"a temporary folder too long", in(copy, [](KernelScript& s) { s.TempPath = L"C:\\" + std::wstring(257, L't') + L"\\"; }),
         {"GetTempPathW(261) -> \"" + tooLong + "\""}},
        {"no long form of the temporary folder", in(copy, [](KernelScript& s) {
             s.LongPaths = {{s.TempPath, L""}};
         }),
         {"GetTempPathW(261) -> \"" + temp + "\"", "GetLongPathNameW(\"" + temp + "\", 260) -> failed"}},
        {"no long form of the folder", in(copy, [](KernelScript& s) {
             s.LongPaths = {{L"C:\\Users\\Me\\AppData\\Local\\Temp\\Temp1_Disk.zip\\Disk", L""}};
         }),
         Then(tempRead, folderCalls(copy, "failed"))},
        // A folder the launcher could only be started from by its short form.
        {"a long form of the folder too long", in(shortCopy, [](KernelScript& s) {
             s.LongPaths = {{L"C:\\Users\\ME~1\\AppData\\Local\\Temp\\TEMP1_~1.ZIP\\Disk",
                             L"C:\\Users\\Me\\AppData\\Local\\Temp\\Temp1_Disk.zip\\" + std::wstring(230, L'D')}};
         }),
         Then(tempRead, folderCalls(shortCopy, "\"" + temp + "Temp1_Disk.zip\\" + std::string(230, 'D') + "\""))},
        // Every folder of the drive would lie inside it.
        {"a temporary folder at a drive's root", in("C:\\Setup", [](KernelScript& s) { s.TempPath = L"C:\\"; }),
         Then({"GetTempPathW(261) -> \"C:\\\"", "GetLongPathNameW(\"C:\\\", 260) -> \"C:\\\""},
              folderCalls("C:\\Setup", "\"C:\\Setup\""))},
        {"a file or a pipe", in(copy, [](KernelScript& s) { s.OutputIsConsole = false; }), {}},
        {"message 4", in(copy, [](KernelScript& s) { s.Inf = Entry::File; s.Setup = Entry::Absent; }), {}},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script);
        EXPECT_EQ(1, run.Status);
        EXPECT_EQ(c.Script.OutputIsConsole ? "" : "Brixhold.exe: INF " + copy + "\\BRIXHOLD.INF not found.\n", run.Output);
        EXPECT_EQ(c.ExpectedCalls, TemporaryFolderCheck());
    }
}

// A start never waits, whatever the console.
TEST(RunLauncher, NeverWaitsAfterAStart)
{
    KernelScript script = FailingAloneOnConsole();
    script.Inf = Entry::File;
    const LauncherRun run = RunAgainst(script);
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ("", run.Output);
    EXPECT_EQ(StartedCalls(PathCalls(DefaultPath), DefaultDirectory, DefaultDirectory), KernelCalls());
}

// The DLLs that the shell and COM load by name, loaded from the system directory, in
// order; those named absent cannot be loaded, as where the system lacks them.
Calls ShellPreloadCalls(const std::vector<std::string>& absent)
{
    const char* const names[] = {"IMM32.DLL",   "UXTHEME.DLL", "DWMAPI.DLL",  "PROPSYS.DLL",
                                 "CRYPTBASE.DLL", "APPHELP.DLL", "USERENV.DLL", "NTMARTA.DLL",
                                 "VERSION.DLL", "OLEACC.DLL",  "SHCORE.DLL"};
    Calls calls;
    for (const char* const name : names) {
        const bool isAbsent = std::find(absent.begin(), absent.end(), name) != absent.end();
        calls.push_back("PreloadSystemLibrary(\"" + std::string(name) + "\") -> " + (isAbsent ? "absent" : "loaded"));
    }
    return calls;
}

// The calls logged after the first call to before's function and before the next call
// to after's.
Calls CallsBetween(const std::string& before, const std::string& after)
{
    const Calls& calls = KernelCalls();
    const auto starts = [](const std::string& function) {
        return [function](const std::string& call) { return call.rfind(function + "(", 0) == 0; };
    };
    const auto first = std::find_if(calls.begin(), calls.end(), starts(before));
    const auto last = std::find_if(first, calls.end(), starts(after));
    return first == calls.end() ? Calls() : Calls(first + 1, last);
}

struct DllSearchCase {
    const char* Name;
    unsigned long MajorVersion;
    unsigned long MinorVersion;
    Calls ExpectedSearchCalls; // the first calls of a run
    std::vector<std::string> AbsentSystemLibraries;
    Kernel::OptionalResult DllSearchResult;
    bool FolderStaysSearched; // and so DLLs are loaded before USER32's and SHELL32's
};

// script on the Windows of c.
KernelScript OnWindowsOf(const DllSearchCase& c, KernelScript script)
{
    script.MajorVersion = c.MajorVersion;
    script.MinorVersion = c.MinorVersion;
    script.DllSearchResult = c.DllSearchResult;
    for (const std::string& name : c.AbsentSystemLibraries) {
        script.AbsentSystemLibraries.emplace_back(name.begin(), name.end());
    }
    return script;
}

// A start through the shell on the Windows of c: the DLL search first, then the DLLs
// loaded before MPR and the shell, if any.
void ExpectDllSearchOfAStartThroughTheShell(const DllSearchCase& c)
{
    EXPECT_EQ(0, RunAgainst(OnWindowsOf(c, ElevationRequired(Kernel::OptionalResult::Succeeded))).Status);
    const Calls searchFirst = Then(c.ExpectedSearchCalls, {GetModuleFileNameCall});
    ASSERT_LE(searchFirst.size(), KernelCalls().size());
    EXPECT_EQ(searchFirst, Calls(KernelCalls().begin(),
                                 KernelCalls().begin() + static_cast<std::ptrdiff_t>(searchFirst.size())));
    // Before the drive is looked at, which may load MPR, and only then.
    const Calls preloads = c.FolderStaysSearched ? ShellPreloadCalls(c.AbsentSystemLibraries) : Calls();
    EXPECT_EQ(preloads, CallsBetween("GetLastError", "GetModuleFileNameW"));
    EXPECT_EQ(static_cast<std::ptrdiff_t>(preloads.size()), CallsTo("PreloadSystemLibrary"));
    EXPECT_EQ(1, CallsTo("ShellExecuteExA"));
}

// On the Windows of c, a failure alone on a console loads USER32's DLLs before USER32,
// if any.
void ExpectDllSearchOfAFailureOnAConsole(const DllSearchCase& c)
{
    EXPECT_EQ(1, RunAgainst(OnWindowsOf(c, FailingAloneOnConsole())).Status);
    EXPECT_EQ(c.FolderStaysSearched ? Calls{"PreloadSystemLibrary(\"IMM32.DLL\") -> loaded"} : Calls(),
              CallsBetween("GetConsoleProcessList", "GetProcessWindowStationFlags"));
    EXPECT_EQ(1, CallsTo("GetProcessWindowStationFlags"));
}

// On the Windows of c, an ordinary start, and a failure written to a file, load no DLL.
void ExpectNoDllLoadedElsewhere(const DllSearchCase& c)
{
    EXPECT_EQ(0, RunAgainst(OnWindowsOf(c, KernelScript())).Status);
    EXPECT_EQ(0, CallsTo("PreloadSystemLibrary"));
    EXPECT_EQ(1, RunAgainst(OnWindowsOf(c, Entries(Entry::Absent, Entry::File))).Status);
    EXPECT_EQ(0, CallsTo("PreloadSystemLibrary"));
}

// Before anything else, a run takes the launcher's folder out of the DLL search, except
// on Windows Vista (6.0), where the shell's COM objects fail then. Where that call is
// missing, fails or is skipped, the DLLs that USER32, the shell and COM load by name are
// loaded from the system directory before USER32 is loaded to see the window station,
// and before the shell's start, each in turn, those the system lacks passed over; and
// only then.
TEST(RunLauncher, TakesItsFolderOutOfTheDllSearchFirst)
{
    const auto search = [](const std::string& version, const std::string& result) {
        Calls calls = {"GetVersion() -> " + version};
        if (!result.empty()) {
            calls.push_back("SetDefaultDllDirectories(0x800) -> " + result);
        }
        return calls;
    };
    const Kernel::OptionalResult succeeded = Kernel::OptionalResult::Succeeded;
    const Kernel::OptionalResult missing = Kernel::OptionalResult::Missing;
    const DllSearchCase cases[] = {
        {"Windows 10", 10, 0, search("10.0", "succeeded"), {}, succeeded, false},
        {"Windows 8", 6, 2, search("6.2", "succeeded"), {}, succeeded, false},
        {"Windows 7 with update KB2533623", 6, 1, search("6.1", "succeeded"), {}, succeeded, false},
        {"Windows 7 without it", 6, 1, search("6.1", "missing"), {}, missing, true},
        {"the call failing", 10, 0, search("10.0", "failed"), {}, Kernel::OptionalResult::Failed, true},
        {"Windows Vista with update KB2533623", 6, 0, search("6.0", ""), {}, succeeded, true},
        {"Windows XP, which lacks some of the DLLs", 5, 1, search("5.1", "missing"),
         {"DWMAPI.DLL", "PROPSYS.DLL", "CRYPTBASE.DLL", "SHCORE.DLL"}, missing, true},
    };
    for (const DllSearchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectDllSearchOfAStartThroughTheShell(c);
        ExpectDllSearchOfAFailureOnAConsole(c);
        ExpectNoDllLoadedElsewhere(c);
    }
}

// The SHA-256 of "abc" and of a million "a", FIPS 180-4's examples: the setup programs
// the launchers below were released with.
const unsigned char AbcSha256[] = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
const unsigned char MillionASha256[] = {
    0xcd, 0xc7, 0x6e, 0x5c, 0x99, 0x14, 0xfb, 0x92, 0x81, 0xa1, 0xc7, 0xe2, 0x84, 0xd7, 0x3e, 0x67,
    0xf1, 0x80, 0x9a, 0x48, 0xa4, 0x97, 0x20, 0x0e, 0x04, 0x6d, 0x39, 0xcc, 0xc7, 0x11, 0x2c, 0xd0};
const ReleaseOptions BoundToAbc = {AbcSha256, false};
const ReleaseOptions BoundToMillionA = {MillionASha256, false};
// That of "abc" with one bit changed in its first byte, and in its last: every byte of
// the SHA-256 counts.
const unsigned char AbcSha256FirstByteChanged[] = {
    0xbb, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
const unsigned char AbcSha256LastByteChanged[] = {
    0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
    0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xac};

const char NotReleasedSetup[] =
    "Brixhold.exe: D:\\PKG\\DISK1\\SETUP.EXE is not the setup program this launcher was released with.\n";

KernelScript SetupHolding(const std::string& bytes)
{
    KernelScript script;
    script.SetupBytes = bytes;
    return script;
}

// The calls of a bound run up to the check: the path, and both entries found.
Calls UpToCheck()
{
    return Then(PathCalls(DefaultPath),
                {AttributesCall(std::string(DefaultDirectory) + "\\BRIXHOLD.INF", "file"),
                 AttributesCall(std::string(DefaultDirectory) + "\\SETUP.EXE", "file")});
}

// SETUP.EXE opened for reading, shared for reading only, if it exists, then read
// 16384 bytes at a time: reads gives what each read gave.
Calls CheckCalls(const std::string& openResult, const std::vector<std::string>& reads)
{
    Calls calls = {"CreateFileA(\"D:\\PKG\\DISK1\\SETUP.EXE\", access 0x80000000, share 0x1, disposition 3) -> " +
                   openResult};
    std::transform(reads.begin(), reads.end(), std::back_inserter(calls),
                   [](const std::string& read) { return "ReadFile(file#1, 16384) -> " + read; });
    return calls;
}

// The start of the default medium's setup program, by its full path, with result.
std::string DefaultStartCall(const std::string& result)
{
    return CreateProcessCall("\"D:\\PKG\\DISK1\\SETUP.EXE\"", "D:\\PKG\\DISK1\\BRIXHOLD.INF", DefaultDirectory,
                             result);
}

struct BoundCase {
    const char* Name;
    KernelScript Script;
    ReleaseOptions Options;
    std::string ExpectedOutput; // empty: started
    Calls ExpectedCalls;        // after those up to the check
};

// A bound launcher reads the SETUP.EXE beside it whole, through a handle that lets no
// one else write or delete it, and starts it only when its SHA-256 is the one it was
// released with, holding the handle until the start, through the shell too, has
// returned; another file is refused with a message of its own, one that cannot be
// opened or read with Windows' error number. Nothing is left open.
TEST(RunLauncher, StartsOnlyTheSetupProgramItWasReleasedWith)
{
    const Calls abcRead = CheckCalls("file#1", {"3", "0"});
    const Calls started = {"GetBinaryTypeA(\"D:\\PKG\\DISK1\\SETUP.EXE\") -> 0",
                           DefaultStartCall("process#2, thread#3"), "CloseHandle(file#1)",
                           "CloseHandle(thread#3)", "CloseHandle(process#2)"};
    const Calls refused = Then({"CloseHandle(file#1)"}, NotOnAConsoleCalls());
    std::vector<std::string> millionReads(61, "16384");
    millionReads.insert(millionReads.end(), {"576", "0"});
    KernelScript piecemeal = SetupHolding("abc");
    piecemeal.SetupReadLimit = 1;
    KernelScript shared = SetupHolding("abc");
    shared.SetupOpenError = 32; // ERROR_SHARING_VIOLATION: open for writing elsewhere
    KernelScript denied = SetupHolding("abc");
    denied.SetupOpenError = 5;
    KernelScript scratched = SetupHolding("abc");
    scratched.SetupReadError = 23; // ERROR_CRC
    KernelScript notAProgram = StartFails(193);
    KernelScript dos = SetupHolding("abc");
    dos.SetupBinaryType = 1; // SCS_DOS_BINARY: started by name
    KernelScript noProcess = ElevationRequired(Kernel::OptionalResult::Succeeded);
    noProcess.ShellGivesProcess = false;
    const Calls refusedForRights = Then(abcRead, {"GetBinaryTypeA(\"D:\\PKG\\DISK1\\SETUP.EXE\") -> 0",
                                           DefaultStartCall("failed"), "GetLastError() -> 740"});
    const Calls elevation = Then(refusedForRights, LocalDriveCalls("D:"));
    const BoundCase cases[] = {
        {"the setup program released with it", SetupHolding("abc"), BoundToAbc, "", Then(abcRead, started)},
        {"read a byte at a time", piecemeal, BoundToAbc, "",
         Then(CheckCalls("file#1", {"1", "1", "1", "0"}), started)},
        {"read 16384 bytes at a time", SetupHolding(std::string(1000000, 'a')), BoundToMillionA, "",
         Then(CheckCalls("file#1", millionReads), started)},
        {"one byte changed", SetupHolding("abd"), BoundToAbc, NotReleasedSetup, Then(abcRead, refused)},
        {"cut short", SetupHolding("ab"), BoundToAbc, NotReleasedSetup,
         Then(CheckCalls("file#1", {"2", "0"}), refused)},
        {"a byte more", SetupHolding("abcd"), BoundToAbc, NotReleasedSetup,
         Then(CheckCalls("file#1", {"4", "0"}), refused)},
        {"empty", SetupHolding(""), BoundToAbc, NotReleasedSetup, Then(CheckCalls("file#1", {"0"}), refused)},
        {"another setup program", SetupHolding(std::string(1000000, 'a')), BoundToAbc, NotReleasedSetup,
         Then(CheckCalls("file#1", millionReads), refused)},
        {"released with a SHA-256 that differs in its first byte", SetupHolding("abc"),
         {AbcSha256FirstByteChanged, false}, NotReleasedSetup, Then(abcRead, refused)},
        {"released with a SHA-256 that differs in its last byte", SetupHolding("abc"),
         {AbcSha256LastByteChanged, false}, NotReleasedSetup, Then(abcRead, refused)},
        {"open for writing elsewhere", shared, BoundToAbc, FailedStartOutput("32"),
         Then(CheckCalls("failed", {}), Then({"GetLastError() -> 32"}, NotOnAConsoleCalls()))},
        {"not to be read", denied, BoundToAbc, FailedStartOutput("5"),
         Then(CheckCalls("failed", {}), Then({"GetLastError() -> 5"}, NotOnAConsoleCalls()))},
        {"a read failing", scratched, BoundToAbc, FailedStartOutput("23"),
         Then(CheckCalls("file#1", {"3", "failed"}), Then({"GetLastError() -> 23"}, refused))},
        // Held until the start has failed, and its error number read.
        {"start failing", notAProgram, BoundToAbc, FailedStartOutput("193"),
         Then(abcRead, Then({"GetBinaryTypeA(\"D:\\PKG\\DISK1\\SETUP.EXE\") -> 0", DefaultStartCall("failed"),
                             "GetLastError() -> 193"}, refused))},
        // Windows takes the SETUP.EXE beside the launcher first.
        {"DOS program", dos, BoundToAbc, "",
         Then(abcRead, {"GetBinaryTypeA(\"D:\\PKG\\DISK1\\SETUP.EXE\") -> 1",
                        CreateProcessCall("null", "D:\\PKG\\DISK1\\BRIXHOLD.INF", DefaultDirectory,
                                          "process#2, thread#3"),
                        "CloseHandle(file#1)", "CloseHandle(thread#3)", "CloseHandle(process#2)"})},
        // Held until the shell's start, consent prompt and all, has returned.
        {"through the consent prompt", ElevationRequired(Kernel::OptionalResult::Succeeded), BoundToAbc, "",
         Then(elevation, {ShellStartCall(DefaultDirectory, DefaultDirectory, "process#2"), "CloseHandle(file#1)",
                          "CloseHandle(process#2)"})},
        {"through the consent prompt, no process handle", noProcess, BoundToAbc, "",
         Then(elevation, {ShellStartCall(DefaultDirectory, DefaultDirectory, "null"), "CloseHandle(file#1)"})},
        {"consent declined", ElevationRequired(Kernel::OptionalResult::Failed, 1223), BoundToAbc,
         FailedStartOutput("1223"),
         Then(elevation, Then({ShellStartCall(DefaultDirectory, DefaultDirectory, "failed, error 1223, hInstApp 0")}, refused))},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const LauncherRun run = RunAgainst(c.Script, c.Options);
        EXPECT_EQ(c.ExpectedOutput.empty() ? 0 : 1, run.Status);
        EXPECT_EQ(c.ExpectedOutput, run.Output);
        EXPECT_EQ(Then(UpToCheck(), c.ExpectedCalls), KernelCalls());
        EXPECT_EQ(Calls(), OpenHandles());
    }
}

// On a console the message of another setup program stands alone: it has no error
// number, so no description of one follows.
TEST(RunLauncher, WritesNoDescriptionAfterTheMessageOfAnotherSetupProgram)
{
    const LauncherRun run = RunAgainst(FailingOnConsole(SetupHolding("abd")), BoundToAbc);
    EXPECT_EQ(1, run.Status);
    EXPECT_EQ("", run.Output);
    EXPECT_EQ(Calls({"WriteConsoleW(output, \"Brixhold.exe: D:\\PKG\\DISK1\\SETUP.EXE is not the setup program "
                     "this launcher was released with.\\r\\n\")"}),
              ConsoleWrites());
}

// An unbound launcher opens no file: whatever SETUP.EXE holds, and whether or not it
// could be read, it starts.
TEST(RunLauncher, ReadsNoFileWhenUnbound)
{
    KernelScript script = SetupHolding("abd");
    script.SetupOpenError = 5;
    const LauncherRun run = RunAgainst(script);
    EXPECT_EQ(0, run.Status);
    EXPECT_EQ(StartedCalls(PathCalls(DefaultPath), DefaultDirectory, DefaultDirectory), KernelCalls());
    EXPECT_EQ(0, CallsTo("CreateFileA"));
    EXPECT_EQ(0, CallsTo("ReadFile"));
}

// The one call to the function named, or "none".
std::string CallTo(const char* function)
{
    const std::string prefix = std::string(function) + "(";
    const auto call = std::find_if(KernelCalls().begin(), KernelCalls().end(),
                                   [&prefix](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    return call == KernelCalls().end() ? "none" : *call;
}

struct QuotedRunCase {
    const char* Name;
    KernelScript Script;
    std::string ExpectedOutput; // empty: started
    const char* Function;       // the call that starts the setup program
    std::string ExpectedCall;
};

// A run of the launcher released with quoted paths, as c expects it.
void ExpectQuotedRun(const QuotedRunCase& c)
{
    const LauncherRun run = RunAgainst(c.Script, QuotedPaths);
    EXPECT_EQ(c.ExpectedOutput.empty() ? 0 : 1, run.Status);
    EXPECT_EQ(c.ExpectedOutput, run.Output);
    EXPECT_EQ(c.ExpectedCall, CallTo(c.Function));
    EXPECT_EQ(Calls(), OpenHandles());
}

// Released with its paths quoted, the launcher gives them quoted to every start and
// names them so in its message; the directory it starts the setup program in is the
// same. The quotes count against the length of the command line: a directory that would
// fit only unquoted goes by its short form.
TEST(RunLauncher, QuotesThePathsWhenReleasedSo)
{
    KernelScript driveRoot = ModuleFileName("M:\\Brixhold.exe");
    const std::string deep = DirectoryOfLength(113);
    const std::wstring deepWide(deep.begin(), deep.end());
    KernelScript elevated = ElevationRequired(Kernel::OptionalResult::Succeeded);
    elevated.ModuleFileName = "M:\\Brixhold.exe";
    const QuotedRunCase cases[] = {
        {"deep directory", ModuleFileName(DefaultPath), "", "CreateProcessA",
         "CreateProcessA(\"D:\\PKG\\DISK1\\SETUP.EXE\", \"SETUP.EXE -i \"D:\\PKG\\DISK1\\BRIXHOLD.INF\" "
         "-s \"D:\\PKG\\DISK1\"\", inherit false, flags 8, environment null, directory \"D:\\PKG\\DISK1\") "
         "-> process#1, thread#2"},
        {"drive root", driveRoot, "", "CreateProcessA",
         "CreateProcessA(\"M:\\SETUP.EXE\", \"SETUP.EXE -i \"M:\\BRIXHOLD.INF\" -s \"M:\\\\\"\", "
         "inherit false, flags 8, environment null, directory \"M:\\\") -> process#1, thread#2"},
        {"directory too long once quoted: its short form",
         RealPath(deep + "\\BRIXHOLD.EXE", deepWide + L"\\BRIXHOLD.EXE", L"C:\\DDDDDD~1\\BRIXHOLD.EXE"), "",
         "CreateProcessA",
         "CreateProcessA(\"C:\\DDDDDD~1\\SETUP.EXE\", \"SETUP.EXE -i \"C:\\DDDDDD~1\\BRIXHOLD.INF\" "
         "-s \"C:\\DDDDDD~1\"\", inherit false, flags 8, environment null, directory \"C:\\DDDDDD~1\") "
         "-> process#1, thread#2"},
        {"failed start", StartFails(5),
         "Brixhold.exe: Failed to run: SETUP.EXE -i \"D:\\PKG\\DISK1\\BRIXHOLD.INF\" -s \"D:\\PKG\\DISK1\", "
         "Error Code: 5\n",
         "CreateProcessA",
         "CreateProcessA(\"D:\\PKG\\DISK1\\SETUP.EXE\", \"SETUP.EXE -i \"D:\\PKG\\DISK1\\BRIXHOLD.INF\" "
         "-s \"D:\\PKG\\DISK1\"\", inherit false, flags 8, environment null, directory \"D:\\PKG\\DISK1\") "
         "-> failed"},
        // Where the system has no wide calls, the path it gives is taken as it is.
        {"no wide calls", WithoutWideCalls(ModuleFileName(DefaultPath)), "", "CreateProcessA",
         "CreateProcessA(\"D:\\PKG\\DISK1\\SETUP.EXE\", \"SETUP.EXE -i \"D:\\PKG\\DISK1\\BRIXHOLD.INF\" "
         "-s \"D:\\PKG\\DISK1\"\", inherit false, flags 8, environment null, directory \"D:\\PKG\\DISK1\") "
         "-> process#1, thread#2"},
        {"through the shell", elevated, "", "ShellExecuteExA",
         "ShellExecuteExA(\"runas\", \"M:\\SETUP.EXE\", \"-i \"M:\\BRIXHOLD.INF\" -s \"M:\\\\\"\", "
         "directory \"M:\\\", show 1, mask 0x540) -> process#1"},
        // The plan built afresh from a mapped drive's share follows the same rules.
        {"through the shell from a mapped drive", OnLogonDrives(R"(M:\PKG\BRIXHOLD.EXE)"), "", "ShellExecuteExA",
         R"(ShellExecuteExA("runas", "\\HOST\SHARE\PKG\SETUP.EXE", "-i "\\HOST\SHARE\PKG\BRIXHOLD.INF" )"
         R"(-s "\\HOST\SHARE\PKG"", directory "\\HOST\SHARE\PKG", show 1, mask 0x540) -> process#1)"},
    };
    for (const QuotedRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectQuotedRun(c);
    }
    // Unquoted, the same directory fits as it is.
    RunAgainst(cases[2].Script);
    EXPECT_EQ(0, CallsTo("GetShortPathNameW"));
}

} // namespace
