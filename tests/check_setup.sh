#!/usr/bin/env bash
# Checks the set-up of scripts/prerequisites.sh and scripts/wine.sh against sample apt
# trees, a sample binfmt_misc folder and wrapped system tools, all under WORK_DIR: the
# machine's own apt sources, package lists and binfmt_misc entries are never touched.
# Cases:
#   backports_source  A table of sample apt folders: which sources apt reads (no
#                     comments, no .disabled files, no stanzas with Enabled: no), whether
#                     one serves backports, the mirror and keyring of the Debian source
#                     the new one is made from, and nothing left behind when the package
#                     lists cannot be updated.
#   binfmt            The qemu-i386 entry is registered once, binfmt_misc mounted first
#                     when it is not.
#   program_runs      Whether a program runs, told apart from whether the folder lets
#                     any program run, in an ordinary folder and on a noexec mount; a
#                     noexec TMPDIR does not change the answer.
#   set_up_32_bit     The whole set-up with a noexec TMPDIR says how this host runs
#                     32-bit programs and installs nothing; with a noexec build folder it
#                     says it cannot tell, and installs nothing.
#   wine_prefix       A new Wine prefix is made without Wine's Mono and Gecko dialogs.
# Usage: check_setup.sh CASE SOURCE_DIR WORK_DIR
# Exits 0 when the case passes, 1 when it fails, 77 when this host cannot run it.
set -euo pipefail
case=$1 source=$(cd "$2" && pwd) work=$3/$1

failures=0
Fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

Skip() {
    echo "SKIPPED: $*"
    exit 77
}

# Stand-ins for the tools that change the machine, in WORK_DIR/tools, each writing its
# command line to WORK_DIR/calls: apt-get (its update fails when FAKE_APT_UPDATE_FAILS
# is set), mount (which lays out a mounted binfmt_misc, or fails when FAKE_MOUNT_FAILS is
# set), and dpkg, which passes on only what reads.
FakeTools() {
    local tools=$work/tools
    mkdir -p "$tools"
    : >"$work/calls"
    cat >"$tools/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
[ "\$1" != update ] || [ -z "\${FAKE_APT_UPDATE_FAILS:-}" ]
EOF
    cat >"$tools/mount" <<EOF
#!/bin/sh
echo "mount \$*" >>"$work/calls"
[ -z "\${FAKE_MOUNT_FAILS:-}" ] || exit 32
for last; do :; done
: >"\$last/register"
EOF
    cat >"$tools/dpkg" <<EOF
#!/bin/sh
case \$1 in
    --print-foreign-architectures|--compare-versions) exec $(command -v dpkg) "\$@" ;;
