#include "tests/ReadSetupArguments.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

struct ReadCase {
    const char* Name;
    const wchar_t* CommandLine;
    const wchar_t* InfPath; // null: not read
    const wchar_t* SourceDir;
};

// The paths read from c.CommandLine, or none, the buffers left as they were.
void ExpectRead(const ReadCase& c)
{
    wchar_t infPath[260] = L"unwritten";
    wchar_t sourceDir[260] = L"unwritten";
    const int read = ReadSetupArguments(c.CommandLine, infPath, sourceDir, 260);
    EXPECT_EQ(c.InfPath == nullptr ? 0 : 1, read);
    EXPECT_EQ(std::wstring(c.InfPath == nullptr ? L"unwritten" : c.InfPath), infPath);
    EXPECT_EQ(std::wstring(c.SourceDir == nullptr ? L"unwritten" : c.SourceDir), sourceDir);
}

// The example in MEDIUM.md reads the two paths from each command line the launcher gives
// a setup program, blanks and all, and refuses a line of another form.
TEST(ReadSetupArguments, ReadsThePathsOfTheLaunchersCommandLine)
{
    const ReadCase cases[] = {
        {"folder", L"SETUP.EXE -i D:\\PKG\\DISK1\\BRIXHOLD.INF -s D:\\PKG\\DISK1",
         L"D:\\PKG\\DISK1\\BRIXHOLD.INF", L"D:\\PKG\\DISK1"},
        {"drive root", L"SETUP.EXE -i D:\\BRIXHOLD.INF -s D:\\", L"D:\\BRIXHOLD.INF", L"D:\\"},
        {"literal drive root", L"SETUP.EXE -i \\\\?\\A:\\BRIXHOLD.INF -s \\\\?\\A:\\",
         L"\\\\?\\A:\\BRIXHOLD.INF", L"\\\\?\\A:\\"},
        {"share root", L"SETUP.EXE -i \\\\HOST\\SHARE\\BRIXHOLD.INF -s \\\\HOST\\SHARE",
         L"\\\\HOST\\SHARE\\BRIXHOLD.INF", L"\\\\HOST\\SHARE"},
        {"blanks", L"SETUP.EXE -i F:\\M\u00FCller B\u00FCro 7\\Disk 1\\BRIXHOLD.INF -s F:\\M\u00FCller B\u00FCro 7\\Disk 1",
         L"F:\\M\u00FCller B\u00FCro 7\\Disk 1\\BRIXHOLD.INF", L"F:\\M\u00FCller B\u00FCro 7\\Disk 1"},
        {"short form", L"SETUP.EXE -i C:\\Users\\UYTKOW~1\\Pobrane\\BRIXHOLD.INF -s C:\\Users\\UYTKOW~1\\Pobrane",
         L"C:\\Users\\UYTKOW~1\\Pobrane\\BRIXHOLD.INF", L"C:\\Users\\UYTKOW~1\\Pobrane"},
        // After the consent prompt the first word is the quoted full path, blanks and all.
        {"after the consent prompt",
         L"\"F:\\Disk 1\\SETUP.EXE\" -i F:\\Disk 1\\BRIXHOLD.INF -s F:\\Disk 1",
         L"F:\\Disk 1\\BRIXHOLD.INF", L"F:\\Disk 1"},
        {"tab after the first word", L"SETUP.EXE\t-i D:\\PKG\\BRIXHOLD.INF -s D:\\PKG",
         L"D:\\PKG\\BRIXHOLD.INF", L"D:\\PKG"},
        {"blanks after the first word", L"SETUP.EXE   -i D:\\PKG\\BRIXHOLD.INF -s D:\\PKG",
         L"D:\\PKG\\BRIXHOLD.INF", L"D:\\PKG"},
        // A folder named like the parameters: only one " -s " splits the line so.
        {"folder named like the parameters", L"SETUP.EXE -i D:\\Disk -s 2\\BRIXHOLD.INF -s D:\\Disk -s 2",
         L"D:\\Disk -s 2\\BRIXHOLD.INF", L"D:\\Disk -s 2"},
        {"folder named like the whole line", L"SETUP.EXE -i D:\\a -s D:\\a\\BRIXHOLD.INF -s D:\\a -s D:\\a",
         L"D:\\a -s D:\\a\\BRIXHOLD.INF", L"D:\\a -s D:\\a"},
        {"empty", L"", nullptr, nullptr},
        {"no parameters", L"SETUP.EXE", nullptr, nullptr},
        {"other parameters", L"SETUP.EXE /S", nullptr, nullptr},
        {"another INF file", L"SETUP.EXE -i D:\\PKG\\OTHER.INF -s D:\\PKG", nullptr, nullptr},
        {"INF file in another folder", L"SETUP.EXE -i D:\\A\\BRIXHOLD.INF -s D:\\B", nullptr, nullptr},
        // As long as the launcher's line, but of another form.
        {"another INF file of the same length", L"SETUP.EXE -i D:\\PKG\\BRIXHOLD.TXT -s D:\\PKG", nullptr, nullptr},
        {"INF file beside the folder", L"SETUP.EXE -i D:\\PKG_BRIXHOLD.INF -s D:\\PKG", nullptr, nullptr},
        {"another option before the INF path", L"SETUP.EXE /i D:\\PKG\\BRIXHOLD.INF -s D:\\PKG", nullptr, nullptr},
        {"no backslash after the drive", L"SETUP.EXE -i D:BRIXHOLD.INF -s D:", nullptr, nullptr},
        {"no folder", L"SETUP.EXE -i \\BRIXHOLD.INF -s ", nullptr, nullptr},
        {"first word without its closing quote", L"\"D:\\PKG\\SETUP.EXE -i D:\\PKG\\BRIXHOLD.INF -s D:\\PKG",
         nullptr, nullptr},
        // The quoted form is for setup programs that read argv.
        {"quoted paths", L"SETUP.EXE -i \"D:\\My Disk\\BRIXHOLD.INF\" -s \"D:\\My Disk\"", nullptr, nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRead(c);
    }
}

// A path is copied only when it fits its buffer with its terminator.
TEST(ReadSetupArguments, RefusesPathsLongerThanTheBuffers)
{
    const wchar_t commandLine[] = L"SETUP.EXE -i D:\\PKG\\BRIXHOLD.INF -s D:\\PKG";
    const size_t infLength = std::wcslen(L"D:\\PKG\\BRIXHOLD.INF");
    wchar_t infPath[32];
    wchar_t sourceDir[32];
    ASSERT_EQ(1, ReadSetupArguments(commandLine, infPath, sourceDir, infLength + 1));
    EXPECT_EQ(std::wstring(L"D:\\PKG\\BRIXHOLD.INF"), infPath);
    EXPECT_EQ(0, ReadSetupArguments(commandLine, infPath, sourceDir, infLength));
}

} // namespace
