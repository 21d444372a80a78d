#!/usr/bin/env bash
# Runs the real Brixhold.exe under Wine in the situations an installation medium meets.
# SETUP.EXE is SetupProbe.exe, which writes down what it was given (probe.txt).
# Each case lays out a fresh medium; all cases of a build share one Wine prefix.
#
# Usage: real_runs.sh BUILD_DIR x86|AMD64 CASE
# CASE is "prefix" (create the shared prefix) or one of the cases at the end of this file.
# Exits 0 when the case passes, 1 when it fails, 77 when this host cannot run it.
set -uo pipefail
source "$(dirname "$0")/../scripts/wine.sh"

build=$(cd "$1" && pwd)
processor=$2
case=$3

runs=$build/real-runs
export WINEPREFIX=$runs/prefix
export WINEDEBUG=-all
# The runs are the same on a desktop as on a build machine: what the caller's environment
# tells Wine (a display, a DLL override, a search path) does not reach them.
unset DISPLAY WAYLAND_DISPLAY WINEARCH WINEDLLOVERRIDES WINEDLLPATH WINELOADER WINEPATH WINESERVER
# Wine takes its ANSI code page from the locale: 1252, as on a Western Windows, unless a
# case chooses another.
export LC_ALL=C.UTF-8
recordEncoding=CP1252
case $processor in
    AMD64) loader=/usr/lib/wine/wine64 objdump=x86_64-w64-mingw32-objdump ;;
    x86) loader=/usr/lib/wine/wine objdump=i686-w64-mingw32-objdump ;;
    *) echo "unknown processor $processor" >&2; exit 2 ;;
esac
# Skips the case, unless the set-up made this host able to run it (test.sh sets
# BRIXHOLD_REAL_RUNS_REQUIRED then): that it cannot is then a failure.
CannotRun() { # REASON
    if [ -n "${BRIXHOLD_REAL_RUNS_REQUIRED:-}" ]; then
        echo "FAILED: this host was set up to run $processor Windows programs, but $1"
        exit 1
    fi
    echo "SKIPPED: this host cannot run $processor Windows programs: $1"
    exit 77
}
[ -x "$loader" ] || CannotRun "there is no Wine loader at $loader"
"$loader" --version >/dev/null 2>&1 || CannotRun "$loader does not run here"

failures=0
Fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

ExpectEqual() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || Fail "$1: expected [$2], got [$3]"
}

ExpectSameLines() { # WHAT EXPECTED ACTUAL
    [ "$2" = "$3" ] || Fail "$1, expected (-) and got (+):
$(diff -u <(echo "$2") <(echo "$3") | tail -n +3)"
}