esac
echo "dpkg \$*" >>"$work/calls"
EOF
    chmod +x "$tools"/*
    PATH=$tools:$PATH
}

# The set-up's functions, on the sample trees. As root, AsRoot runs the command as it is;
# here it does so for any user, so that sudo cannot bring back the real tools.
SourceSetUp() {
    export BRIXHOLD_APT_DIR=$work/apt BRIXHOLD_BINFMT_MISC=$work/binfmt_misc
    # shellcheck source=/dev/null
    source "$source/scripts/prerequisites.sh"
    AsRoot() { "$@"; }
}

# The files under DIR with their SHA-256 sums.
TreeState() {
    (cd "$1" && find . -type f -exec sha256sum {} + | sort)
}

# Mounts a small tmpfs with noexec on the folder DIR, until the case ends.
# Usage: MountNoexec DIR
MountNoexec() {
    mkdir -p "$1"
    mount -t tmpfs -o noexec,size=1m brixhold-noexec "$1" 2>"$work/mount.err" ||
        Skip "no noexec folder to run programs from: mounting a tmpfs failed: $(cat "$work/mount.err")"
    mounted=$1
    trap 'umount "$mounted"' EXIT
}

# Whether this host runs 32-bit x86 programs, by another program than the set-up's: the
# 32-bit Wine loader, when it is installed.
Truth32Bit() {
    local loader=/usr/lib/wine/wine
    [ "$(od -An -tx1 -j4 -N1 "$loader" 2>/dev/null | tr -d ' ')" = 01 ] ||
        Skip "no 32-bit program ($loader) to tell whether this host runs them"
    if "$loader" --version >/dev/null 2>&1; then truth=0; else truth=1; fi
}

# Lays out the cases read from standard input in WORK_DIR/cases/N: the lines
#   === NAME             begin a case
#   update: works|fails  whether apt-get update succeeds
#   expect: OUTCOME      served, or added MIRROR KEYRING (- for none), or fails MESSAGE
#   --- PATH             begin a file of its apt folder; the lines up to the next
#                        marker are the file's, as they are.
LayOutAptCases() {
    local line dir='' file='' count=0
    rm -rf "$work/cases"
    while IFS= read -r line; do
        case $line in
            '=== '*)
                count=$((count + 1))
                dir=$work/cases/$count
                mkdir -p "$dir/apt/sources.list.d"
                printf '%s\n' "${line#=== }" >"$dir/name"
                file='' ;;
            'update: '*) printf '%s\n' "${line#update: }" >"$dir/update" ;;
            'expect: '*) printf '%s\n' "${line#expect: }" >"$dir/expect" ;;
            '--- '*)
                file=$dir/apt/${line#--- }
                : >"$file" ;;
            *) printf '%s\n' "$line" >>"$file" ;;
        esac
    done
}

Case_backports_source() {
    LayOutAptCases <<'EOF'
=== a deb822 stanza that ends its file, then a vendor's file
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/vendor.sources
Types: deb
URIs: https://repo.example.com/vendor
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/vendor-archive-keyring.gpg
=== a commented-out backports line, one-line sources without signed-by
update: works
expect: added https://mirror.example/debian -
--- sources.list
deb https://mirror.example/debian bookworm main
# deb https://mirror.example/debian bookworm-backports main
deb-src https://mirror.example/debian bookworm main # and bookworm-backports some day
=== backports in a .disabled file
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

--- sources.list.d/backports.list.disabled
deb https://mirror.example/debian bookworm-backports main
=== backports in a stanza with Enabled: no
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: https://mirror.example/debian
Suites: bookworm-backports
Components: main
Enabled: no
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== backports only for source packages
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: https://mirror.example/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== the mirror of an enabled stanza, not of a disabled one
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list.d/debian.sources
Types: deb
URIs: https://old-mirror.example/debian
Suites: bookworm
Components: main
Enabled: no
Signed-By: /usr/share/keyrings/old-keyring.gpg

Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== one-line sources with signed-by, after installation discs
update: works
expect: added https://mirror.example/debian /usr/share/keyrings/debian-archive-keyring.gpg
--- sources.list
deb cdrom:[Debian GNU/Linux 12.0.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm contrib main
deb cdrom:[Bookworm]/ bookworm main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] https://mirror.example/debian bookworm main
deb [signed-by=/usr/share/keyrings/other.gpg] https://mirror.example/security bookworm-security main
=== served by a one-line source
update: works
expect: served
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
--- sources.list.d/backports.list
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] https://mirror.example/debian bookworm-backports main
=== served by a stanza among other suites
update: works
expect: served
--- sources.list.d/debian.sources
# The machine's own.
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm bookworm-updates bookworm-backports
Components: main
=== the package lists cannot be updated
update: fails
expect: fails apt-get update failed
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== no Debian source to take the mirror from
update: works
expect: fails no apt source for bookworm
--- sources.list.d/vendor.sources
Types: deb
URIs: https://repo.example.com/vendor
Suites: stable
Components: main
=== a backports file of that name, disabled
update: works
expect: fails serves no bookworm-backports
--- sources.list.d/debian.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm
Components: main
--- sources.list.d/bookworm-backports.sources
Types: deb
URIs: https://mirror.example/debian
Suites: bookworm-backports
Components: main
Enabled: no
EOF
    FakeTools
    local dir name update expect outcome mirror keyring message before status added
    for dir in "$work"/cases/*; do
        name=$(<"$dir/name") update=$(<"$dir/update") expect=$(<"$dir/expect")
        outcome=${expect%% *} message=${expect#* }
        read -r mirror keyring <<<"$message"
        added=$dir/apt/sources.list.d/bookworm-backports.sources
        before=$(TreeState "$dir/apt")
        : >"$work/calls"
        status=0
        (
            export BRIXHOLD_APT_DIR=$dir/apt VERSION_CODENAME=bookworm
            [ "$update" = works ] || export FAKE_APT_UPDATE_FAILS=1
            # shellcheck source=/dev/null
            source "$source/scripts/prerequisites.sh"
            AsRoot() { "$@"; }
            AddBackportsSource
        ) >"$work/out" 2>"$work/err" || status=$?
        case $outcome in
            served)
                [ "$status" -eq 0 ] || Fail "$name: failed: $(cat "$work/err")"
                [ ! -s "$work/out" ] || Fail "$name: printed [$(cat "$work/out")]"
                [ "$(TreeState "$dir/apt")" = "$before" ] || Fail "$name: the apt folder changed"
                [ ! -s "$work/calls" ] || Fail "$name: ran [$(cat "$work/calls")]" ;;
            added)
                [ "$status" -eq 0 ] || Fail "$name: failed: $(cat "$work/err")"
                [ "$(cat "$work/out")" = "Added the apt source bookworm-backports (mirror $mirror)" ] ||
                    Fail "$name: printed [$(cat "$work/out")]"
                local expected
                expected=$(printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: bookworm-backports" "Components: main"
                           [ "$keyring" = - ] || echo "Signed-By: $keyring")
                if [ ! -f "$added" ]; then
                    Fail "$name: no source added"
                else
                    [ "$(cat "$added")" = "$expected" ] ||
                        Fail "$name: added [$(cat "$added")], not [$expected]"
                    [ "$(TreeState "$dir/apt" | grep -v ' ./sources.list.d/bookworm-backports.sources$')" = "$before" ] ||
                        Fail "$name: other files of the apt folder changed"
                fi
                [ "$(cat "$work/calls")" = "apt-get update -qq" ] ||
                    Fail "$name: ran [$(cat "$work/calls")], not one apt-get update" ;;
            fails)
                [ "$status" -ne 0 ] || Fail "$name: succeeded"
                grep -qF "$message" "$work/err" || Fail "$name: said [$(cat "$work/err")], not [... $message ...]"
                [ "$(TreeState "$dir/apt")" = "$before" ] ||
                    Fail "$name: left the apt folder changed: $(TreeState "$dir/apt")" ;;
            *) Fail "$name: unknown outcome $outcome" ;;
        esac
    done
}

Case_binfmt() {
    FakeTools
    SourceSetUp
    local binfmt=$BRIXHOLD_BINFMT_MISC row name mounted entry mountFails expected
    # NAME | MOUNTED | THE ENTRY THERE | MOUNT FAILS | WHAT IS DONE
    local cases=(
        "mounted, no entry|yes|no|no|register"
        "the entry there already|yes|yes|no|nothing"
        "not mounted|no|no|no|mount, register"
        "not mounted, and mount fails|no|no|yes|mount, fail"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r name mounted entry mountFails expected <<<"$row"
        rm -rf "$binfmt"
        mkdir -p "$binfmt"
        [ "$mounted" = no ] || : >"$binfmt/register"
        [ "$entry" = no ] || echo enabled >"$binfmt/qemu-i386"
        : >"$work/calls"
        local status=0 steps=() did
        (
            [ "$mountFails" = no ] || export FAKE_MOUNT_FAILS=1
            RegisterI386Emulator
        ) >"$work/out" 2>&1 || status=$?
        ! grep -qx "mount -t binfmt_misc binfmt_misc $binfmt" "$work/calls" || steps+=(mount)
        [ ! -s "$binfmt/register" ] || steps+=(register)
        [ "$status" -eq 0 ] || steps+=(fail)
        [ ${#steps[@]} -gt 0 ] || steps=(nothing)
        did=$(IFS=,; echo "${steps[*]}")
        [ "$did" = "${expected//, /,}" ] || Fail "$name: did [$did], not [$expected]: $(cat "$work/out")"
        if [[ $did == *register* ]] && ! grep -q '^:qemu-i386:M::' "$binfmt/register"; then
            Fail "$name: registered [$(cat "$binfmt/register")], not the qemu-i386 entry"
        fi
    done
}

# A program for a machine that no kernel runs: refused with ENOEXEC.
WriteRefusedProgram() {
    Write32BitProgram | head -c 18
    printf '\xff\xff' # e_machine
    Write32BitProgram | tail -c +21
}

WriteFailingProgram() {
    printf '#!/bin/sh\nexit 3\n'
}

Case_program_runs() {
    mkdir -p "$work"
    SourceSetUp
    Truth32Bit
    local noexec=$work/noexec
    MountNoexec "$noexec"
    local ordinary=$work/ordinary
    # NAME | FOLDER | TMPDIR | PROGRAM | ANSWER (truth: what the Wine loader says)
    local cases=(
        "a 32-bit program|$ordinary|-|Write32BitProgram|truth"
        "a 32-bit program, TMPDIR mounted noexec|$ordinary|$noexec|Write32BitProgram|truth"
        "a program the kernel refuses|$ordinary|-|WriteRefusedProgram|1"
        "a program that fails|$ordinary|-|WriteFailingProgram|1"
        "a 32-bit program in a noexec folder|$noexec/build|-|Write32BitProgram|2"
        "a refused program in a noexec folder|$noexec/build|-|WriteRefusedProgram|2"
    )
    local row name folder tmp writer expected status
    for row in "${cases[@]}"; do
        IFS='|' read -r name folder tmp writer expected <<<"$row"
        [ "$expected" != truth ] || expected=$truth
        status=0
        if [ "$tmp" = - ]; then
            ProgramRuns "$folder" "$writer" || status=$?
        else
            TMPDIR=$tmp ProgramRuns "$folder" "$writer" || status=$?
        fi
        [ "$status" -eq "$expected" ] || Fail "$name: answered $status, not $expected"
        [ -z "$(ls -A "$folder")" ] || Fail "$name: left $(ls -A "$folder") in $folder"
    done
    # What Enable32BitWindowsPrograms asks.
    status=0
    TMPDIR=$noexec Runs32BitPrograms "$ordinary" || status=$?
    [ "$status" -eq "$truth" ] || Fail "Runs32BitPrograms with a noexec TMPDIR: answered $status, not $truth"
}

Case_set_up_32_bit() {
    mkdir -p "$work"
    Truth32Bit
    [ "$truth" -eq 0 ] || Skip "this host does not run 32-bit programs itself: the set-up would install qemu"
    local noexec=$work/noexec
    MountNoexec "$noexec"
    FakeTools
    SourceSetUp
    # The machine's own state, which the set-up must leave as it is.
    mkdir -p "$BRIXHOLD_APT_DIR/sources.list.d" "$BRIXHOLD_BINFMT_MISC"
    printf '%s\n' "Types: deb" "URIs: https://mirror.example/debian" "Suites: bookworm" \
        "Components: main" >"$BRIXHOLD_APT_DIR/sources.list.d/debian.sources"
    : >"$BRIXHOLD_BINFMT_MISC/register"
    local before
    before=$(TreeState "$work/apt")
    # NAME | BUILD FOLDER | TMPDIR | THE LINE PRINTED LAST
    local cases=(
        "TMPDIR mounted noexec|$work/build|$noexec|32-bit programs run natively"
        "the build folder mounted noexec|$noexec/build|-|Cannot tell whether 32-bit programs run here: no program may run from $noexec/build (mounted noexec?), so nothing is set up for them"
    )
    local row name folder tmp expected status
    for row in "${cases[@]}"; do
        IFS='|' read -r name folder tmp expected <<<"$row"
        : >"$work/calls"
        status=0
        if [ "$tmp" = - ]; then
            (Enable32BitWindowsPrograms "$folder") >"$work/out" 2>&1 || status=$?
        else
            (TMPDIR=$tmp Enable32BitWindowsPrograms "$folder") >"$work/out" 2>&1 || status=$?
        fi
        [ "$status" -eq 0 ] || Fail "$name: exit status $status: $(cat "$work/out")"
        [ "$(tail -n 1 "$work/out")" = "$expected" ] ||
            Fail "$name: printed [$(cat "$work/out")], not [... $expected]"
        # wine32:i386 may yet be missing from a fresh machine; nothing else may be done.
        if grep -v '^apt-get update -qq$' "$work/calls" | grep -qv 'apt-get install .* wine32:i386$'; then
            Fail "$name: ran [$(cat "$work/calls")]"
        fi
        [ "$(TreeState "$work/apt")" = "$before" ] || Fail "$name: changed the apt folder"
        [ ! -s "$BRIXHOLD_BINFMT_MISC/register" ] || Fail "$name: registered [$(cat "$BRIXHOLD_BINFMT_MISC/register")]"
    done
}

Case_wine_prefix() {
    mkdir -p "$work"
    # shellcheck source=/dev/null
    source "$source/scripts/wine.sh"
    WineServer=true
    export WINEPREFIX=$work/prefix
    rm -rf "$WINEPREFIX"
    # A Wine loader that writes down how it was run, and makes the prefix.
    cat >"$work/wine" <<EOF
#!/bin/sh
echo "WINEDLLOVERRIDES=\${WINEDLLOVERRIDES-(not set)} \$*" >>"$work/calls"
mkdir -p "\$WINEPREFIX"
EOF
    chmod +x "$work/wine"
    : >"$work/calls"
    local expected="WINEDLLOVERRIDES=mscoree,mshtml= wineboot.exe --init"
    EnsureWinePrefix "$work/wine"
    [ "$(cat "$work/calls")" = "$expected" ] || Fail "the prefix was made by [$(cat "$work/calls")], not [$expected]"
    EnsureWinePrefix "$work/wine"
    [ "$(cat "$work/calls")" = "$expected" ] || Fail "a prefix that is there was made again: [$(cat "$work/calls")]"
}

if ! declare -F "Case_$case" >/dev/null; then
    echo "unknown case $case" >&2
    exit 2
fi
# A noexec mount left by a run that was killed.
if mountpoint -q "$work/noexec"; then umount "$work/noexec"; fi
rm -rf "$work"
mkdir -p "$work"
"Case_$case"
[ "$failures" -eq 0 ] && echo "passed: $case"
[ "$failures" -eq 0 ]