# Wine's own processes (services.exe, the drivers' winedevice.exe) start with the first
# program since Wine's server started, and share its standard error. winedevice.exe now
# and then crashes as Wine shuts down, and says so there: no output of the program under
# test. So before a case runs a program, a keeper that waits for its standard input to
# end starts them, untraced, with their output in $caseDir/wine.log; it stays until
# WaitForWine.
keeperPid=
StartWine() {
    [ -z "$keeperPid" ] || return 0
    rm -f "$caseDir/keeper" "$caseDir/keeper.out"
    mkfifo "$caseDir/keeper"
    WINEDEBUG=-all "$loader" cmd.exe /c "echo up&set /p line=" \
        <"$caseDir/keeper" >"$caseDir/keeper.out" 2>>"$caseDir/wine.log" &
    keeperPid=$!
    exec 4>"$caseDir/keeper"
    local tenths=0
    until grep -qs up "$caseDir/keeper.out"; do
        if [ "$tenths" -ge 600 ] || ! kill -0 "$keeperPid" 2>/dev/null; then
            Fail "the keeper of Wine's own processes ended or was not up within a minute (see $caseDir/wine.log)"
            kill "$keeperPid" 2>/dev/null
            return
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# All processes of the prefix have ended, the setup program's included.
WaitForWine() {
    [ -z "$keeperPid" ] || exec 4>&-
    if ! timeout 120 "$WineServer" -w; then
        Fail "Windows programs still ran two minutes after the launcher ended"
        "$WineServer" -k
    fi
    [ -z "$keeperPid" ] || wait "$keeperPid"
    keeperPid=
}

# The Windows name Wine gives a host path: through drive R: below the runs folder, so that
# where the build folder lies (how deep, in which characters) does not change the media's
# paths; through drive Z: elsewhere.
WindowsPath() {
    local path=$1 drive=Z:
    if [[ $path == "$runs"/* ]]; then
        drive=R:
        path=${path#"$runs"}
    fi
    printf '%s%s' "$drive" "${path//\//\\}"
}

# Lays out a medium in the folder $1: the launcher, the probe as SETUP.EXE, an empty INF.
# Sets medium (host path) and windowsMedium.
NewMedium() {
    medium=$1
    rm -rf "$medium"
    mkdir -p "$medium"
    LayOutMedium "$build" "$medium"
    windowsMedium=$(WindowsPath "$medium")
}

# Runs Windows program $1 with arguments $2..., from the host folder $workDirectory, with
# the test's token in its environment. Sets status; standard output and error go to
# $caseDir/stdout and $caseDir/stderr. The launcher must end by itself within a minute.
token=token-$$-$RANDOM
RunWindows() {
    StartWine
    (cd "$workDirectory" &&
        BRIXHOLD_PROBE_TOKEN=$token timeout 60 "$loader" "$@" \
            >"$caseDir/stdout" 2>"$caseDir/stderr" 4>&-)
    status=$?
}

RecordValue() { # KEY: from the probe's record in the medium, in the ANSI code page
    sed -n "s/^$1=//p" "$medium/probe.txt" | iconv -f "$recordEncoding" -t UTF-8 | tr -d '\r'
}

RecordUtf8Value() { # KEY: from the probe's record in the medium, in UTF-8
    sed -n "s/^$1=//p" "$medium/probe.txt" | tr -d '\r'
}

# A run that started the setup program: status 0, nothing printed, and the probe got the
# command line for $expectedSource, ran there and saw the token; it got the default
# start-up record (no STARTF flag, so the default title, its own path) and no standard
# handles, neither the launcher's nor any other.
ExpectSetupStarted() { # SOURCE_DIR INF_PATH [TITLE]
    local expectedSource=$1 expectedInf=$2
    local expectedTitle=${3:-${expectedSource%\\}\\SETUP.EXE}
    WaitForWine
    ExpectEqual "exit status" 0 "$status"
    ExpectEqual "standard output" "" "$(cat "$caseDir/stdout")"
    ExpectEqual "standard error" "" "$(cat "$caseDir/stderr")"
    if [ ! -f "$medium/probe.txt" ]; then
        Fail "the setup program did not run"
        return
    fi
    ExpectEqual "command line" "SETUP.EXE -i $expectedInf -s $expectedSource" "$(RecordValue command-line)"
    ExpectEqual "current directory" "$expectedSource" "$(RecordValue current-directory)"
    ExpectEqual "environment" "$token" "$(RecordValue token)"
    ExpectEqual "start-up flags" 0 "$(RecordValue startup-flags)"
    ExpectEqual "show-window" 0 "$(RecordValue show-window)"
    ExpectEqual "title" "$expectedTitle" "$(RecordUtf8Value title)"
    ExpectEqual "standard handles" "null null null" \
        "$(RecordValue stdin) $(RecordValue stdout) $(RecordValue stderr)"
}

# A run refused with message $1 (without its line end): status 1, the line on standard
# output ending in CR LF, nothing on standard error, and no setup program started.
ExpectRefused() {
    WaitForWine
    ExpectEqual "exit status" 1 "$status"
    local expected actual
    expected=$(printf '%s\r\n' "$1" | od -An -c)
    actual=$(od -An -c "$caseDir/stdout")
    ExpectEqual "standard output bytes" "$expected" "$actual"
    ExpectEqual "standard error" "" "$(cat "$caseDir/stderr")"
    [ ! -e "$medium/probe.txt" ] || Fail "the setup program was started"
}

# A run that started the setup program through a short (8.3) form of the medium's
# directory, which the probe, in its record, names in its command line and as its
# current directory: a form in printable ASCII whose long form is the medium's own. Sets
# shortMedium to that form.
ExpectSetupStartedThroughShortForm() {
    WaitForWine
    shortMedium=
    if [ ! -f "$medium/probe.txt" ]; then
        Fail "the setup program did not run"
        return
    fi
    shortMedium=$(RecordValue command-line | sed -n 's/^SETUP\.EXE -i .* -s //p')
    [[ $shortMedium =~ ^[\ -~]+$ ]] || Fail "the directory the setup program got is not printable ASCII: [$shortMedium]"
    [ "$shortMedium" != "$windowsMedium" ] || Fail "the setup program got the long form $windowsMedium"
    ExpectEqual "long form of the current directory" "$windowsMedium" "$(RecordUtf8Value current-directory-long)"
    # Wine titles the program's console by its long path, whatever form started it.
    ExpectSetupStarted "$shortMedium" "$shortMedium\\BRIXHOLD.INF" "$windowsMedium\\SETUP.EXE"
}

# Lays out a medium in a directory of exactly $1 characters in Windows terms, alone in a
# folder of its own: Wine's short names are hashes, names of one repeated letter give
# siblings the same one, and a short form then opens the first of them.
NewMediumOfLength() {
    local base=$runs/L/$1
    local windowsBase
    windowsBase=$(WindowsPath "$base")
    local pad=$(($1 - ${#windowsBase} - 1))
    if [ "$pad" -lt 1 ]; then
        Fail "no medium of $1 characters below $windowsBase"
        exit 1
    fi
    NewMedium "$base/$(printf "%${pad}s" '' | tr ' ' 'p')"
    ExpectEqual "length of the medium's directory" "$1" "${#windowsMedium}"
}

Case_prefix() {
    "$WineServer" -k 2>/dev/null
    rm -rf "$WINEPREFIX"
    EnsureWinePrefix "$loader"
    [ -d "$WINEPREFIX/dosdevices" ] || Fail "Wine did not create the prefix"
}

Case_deep_directory() {
    NewMedium "$caseDir/install/media/product/disk1"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# Unquoted, blanks and all.
Case_blanks_in_directory() {
    NewMedium "$caseDir/New Product Disk"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# Started from a subdirectory of the drive, the setup program must still run in the root.
Case_drive_root() {
    NewMedium "$caseDir/drive"
    mkdir "$medium/sub"
    ln -sfn "$medium" "$WINEPREFIX/dosdevices/m:"
    workDirectory=$medium/sub
    RunWindows 'M:\Brixhold.exe'
    ExpectSetupStarted 'M:\' 'M:\BRIXHOLD.INF'
    rm -f "$WINEPREFIX/dosdevices/m:"
}

Case_arguments_ignored() {
    NewMedium "$caseDir/medium"
    RunWindows "$medium/Brixhold.exe" -i 'C:\OTHER.INF' -s 'C:\' /?
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

Case_longest_directory() {
    NewMediumOfLength 114
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# Every module path shorter than the launcher's 260-character buffer is used, the
# longest too: 259 characters, from the longest directory and a long file name.
Case_longest_module_path() {
    NewMediumOfLength 114
    local name
    name=$(printf '%*s' $((259 - 114 - 1 - 4)) '' | tr ' ' 'n').exe
    mv "$medium/Brixhold.exe" "$medium/$name"
    ExpectEqual "length of the module path" 259 $((${#windowsMedium} + 1 + ${#name}))
    RunWindows "$medium/$name"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# A directory too long for the command line, by one character or more, goes by its
# short form. A module path of 260 characters or more is beyond every buffer.
Case_directory_too_long() {
    local length
    for length in 115 130; do
        NewMediumOfLength "$length"
        RunWindows "$medium/Brixhold.exe"
        ExpectSetupStartedThroughShortForm
    done
    NewMediumOfLength 250
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Module file name too long"
}

Case_inf_is_directory() {
    NewMedium "$caseDir/medium"
    rm "$medium/BRIXHOLD.INF"
    mkdir "$medium/BRIXHOLD.INF"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

Case_no_inf() {
    NewMedium "$caseDir/medium"
    rm "$medium/BRIXHOLD.INF"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: INF $windowsMedium\\BRIXHOLD.INF not found."
}

Case_no_setup_program() {
    NewMedium "$caseDir/medium"
    rm "$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 2"
}

# Puts a probe as SETUP.EXE where Windows would look for one by name after the
# launcher's own directory: the current directory ($workDirectory, made if need be) and
# a folder on the search path (WINEPATH, for every later run of the case).
PlaceDecoys() {
    decoys=("$workDirectory" "$caseDir/on-path")
    local decoy
    for decoy in "${decoys[@]}"; do
        mkdir -p "$decoy"
        cp "$build/SetupProbe.exe" "$decoy/SETUP.EXE"
    done
    export WINEPATH
    WINEPATH=$(WindowsPath "$caseDir/on-path")
}

# No SETUP.EXE but the medium's own may have run: none of the decoys, nor one in the
# folders given.
ExpectNoDecoyStarted() { # [FOLDER...]
    local decoy
    for decoy in "${decoys[@]}" "$@"; do
        [ ! -e "$decoy/probe.txt" ] || Fail "the SETUP.EXE in $decoy was started"
        rm -f "$decoy/probe.txt"
    done
}

# Without a SETUP.EXE of its own the launcher starts none, though Windows would find
# one in the current directory or along the search path; nor does a directory of that
# name count.
Case_setup_program_elsewhere() {
    NewMedium "$caseDir/medium"
    rm "$medium/SETUP.EXE"
    local refusal="Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 2"
    workDirectory=$caseDir/downloads
    PlaceDecoys
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "$refusal"
    ExpectNoDecoyStarted

    mkdir "$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "$refusal"
    ExpectNoDecoyStarted
}

# Given only a command line, Windows would split the launcher's directory at the ';'
# and look for SETUP.EXE in "m" beside the medium, then in the current directory and
# along the search path. Started by its full path, the medium's own runs, with the
# command line it always had. A DOS program, which Windows starts only by name, is not
# started there at all (a bare MZ header is one to GetBinaryTypeA).
Case_semicolon_in_directory() {
    workDirectory=$caseDir/downloads
    PlaceDecoys
    NewMedium "$caseDir/m"
    local sibling=$medium
    NewMedium "$caseDir/m;1"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    ExpectNoDecoyStarted "$sibling"

    rm "$medium/probe.txt"
    { printf 'MZ'; head -c 62 /dev/zero; } >"$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 161"
    ExpectNoDecoyStarted "$sibling"

    NewMedium "$caseDir/n;2"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    ExpectNoDecoyStarted
}

# A SETUP.EXE that the folder lists but whose entry cannot be read, nor the program
# started (a FIFO, whose attributes Wine does not give: 87, ERROR_INVALID_PARAMETER): the
# launcher says why, and no search goes on to another SETUP.EXE.
Case_setup_program_unopenable() {
    workDirectory=$caseDir/downloads
    PlaceDecoys
    NewMedium "$caseDir/medium"
    rm "$medium/SETUP.EXE"
    mkfifo "$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 87"
    ExpectNoDecoyStarted
}

# Windows drops the blank at the end of "t ": the setup program would run in the folder
# "t" beside it, which holds another medium.
Case_folder_name_ending_in_blank() {
    workDirectory=$caseDir/downloads
    PlaceDecoys
    NewMedium "$caseDir/t"
    local sibling=$medium
    NewMedium "$caseDir/t "
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Module file name not valid"
    ExpectNoDecoyStarted "$sibling"
}

# What the code page cannot show, GetModuleFileNameA turns into '?' or a look-alike: a
# path to some other directory, or to none. The launcher goes by the directory's short
# form instead.
Case_names_the_code_page_cannot_show() {
    local name
    # A fullwidth full stop or an ideographic space at the end of a name is no dot or
    # blank: without best-fit look-alikes, nothing takes it for one.
    for name in "Диск 1" "Użytkownik Łódź/Pobrane" "Fullwidth ＂quotes＂" "Disk 1．" "Фото　"; do
        NewMedium "$caseDir/$name"
        RunWindows "$medium/Brixhold.exe"
        ExpectSetupStartedThroughShortForm
    done
}

# Only the launcher's own name is outside the code page: its directory is kept as it is.
Case_name_the_code_page_cannot_show() {
    NewMedium "$caseDir/My Setup Disk"
    mv "$medium/Brixhold.exe" "$medium/Установка.exe"
    RunWindows "$medium/Установка.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# The failures met through a short form name it, in printable ASCII, and start nothing,
# neither in the medium nor elsewhere; a launcher named SETUP.EXE is still refused.
Case_failures_through_a_short_form() {
    workDirectory=$caseDir/downloads
    PlaceDecoys
    NewMedium "$caseDir/Диск 1"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStartedThroughShortForm
    [ -n "$shortMedium" ] || return
    rm "$medium/probe.txt"

    mv "$medium/SETUP.EXE" "$medium/setup.bak"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: Failed to run: SETUP.EXE -i $shortMedium\\BRIXHOLD.INF -s $shortMedium, Error Code: 2"
    ExpectNoDecoyStarted

    mv "$medium/setup.bak" "$medium/SETUP.EXE"
    rm "$medium/BRIXHOLD.INF"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: INF $shortMedium\\BRIXHOLD.INF not found."
    ExpectNoDecoyStarted

    : >"$medium/BRIXHOLD.INF"
    mv "$medium/Brixhold.exe" "$medium/setup.exe"
    RunWindows "$medium/setup.exe"
    ExpectRefused "Brixhold.exe: Module file name not valid"
    ExpectNoDecoyStarted
}

# Characters of the code page beyond ASCII convert back to the real path and work.
Case_names_the_code_page_shows() {
    NewMedium "$caseDir/CAFÉ Crème"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# Runs the cases that follow in the UTF-8 locale of language $1 (ja_JP), built with
# localedef under the build folder, from which Wine takes its ANSI code page; the
# probe's record is then in the encoding $2 (CP932).
UseLocale() {
    local locales=$runs/locale
    if [ ! -d "$locales/$1.UTF-8" ]; then
        mkdir -p "$locales"
        localedef -i "$1" -f UTF-8 "$locales/$1.UTF-8" || Fail "could not build the locale $1.UTF-8"
    fi
    export LOCPATH=$locales LC_ALL=$1.UTF-8
    recordEncoding=$2
}

# Code page 932, as on a Japanese system.
UseJapaneseCodePage() {
    UseLocale ja_JP CP932
}

# UTF-8 as the ANSI code page (65001), as Windows 10 has it with "Use Unicode UTF-8 for
# worldwide language support": Wine takes it from a UTF-8 locale for whose language
# Windows knows no other code page.
UseUtf8CodePage() {
    UseLocale hi_IN UTF-8
}

# In UTF-8 a kanji takes three bytes: a directory of 40 of them fits 114 UTF-16
# characters but not 114 bytes, and goes by its short form; a shorter one, and a
# launcher named in kanji, work as they are.
Case_utf8_code_page() {
    UseUtf8CodePage
    local kanji
    kanji=$(printf '表%.0s' {1..40})
    NewMedium "$caseDir/$kanji"
    ExpectEqual "UTF-16 characters of the medium's directory" 64 "${#windowsMedium}"
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStartedThroughShortForm

    NewMedium "$caseDir/表示ソフト"
    mv "$medium/Brixhold.exe" "$medium/ソフト.exe"
    RunWindows "$medium/ソフト.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# Code page 1251, as on a Russian system, whose console's own code page is 866.
UseCyrillicCodePage() {
    UseLocale ru_RU CP1251
}

# On a Japanese system (code page 932), under a Japanese name in a Japanese directory:
# the second bytes of ソ (0x83 0x5C), 表 (0x95 0x5C) and 濬 (0xE0 0x5C, of the second
# range of lead bytes) are a backslash's. Only in the launcher's own name would a
# character cut in half move the last backslash.
Case_double_byte_code_page() {
    UseJapaneseCodePage
    local name
    for name in ソフト.exe 濬.exe; do
        NewMedium "$caseDir/表示ソフト"
        mv "$medium/Brixhold.exe" "$medium/$name"
        RunWindows "$medium/$name"
        ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    done
}

# On code page 932, through short forms: 60 kanji of directory (R:\J\...) and a launcher
# named with 70 katakana take 270 bytes, more than GetModuleFileNameA has room for, and
# it cuts the path inside a character; a folder with Hangul, which the code page lacks,
# holds a launcher whose name's second byte is a backslash's.
Case_double_byte_short_forms() {
    UseJapaneseCodePage
    local kanji katakana
    kanji=$(printf '表%.0s' {1..60})
    katakana=$(printf 'ソ%.0s' {1..70})
    NewMedium "$runs/J/$kanji"
    mv "$medium/Brixhold.exe" "$medium/$katakana.exe"
    RunWindows "$medium/$katakana.exe"
    ExpectSetupStartedThroughShortForm

    NewMedium "$caseDir/한국 ソフト"
    mv "$medium/Brixhold.exe" "$medium/ソフト.exe"
    RunWindows "$medium/ソフト.exe"
    ExpectSetupStartedThroughShortForm
}

# A launcher named SETUP.EXE would be the setup program it starts, again and again.
Case_launcher_named_setup_program() {
    NewMedium "$caseDir/medium"
    mv "$medium/Brixhold.exe" "$medium/SETUP.EXE"
    RunWindows "$medium/SETUP.EXE"
    ExpectRefused "Brixhold.exe: Module file name not valid"
}

# Runs the launcher in the medium with Wine's relay trace, and sets calls to the log of
# the KERNEL32 calls its own code made (see kernel_calls.awk). The trace is kept in
# $caseDir/trace; standard error is left empty for the checks of the run.
RunTracingKernelCalls() {
    WINEDEBUG=+relay,+process,+loaddll RunWindows "$medium/Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    : >"$caseDir/stderr"
    KernelCallsOfTrace
}

# The first calls of the launcher's run, and of ElevatedStartHost.exe's: the program's
# folder taken out of the DLL search, on whichever Windows version Wine reports (VERSION
# in calls; any but Vista's, where the search call is skipped).
DllSearchCalls=$(printf '%s\n' "GetVersion() -> VERSION" "SetDefaultDllDirectories(0x800) -> 0x1")

# Sets calls to the log of the calls the program $1 (the launcher in the medium unless
# given) made, from the trace $caseDir/trace (see kernel_calls.awk); sets thread to the
# trace's name of its main thread.
KernelCallsOfTrace() {
    local program=${1:-$medium/Brixhold.exe} loaded base size
    loaded=$(grep -a -m 1 ":trace:loaddll:build_module Loaded L\".*\\\\\\\\${program##*/}\" at " "$caseDir/trace")
    thread=${loaded%%:*}
    base=$(sed 's/.* at \([0-9a-f]*\):.*/\1/' <<<"$loaded")
    size=$("$objdump" -p "$program" | sed -n 's/^SizeOfImage[[:space:]]*//p')
    calls=$(awk -v thread="$thread" -v low="$base" -v high="$(printf '%x' $((0x$base + 0x$size)))" \
        -v functions="$TracedFunctions" -f "$(dirname "$0")/kernel_calls.awk" "$caseDir/trace" |
        sed 's/^GetVersion() -> 0x[0-9a-f]*$/GetVersion() -> VERSION/')
}

# The launcher's calls into KERNEL32, USER32, SHELL32, COM and MPR, all of them but those
# that only look up a function.
TracedFunctions='GetVersion|SetDefaultDllDirectories|LoadLibraryExW|GetModuleFileName[AW]|MultiByteToWideChar|WideCharToMultiByte|GetShortPathNameW|GetCPInfo|GetFileAttributesA|GetBinaryTypeA|CreateProcessA|GetLastError|CloseHandle|GetStdHandle|GetConsoleMode|WriteConsoleW|FormatMessageW|GetConsoleWindow|GetStartupInfoA|GetConsoleProcessList|GetSystemDirectoryW|LoadLibraryW|GetProcessWindowStation|GetUserObjectInformationW|FreeLibrary|SetConsoleCtrlHandler|FlushConsoleInputBuffer|ReadConsoleA|CoInitializeEx|ShellExecuteExA|CoUninitialize|QueryDosDeviceW|GetDriveTypeW|WNetGetUniversalNameW|SetThreadUILanguage|GetTempPathW|GetLongPathNameW|CreateFileA|ReadFile'

# The DLLs the launcher's main thread loaded, in lower case, one a line, from the trace
# $caseDir/trace; KernelCallsOfTrace sets thread.
LoadedDlls() {
    grep -a "^$thread:trace:loaddll:build_module Loaded " "$caseDir/trace" |
        sed 's/.*\\\\\([^\\]*\)" at .*/\1/' | tr '[:upper:]' '[:lower:]'
}

# What reaches KERNEL32 from the launcher's platform layer, which the unit tests replace
# with a double: each call with its arguments, in order, as Wine's relay trace shows
# them. Every run first takes the launcher's folder out of the DLL search. A start, by
# the setup program's full path, with no short-name call; no
# SETUP.EXE, whose error number is read at once, or a directory of that name, neither of
# which may be started; a start that fails (SETUP.EXE is no program), whose error number
# is read at once; after each failure, the look at standard output, a file, which gets
# the message's bytes and nothing more; a DOS program, which
# Windows starts only by name (a bare MZ header is one to GetBinaryTypeA); and a start
# through a short form.
Case_kernel_calls() {
    NewMedium "$caseDir/medium"
    local modulePath="$windowsMedium\\Brixhold.exe" length
    length=$(printf '0x%x' ${#modulePath})
    local commandLine="SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium"
    local upToStart
    upToStart=$(printf '%s\n' "$DllSearchCalls" \
        "GetModuleFileNameA(0, 0x104) -> $length" \
        "GetModuleFileNameW(0, 0x104) -> $length" \
        "MultiByteToWideChar(0, 0, \"$modulePath\", $length, 0x104) -> $length" \
        "GetCPInfo(0) -> 0x1" \
        "GetFileAttributesA(\"$windowsMedium\\BRIXHOLD.INF\") -> 0x20")
    local setupPath="$windowsMedium\\SETUP.EXE"
    local setupSearch="GetFileAttributesA(\"$setupPath\")"
    local refusal="Brixhold.exe: Failed to run: $commandLine, Error Code:"
    # A file is FILE_ATTRIBUTE_ARCHIVE to Wine, a directory FILE_ATTRIBUTE_DIRECTORY.
    local setupFound="$setupSearch -> 0x20"
    local startArguments="\"$commandLine\", 0, 0, 0, 0x8, 0, \"$windowsMedium\")"
    local byPath="CreateProcessA(\"$setupPath\", $startArguments"
    local byName="CreateProcessA(0, $startArguments"
    local letGo
    letGo=$(printf '%s\n' "CloseHandle(thread) -> 0x1" "CloseHandle(process) -> 0x1")
    # After a failure's message, written to a file: no console, so no wait.
    local noConsole
    noConsole=$(printf '%s\n' "GetStdHandle(0xfffffff5) -> output" "GetConsoleMode(output) -> 0")

    RunTracingKernelCalls
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    ExpectSameLines "kernel calls of a start" "$(printf '%s\n' "$upToStart" "$setupFound" \
        "GetBinaryTypeA(\"$setupPath\") -> 0x1" "$byPath -> 0x1" "$letGo")" "$calls"
    # SHELL32 and COM are loaded only for a start that needs administrator rights.
    local loaded
    loaded=$(LoadedDlls)
    [ -n "$loaded" ] || Fail "no DLL loads in the trace"
    if grep -qx 'shell32.dll\|ole32.dll\|combase.dll' <<<"$loaded"; then
        Fail "an ordinary start loaded $(grep -x 'shell32.dll\|ole32.dll\|combase.dll' <<<"$loaded" | paste -sd ' ')"
    fi

    rm "$medium/probe.txt" "$medium/SETUP.EXE"
    RunTracingKernelCalls
    ExpectRefused "$refusal 2"
    ExpectSameLines "kernel calls without SETUP.EXE" "$(printf '%s\n' "$upToStart" \
        "$setupSearch -> 0xffffffff" "GetLastError() -> 0x2" "$noConsole")" "$calls"

    mkdir "$medium/SETUP.EXE"
    RunTracingKernelCalls
    ExpectRefused "$refusal 2"
    ExpectSameLines "kernel calls with a directory SETUP.EXE" "$(printf '%s\n' "$upToStart" \
        "$setupSearch -> 0x10" "$noConsole")" "$calls"

    rmdir "$medium/SETUP.EXE"
    echo "not a program" >"$medium/SETUP.EXE"
    RunTracingKernelCalls
    ExpectRefused "$refusal 193"
    ExpectSameLines "kernel calls of a failed start" "$(printf '%s\n' "$upToStart" "$setupFound" \
        "GetBinaryTypeA(\"$setupPath\") -> 0" "$byPath -> 0" "GetLastError() -> 0xc1" "$noConsole")" \
        "$calls"

    { printf 'MZ'; head -c 62 /dev/zero; } >"$medium/SETUP.EXE"
    RunTracingKernelCalls
    WaitForWine
    ExpectEqual "exit status of a DOS program's start" 0 "$status"
    ExpectSameLines "kernel calls of a DOS program's start" "$(printf '%s\n' "$upToStart" \
        "$setupFound" "GetBinaryTypeA(\"$setupPath\") -> 0x1" "$byName -> 0x1" "$letGo")" "$calls"

    ExpectKernelCallsThroughShortForm
}

# A start through the short form of a directory that code page 1252 cannot show: each
# part of the real path and of its short form converted (no look-alikes: 0x400 is
# WC_NO_BEST_FIT_CHARS) and converted back, the short form asked for once. The trace
# shows a character outside ASCII as its number (\0414), and the whole string from
# where a conversion begins.
ExpectKernelCallsThroughShortForm() {
    NewMedium "$caseDir/Диск 1"
    RunTracingKernelCalls
    ExpectSetupStartedThroughShortForm
    [ -n "$shortMedium" ] || return
    local traced=${windowsMedium//Диск/\\0414\\0438\\0441\\043a} lossy=${windowsMedium//Диск/????}
    local name=Brixhold.exe
    local pathLength directoryLength shortLength shortDirectoryLength
    pathLength=$(printf '0x%x' $((${#windowsMedium} + 1 + ${#name})))
    directoryLength=$(printf '0x%x' ${#windowsMedium})
    shortLength=$(printf '0x%x' $((${#shortMedium} + 1 + ${#name})))
    shortDirectoryLength=$(printf '0x%x' ${#shortMedium})
    local nameConverted commandLine="SETUP.EXE -i $shortMedium\\BRIXHOLD.INF -s $shortMedium"
    nameConverted=$(printf '%s\n' "WideCharToMultiByte(0, 0x400, \"$name\", 0xc, 0x30b, 0, 0) -> 0xc" \
        "MultiByteToWideChar(0, 0, \"$name\", 0xc, 0x104) -> 0xc")
    ExpectSameLines "kernel calls of a start through the short form" "$(printf '%s\n' "$DllSearchCalls" \
        "GetModuleFileNameA(0, 0x104) -> $pathLength" \
        "GetModuleFileNameW(0, 0x104) -> $pathLength" \
        "MultiByteToWideChar(0, 0, \"$lossy\\$name\", $pathLength, 0x104) -> $pathLength" \
        "GetCPInfo(0) -> 0x1" \
        "WideCharToMultiByte(0, 0x400, \"$traced\\$name\", $directoryLength, 0x30b, 0, 0) -> $directoryLength" \
        "MultiByteToWideChar(0, 0, \"$lossy\", $directoryLength, 0x104) -> $directoryLength" \
        "$nameConverted" \
        "GetShortPathNameW(\"$traced\\$name\", 0x104) -> $shortLength" \
        "WideCharToMultiByte(0, 0x400, \"$shortMedium\\$name\", $shortDirectoryLength, 0x30b, 0, 0) -> $shortDirectoryLength" \
        "MultiByteToWideChar(0, 0, \"$shortMedium\", $shortDirectoryLength, 0x104) -> $shortDirectoryLength" \
        "$nameConverted" \
        "GetFileAttributesA(\"$shortMedium\\BRIXHOLD.INF\") -> 0x20" \
        "GetFileAttributesA(\"$shortMedium\\SETUP.EXE\") -> 0x20" \
        "GetBinaryTypeA(\"$shortMedium\\SETUP.EXE\") -> 0x1" \
        "CreateProcessA(\"$shortMedium\\SETUP.EXE\", \"$commandLine\", 0, 0, 0, 0x8, 0, \"$shortMedium\") -> 0x1" \
        "CloseHandle(thread) -> 0x1" "CloseHandle(process) -> 0x1")" "$calls"
}

# Wine never refuses a start with 740, ERROR_ELEVATION_REQUIRED: the launcher's start
# through the shell that follows such a refusal runs in ElevatedStartHost.exe, over the
# launcher's own platform layer, after the launcher's own first step, which takes the
# host's folder out of the DLL search. SHELL32 and OLE32 are loaded by their full paths,
# with what they need from the system directory, COM is
# set up as the shell asks and ended after the start; the setup program gets the
# parameters unquoted after its own full path, which the shell quotes, runs in the
# medium, with its window shown normally, and its handle is let go of. Without a
# SETUP.EXE the shell's error number comes back, read before COM is ended.
Case_elevated_start() {
    local host=$build/ElevatedStartHost.exe
    NewMedium "$caseDir/New Disk"
    WINEDEBUG=+relay,+process,+loaddll RunWindows "$host" "$windowsMedium\\Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    WaitForWine
    ExpectEqual "exit status" 0 "$status"
    ExpectEqual "output" "" "$(cat "$caseDir/stdout")"
    if [ ! -f "$medium/probe.txt" ]; then
        Fail "the setup program did not run"
        return
    fi
    ExpectEqual "command line" "\"$windowsMedium\\SETUP.EXE\" -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium" \
        "$(RecordValue command-line)"
    ExpectEqual "current directory" "$windowsMedium" "$(RecordValue current-directory)"
    ExpectEqual "start-up flags, show-window" "1 1" "$(RecordValue startup-flags) $(RecordValue show-window)"
    KernelCallsOfTrace "$host"
    ExpectSameLines "calls of the start through the shell" "$(printf '%s\n' "$DllSearchCalls" \
        "MultiByteToWideChar(0, 0, \"$windowsMedium\\Brixhold.exe\", 0xffffffff, 0x104) -> 0x2e" \
        'QueryDosDeviceW("R:", 0x104) -> 0x19' \
        'GetDriveTypeW("R:\") -> 0x3' \
        "GetSystemDirectoryW(0x104) -> 0x13" \
        "LoadLibraryExW(\"C:\\windows\\system32\\SHELL32.DLL\", 0x8) -> shell32" \
        "GetSystemDirectoryW(0x104) -> 0x13" \
        "LoadLibraryExW(\"C:\\windows\\system32\\OLE32.DLL\", 0x8) -> ole32" \
        "CoInitializeEx(0, 0x6) -> 0" "ShellExecuteExA() -> 0x1" "CoUninitialize()" \
        "CloseHandle(process) -> 0x1")" "$calls"

    NewMedium "$caseDir/no setup program"
    rm "$medium/SETUP.EXE"
    WINEDEBUG=+relay,+process,+loaddll RunWindows "$host" "$windowsMedium\\Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    WaitForWine
    ExpectEqual "exit status without SETUP.EXE" 1 "$status"
    ExpectEqual "output without SETUP.EXE" "error 2" "$(tr -d '\r' <"$caseDir/stdout")"
    KernelCallsOfTrace "$host"
    ExpectSameLines "calls of a failed start through the shell, after COM is set up" "$(printf '%s\n' \
        "CoInitializeEx(0, 0x6) -> 0" "ShellExecuteExA() -> 0" "GetLastError() -> 0x2" "CoUninitialize()")" \
        "$(sed -n '/^CoInitializeEx/,$p' <<<"$calls")"
}

# Sets the type of drive $1 ("n:") to $2 ("network") in the registry, where Wine reads
# it (HKLM\Software\Wine\Drives), or removes it without $2; then waits until Wine's
# server has ended, so that the next program's server reads it. The 64-bit regedit
# writes it: the 32-bit one would write under Wow6432Node, which Wine ignores.
SetDriveType() {
    local value=-
    [ -z "${2:-}" ] || value="\"$2\""
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n"%s"=%s\r\n' "$1" "$value" \
        >"$caseDir/drive.reg"
    /usr/lib/wine/wine64 regedit /S "$(WindowsPath "$caseDir/drive.reg")" >>"$caseDir/wine.log" 2>&1 ||
        Fail "regedit did not set the type of drive $1"
    "$WineServer" -w
}

# A medium on a drive Wine takes for a network drive, N:. A start that needs no
# administrator rights is that of any drive: the setup program gets the drive's paths,
# and the launcher looks at no drive and loads no MPR. The launcher's start through the
# shell, in ElevatedStartHost.exe, looks at the drive first: its target, a device, its
# type, a network drive's, and its share's path from MPR, loaded by its full path and let
# go of. Wine has none to give (it answers ERROR_NOT_CONNECTED for a file's path on such
# a drive, and gives a folder's back as it is), so the setup program still gets the
# drive's paths.
Case_network_drive() {
    NewMedium "$caseDir/share/PKG"
    ln -sfn "$caseDir/share" "$WINEPREFIX/dosdevices/n:"
    SetDriveType n: network
    WINEDEBUG=+relay,+process,+loaddll RunWindows 'N:\PKG\Brixhold.exe'
    mv "$caseDir/stderr" "$caseDir/trace"
    : >"$caseDir/stderr"
    ExpectSetupStarted 'N:\PKG' 'N:\PKG\BRIXHOLD.INF'
    KernelCallsOfTrace
    ExpectEqual "looks at the drive of a start without the shell" "" \
        "$(grep -E '^(QueryDosDeviceW|GetDriveTypeW|WNetGetUniversalNameW)\(' <<<"$calls")"
    ExpectEqual "DLLs of a start without the shell" "" "$(LoadedDlls | grep -x mpr.dll)"

    rm "$medium/probe.txt"
    local host=$build/ElevatedStartHost.exe
    WINEDEBUG=+relay,+process,+loaddll RunWindows "$host" 'N:\PKG\Brixhold.exe'
    mv "$caseDir/stderr" "$caseDir/trace"
    WaitForWine
    ExpectEqual "exit status of the start through the shell" 0 "$status"
    ExpectEqual "command line of the start through the shell" \
        '"N:\PKG\SETUP.EXE" -i N:\PKG\BRIXHOLD.INF -s N:\PKG' "$(RecordValue command-line)"
    ExpectEqual "current directory of the start through the shell" 'N:\PKG' "$(RecordValue current-directory)"
    KernelCallsOfTrace "$host"
    ExpectSameLines "calls before the start through the shell" "$(printf '%s\n' \
        'QueryDosDeviceW("N:", 0x104) -> 0x13' \
        'GetDriveTypeW("N:\") -> 0x4' \
        "GetSystemDirectoryW(0x104) -> 0x13" \
        'LoadLibraryExW("C:\windows\system32\MPR.DLL", 0x8) -> mpr' \
        'WNetGetUniversalNameW("N:\PKG\Brixhold.exe", 0x1) -> 0x8ca' \
        "FreeLibrary(mpr) -> 0x1" \
        "GetSystemDirectoryW(0x104) -> 0x13" \
        'LoadLibraryExW("C:\windows\system32\SHELL32.DLL", 0x8) -> shell32')" \
        "$(sed -n '/^QueryDosDeviceW/,/SHELL32/p' <<<"$calls")"

    SetDriveType n:
    rm -f "$WINEPREFIX/dosdevices/n:"
}

# A run of the launcher released with --quote-paths that started the setup program in
# SOURCE_DIR: the command line has the two paths in double quotes, a backslash that ends
# one doubled, and a program that reads argv, as the C runtime and as CommandLineToArgvW
# split the line, gets exactly the two paths.
ExpectQuotedStart() { # SOURCE_DIR INF_PATH
    local expectedSource=$1 expectedInf=$2 closing=''
    [[ $expectedSource != *\\ ]] || closing=\\
    WaitForWine
    ExpectEqual "exit status" 0 "$status"
    ExpectEqual "standard output" "" "$(cat "$caseDir/stdout")"
    if [ ! -f "$medium/probe.txt" ]; then
        Fail "the setup program did not run"
        return
    fi
    ExpectEqual "command line" "SETUP.EXE -i \"$expectedInf\" -s \"$expectedSource$closing\"" \
        "$(RecordValue command-line)"
    ExpectEqual "current directory" "$expectedSource" "$(RecordValue current-directory)"
    local argv="SETUP.EXE|-i|$expectedInf|-s|$expectedSource|"
    ExpectEqual "argv" "$argv" "$(RecordValue arguments)"
    ExpectEqual "CommandLineToArgvW" "$argv" "$(RecordUtf8Value wide-arguments)"
}

# Unquoted, as released by default, a folder with blanks splits the paths of the setup
# program's command line in argv. Released with --quote-paths, the launcher quotes them:
# from a folder with blanks and from the root of a drive a program that reads argv gets
# exactly the two paths.
Case_quoted_paths() {
    NewMedium "$caseDir/My Disk 1"
    RunWindows "$medium/Brixhold.exe"
    WaitForWine
    ExpectEqual "argv of the unquoted command line" \
        "SETUP.EXE|-i|${windowsMedium% Disk 1}|Disk|1\\BRIXHOLD.INF|-s|${windowsMedium% Disk 1}|Disk|1|" \
        "$(RecordValue arguments)"

    NewMedium "$caseDir/My Disk 1"
    cp "$build/quoted-paths/Brixhold.exe" "$medium/Brixhold.exe"
    RunWindows "$medium/Brixhold.exe"
    ExpectQuotedStart "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"

    NewMedium "$caseDir/drive"
    cp "$build/quoted-paths/Brixhold.exe" "$medium/Brixhold.exe"
    mkdir "$medium/sub"
    ln -sfn "$medium" "$WINEPREFIX/dosdevices/m:"
    workDirectory=$medium/sub
    RunWindows 'M:\Brixhold.exe'
    ExpectQuotedStart 'M:\' 'M:\BRIXHOLD.INF'
    rm -f "$WINEPREFIX/dosdevices/m:"
}

# Lays out a medium in the folder $1 whose SETUP.EXE reads its command line with the
# example in MEDIUM.md (SetupArgumentsProbe.exe).
NewExampleMedium() {
    NewMedium "$1"
    cp "$build/SetupArgumentsProbe.exe" "$medium/SETUP.EXE"
}

# The setup program, the example in MEDIUM.md, read the INF path and the source folder
# SOURCE_DIR from its command line, which began with FIRST_WORD (SETUP.EXE unless given).
ExpectExampleRead() { # SOURCE_DIR INF_PATH [FIRST_WORD]
    WaitForWine
    ExpectEqual "exit status" 0 "$status"
    if [ ! -f "$medium/arguments.txt" ]; then
        Fail "the setup program did not run"
        return
    fi
    ExpectEqual "what the example read" "$(printf 'inf=%s\nsource=%s' "$2" "$1")" \
        "$(head -n 2 "$medium/arguments.txt")"
    local commandLine
    commandLine=$(sed -n 's/^command-line=//p' "$medium/arguments.txt")
    [[ $commandLine == "${3:-SETUP.EXE} -i "* ]] ||
        Fail "the command line [$commandLine] does not begin with [${3:-SETUP.EXE} -i ]"
}

# The example in MEDIUM.md, compiled from there as a setup program, reads both paths from
# the launcher's command line: in a folder with blanks, in one named like the parameters,
# at the root of a drive, and after the start through the shell, which quotes the first
# word.
Case_setup_arguments_example() {
    local name
    for name in "Müller Büro 7/Disk 1" "Disk -s 2"; do
        NewExampleMedium "$caseDir/$name"
        RunWindows "$medium/Brixhold.exe"
        ExpectExampleRead "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    done

    NewExampleMedium "$caseDir/drive"
    mkdir "$medium/sub"
    ln -sfn "$medium" "$WINEPREFIX/dosdevices/m:"
    workDirectory=$medium/sub
    RunWindows 'M:\Brixhold.exe'
    ExpectExampleRead 'M:\' 'M:\BRIXHOLD.INF'
    rm -f "$WINEPREFIX/dosdevices/m:"

    workDirectory=$caseDir
    NewExampleMedium "$caseDir/New Disk"
    RunWindows "$build/ElevatedStartHost.exe" "$windowsMedium\\Brixhold.exe"
    ExpectExampleRead "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF" "\"$windowsMedium\\SETUP.EXE\""
}

# The probe holds on until a file appears that is made only once the launcher has
# ended: had the launcher waited for it, the launcher would never have ended.
Case_does_not_wait() {
    NewMedium "$caseDir/medium"
    BRIXHOLD_PROBE_WAIT_FOR="$windowsMedium\\release" RunWindows "$medium/Brixhold.exe"
    ExpectEqual "exit status" 0 "$status"
    [ ! -e "$medium/probe-done.txt" ] || Fail "the setup program ended before it was released"
    : >"$medium/release"
    WaitForWine
    [ -f "$medium/probe-done.txt" ] || Fail "the setup program was not running after the launcher ended"
}

# Started by a parent that has a console and holds an inheritable handle, the launcher
# shares both; the setup program, detached and inheriting nothing, must get neither. The
# probe started straight from the same parent shows that it can tell: it reads the
# token through the handle it inherited.
Case_from_a_parent() {
    NewMedium "$caseDir/medium"
    RunWindows "$build/ParentHost.exe" "$windowsMedium\\SETUP.EXE"
    WaitForWine
    ExpectEqual "console of a probe started without DETACHED_PROCESS" yes "$(RecordValue console)"
    ExpectEqual "handle of a probe started inheriting handles" "$token" "$(RecordValue inherited-handle)"
    rm "$medium/probe.txt"

    RunWindows "$build/ParentHost.exe" "$windowsMedium\\Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    ExpectEqual "console of the setup program" no "$(RecordValue console)"
    local inherited
    inherited=$(RecordValue inherited-handle)
    [ "$inherited" != none ] || Fail "the setup program did not get the parent's environment"
    [ "$inherited" != "$token" ] || Fail "the setup program inherited the parent's handle"
}

# Runs the shell command COMMAND from $workDirectory under util-linux's script, on a
# terminal of its own, as a double-click gives the launcher a console window of its own:
# Wine makes that terminal the console of a program it starts there. What reaches the
# terminal goes to $caseDir/terminal; keys are typed with TypeOnTerminal. Sets
# terminalPid. script runs COMMAND with $SHELL, which must not stay between the terminal
# and the program: a shell that waits (dash does) is killed by Ctrl+C itself and ends
# script with 130, whatever the program does. So COMMAND replaces the shell, which is
# bash whatever the user's is, as the commands are quoted for it.
StartOnTerminal() { # COMMAND
    StartWine
    rm -f "$caseDir/keys" "$caseDir/terminal"
    mkfifo "$caseDir/keys"
    (cd "$workDirectory" && BRIXHOLD_PROBE_TOKEN=$token SHELL=/bin/bash \
        exec timeout 60 script -qec "exec $1" /dev/null) \
        <"$caseDir/keys" >"$caseDir/terminal" 2>&1 4>&- &
    terminalPid=$!
    exec 3>"$caseDir/keys"
}

# The shell command that runs Windows program $1 with arguments $2....
WindowsCommand() {
    printf '%q ' "$loader" "$@"
}

TypeOnTerminal() { # TEXT
    printf '%s' "$1" >&3 2>/dev/null || true
}

# Waits at most $1 seconds for the program on the terminal to end and sets status: its
# exit status, 124 if it had not ended.
EndOnTerminal() {
    local tenths=0 ended=0
    while kill -0 "$terminalPid" 2>/dev/null && [ "$tenths" -lt "$(($1 * 10))" ]; do
        sleep 0.1
        tenths=$((tenths + 1))
    done
    exec 3>&-
    if kill -0 "$terminalPid" 2>/dev/null; then
        kill "$terminalPid"
        wait "$terminalPid"
        status=124
    else
        wait "$terminalPid" || ended=$?
        status=$ended
    fi
    WaitForWine
}

# What the terminal showed, in one line: Wine's console draws with escape sequences, a
# blank as a cursor movement, and breaks lines at the terminal's width, so blanks and
# line ends are left out.
TerminalText() {
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$caseDir/terminal" | tr -d ' \r\n'
}

# Waits at most $1 seconds for the question on the terminal; false if it did not come.
AwaitQuestion() {
    local tenths=0
    until [[ $(TerminalText) == *PressEntertoclosethiswindow.* ]]; do
        [ "$tenths" -lt "$(($1 * 10))" ] || return 1
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# Waits at most a minute for the question, then answers it with Enter. The launcher
# empties the console's input just after it has written the question, so that keys typed
# before do not answer it: a key typed the moment the terminal shows it may be dropped
# with them, and the answer comes a moment later.
AnswerQuestion() { # WHAT
    AwaitQuestion 60 || Fail "$1: no question within a minute"
    sleep 1
    TypeOnTerminal $'\r'
}

# Sets description to Windows' description of error number $1, as ErrorDescription.exe
# gets it from FormatMessageW, with blanks and line ends left out, as TerminalText leaves
# them out, and descriptionLength to the characters of its line on a console: without
# the blanks and line ends at its end.
Describe() {
    RunWindows "$build/ErrorDescription.exe" "$1"
    [ "$status" -eq 0 ] || Fail "Windows has no description of error $1"
    description=$(tr -d ' \r\n' <"$caseDir/stdout")
    local line
    line=$(tr '\r\n' '  ' <"$caseDir/stdout" | sed 's/ *$//')
    descriptionLength=${#line}
}

# The calls on standard input, with the length FormatMessageW gives as LENGTH: it may
# count the blanks at the description's end, which are not written.
FormatMessageLength() {
    sed 's/^\(FormatMessageW(.*) -> \)0x[0-9a-f]*$/\1LENGTH/'
}

# Lays out a medium in the folder $1 without its INF file, and runs there from now on.
# Sets message to the failure it meets, description and descriptionLength as Describe
# does for it (ERROR_FILE_NOT_FOUND), and shown to both as the terminal shows them.
NewMediumWithoutInf() {
    NewMedium "$1"
    rm "$medium/BRIXHOLD.INF"
    workDirectory=$medium
    message="Brixhold.exe: INF $windowsMedium\\BRIXHOLD.INF not found."
    Describe 2
    shown=${message// /}$description
}

# Runs COMMAND on a terminal of its own, and once the question is shown, types nothing for
# a few seconds, checks that it is still running, then types KEY (Enter unless given): a
# failure alone on its console must end then, with status 1, its message and the
# description of its error ($shown, blanks left out) shown first and then the question.
ExpectWaitForEnter() { # WHAT COMMAND [KEY]
    StartOnTerminal "$2"
    AwaitQuestion 60 || Fail "$1: no question within a minute"
    sleep 3
    kill -0 "$terminalPid" 2>/dev/null || Fail "$1: the launcher did not wait for Enter"
    TypeOnTerminal "${3:-$'\r'}"
    EndOnTerminal 30
    ExpectEqual "$1: exit status after the key" 1 "$status"
    # Then the console echoes the key typed.
    local terminal expected="${shown}PressEntertoclosethiswindow."
    terminal=$(TerminalText)
    [[ $terminal == "$expected"* ]] ||
        Fail "$1: the terminal showed [$terminal], not [$expected] first (blanks left out)"
}

# Started by a double-click, Windows gives the launcher a console window that closes
# with it: alone on its console, a failure shows its message and Windows' description of
# the error met (ERROR_FILE_NOT_FOUND), asks for Enter and waits for it, though Enter was
# typed before the question (ConsoleHost.exe types it while the launcher starts, then
# leaves the console to it); Ctrl+C ends the wait with the same status. A start does not
# wait; nor does a launcher that shares its console (cmd /c), which shows message 3 or 4
# and the description all the same; one whose output goes to a file, which then holds
# the message's bytes and nothing more; one whose console has no window
# (CREATE_NO_WINDOW) or was started hidden, where no one could press a key. Every wait
# is bounded. Traced, the calls behind what is shown and the wait: UTF-16 written to the
# console, USER32 loaded from the system directory, with what it needs from there, and
# let go of.
Case_console_window() {
    trap '' PIPE
    local message description descriptionLength shown
    NewMediumWithoutInf "$caseDir/medium"

    ExpectWaitForEnter "alone on its console" "$(WindowsCommand "$medium/Brixhold.exe")"
    ExpectWaitForEnter "Enter typed before the question" \
        "$(WindowsCommand "$build/ConsoleHost.exe" type-ahead "$windowsMedium\\Brixhold.exe")"
    ExpectWaitForEnter "Ctrl+C" "$(WindowsCommand "$medium/Brixhold.exe")" $'\003'

    StartOnTerminal "$(WindowsCommand cmd /c Brixhold.exe)"
    EndOnTerminal 30
    ExpectEqual "exit status under cmd /c, without a key" 1 "$status"
    ExpectEqual "terminal of a failure under cmd /c, blanks left out" "$shown" "$(TerminalText)"

    StartOnTerminal "$(WindowsCommand "$medium/Brixhold.exe") >$(printf '%q' "$caseDir/stdout")"
    EndOnTerminal 30
    ExpectEqual "exit status with output to a file, without a key" 1 "$status"
    ExpectEqual "bytes of output to a file" "$(printf '%s\r\n' "$message" | od -An -c)" \
        "$(od -An -c "$caseDir/stdout")"

    StartOnTerminal "$(WindowsCommand "$build/ConsoleHost.exe" no-window "$windowsMedium\\Brixhold.exe")"
    EndOnTerminal 30
    ExpectEqual "exit status on a console without a window, without a key" 1 "$status"

    StartOnTerminal "$(WindowsCommand "$build/ConsoleHost.exe" hidden "$windowsMedium\\Brixhold.exe")"
    EndOnTerminal 30
    ExpectEqual "exit status when started hidden, without a key" 1 "$status"

    StartOnTerminal "env WINEDEBUG=+relay,+process,+loaddll $(WindowsCommand "$medium/Brixhold.exe") 2>$(printf '%q' "$caseDir/trace")"
    AnswerQuestion "traced"
    EndOnTerminal 30
    KernelCallsOfTrace
    local prompt="Press Enter to close this window." infPath="$windowsMedium\\BRIXHOLD.INF" windowsTemp hostTemp
    WineTemporaryFolder
    ExpectSameLines "kernel calls of what is shown and the wait, after the message" "$(printf '%s\n' \
        "GetStdHandle(0xfffffff5) -> output" "GetConsoleMode(output) -> 0x1" \
        "MultiByteToWideChar(0, 0, \"$message\\n\", $(printf '0x%x' ${#message}), 0x200) -> $(printf '0x%x' ${#message})" \
        "WriteConsoleW(output, $(printf '0x%x' $((${#message} + 2)))) -> 0x1" \
        "SetThreadUILanguage(0) -> 0x409" "FormatMessageW(0x12ff, 0x2, 0, 0x200) -> LENGTH" \
        "MultiByteToWideChar(0, 0, \"$infPath\", $(printf '0x%x' ${#infPath}), 0x104) -> $(printf '0x%x' ${#infPath})" \
        "WriteConsoleW(output, $(printf '0x%x' $((descriptionLength + 2)))) -> 0x1" \
        "GetTempPathW(0x105) -> $(printf '0x%x' $((${#windowsTemp} + 1)))" \
        "GetLongPathNameW(\"$windowsTemp\\\", 0x104) -> $(printf '0x%x' $((${#windowsTemp} + 1)))" \
        "MultiByteToWideChar(0, 0, \"$windowsMedium\", $(printf '0x%x' ${#windowsMedium}), 0x103) -> $(printf '0x%x' ${#windowsMedium})" \
        "GetLongPathNameW(\"$windowsMedium\", 0x104) -> $(printf '0x%x' ${#windowsMedium})" \
        "GetStdHandle(0xfffffff6) -> input" "GetConsoleMode(input) -> 0x1" \
        "GetConsoleWindow() -> window" "GetStartupInfoA()" "GetConsoleProcessList(0x1) -> 0x1" \
        "GetSystemDirectoryW(0x104) -> 0x13" \
        "LoadLibraryExW(\"C:\\windows\\system32\\USER32.DLL\", 0x8) -> user32" \
        "GetProcessWindowStation() -> station" "GetUserObjectInformationW(station, 0x1, 0xc) -> 0x1" \
        "FreeLibrary(user32) -> 0x1" "SetConsoleCtrlHandler(0x1) -> 0x1" \
        "MultiByteToWideChar(0, 0, \"$prompt\\n\", $(printf '0x%x' ${#prompt}), 0x200) -> $(printf '0x%x' ${#prompt})" \
        "WriteConsoleW(output, $(printf '0x%x' $((${#prompt} + 2)))) -> 0x1" \
        "FlushConsoleInputBuffer(input) -> 0x1" "ReadConsoleA(input, 0x10) -> 0x1")" \
        "$(sed -n '/^GetStdHandle/,$p' <<<"$calls" | FormatMessageLength)"

    # Message 4, shared with cmd: its description follows, which for ERROR_BAD_EXE_FORMAT
    # holds an insert, %1, which names the damaged SETUP.EXE.
    : >"$medium/BRIXHOLD.INF"
    echo "not a program" >"$medium/SETUP.EXE"
    Describe 193
    [[ $description == *%1* ]] || Fail "Wine's description of error 193 holds no insert: [$description]"
    StartOnTerminal "$(WindowsCommand cmd /c Brixhold.exe)"
    EndOnTerminal 30
    message="Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 193"
    local setupPath="$windowsMedium\\SETUP.EXE"
    ExpectEqual "terminal of a failed start under cmd /c, blanks left out" \
        "${message// /}${description//%1/${setupPath// /}}" "$(TerminalText)"
    [[ $(TerminalText) != *%1* ]] || Fail "an insert reached the terminal: [$(TerminalText)]"

    cp "$build/SetupProbe.exe" "$medium/SETUP.EXE"
    StartOnTerminal "$(WindowsCommand "$medium/Brixhold.exe")"
    EndOnTerminal 30
    ExpectEqual "exit status of a start, without a key" 0 "$status"
    [ -f "$medium/probe.txt" ] || Fail "the setup program did not run"
}

# Sets windowsTemp to the user's temporary folder under Wine, without the backslash at its
# end, and hostTemp to the host's path of it.
WineTemporaryFolder() {
    RunWindows cmd.exe /c "echo %TEMP%"
    windowsTemp=$(tr -d '\r\n' <"$caseDir/stdout")
    [[ $windowsTemp == C:\\* ]] || Fail "Wine's temporary folder is not on drive C: [$windowsTemp]"
    hostTemp=$WINEPREFIX/drive_c/$(sed 's/^C:\\//; s/\\/\//g' <<<"$windowsTemp")
}

# Asked to run a program inside a ZIP archive, Explorer copies it alone into the user's
# temporary folder (Temp1_NAME.zip) and runs it there, where it finds no INF file: on a
# console of its own, and on one it shares with cmd, message 3 and its description are
# followed by a line that says to extract the archive first; written to a file, the
# message is one line, and nothing more. The launcher goes by the temporary folder's
# name on drive C:, as Windows gives it, and by its long form where TMP is a short one.
Case_archive_copy_in_temporary_folder() {
    trap '' PIPE
    local windowsTemp hostTemp message description descriptionLength shown
    WineTemporaryFolder
    NewMedium "$hostTemp/Temp1_Disk 1.zip/Disk 1"
    rm "$medium/BRIXHOLD.INF" "$medium/SETUP.EXE"
    windowsMedium="$windowsTemp\\Temp1_Disk 1.zip\\Disk 1"
    workDirectory=$medium
    message="Brixhold.exe: INF $windowsMedium\\BRIXHOLD.INF not found."
    Describe 2
    local hint="This program was started in the temporary folder, as from inside a ZIP archive:"
    hint+=" extract all files of the archive first, then start it from the extracted folder."
    shown=${message// /}$description${hint// /}
    ExpectWaitForEnter "alone on its console" "$(WindowsCommand "$windowsMedium\\Brixhold.exe")"

    StartOnTerminal "$(WindowsCommand cmd /c "$windowsMedium\\Brixhold.exe")"
    EndOnTerminal 30
    ExpectEqual "exit status under cmd /c" 1 "$status"
    ExpectEqual "terminal under cmd /c, blanks left out" "$shown" "$(TerminalText)"

    RunWindows "$windowsMedium\\Brixhold.exe"
    WaitForWine
    ExpectEqual "exit status with output to a file" 1 "$status"
    ExpectEqual "bytes of output to a file" "$(printf '%s\r\n' "$message" | od -An -c)" \
        "$(od -An -c "$caseDir/stdout")"
    rm -rf "$hostTemp/Temp1_Disk 1.zip"

    # Windows often names the temporary folder by a short form (C:\Users\JOHNSM~1\...):
    # TMP, which Windows reads first, in a short form, and the launcher by its long path
    # (no blank in it: cmd /c would split the command there).
    NewMedium "$hostTemp/TemporaryFolder/Temp1_Disk.zip/Disk"
    rm "$medium/BRIXHOLD.INF" "$medium/SETUP.EXE"
    workDirectory=$medium
    RunWindows cmd.exe /c dir /x "$windowsTemp"
    local shortTemp
    shortTemp=$(tr -d '\r' <"$caseDir/stdout" | sed -n 's/^.*<DIR> *\([^ ]\+\) \+TemporaryFolder$/\1/p')
    [ -n "$shortTemp" ] || Fail "no short form of $windowsTemp\\TemporaryFolder"
    windowsMedium="$windowsTemp\\TemporaryFolder\\Temp1_Disk.zip\\Disk"
    message="Brixhold.exe: INF $windowsMedium\\BRIXHOLD.INF not found."
    shown=${message// /}$description${hint// /}
    StartOnTerminal "$(WindowsCommand cmd /c "set TMP=$windowsTemp\\$shortTemp&& $windowsMedium\\Brixhold.exe")"
    EndOnTerminal 30
    ExpectEqual "exit status with a short TMP" 1 "$status"
    ExpectEqual "terminal with a short TMP, blanks left out" "$shown" "$(TerminalText)"
    rm -rf "$hostTemp/TemporaryFolder"
}

# A failure's message in a medium of the given name ($1), with its description, shows
# on a console of the launcher's own, and on one it shares with cmd, as named; written to
# a file, it is the message's bytes in the ANSI code page ($recordEncoding).
ExpectShownAsNamed() {
    local message description descriptionLength shown
    NewMediumWithoutInf "$caseDir/$1"
    ExpectWaitForEnter "$1, alone on its console" "$(WindowsCommand "$medium/Brixhold.exe")"
    StartOnTerminal "$(WindowsCommand cmd /c Brixhold.exe)"
    EndOnTerminal 30
    ExpectEqual "$1, terminal under cmd /c, blanks left out" "$shown" "$(TerminalText)"
    RunWindows "$medium/Brixhold.exe"
    WaitForWine
    ExpectEqual "$1, bytes in a file" "$(printf '%s\r\n' "$message" | iconv -f UTF-8 -t "$recordEncoding" | od -An -tx1)" \
        "$(od -An -tx1 "$caseDir/stdout")"
}

# On a console the launcher writes UTF-16, which the console shows in its own
# characters whatever the ANSI code page: a folder named with code page 1252's OE, en dash
# and S with caron, which Wine's msvcrt, writing bytes to a console, would show as other
# characters; and, in code page 1251, whose console's own code page is 866, a folder
# "Диск 1". Windows' description of the error follows, in the locale's language where
# Wine has one.
Case_console_characters() {
    trap '' PIPE
    ExpectShownAsNamed "Œuvre – Š"
    UseCyrillicCodePage
    ExpectShownAsNamed "Диск 1"
}

# The names of system DLLs that a medium's folder may hold: those the shell, COM and
# USER32 load by name, at once or later, and those Wine's own DLLs ask for.
PlantedNames='version uxtheme propsys cryptbase shcore win32u gdi32 imm32 dwmapi apphelp userenv ntmarta oleacc'

# Lays out a medium in the folder $1 as NewMedium does, with PlantedLibrary.dll beside
# the launcher under each of the names above: loaded, it leaves NAME.dll.ran there.
NewMediumWithPlantedDlls() {
    NewMedium "$1"
    local name
    for name in $PlantedNames; do
        cp "$build/PlantedLibrary.dll" "$medium/$name.dll"
    done
}

# The DLL loads that Wine's trace $caseDir/trace (WINEDEBUG=+pid,+loaddll) shows for the
# process of the program $1 (a file name), one a line: what was loaded and from where,
# and what could not be.
LoadsOfProcess() { # PROGRAM
    local loaded
    loaded=$(grep -a -i -m 1 ":trace:loaddll:build_module Loaded L\".*\\\\\\\\$1\" at " "$caseDir/trace")
    [ -n "$loaded" ] || return 0
    grep -a "^${loaded%%:*}:[0-9a-f]*:[a-z]*:loaddll:" "$caseDir/trace"
}

# In the process of the program $2 (a file in the medium), traced to $caseDir/trace, no
# module was resolved inside the medium's folder but the program itself; and no planted
# DLL ran, in that process or any other.
ExpectNothingFromTheMedium() { # WHAT PROGRAM
    local loads fromMedium marker ran=
    loads=$(LoadsOfProcess "$2")
    [ -n "$loads" ] || Fail "$1: the trace shows no process of $2"
    fromMedium=$(grep -a -i -F "\"${windowsMedium//\\/\\\\}\\\\" <<<"$loads" |
        grep -a -i -v -F "\\\\$2\" at ")
    [ -z "$fromMedium" ] || Fail "$1: modules resolved in the medium's folder:
$fromMedium"
    for marker in "$medium"/*.ran; do
        [ -e "$marker" ] || continue
        ran="$ran ${marker##*/} in [$(iconv -f UTF-16LE -t UTF-8 "$marker" | tr '\n' ' ')]"
    done
    [ -z "$ran" ] || Fail "$1: planted DLLs ran:$ran"
}

# A medium's folder may be one that others can write to (a Downloads folder, a share),
# and hold DLLs named as the system's: Windows looks for a DLL loaded by name, and for
# the DLLs a DLL loaded by its full path needs, in the program's own folder first. None of
# them may reach the launcher's process: not on a start, nor on a failure written to a
# file, nor on one shown on a console of its own (USER32 and what it needs), nor on the
# start through the shell (SHELL32, COM and what they load later), which runs in
# ElevatedStartHost.exe laid in the medium beside them. Wine takes its builtin DLL for a
# name it has, even when it finds the name in the medium's folder, so the trace's path
# tells where the name was resolved.
Case_planted_dlls() {
    trap '' PIPE
    NewMediumWithPlantedDlls "$caseDir/medium"
    WINEDEBUG=+pid,+loaddll RunWindows "$medium/Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    : >"$caseDir/stderr"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    ExpectNothingFromTheMedium "a start" Brixhold.exe

    NewMediumWithPlantedDlls "$caseDir/no inf"
    rm "$medium/BRIXHOLD.INF"
    WINEDEBUG=+pid,+loaddll RunWindows "$medium/Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    : >"$caseDir/stderr"
    ExpectRefused "Brixhold.exe: INF $windowsMedium\\BRIXHOLD.INF not found."
    ExpectNothingFromTheMedium "a failure written to a file" Brixhold.exe

    rm -f "$medium"/*.ran
    workDirectory=$medium
    StartOnTerminal "env WINEDEBUG=+pid,+loaddll $(WindowsCommand "$medium/Brixhold.exe") 2>$(printf '%q' "$caseDir/trace")"
    AnswerQuestion "a failure on a console of its own"
    EndOnTerminal 30
    ExpectEqual "exit status of a failure on a console of its own" 1 "$status"
    ExpectNothingFromTheMedium "a failure on a console of its own" Brixhold.exe
    workDirectory=$caseDir

    ExpectStartThroughShellTakesNothingFromTheMedium "$caseDir/elevated" ElevatedStartHost.exe

    # Where the launcher's folder stays in the search, as on Windows Vista, where the
    # search call is skipped, the DLLs that USER32 and the shell load by name are loaded
    # from the system directory before them. Wine reports Vista to the programs that its
    # registry names for it (AppDefaults): copies of the launcher and of the host under
    # names of their own.
    local onVista
    for onVista in VistaLauncher.exe VistaStartHost.exe; do
        WINEDEBUG=-all "$loader" reg add "HKCU\\Software\\Wine\\AppDefaults\\$onVista" \
            /v Version /d vista /f >/dev/null 2>&1 || Fail "Wine was not told to report Vista to $onVista"
    done
    NewMediumWithPlantedDlls "$caseDir/vista"
    rm "$medium/BRIXHOLD.INF"
    mv "$medium/Brixhold.exe" "$medium/VistaLauncher.exe"
    workDirectory=$medium
    StartOnTerminal "env WINEDEBUG=+pid,+loaddll $(WindowsCommand "$medium/VistaLauncher.exe") 2>$(printf '%q' "$caseDir/trace")"
    AnswerQuestion "a failure on a console of its own on Vista"
    EndOnTerminal 30
    workDirectory=$caseDir
    ExpectEqual "exit status of a failure on a console of its own on Vista" 1 "$status"
    ExpectPreloaded "a failure on a console of its own on Vista" VistaLauncher.exe IMM32
    ExpectNothingFromTheMedium "a failure on a console of its own on Vista" VistaLauncher.exe

    ExpectStartThroughShellTakesNothingFromTheMedium "$caseDir/vista elevated" VistaStartHost.exe
    ExpectPreloaded "the start through the shell on Vista" VistaStartHost.exe IMM32 UXTHEME DWMAPI OLEACC
    for onVista in VistaLauncher.exe VistaStartHost.exe; do
        WINEDEBUG=-all "$loader" reg delete "HKCU\\Software\\Wine\\AppDefaults\\$onVista" /f >/dev/null 2>&1
    done
}

# Lays out a medium with planted DLLs in the folder $1, with ElevatedStartHost.exe in it
# named $2, and runs the start through the shell there: the setup program starts, and
# nothing comes from the medium's folder into the host's process.
ExpectStartThroughShellTakesNothingFromTheMedium() { # FOLDER HOST_NAME
    NewMediumWithPlantedDlls "$1"
    cp "$build/ElevatedStartHost.exe" "$medium/$2"
    WINEDEBUG=+pid,+loaddll RunWindows "$medium/$2" "$windowsMedium\\Brixhold.exe"
    mv "$caseDir/stderr" "$caseDir/trace"
    WaitForWine
    ExpectEqual "$2: exit status of the start through the shell" 0 "$status"
    [ -f "$medium/probe.txt" ] || Fail "$2: the start through the shell did not run the setup program"
    ExpectNothingFromTheMedium "$2: the start through the shell" "$2"
}

# The process of the program $2 loaded each DLL $3... from the system directory by the
# name the launcher gives it (upper case, "NAME.DLL"), as it does only before USER32 or
# SHELL32 where its folder stays in the DLL search.
ExpectPreloaded() { # WHAT PROGRAM NAME...
    local what=$1 program=$2 loads name
    shift 2
    loads=$(LoadsOfProcess "$program")
    for name; do
        grep -a -q -F "Loaded L\"C:\\\\windows\\\\system32\\\\$name.DLL\" at " <<<"$loads" ||
            Fail "$what: $name.DLL was not preloaded from the system directory"
    done
}

# Runs COMMAND... as the user $otherUser, with no more of the environment than Wine
# needs and a Wine prefix of that user's own below $otherHome.
RunAsOtherUser() {
    runuser -u "$otherUser" -- env -i PATH="$PATH" HOME="$otherHome" LC_ALL=C.UTF-8 \
        WINEPREFIX="$otherHome/prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= "$@"
}

# Some folders let a user pass through them and read their files but not list them, as
# a company share may. Here a folder of mode 311, run as another user than root, which
# passes every check of rights: the INF file and SETUP.EXE are found there all the same,
# and the setup program starts. (Wine, unlike Windows, cannot make such a folder the
# current directory, nor make a file there whose name it has to look for in a listing:
# the probe's record files are there before it runs, and it runs in C:\windows.)
Case_unlisted_folder() {
    otherUser=nobody
    if [ "$(id -u)" -ne 0 ] || ! id "$otherUser" >/dev/null 2>&1; then
        echo "SKIPPED: runs as another user, which needs root and the user $otherUser"
        exit 77
    fi
    # Below /tmp, not the build folder, which the other user may not be able to reach.
    otherHome=$(mktemp -d /tmp/brixhold-unlisted.XXXXXX)
    trap 'RunAsOtherUser "$WineServer" -k 2>/dev/null; rm -rf "$otherHome"' EXIT
    chown "$otherUser" "$otherHome"
    RunAsOtherUser "$loader" wineboot.exe --init >/dev/null 2>&1
    RunAsOtherUser "$WineServer" -w

    local unlisted=$otherHome/unlisted
    mkdir "$unlisted"
    LayOutMedium "$build" "$unlisted"
    chmod 0644 "$unlisted/BRIXHOLD.INF"
    chmod 0755 "$unlisted/Brixhold.exe" "$unlisted/SETUP.EXE"
    : >"$unlisted/probe.tmp"
    : >"$unlisted/probe.txt"
    chown "$otherUser" "$unlisted" "$unlisted/probe.tmp" "$unlisted/probe.txt"
    chmod 0311 "$unlisted"
    if RunAsOtherUser ls "$unlisted" >/dev/null 2>&1; then
        Fail "$otherUser may list $unlisted"
    fi
    local windowsUnlisted
    windowsUnlisted=$(WindowsPath "$unlisted")
    status=0
    RunAsOtherUser timeout 60 "$loader" "$windowsUnlisted\\Brixhold.exe" \
        >"$caseDir/stdout" 2>"$caseDir/stderr" || status=$?
    RunAsOtherUser timeout 120 "$WineServer" -w
    ExpectEqual "exit status" 0 "$status"
    ExpectEqual "standard output" "" "$(cat "$caseDir/stdout")"
    medium=$unlisted
    ExpectEqual "command line" "SETUP.EXE -i $windowsUnlisted\\BRIXHOLD.INF -s $windowsUnlisted" \
        "$(RecordValue command-line)"
}

# Lays out a medium in the folder $1 as NewMedium does, with the launcher bound to the
# probe (BoundBrixhold.exe, built with its SHA-256) as Brixhold.exe.
NewBoundMedium() {
    NewMedium "$1"
    cp "$build/BoundBrixhold.exe" "$medium/Brixhold.exe"
}

# A launcher bound to the probe starts it, and nothing else: not the probe with one byte
# changed, nor cut short by one, nor another program as SETUP.EXE; each is refused with
# a message of its own, and nothing starts. Traced, it opens SETUP.EXE for reading,
# shared for reading only, once it has found it, reads it 16384 bytes at a time, and
# lets go of it once the start has returned. One that another program is writing it
# cannot open, and says so with Windows' error number.
Case_bound_launcher() {
    NewBoundMedium "$caseDir/medium"
    local setupPath="$windowsMedium\\SETUP.EXE"
    local refusal="Brixhold.exe: $setupPath is not the setup program this launcher was released with."
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"

    rm -f "$medium/probe.txt"
    local last
    last=$(od -An -tu1 -j $(($(stat -c %s "$medium/SETUP.EXE") - 1)) "$medium/SETUP.EXE" | tr -d ' ')
    printf "$(printf '\\%03o' $(((last + 1) % 256)))" |
        dd of="$medium/SETUP.EXE" bs=1 seek=$(($(stat -c %s "$medium/SETUP.EXE") - 1)) conv=notrunc status=none
    cmp -s "$medium/SETUP.EXE" "$build/SetupProbe.exe" && Fail "the probe's last byte was not changed"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "$refusal"

    cp "$build/SetupProbe.exe" "$medium/SETUP.EXE"
    truncate -s -1 "$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "$refusal"

    cp "$build/ErrorDescription.exe" "$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "$refusal"

    cp "$build/SetupProbe.exe" "$medium/SETUP.EXE"
    RunTracingKernelCalls
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    local modulePath="$windowsMedium\\Brixhold.exe" length reads size
    length=$(printf '0x%x' ${#modulePath})
    size=$(stat -c %s "$medium/SETUP.EXE")
    # Each read but the last, which finds the end, gives bytes.
    reads=$(for ((read = 0; read <= (size + 16383) / 16384; read++)); do echo "ReadFile(file, 0x4000) -> 0x1"; done)
    ExpectSameLines "kernel calls of a bound start" "$(printf '%s\n' "$DllSearchCalls" \
        "GetModuleFileNameA(0, 0x104) -> $length" \
        "GetModuleFileNameW(0, 0x104) -> $length" \
        "MultiByteToWideChar(0, 0, \"$modulePath\", $length, 0x104) -> $length" \
        "GetCPInfo(0) -> 0x1" \
        "GetFileAttributesA(\"$windowsMedium\\BRIXHOLD.INF\") -> 0x20" \
        "GetFileAttributesA(\"$setupPath\") -> 0x20" \
        "CreateFileA(\"$setupPath\", 0x80000000, 0x1, 0, 0x3, 0, 0) -> file" \
        "$reads" \
        "GetBinaryTypeA(\"$setupPath\") -> 0x1" \
        "CreateProcessA(\"$setupPath\", \"SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium\", 0, 0, 0, 0x8, 0, \"$windowsMedium\") -> 0x1" \
        "CloseHandle(file) -> 0x1" "CloseHandle(thread) -> 0x1" "CloseHandle(process) -> 0x1")" "$calls"

    # Another Windows program has SETUP.EXE open for writing (a copy onto the medium not
    # yet done, say): the launcher cannot hold it, and gives message 4 with Windows' error
    # number, 32 (ERROR_SHARING_VIOLATION); nothing starts.
    rm -f "$medium/probe.txt"
    local signal=$caseDir/let-go holder tenths
    StartWine
    (cd "$workDirectory" && timeout 120 "$loader" "$build/SharingProbe.exe" hold "$setupPath" \
        "$(WindowsPath "$signal")" >"$caseDir/holder.out" 2>"$caseDir/holder.err" 4>&-) &
    holder=$!
    for ((tenths = 0; tenths < 600; tenths++)); do
        grep -qs hold "$caseDir/holder.out" || ! kill -0 "$holder" 2>/dev/null && break
        sleep 0.1
    done
    ExpectEqual "SETUP.EXE opened for writing by another program" "hold 0" "$(tr -d '\r' <"$caseDir/holder.out")"
    RunWindows "$medium/Brixhold.exe"
    touch "$signal"
    wait "$holder" || Fail "the other program did not let go of SETUP.EXE"
    ExpectRefused "Brixhold.exe: Failed to run: SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium, Error Code: 32"
}

# While a bound launcher holds its setup program, no other Windows program in the same
# prefix may write it, delete it or rename it, which Windows answers with 32,
# ERROR_SHARING_VIOLATION, nor put another file in its place, which it answers with 5,
# ERROR_ACCESS_DENIED (a Linux process is not bound by Windows' sharing). The start, and
# the start through the shell, still open it. BoundStartHost.exe holds it as the launcher
# does, and starts it only once SharingProbe.exe has tried; let go of, the file may be
# opened for writing and replaced again.
Case_bound_hold() {
    NewBoundMedium "$caseDir/medium"
    local setupPath="$windowsMedium\\SETUP.EXE" signal=$caseDir/go sha256
    sha256=$(sha256sum "$medium/SETUP.EXE" | cut -d ' ' -f 1)
    StartWine
    (cd "$workDirectory" && BRIXHOLD_PROBE_TOKEN=$token timeout 120 "$loader" "$build/BoundStartHost.exe" \
        "$windowsMedium\\Brixhold.exe" "$sha256" "$(WindowsPath "$signal")" \
        >"$caseDir/host.out" 2>"$caseDir/host.err" 4>&-) &
    local host=$! tenths=0
    until grep -qs held "$caseDir/host.out"; do
        if [ "$tenths" -ge 600 ] || ! kill -0 "$host" 2>/dev/null; then
            Fail "the host did not hold SETUP.EXE within a minute: $(cat "$caseDir/host.out")"
            touch "$signal"
            wait "$host"
            return
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done

    local try
    for try in "write 32" "delete 32" "rename 32" "replace 5"; do
        RunWindows "$build/SharingProbe.exe" "${try% *}" "$setupPath"
        ExpectEqual "${try% *} while held" "$try" "$(tr -d '\r' <"$caseDir/stdout")"
    done
    cmp -s "$medium/SETUP.EXE" "$build/SetupProbe.exe" || Fail "SETUP.EXE changed while held"
    [ ! -e "$medium/SETUP.EXE.renamed" ] || Fail "SETUP.EXE was renamed while held"

    touch "$signal"
    status=0
    wait "$host" || status=$?
    WaitForWine
    ExpectEqual "the host's exit status" 0 "$status"
    ExpectEqual "the host's output" "held started twice" "$(tr -d '\r' <"$caseDir/host.out" | paste -sd ' ')"
    ExpectEqual "command line of the start" "SETUP.EXE -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium" \
        "$(sed -n 's/^command-line=//p' "$medium/probe-started.txt" 2>/dev/null | tr -d '\r')"
    ExpectEqual "command line of the start through the shell" \
        "\"$setupPath\" -i $windowsMedium\\BRIXHOLD.INF -s $windowsMedium" "$(RecordValue command-line)"

    for try in write replace; do
        RunWindows "$build/SharingProbe.exe" "$try" "$setupPath"
        ExpectEqual "$try once let go of" "$try 0" "$(tr -d '\r' <"$caseDir/stdout")"
    done
    ExpectEqual "SETUP.EXE once replaced" new "$(cat "$medium/SETUP.EXE")"
    WaitForWine
}

# The launcher as released signed, by the release tests (tests/check_release.sh), starts
# the setup program as the unsigned one does.
Case_signed_launcher() {
    NewMedium "$caseDir/medium"
    cp "$build/release-tests/signed/Brixhold.exe" "$medium/Brixhold.exe" ||
        { Fail "no signed launcher from the release tests"; return; }
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

# The launcher as released with --setup bound to the probe, signed and
# requireAdministrator, by the release tests, starts the probe and refuses it changed.
Case_bound_signed_launcher() {
    NewMedium "$caseDir/medium"
    cp "$build/release-tests/bound-signed/Brixhold.exe" "$medium/Brixhold.exe" ||
        { Fail "no bound signed launcher from the release tests"; return; }
    RunWindows "$medium/Brixhold.exe"
    ExpectSetupStarted "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
    rm -f "$medium/probe.txt"
    printf 'x' >>"$medium/SETUP.EXE"
    RunWindows "$medium/Brixhold.exe"
    ExpectRefused "Brixhold.exe: $windowsMedium\\SETUP.EXE is not the setup program this launcher was released with."
}

# The launcher as released with --quote-paths, by the release tests, gives a setup
# program that reads argv the two paths from a folder with blanks.
Case_quoted_release() {
    NewMedium "$caseDir/My Disk 1"
    cp "$build/release-tests/quoted/Brixhold.exe" "$medium/Brixhold.exe" ||
        { Fail "no quoted launcher from the release tests"; return; }
    RunWindows "$medium/Brixhold.exe"
    ExpectQuotedStart "$windowsMedium" "$windowsMedium\\BRIXHOLD.INF"
}

if ! declare -F "Case_$case" >/dev/null; then
    echo "unknown case $case" >&2
    exit 2
fi
caseDir=$runs/cases/$case
# Drive R: (see WindowsPath), once the prefix is there.
[ ! -d "$WINEPREFIX/dosdevices" ] || ln -sfn "$runs" "$WINEPREFIX/dosdevices/r:"
rm -rf "$caseDir"
mkdir -p "$caseDir"
workDirectory=$caseDir
"Case_$case"
[ -z "$keeperPid" ] || WaitForWine
[ "$failures" -eq 0 ] && echo "passed: $case"
[ "$failures" -eq 0 ]
