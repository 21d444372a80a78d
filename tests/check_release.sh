#!/usr/bin/env bash
# Runs scripts/release.sh in copies of the project laid out as fresh clones, and checks
# what it leaves in dist/: each release exactly its archive, named for what it holds, and
# the archive's .sha256. Cases:
#   archive    Two copies in folders of different names and depths, committed at
#              different times and released under different umasks and time zones, one
#              with its commit time and one with SOURCE_DATE_EPOCH set to that time, give
#              the same bytes; the archive holds what it should, as it should; release.sh
#              prints the archive's absolute path.
#   options    A table of the execution level, branding, product version, icon and
#              quoting options, alone, together and signed: the archive's name, where
#              different brandings get different digests, and what the built launcher
#              holds, read back from it: its version strings, compared with the text
#              given, its fixed version record, its first icon group, compared with the
#              icon given, its manifest's level and description, and its signature's
#              description. The defaults given as options give the default archive, byte
#              for byte. The launcher released with --quote-paths alone is left in
#              WORK_DIR/quoted/ for a real run under Wine.
#   without_analysers
#              A release on a machine without the analysers, the host compilers and the
#              test tools (gone from the path, and not installed as far as dpkg-query
#              tells), which must install nothing, gives the default archive. On a
#              machine without any of the packages, a release, signed or not, asks to
#              install only those it needs.
#   timestamp  Signed with a time stamp from an RFC 3161 server on 127.0.0.1, made here
#              with openssl: the stamp verifies against the server's CA, and keeps the
#              signature valid after the signer's certificate has expired, which one
#              without a stamp does not; a check of the stamp against another CA fails.
#   signed     Signed with a throwaway certificate made here, the password coming from
#              a file, from a file saved with CR LF beside the sources (which git does
#              not track) and from the environment: the executable verifies against the
#              certificate, with SHA-256, is the unsigned one once the signature is
#              removed, passes the executable check, and the password is on no command
#              line and in the environment of none of the programs release.sh runs. The
#              signed executable is left in WORK_DIR/signed/ for a real run under Wine.
#   bad_input  Each bad invocation, and a step failing late, prints one line naming the
#              problem, exits non-zero and leaves dist/ as it was.
#   dirty_tree A working tree whose tracked files differ from the commit, each way it can,
#              is refused with one line and nothing in dist/; with --allow-dirty it is
#              released as it is.
#   branded_reproducible
#              A branded release with an icon, made in two copies as in "archive", one
#              started from another folder with the icon's path relative to it, gives the
#              same bytes.
#   bound      Released with --setup SETUP_PROGRAM: the archive's name says -bound, the
#              launcher holds the setup program's SHA-256, read back from it, and the
#              release prints it; made in two copies as in "archive", one started from
#              another folder with the setup program's path relative to it, it gives the
#              same bytes. Signed and requireAdministrator, its name says so too, and the
#              signed executable is left in WORK_DIR/bound-signed/ for a real run.
# Usage: check_release.sh CASE SOURCE_DIR WORK_DIR OBJDUMP [SETUP_PROGRAM]
# "signed" and "options" compare with the unsigned archive that "archive" leaves in
# WORK_DIR.
set -euo pipefail
case=$1 source=$(cd "$2" && pwd) work=$3 objdump=$4 setupProgram=${5:-}
tests=$source/tests

# Whatever the caller's environment holds, each run gets only what a case gives it.
unset SOURCE_DATE_EPOCH BRIXHOLD_SIGN_PASSWORD

# Branding text that a resource script or a command line could take for something else:
# quotes, backslashes (one before a letter, as in an escape), a trigraph, a per cent
# sign, CMake's and the shell's own markers, characters beyond ASCII and beyond the
# 16-bit range.
tricky='Müller & Söhne "GmbH" a\b \n 100% ??= ; $HOME ${X} @BRIXHOLD_COMPANY@ ソフト 😀'

# 2026-01-01 12:00:00 UTC, an even second: zip keeps times to two seconds.
commitTime=1767268800
commitStamp=20260101.120000

# The version is read from CMakeLists.txt here, apart from release.sh.
version=$(sed -n 's/^project(Brixhold VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
name=Brixhold-$version-win32

failures=0
Fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Copies the project as it stands in SOURCE_DIR, new files git does not ignore included,
# into a new git repository TREE with one commit made at TIME. The files get the time of
# the copy and modes after the umask, as a clone's would.
# Usage: NewTree TREE TIME
NewTree() {
    local tree=$1 time=$2 file
    rm -rf "$tree"
    mkdir -p "$tree"
    # The checkout may belong to another user (a CI runner's), which git refuses to read
    # unless told that it is safe; by its real path, as git compares that.
    git -c safe.directory="$(cd "$source" && pwd -P)" -C "$source" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            [ ! -e "$source/$file" ] || printf '%s\0' "$file"
        done |
        tar -C "$source" --null -T - -cf - | tar -C "$tree" --touch --no-same-permissions -xf -
    git -C "$tree" -c init.defaultBranch=main init -q
    git -C "$tree" add -A
    GIT_AUTHOR_DATE="@$time +0000" GIT_COMMITTER_DATE="@$time +0000" \
        git -C "$tree" -c user.name=Release -c user.email=release@localhost commit -q -m release
}

# A throwaway code-signing certificate, made afresh for each run, in DIR: cert.pem, and
# signer.pfx with the password in the file password.
# Usage: NewSigner DIR
NewSigner() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir"
    printf '%s\n' "throwaway $$ $RANDOM" >"$dir/password"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Brixhold throwaway signer' \
        -addext extendedKeyUsage=codeSigning \
        -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
    openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" \
        -out "$dir/signer.pfx" -passout "file:$dir/password"
}

# Runs release.sh in TREE with the arguments given, its output in TREE.out. Sets status.
# Usage: [VARIABLE=VALUE...] Release TREE [ARGUMENT...]
Release() {
    local tree=$1
    shift
    status=0
    (cd "$tree" && ./scripts/release.sh "$@") >"$tree.out" 2>&1 || status=$?
}

# Unpacks ARCHIVE into the empty folder FOLDER.
# Usage: Unpack ARCHIVE FOLDER
Unpack() {
    rm -rf "$2"
    mkdir -p "$2"
    unzip -q "$1" -d "$2"
}

# The released executable at EXE passes the executable check, with execution level LEVEL
# and the file description DESCRIPTION (those of the default build when not given).
# Usage: CheckExecutable EXE [LEVEL [DESCRIPTION]]
CheckExecutable() {
    bash "$tests/check_executable.sh" "$objdump" "$1" x86 "${2:-asInvoker}" "$tests/imports/win32.txt" \
        "${3:-Brixhold setup launcher}" || Fail "$1 does not pass the executable check"
}

# Checks that TREE's dist/ holds exactly the archive NAME.zip and NAME.zip.sha256, the
# archive's SHA-256 in the form sha256sum -c reads, and that the archive unpacks into
# UNPACKED as the folder NAME with the launcher, the documents and SHA256SUMS, which
# matches the launcher. Returns non-zero when the archive is missing.
# Usage: CheckArchive TREE NAME UNPACKED
CheckArchive() {
    local tree=$1 name=$2 unpacked=$3 listed
    listed=$(ls -A "$tree/dist" 2>/dev/null | tr '\n' ' ')
    [ "$listed" = "$name.zip $name.zip.sha256 " ] ||
        Fail "dist/ holds [$listed], not [$name.zip $name.zip.sha256 ]"
    [ -f "$tree/dist/$name.zip" ] || return 1
    local sums
    sums=$(printf '%s  %s' "$(sha256sum "$tree/dist/$name.zip" | cut -d ' ' -f 1)" "$name.zip")
    # Byte for byte, its line end included, which $(...) would drop.
    printf '%s\n' "$sums" | cmp -s - "$tree/dist/$name.zip.sha256" ||
        Fail "$name.zip.sha256 holds [$(od -An -c "$tree/dist/$name.zip.sha256" 2>/dev/null)], not [$sums] and a line feed"
    (cd "$tree/dist" && sha256sum --strict -c "$name.zip.sha256" >/dev/null 2>&1) ||
        Fail "sha256sum -c does not accept $name.zip.sha256"
    Unpack "$tree/dist/$name.zip" "$unpacked"
    listed=$(cd "$unpacked" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
    local expected="./$name ./$name/Brixhold.exe ./$name/LICENSE ./$name/MEDIUM.md ./$name/README.md ./$name/SHA256SUMS "
    [ "$listed" = "$expected" ] || Fail "$name.zip holds [$listed], not [$expected]"
    (cd "$unpacked/$name" && sha256sum --strict -c SHA256SUMS >/dev/null 2>&1) ||
        Fail "$name.zip: SHA256SUMS does not match Brixhold.exe"
}

# Writes into DIR a small icon file, icon.ico, of two images (16 and 32 pixels, 32 bits
# each, in the order of their sizes), laid out as the launcher's icon group reads back,
# and another, icon-blue.ico, of one image;
# and files that are no icon: cursor.ico (a cursor), empty.ico (no image), cut.ico (the
# icon without its last byte), long-list.ico (more images than the file has entries),
# zero-length.ico and overlapping.ico (an image of no bytes, and one at the start of the
# file), reserved.ico (a header whose reserved word is not 0), image.png (the signature
# of a PNG file).
# Usage: NewIcons DIR
NewIcons() {
    mkdir -p "$1"
    python3 - "$1" <<'EOF'
import struct, sys
folder = sys.argv[1]

def image(size, colour):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    mask = bytes((size + 31) // 32 * 4 * size)
    return header + bytes(colour) * (size * size) + mask

def icon(kind, images, count=None):
    data = struct.pack("<HHH", 0, kind, len(images) if count is None else count)
    offset = 6 + 16 * len(images)
    for size, body in images:
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return data + b"".join(body for _, body in images)

images = [(16, image(16, (255, 0, 0, 255))), (32, image(32, (0, 160, 0, 255)))]
files = {
    "icon.ico": icon(1, images),
    "icon-blue.ico": icon(1, [(16, image(16, (0, 0, 255, 255)))]),
    "cursor.ico": icon(2, images),
    "empty.ico": icon(1, []),
    "cut.ico": icon(1, images)[:-1],
    "long-list.ico": icon(1, images[:1], count=100),
    # The first entry's length, then its offset, zero; the header's reserved word one.
    "zero-length.ico": (lambda d: d[:14] + bytes(4) + d[18:])(icon(1, images)),
    "overlapping.ico": (lambda d: d[:18] + bytes(4) + d[22:])(icon(1, images)),
    "reserved.ico": b"\x01\x00" + icon(1, images)[2:],
    "image.png": b"\x89PNG\r\n\x1a\n" + bytes(64),
}
for name, data in files.items():
    with open(f"{folder}/{name}", "wb") as out:
        out.write(data)
EOF
}

# The name of the one archive in TREE's dist/, without .zip; nothing unless there is
# exactly one.
# Usage: ArchiveIn TREE
ArchiveIn() {
    local archives=("$1"/dist/*.zip)
    [ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || return 0
    basename "${archives[0]}" .zip
}

# Whether the archive's name ACTUAL is EXPECTED, where @DIGEST@ in EXPECTED stands for 8
# hexadecimal digits; sets digest to those digits.
# Usage: NameMatches ACTUAL EXPECTED
NameMatches() {
    local pattern=${2//./\\.} digits='([0-9a-f]{8})'
    pattern=${pattern//@DIGEST@/$digits}
    digest=''
    [[ $1 =~ ^$pattern$ ]] || return 1
    digest=${BASH_REMATCH[1]:-}
}

# Whether the output of osslsigncode verify in FILE shows a time stamp whose server's
# signature was verified. osslsigncode says "Succeeded" and exits with 0 also when the
# stamp failed, or when there is none: only its own line tells.
# Usage: StampVerified FILE
StampVerified() {
    grep -qx 'Timestamp Server Signature verification: ok' "$1" && ! grep -q 'verification: failed' "$1"
}

Case_archive() {
    local first=$work/first second="$work/second/a longer name"
    NewTree "$first" "$commitTime"
    umask 022
    TZ=NST+3:30 Release "$first"
    [ "$status" -eq 0 ] || { Fail "release.sh failed: $(cat "$first.out")"; return; }

    # Another place, a later commit, another umask and time zone: only the time of the
    # entries is set, through SOURCE_DATE_EPOCH.
    (umask 077 && NewTree "$second" $((commitTime + 86401)))
    umask 077
    SOURCE_DATE_EPOCH=$commitTime TZ=XYZ-5:45 Release "$second"
    umask 022
    [ "$status" -eq 0 ] || { Fail "release.sh failed: $(cat "$second.out")"; return; }

    local archive=$first/dist/$name.zip
    cmp "$archive" "$second/dist/$name.zip" || Fail "the two releases differ"
    cp "$archive" "$work/unsigned.zip"

    local printed
    printed=$(printf 'Archive: %s\nSHA-256: %s' "$archive" "$(sha256sum "$archive" | cut -d ' ' -f 1)")
    [ "$(cat "$first.out")" = "$printed" ] ||
        Fail "release.sh printed [$(cat "$first.out")], not [$printed]"

    # Order, permissions and time of each entry; zip's own fields for the owner and
    # extra time stamps would show as extra fields.
    local expected actual
    expected=$(printf '%s\n' "drwxr-xr-x $commitStamp $name/" \
        "-rw-r--r-- $commitStamp $name/"{Brixhold.exe,MEDIUM.md,README.md,LICENSE,SHA256SUMS})
    actual=$(TZ=UTC zipinfo -T -s "$archive" | awk '$3 == "unx" { print $1, $7, $8 }')
    [ "$actual" = "$expected" ] || Fail "entries [$actual], not [$expected]"
    if zipinfo -v "$archive" | grep 'length of extra field' | grep -qv ' 0 bytes'; then
        Fail "entries carry extra fields"
    fi

    cmp "$first/dist/$name.zip.sha256" "$second/dist/$name.zip.sha256" ||
        Fail "the two releases' .sha256 files differ"
    local unpacked=$work/unpacked
    CheckArchive "$first" "$name" "$unpacked" || return
    cmp "$unpacked/$name/MEDIUM.md" "$source/MEDIUM.md" || Fail "MEDIUM.md is not the project's"
    cmp "$unpacked/$name/README.md" "$source/README.md" || Fail "README.md is not the project's"
    cmp "$unpacked/$name/LICENSE" "$source/LICENSE" || Fail "LICENSE is not the project's"
    cmp "$unpacked/$name/Brixhold.exe" "$first/build/release/Brixhold.exe" ||
        Fail "Brixhold.exe is not the one built"
    [ "$(awk '{ print $2 }' "$unpacked/$name/SHA256SUMS")" = Brixhold.exe ] ||
        Fail "SHA256SUMS names not only Brixhold.exe: $(cat "$unpacked/$name/SHA256SUMS")"
    CheckExecutable "$unpacked/$name/Brixhold.exe"
    if python3 "$tests/resources.py" icon "$unpacked/$name/Brixhold.exe" >/dev/null 2>&1; then
        Fail "the default launcher has an icon"
    fi
}

Case_signed() {
    local tree=$work/first signer=$work/signer tools=$work/tools
    [ -f "$work/unsigned.zip" ] || { Fail "no unsigned archive: the archive case comes first"; return; }
    Unpack "$work/unsigned.zip" "$work/unsigned"
    local unsigned=$work/unsigned/$name/Brixhold.exe
    NewSigner "$signer"
    local password
    password=$(<"$signer/password")

    # A password file saved on Windows, kept beside the sources as the README shows.
    printf '%s\r\n' "$password" >"$tree/pfx-password.txt"

    # The signing tools, wrapped to write down their command lines; they and the other
    # programs release.sh runs write down their environment.
    rm -rf "$tools"
    mkdir -p "$tools"
    local tool wrapped=(osslsigncode openssl dpkg-query cmake zip sha256sum)
    for tool in "${wrapped[@]}"; do
        printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/command-lines"\n{ echo "== %s"; env; } >>"%s/environments"\nexec %s "$@"\n' \
            "$tools" "$tool" "$tools" "$(command -v "$tool")" >"$tools/$tool"
        chmod +x "$tools/$tool"
    done

    local source_of_password signed=$work/signed-unpacked
    for source_of_password in file crlf-file environment; do
        rm -rf "$tree/dist"
        case $source_of_password in
            file) PATH=$tools:$PATH Release "$tree" --sign "$signer/signer.pfx" \
                      --password-file "$signer/password" ;;
            crlf-file) PATH=$tools:$PATH Release "$tree" --sign "$signer/signer.pfx" \
                           --password-file pfx-password.txt ;;
            environment) PATH=$tools:$PATH BRIXHOLD_SIGN_PASSWORD=$password \
                             Release "$tree" --sign "$signer/signer.pfx" ;;
        esac
        [ "$status" -eq 0 ] || { Fail "password from $source_of_password: $(cat "$tree.out")"; continue; }
        CheckArchive "$tree" "$name-signed" "$signed" || continue
        local exe=$signed/$name-signed/Brixhold.exe
        if ! osslsigncode verify -CAfile "$signer/cert.pem" -in "$exe" >"$work/verify.out" 2>&1; then
            Fail "password from $source_of_password: the signature does not verify: $(cat "$work/verify.out")"
        elif ! grep -q '^Message digest algorithm *: SHA256' "$work/verify.out"; then
            Fail "password from $source_of_password: not signed with SHA-256: $(grep -i 'digest algorithm' "$work/verify.out")"
        elif ! grep -qx $'\tText description: Brixhold setup launcher' "$work/verify.out"; then
            Fail "password from $source_of_password: the signature's description is not the launcher's: $(grep 'description' "$work/verify.out" || echo none)"
        fi
        rm -f "$work/removed.exe"
        osslsigncode remove-signature -in "$exe" -out "$work/removed.exe" >/dev/null
        cmp "$work/removed.exe" "$unsigned" ||
            Fail "password from $source_of_password: without its signature it is not the unsigned executable"
        CheckExecutable "$exe"
    done

    grep -q '^sign ' "$tools/command-lines" || Fail "osslsigncode was not run through its wrapper"
    if grep -qF "$password" "$tools/command-lines"; then
        Fail "the password is on a command line: $(grep -F "$password" "$tools/command-lines")"
    fi
    for tool in "${wrapped[@]}"; do
        grep -qx "== $tool" "$tools/environments" || Fail "$tool was not run through its wrapper"
    done
    if grep -qF "$password" "$tools/environments"; then
        Fail "the password is in the environment of: $(awk -v p="$password" '/^== / { tool = $2 } index($0, p) { print tool }' "$tools/environments" | sort -u | tr '\n' ' ')"
    fi

    mkdir -p "$work/signed"
    cp "$signed/$name-signed/Brixhold.exe" "$work/signed/Brixhold.exe"
}

# The version strings a launcher released with PRODUCT, VERSION (the product version; the
# project version when empty), COMPANY and COPYRIGHT must have, KEY=VALUE a line in the
# order of the file: the company and copyright only when given.
# Usage: ExpectedVersionStrings PRODUCT VERSION COMPANY COPYRIGHT
ExpectedVersionStrings() {
    [ -z "$3" ] || printf 'CompanyName=%s\n' "$3"
    printf 'FileDescription=%s setup launcher\nFileVersion=%s\nInternalName=%s\n' "$1" "$version" "$1"
    [ -z "$4" ] || printf 'LegalCopyright=%s\n' "$4"
    printf 'OriginalFilename=Brixhold.exe\nProductName=%s\nProductVersion=%s\n' "$1" "${2:-$version}"
}

# VERSION as the fixed version record holds it: four numbers, those not given 0.
# Usage: FixedVersion VERSION
FixedVersion() {
    local numbers=() number
    IFS=. read -ra numbers <<<"$1"
    while [ ${#numbers[@]} -lt 4 ]; do numbers+=(0); done
    printf '%d.%d.%d.%d' "$((10#${numbers[0]}))" "$((10#${numbers[1]}))" "$((10#${numbers[2]}))" "$((10#${numbers[3]}))"
}

Case_options() {
    local tree=$work/options signer=$work/options-signer icons=$work/icons
    [ -f "$work/unsigned.zip" ] || { Fail "no unsigned archive: the archive case comes first"; return; }
    NewTree "$tree" "$commitTime"
    NewSigner "$signer"
    NewIcons "$icons"
    rm -rf "$work/quoted"
    Unpack "$work/unsigned.zip" "$work/options-default"
    local default=$work/options-default/$name/Brixhold.exe

    # WHAT | THE ARCHIVE'S NAME AFTER Brixhold-VERSION-win32, @DIGEST@ for the branding's |
    # LEVEL | PRODUCT NAME | PRODUCT VERSION | COMPANY | COPYRIGHT | ICON | QUOTED PATHS |
    # SIGNED: THE SIGNATURE'S DESCRIPTION, "none" for none
    # (each "-" for not given; "(blanks)" for three blanks, which are none)
    local cases=(
        "level alone|-requireAdministrator|requireAdministrator|-|-|-|-|-|-|-"
        "branding text, another level|-highestAvailable-branded-@DIGEST@|highestAvailable|Müller Büro 7|-|$tricky|© 2026 Müller Büro 7, 100% \"echt\" ?? C:\\Medien|-|-|-"
        "icon alone|-branded-@DIGEST@|-|-|-|-|-|icon.ico|-|-"
        "company alone|-branded-@DIGEST@|-|-|-|Example Media Ltd.|-|-|-|-"
        "product version alone, four numbers, leading zeros|-branded-@DIGEST@|-|-|2026.01.065535.0|-|-|-|-|-"
        # Each differs from a row above in one part of the branding only: the product
        # version, the company, the copyright.
        "product version and company|-branded-@DIGEST@|-|-|2026.01.065535.0|Example Media Ltd.|-|-|-|-"
        "product version, company and copyright|-branded-@DIGEST@|-|-|2026.01.065535.0|Example Media Ltd.|(c) 2026 Example Media Ltd.|-|-|-"
        "quoted paths alone|-quoted|-|-|-|-|-|-|yes|-"
        "everything, signed|-requireAdministrator-branded-@DIGEST@-signed|requireAdministrator|Example & <Setup>|3.1.4|Example Media Ltd.|(c) 2026 Example Media Ltd.|icon.ico|-|Example & <Setup> setup launcher"
        "everything, another icon, quoted and signed|-highestAvailable-branded-@DIGEST@-quoted-signed|highestAvailable|Example & <Setup>|3.1.4|Example Media Ltd.|(c) 2026 Example Media Ltd.|icon-blue.ico|yes|Example & <Setup> setup launcher"
        "product name beyond ASCII, signed|-branded-@DIGEST@-signed|-|Müller Büro 7 © Grüße aus Ærø, ÜBER Ålborg|-|-|-|-|-|Mueller Buero 7 (C) Gruesse aus AEroe, UEBER Aalborg setup launcher"
        # Each letter of the rules, small, and capital before a small and a capital letter.
        "product name of the other letters, signed|-branded-@DIGEST@-signed|-|Ärger ÄRGER Öl ÖL Über ÅS Øl ØL, Bär Höhe på|-|-|-|-|-|Aerger AERGER Oel OEL Ueber AAS Oel OEL, Baer Hoehe paa setup launcher"
        "product name with no ASCII form, signed|-branded-@DIGEST@-signed|-|ソフト|-|-|-|-|-|none"
        "the defaults given|-|asInvoker|Brixhold|$version|-|-|-|-|-"
        "company and copyright of blanks: none|-|-|-|-|(blanks)|(blanks)|-|-|-"
    )
    local row what suffix level product productVersion company copyright icon quoted description
    local -A digestOf=() brandingOf=()
    for row in "${cases[@]}"; do
        IFS='|' read -r what suffix level product productVersion company copyright icon quoted description <<<"$row"
        local options=()
        [ "$company" != '(blanks)' ] || { options+=(--company '   '); company=-; }
        [ "$copyright" != '(blanks)' ] || { options+=(--copyright '   '); copyright=-; }
        [ "$level" = - ] || options+=(--execution-level "$level")
        [ "$product" = - ] || options+=(--product-name "$product")
        [ "$productVersion" = - ] || options+=(--product-version "$productVersion")
        [ "$company" = - ] || options+=(--company "$company")
        [ "$copyright" = - ] || options+=(--copyright "$copyright")
        [ "$icon" = - ] || options+=(--icon "$icons/$icon")
        [ "$quoted" = - ] || options+=(--quote-paths)
        [ "$description" = - ] || options+=(--sign "$signer/signer.pfx" --password-file "$signer/password")
        # Signed, a launcher that asks for administrator rights is bound, or said not to be.
        if [ "$description" != - ] && [ "$level" != - ] && [ "$level" != asInvoker ]; then
            options+=(--unbound)
        fi
        [ "$level" != - ] || level=asInvoker
        [ "$product" != - ] || product=Brixhold
        [ "$productVersion" != - ] || productVersion=''
        [ "$company" != - ] || company=''
        [ "$copyright" != - ] || copyright=''
        [ "$suffix" != - ] || suffix=''

        rm -rf "$tree/dist"
        Release "$tree" "${options[@]}"
        [ "$status" -eq 0 ] || { Fail "$what: release.sh failed: $(cat "$tree.out")"; continue; }
        # The text reaches the resource script escaped: nothing in it is left for the
        # preprocessor or the resource compiler to warn about, let alone change.
        if grep -i 'warning' "$tree/build/release/release.log"; then
            Fail "$what: the build warned"
        fi
        local archive digest
        archive=$(ArchiveIn "$tree")
        NameMatches "$archive" "$name$suffix" || { Fail "$what: the archive is [$archive], not [$name$suffix]"; continue; }
        # One digest for each branding, and another for any other.
        local branding="$product|$productVersion|$company|$copyright|$icon"
        if [ -n "$digest" ]; then
            [ -z "${digestOf[$branding]:-}" ] || [ "${digestOf[$branding]}" = "$digest" ] ||
                Fail "$what: the same branding got the digests ${digestOf[$branding]} and $digest"
            [ -z "${brandingOf[$digest]:-}" ] || [ "${brandingOf[$digest]}" = "$branding" ] ||
                Fail "$what: the digest $digest names two brandings: [${brandingOf[$digest]}] and [$branding]"
            digestOf[$branding]=$digest brandingOf[$digest]=$branding
        fi
        local unpacked=$work/options-unpacked
        CheckArchive "$tree" "$archive" "$unpacked" || { Fail "$what: no archive $archive.zip"; continue; }
        local exe=$unpacked/$archive/Brixhold.exe

        CheckExecutable "$exe" "$level" "$product setup launcher"
        local expected actual
        expected=$(ExpectedVersionStrings "$product" "$productVersion" "$company" "$copyright")
        actual=$(python3 "$tests/resources.py" version "$exe")
        [ "$actual" = "$expected" ] || Fail "$what: version strings [$actual], not [$expected]"
        expected=$(printf 'FileVersion=%s\nProductVersion=%s' "$(FixedVersion "$version")" \
            "$(FixedVersion "${productVersion:-$version}")")
        actual=$(python3 "$tests/resources.py" fixed "$exe")
        [ "$actual" = "$expected" ] || Fail "$what: fixed version record [$actual], not [$expected]"
        actual=$(python3 "$tests/resources.py" description "$exe")
        [ "$actual" = "$product setup launcher" ] ||
            Fail "$what: the manifest's description is [$actual], not [$product setup launcher]"

        if [ "$icon" != - ]; then
            python3 "$tests/resources.py" icon "$exe" >"$work/read-back.ico" || Fail "$what: no icon group"
            cmp "$work/read-back.ico" "$icons/$icon" || Fail "$what: the first icon group is not the icon given"
        elif python3 "$tests/resources.py" icon "$exe" >/dev/null 2>&1; then
            Fail "$what: has an icon, and none was given"
        fi

        if [ "$description" != - ]; then
            osslsigncode verify -CAfile "$signer/cert.pem" -in "$exe" >"$work/verify.out" 2>&1 ||
                Fail "$what: the signature does not verify: $(cat "$work/verify.out")"
            actual=$(sed -n 's/^\tText description: //p' "$work/verify.out")
            [ "${actual:-none}" = "$description" ] ||
                Fail "$what: the signature's description is [${actual:-none}], not [$description]"
        fi
        if [ -z "$suffix" ]; then
            cmp "$tree/dist/$archive.zip" "$work/unsigned.zip" || Fail "$what: not the default archive"
        elif [ "$suffix" = -quoted ]; then
            # Quoting shows only in what the setup program gets: a real run tells.
            mkdir -p "$work/quoted"
            cp "$exe" "$work/quoted/Brixhold.exe"
            if cmp -s "$exe" "$default"; then
                Fail "$what: the default launcher"
            fi
        fi
    done
}

# Makes in DIR a throwaway certificate authority (ca.pem) and a time-stamping authority
# it certifies (tsa.pem, with its key), and the configuration of openssl ts for it,
# tsa.cnf.
# Usage: NewTimeStampAuthority DIR
NewTimeStampAuthority() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Brixhold throwaway TSA CA' \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
    openssl req -new -newkey rsa:2048 -nodes -subj '/CN=Brixhold throwaway TSA' \
        -keyout "$dir/tsa.key" -out "$dir/tsa.csr" 2>/dev/null
    printf '%s\n' 'extendedKeyUsage = critical,timeStamping' 'basicConstraints = CA:FALSE' \
        'keyUsage = critical,digitalSignature' >"$dir/tsa.ext"
    openssl x509 -req -in "$dir/tsa.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -set_serial 2 \
        -days 2 -extfile "$dir/tsa.ext" -out "$dir/tsa.pem" 2>/dev/null
    echo 01 >"$dir/serial"
    cat >"$dir/tsa.cnf" <<EOF
[ tsa ]
default_tsa = throwaway
[ throwaway ]
serial = $dir/serial
signer_cert = $dir/tsa.pem
certs = $dir/ca.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
EOF
}

serverPid=''
StopServer() {
    [ -z "$serverPid" ] || kill "$serverPid" 2>/dev/null || true
    [ -z "$serverPid" ] || wait "$serverPid" 2>/dev/null || true
    serverPid=''
}
trap StopServer EXIT

Case_timestamp() {
    local tree=$work/timestamp signer=$work/timestamp-signer tsa=$work/tsa
    NewTree "$tree" "$commitTime"
    NewSigner "$signer"
    NewTimeStampAuthority "$tsa"
    rm -f "$tsa/port"
    # It answers two queries at most and ends after two minutes whatever happens.
    python3 "$tests/tsa_server.py" "$tsa/tsa.cnf" "$tsa/port" 120 2 2>"$tsa/server.log" &
    serverPid=$!
    local tries=0
    while [ ! -s "$tsa/port" ] && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s "$tsa/port" ] || { Fail "the time-stamping server did not start: $(cat "$tsa/server.log")"; return; }
    local url
    url="http://127.0.0.1:$(cat "$tsa/port")/"

    Release "$tree" --execution-level requireAdministrator --unbound --sign "$signer/signer.pfx" \
        --password-file "$signer/password" --timestamp "$url"
    StopServer
    [ "$status" -eq 0 ] || { Fail "release.sh with --timestamp $url failed: $(cat "$tree.out")"; return; }
    local archive=$name-requireAdministrator-signed unpacked=$work/timestamp-unpacked
    CheckArchive "$tree" "$archive" "$unpacked" || return
    local exe=$unpacked/$archive/Brixhold.exe
    CheckExecutable "$exe" requireAdministrator

    local verify=$work/timestamp-verify.out
    osslsigncode verify -CAfile "$signer/cert.pem" -TSA-CAfile "$tsa/ca.pem" -in "$exe" >"$verify" 2>&1 ||
        Fail "the stamped signature does not verify: $(cat "$verify")"
    StampVerified "$verify" || Fail "the time stamp is not verified: $(cat "$verify")"
    grep -q $'^\tTimestamp time: ' "$verify" || Fail "the signature carries no time stamp: $(cat "$verify")"

    # The same signature checked against a CA that did not certify the time-stamping
    # server: the check above must tell.
    osslsigncode verify -CAfile "$signer/cert.pem" -TSA-CAfile "$signer/cert.pem" -in "$exe" \
        >"$work/wrong-tsa.out" 2>&1 || true
    if StampVerified "$work/wrong-tsa.out"; then
        Fail "a time stamp checked against the wrong CA passes for verified: $(cat "$work/wrong-tsa.out")"
    fi

    # Three days on, both certificates have expired. The stamp shows that the signature
    # was made while the signer's was valid; the same launcher signed without one is
    # no longer valid.
    local later=$(($(date +%s) + 3 * 86400)) unstamped=$work/unstamped.exe
    rm -f "$unstamped"
    osslsigncode sign -pkcs12 "$signer/signer.pfx" -readpass "$signer/password" -h sha256 \
        -in "$tree/build/release/Brixhold.exe" -out "$unstamped" >/dev/null
    if ! osslsigncode verify -CAfile "$signer/cert.pem" -TSA-CAfile "$tsa/ca.pem" -time "$later" \
            -in "$exe" >"$work/later.out" 2>&1 || ! StampVerified "$work/later.out"; then
        Fail "the stamped signature is not valid once the certificate has expired: $(cat "$work/later.out")"
    fi
    if osslsigncode verify -CAfile "$signer/cert.pem" -time "$later" -in "$unstamped" \
            >"$work/unstamped.out" 2>&1; then
        Fail "a signature without a time stamp is still valid once the certificate has expired"
    fi
    if StampVerified "$work/unstamped.out"; then
        Fail "a signature without a time stamp passes for stamped: $(cat "$work/unstamped.out")"
    fi
}

Case_branded_reproducible() {
    local first=$work/branded-first second="$work/branded-second/a longer name für Müller" brand=$work/brand
    NewIcons "$brand"
    local options=(--execution-level highestAvailable --product-name 'Müller Büro 7'
                   --product-version 2026.1 --company "$tricky" --copyright '© 2026 Müller Büro 7')
    NewTree "$first" "$commitTime"
    umask 022
    # Started from the folder above, with the icon named from there.
    status=0
    (cd "$work" && TZ=NST+3:30 "$first/scripts/release.sh" "${options[@]}" --icon brand/icon.ico) \
        >"$first.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { Fail "release.sh failed: $(cat "$first.out")"; return; }

    (umask 077 && NewTree "$second" $((commitTime + 86401)))
    umask 077
    SOURCE_DATE_EPOCH=$commitTime TZ=XYZ-5:45 Release "$second" "${options[@]}" --icon "$brand/icon.ico"
    umask 022
    [ "$status" -eq 0 ] || { Fail "release.sh failed: $(cat "$second.out")"; return; }

    local archive digest
    archive=$(ArchiveIn "$first")
    NameMatches "$archive" "$name-highestAvailable-branded-@DIGEST@" ||
        Fail "the branded archive is named [$archive], not $name-highestAvailable-branded-DIGEST"
    # Started from another folder, it names the archive by its absolute path.
    [ "$(head -n 1 "$first.out")" = "Archive: $first/dist/$archive.zip" ] ||
        Fail "release.sh printed [$(head -n 1 "$first.out")], not [Archive: $first/dist/$archive.zip]"
    CheckArchive "$first" "$archive" "$work/branded-unpacked" || return
    cmp "$first/dist/$archive.zip" "$second/dist/$archive.zip" || Fail "the two branded releases differ"
    cmp "$first/dist/$archive.zip.sha256" "$second/dist/$archive.zip.sha256" ||
        Fail "the two branded releases' .sha256 files differ"
    python3 "$tests/resources.py" icon "$work/branded-unpacked/$archive/Brixhold.exe" | cmp - "$brand/icon.ico" ||
        Fail "the branded release's icon is not the one given"
}

# TEXT with the placeholders of the bad-input cases filled in from the case's folders.
# Usage: Fill TEXT
Fill() {
    local text=$1
    text=${text//@PFX@/$signer/signer.pfx}
    text=${text//@CERT@/$signer/cert.pem}
    text=${text//@PASSWORD@/$signer/password}
    text=${text//@WRONG@/$signer/wrong-password}
    text=${text//@NONE@/$signer/none}
    text=${text//@FAKES@/$fakes:$PATH}
    text=${text//@FAKES_SUMS@/$fakesSums:$PATH}
    text=${text//@ICONS@/$icons}
    text=${text//@SIGNER@/$signer}
    text=${text//@TREE@/$tree}
    text=${text//@EMPTY@/}
    text=${text//@BLANKS@/   }
    text=${text//@TWO_LINES@/$'Example\nMedia'}
    text=${text//@TAB@/$'Example\tMedia'}
    text=${text//@NEXT_LINE@/$'Example\xc2\x85Media'}
    text=${text//@LINE_SEPARATOR@/$'Example\xe2\x80\xa8Media'}
    text=${text//@LATIN1@/$'M\xfcller'}
    text=${text//@EMPTY_SETUP@/$signer/empty-setup}
    printf '%s' "$text"
}

# The files in dist/ with their SHA-256 sums.
DistState() {
    (cd "$tree/dist" && find . -type f -exec sha256sum {} + | sort)
}

Case_bad_input() {
    local tree=$work/bad signer=$work/bad-signer fakes=$work/fakes fakesSums=$work/fakes-sums icons=$work/bad-icons
    NewTree "$tree" "$commitTime"
    NewSigner "$signer"
    NewIcons "$icons"
    printf 'not the password\n' >"$signer/wrong-password"
    : >"$signer/empty-setup"
    # Steps that fail once the archive is being written into dist/: every rename, or only
    # that of the .sha256, after the archive's.
    rm -rf "$fakes" "$fakesSums"
    mkdir -p "$fakes" "$fakesSums"
    printf '#!/bin/sh\necho "mv: cannot move: No space left on device" >&2\nexit 1\n' >"$fakes/mv"
    printf '#!/bin/sh\ncase "$*" in *.sha256) echo "mv: cannot move: Permission denied" >&2; exit 1 ;; esac\nexec %s "$@"\n' \
        "$(command -v mv)" >"$fakesSums/mv"
    chmod +x "$fakes/mv" "$fakesSums/mv"
    mkdir -p "$tree/dist"
    echo "the previous release" >"$tree/dist/$name.zip"
    echo "the previous release's SHA-256" >"$tree/dist/$name.zip.sha256"
    local before
    before=$(DistState)

    # ENVIRONMENT | ARGUMENTS | THE LINE PRINTED BEGINS
    local cases=(
        "-|--frobnicate|unknown option: --frobnicate; usage: "
        "-|@PFX@|unknown option: @PFX@; usage: "
        "-|--sign|--sign needs a PFX file; usage: "
        "-|--sign --password-file @PASSWORD@|--sign needs a PFX file; usage: "
        "-|--sign @PFX@ --password-file|--password-file needs a file; usage: "
        "-|--sign @PFX@ --password-file @PASSWORD@ --timestamp|--timestamp needs a URL; usage: "
        "-|--password-file @PASSWORD@|--password-file and --timestamp go with --sign; usage: "
        "-|--sign @NONE@ --password-file @PASSWORD@|no PFX file @NONE@"
        "-|--sign @CERT@ --password-file @PASSWORD@|cannot read @CERT@ as a PFX (PKCS#12) file"
        "-|--sign @PFX@ --password-file @NONE@|no password file @NONE@"
        "-|--sign @PFX@|no password for @PFX@: "
        "-|--sign @PFX@ --password-file @WRONG@|wrong password for @PFX@"
        "BRIXHOLD_SIGN_PASSWORD=not the password|--sign @PFX@|wrong password for @PFX@"
        "BRIXHOLD_SIGN_PASSWORD=|--sign @PFX@|empty password for @PFX@: "
        "SOURCE_DATE_EPOCH=yesterday|-|SOURCE_DATE_EPOCH is not a number of seconds: yesterday"
        "GIT_DIR=@NONE@|-|no time for the archive's entries: "
        "-|--sign @PFX@ --password-file @PASSWORD@ --timestamp http://127.0.0.1:9/|signing Brixhold.exe with a time stamp from http://127.0.0.1:9/ failed (its output is in @TREE@/build/release/release.log)"
        "PATH=@FAKES@|-|writing @TREE@/dist/$name.zip failed (its output is in @TREE@/build/release/release.log)"
        "PATH=@FAKES_SUMS@|-|writing @TREE@/dist/$name.zip.sha256 failed (its output is in @TREE@/build/release/release.log)"
        "PATH=@FAKES_SUMS@|--execution-level requireAdministrator|writing @TREE@/dist/$name-requireAdministrator.zip.sha256 failed "
        "-|--execution-level requireAdmin|unknown execution level requireAdmin: it is asInvoker, highestAvailable or requireAdministrator"
        "-|--execution-level RequireAdministrator|unknown execution level RequireAdministrator: "
        "-|--execution-level|--execution-level needs a level; usage: "
        "-|--product-name|--product-name needs a text; usage: "
        "-|--company --copyright @EMPTY@|--company needs a text; usage: "
        "-|--product-name @EMPTY@|the product name is empty: it names the launcher in its Properties and its signature"
        "-|--product-name @BLANKS@ --company Example|the product name is empty: "
        "-|--company @TWO_LINES@|--company holds a control character (a line break, a tab): the file's Properties show one line"
        "-|--copyright @TAB@|--copyright holds a control character "
        "-|--company @NEXT_LINE@|--company holds a control character "
        "-|--copyright @LINE_SEPARATOR@|--copyright holds a control character "
        "-|--product-name @LATIN1@|--product-name is not UTF-8 text"
        "-|--icon|--icon needs an .ico file; usage: "
        "-|--icon @NONE@|no icon file @NONE@"
        "-|--icon @SIGNER@|@SIGNER@ is not an icon file (.ico): it is no file"
        "-|--icon @CERT@|@CERT@ is not an icon file (.ico)"
        "-|--icon @ICONS@/image.png|@ICONS@/image.png is not an icon file (.ico)"
        "-|--icon @ICONS@/cursor.ico|@ICONS@/cursor.ico is not an icon file (.ico)"
        "-|--icon @ICONS@/empty.ico|@ICONS@/empty.ico is not an icon file (.ico): it holds no image"
        "-|--icon @ICONS@/long-list.ico|@ICONS@/long-list.ico is not an icon file (.ico): it ends inside its list of images"
        "-|--icon @ICONS@/cut.ico|@ICONS@/cut.ico is not an icon file (.ico): an image lies outside it"
        "-|--icon @ICONS@/zero-length.ico|@ICONS@/zero-length.ico is not an icon file (.ico): an image lies outside it"
        "-|--icon @ICONS@/overlapping.ico|@ICONS@/overlapping.ico is not an icon file (.ico): an image lies outside it"
        "-|--icon @ICONS@/reserved.ico|@ICONS@/reserved.ico is not an icon file (.ico)"
        "-|--icon @ICONS@/icon.ico --sign @PFX@ --password-file @WRONG@|wrong password for @PFX@"
        "-|--setup|--setup needs a file; usage: "
        "-|--setup @NONE@|no setup program @NONE@"
        "-|--setup @SIGNER@|@SIGNER@ is not a setup program: it is no file"
        "-|--setup @EMPTY_SETUP@|@EMPTY_SETUP@ is empty: it is no setup program"
        "-|--setup @CERT@ --unbound|--setup and --unbound do not go together: "
        "-|--unbound --setup @CERT@|--setup and --unbound do not go together: "
        "-|--execution-level requireAdministrator --sign @PFX@ --password-file @PASSWORD@|a signed requireAdministrator launcher would start any SETUP.EXE with administrator rights: give --setup FILE to bind it to your setup program, or --unbound"
        "-|--execution-level highestAvailable --sign @PFX@ --password-file @PASSWORD@|a signed highestAvailable launcher would start any SETUP.EXE with administrator rights: give --setup FILE to bind it to your setup program, or --unbound"
        "-|--product-version|--product-version needs a version; usage: "
        "-|--product-version @EMPTY@|--product-version needs a version; usage: "
        "-|--product-version -1|--product-version needs a version; usage: "
        "-|--product-version 1.2.3.4.5|--product-version 1.2.3.4.5 is not 1 to 4 numbers of at most 65535 separated by dots"
        "-|--product-version 65536|--product-version 65536 is not 1 to 4 numbers of at most 65535 separated by dots"
        "-|--product-version 1.0000065536|--product-version 1.0000065536 is not 1 to 4 numbers "
        "-|--product-version 1..2|--product-version 1..2 is not 1 to 4 numbers "
        "-|--product-version 7.|--product-version 7. is not 1 to 4 numbers "
        "-|--product-version v7|--product-version v7 is not 1 to 4 numbers "
        "-|--product-version 7,2|--product-version 7,2 is not 1 to 4 numbers "
        "-|--product-version +7|--product-version +7 is not 1 to 4 numbers "
        "-|--product-version 1.99999999999999999999|--product-version 1.99999999999999999999 is not 1 to 4 numbers "
        "-|--quote-paths yes|unknown option: yes; usage: "
        "-|--quote-paths --product-version 99999|--product-version 99999 is not 1 to 4 numbers "
    )
    local row environment arguments expected word
    for row in "${cases[@]}"; do
        IFS='|' read -r environment arguments expected <<<"$row"
        local variables=() options=()
        [ "$environment" = - ] || variables=("$(Fill "$environment")")
        if [ "$arguments" != - ]; then
            for word in $arguments; do options+=("$(Fill "$word")"); done
        fi
        expected="release.sh: $(Fill "$expected")"
        status=0
        (cd "$tree" && env "${variables[@]}" ./scripts/release.sh "${options[@]}") \
            >"$work/bad.out" 2>&1 || status=$?
        local printed
        printed=$(cat "$work/bad.out")
        [ "$status" -ne 0 ] || Fail "$row: exit status 0"
        [ "$(wc -l <"$work/bad.out")" -eq 1 ] || Fail "$row: printed not one line but [$printed]"
        [[ $printed == "$expected"* ]] || Fail "$row: printed [$printed], not [$expected...]"
        [ "$(DistState)" = "$before" ] || Fail "$row: dist/ changed: $(ls -A "$tree/dist")"
    done
}

Case_dirty_tree() {
    local tree=$work/dirty
    NewTree "$tree" "$commitTime"

    # HOW THE TREE DIFFERS FROM ITS COMMIT | COMMANDS RUN IN IT | THE LINE PRINTED BEGINS
    local cases=(
        "a tracked file edited|echo edited >>README.md|uncommitted changes to README.md: commit them, or give --allow-dirty"
        "the edit staged|echo edited >>README.md; git add README.md|uncommitted changes to README.md: "
        "a tracked file removed|rm LICENSE|uncommitted changes to LICENSE: "
        "a new file staged|echo new >NEWS; git add NEWS|uncommitted changes to NEWS: "
        "two files edited|echo edited >>LICENSE; echo edited >>README.md|uncommitted changes to LICENSE and 1 other file: "
    )
    local row how commands expected printed
    for row in "${cases[@]}"; do
        IFS='|' read -r how commands expected <<<"$row"
        git -C "$tree" reset -q --hard
        git -C "$tree" clean -q -f
        (cd "$tree" && eval "$commands")
        Release "$tree"
        printed=$(cat "$tree.out")
        [ "$status" -ne 0 ] || Fail "$how: exit status 0"
        [ "$(wc -l <"$tree.out")" -eq 1 ] || Fail "$how: printed not one line but [$printed]"
        [[ $printed == "release.sh: $expected"* ]] || Fail "$how: printed [$printed], not [release.sh: $expected...]"
        [ -z "$(ls -A "$tree/dist" 2>/dev/null)" ] || Fail "$how: dist/ holds $(ls -A "$tree/dist")"
    done

    # Asked for, the working tree is released as it is.
    git -C "$tree" reset -q --hard
    echo "edited for this release" >>"$tree/README.md"
    Release "$tree" --allow-dirty
    [ "$status" -eq 0 ] || { Fail "with --allow-dirty: $(cat "$tree.out")"; return; }
    Unpack "$tree/dist/$name.zip" "$work/dirty-unpacked"
    cmp "$work/dirty-unpacked/$name/README.md" "$tree/README.md" ||
        Fail "with --allow-dirty: the archive's README.md is not the edited one"
}

# EXE holds the SHA-256 (hexadecimal) of the setup program it is bound to, once.
# Usage: ExpectBoundTo EXE SHA256
ExpectBoundTo() {
    local found
    found=$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().count(bytes.fromhex(sys.argv[2])))' "$1" "$2")
    [ "$found" = 1 ] || Fail "$1 holds the SHA-256 of the setup program it is bound to $found times, not once"
}

Case_bound() {
    local first=$work/bound-first second="$work/bound-second/a longer name" setup=$work/bound-setup
    [ -f "$setupProgram" ] || { Fail "no setup program given to bind the release to"; return; }
    rm -rf "$setup"
    mkdir -p "$setup"
    cp "$setupProgram" "$setup/SETUP.EXE"
    local sha256
    sha256=$(sha256sum <"$setup/SETUP.EXE")
    sha256=${sha256%% *}
    NewTree "$first" "$commitTime"
    umask 022
    TZ=NST+3:30 Release "$first" --setup "$setup/SETUP.EXE"
    [ "$status" -eq 0 ] || { Fail "release.sh --setup failed: $(cat "$first.out")"; return; }
    local archive=$name-bound
    CheckArchive "$first" "$archive" "$work/bound-unpacked" || return
    CheckExecutable "$work/bound-unpacked/$archive/Brixhold.exe"
    ExpectBoundTo "$work/bound-unpacked/$archive/Brixhold.exe" "$sha256"
    [ "$(tail -n 1 "$first.out")" = "Bound to: $sha256  $setup/SETUP.EXE" ] ||
        Fail "release.sh printed [$(cat "$first.out")], not the SHA-256 it bound the launcher to last"

    # Another place, a later commit, another umask and time zone, started from the folder
    # above with the setup program named from there.
    (umask 077 && NewTree "$second" $((commitTime + 86401)))
    umask 077
    status=0
    (cd "$work" && SOURCE_DATE_EPOCH=$commitTime TZ=XYZ-5:45 "$second/scripts/release.sh" \
        --setup bound-setup/SETUP.EXE) >"$second.out" 2>&1 || status=$?
    umask 022
    [ "$status" -eq 0 ] || { Fail "release.sh --setup failed: $(cat "$second.out")"; return; }
    cmp "$first/dist/$archive.zip" "$second/dist/$archive.zip" || Fail "the two bound releases differ"
    cmp "$first/dist/$archive.zip.sha256" "$second/dist/$archive.zip.sha256" ||
        Fail "the two bound releases' .sha256 files differ"

    local signer=$work/bound-signer
    NewSigner "$signer"
    rm -rf "$first/dist"
    Release "$first" --execution-level requireAdministrator --setup "$setup/SETUP.EXE" \
        --sign "$signer/signer.pfx" --password-file "$signer/password"
    [ "$status" -eq 0 ] || { Fail "release.sh --setup --sign failed: $(cat "$first.out")"; return; }
    archive=$name-requireAdministrator-bound-signed
    CheckArchive "$first" "$archive" "$work/bound-unpacked" || return
    local exe=$work/bound-unpacked/$archive/Brixhold.exe
    CheckExecutable "$exe" requireAdministrator
    ExpectBoundTo "$exe" "$sha256"
    osslsigncode verify -CAfile "$signer/cert.pem" -in "$exe" >"$work/verify.out" 2>&1 ||
        Fail "the bound launcher's signature does not verify: $(cat "$work/verify.out")"
    mkdir -p "$work/bound-signed"
    cp "$exe" "$work/bound-signed/Brixhold.exe"
}

# A machine that has what a release needs and nothing more: in the folder BIN, the
# programs of the path but the host compilers, clang and its analysers, cppcheck, python3
# and unzip; before them, dpkg-query, which says that the packages a release does not
# need are not installed, and apt-get and sudo, which write down that they were called
# and fail.
# Usage: NewReleaseMachine BIN
NewReleaseMachine() {
    local bin=$1 directory program name
    rm -rf "$bin"
    mkdir -p "$bin/tools" "$bin/fakes"
    local IFS=:
    for directory in $PATH; do
        for program in "$directory"/*; do
            name=${program##*/}
            [ -f "$program" ] && [ -x "$program" ] && [ ! -e "$bin/tools/$name" ] || continue
            case $name in
                clang* | cppcheck* | python3* | unzip | g++ | gcc | cc | c++ | x86_64-linux-gnu-*) continue ;;
            esac
            ln -s "$program" "$bin/tools/$name"
        done
    done
    unset IFS
    local unneeded='g++ libgtest-dev g++-mingw-w64-x86-64 binutils-mingw-w64 clang libclang-rt-dev clang-tidy cppcheck wine64 locales unzip python3 openssl osslsigncode'
    printf '#!/bin/sh
for package in %s; do
    for argument; do [ "$argument" = "$package" ] && exit 1; done
done
exec %s "$@"
' \
        "$unneeded" "$(command -v dpkg-query)" >"$bin/fakes/dpkg-query"
    for program in apt-get sudo; do
        printf '#!/bin/sh
echo "%s $*" >>"%s/installed"
exit 1
' "$program" "$bin" >"$bin/fakes/$program"
    done
    chmod +x "$bin/fakes"/*
}

# A machine that has none of the packages a release may need: in the folder BIN,
# dpkg-query, which says that no package is installed, apt-get, which writes down how it
# was called, passes its update and fails its install, and sudo, which runs apt-get.
# Usage: NewBareMachine BIN
NewBareMachine() {
    local bin=$1
    rm -rf "$bin"
    mkdir -p "$bin/fakes"
    printf '#!/bin/sh\nexit 1\n' >"$bin/fakes/dpkg-query"
    printf '#!/bin/sh
echo "$*" >>"%s/apt-get"
[ "$1" = update ]
' "$bin" >"$bin/fakes/apt-get"
    printf '#!/bin/sh\nexec "$@"\n' >"$bin/fakes/sudo"
    chmod +x "$bin/fakes"/*
}

Case_without_analysers() {
    local tree=$work/without-analysers bin=$work/release-machine
    [ -f "$work/unsigned.zip" ] || { Fail "no unsigned archive: the archive case comes first"; return; }
    NewTree "$tree" "$commitTime"
    NewReleaseMachine "$bin"
    PATH=$bin/fakes:$bin/tools Release "$tree"
    [ "$status" -eq 0 ] || Fail "release.sh failed: $(cat "$tree.out")"
    [ ! -e "$bin/installed" ] || Fail "release.sh asked to install: $(cat "$bin/installed")"
    cmp "$tree/dist/$name.zip" "$work/unsigned.zip" || Fail "not the default archive"
    if PATH=$bin/fakes:$bin/tools command -v clang-tidy cppcheck python3 >/dev/null; then
        Fail "the machine has an analyser or python3 after all"
    fi

    # On a machine that has none of them, a release asks to install the packages it needs
    # and no others: the build's and the packing's, and the signing tools when it signs.
    # The install fails, which ends the release before the build.
    # WHAT | OPTIONS | THE PACKAGES ASKED FOR
    local bare=$work/bare-machine build='cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686 git zip'
    local rows=(
        "unsigned|-|$build"
        "signed|--sign @BARE@/signer.pfx --password-file @BARE@/password|$build openssl osslsigncode"
    )
    local row what arguments expected word asked
    for row in "${rows[@]}"; do
        IFS='|' read -r what arguments expected <<<"$row"
        local options=()
        if [ "$arguments" != - ]; then
            for word in $arguments; do options+=("${word//@BARE@/$bare}"); done
        fi
        NewBareMachine "$bare"
        rm -rf "$tree/dist"
        PATH=$bare/fakes:$PATH Release "$tree" "${options[@]}"
        [ "$status" -ne 0 ] || Fail "$what, on a bare machine: release.sh did not stop when the install failed"
        asked=$(sed -n 's/^install -y -qq //p' "$bare/apt-get" 2>/dev/null)
        [ "$asked" = "$expected" ] ||
            Fail "$what, on a bare machine: release.sh asked to install [$asked], not [$expected]"
        [ -z "$(ls -A "$tree/dist" 2>/dev/null)" ] || Fail "$what, on a bare machine: dist/ holds $(ls -A "$tree/dist")"
    done
}

if ! declare -F "Case_$case" >/dev/null; then
    echo "unknown case $case" >&2
    exit 2
fi
mkdir -p "$work"
"Case_$case"
[ "$failures" -eq 0 ] && echo "passed: $case"
[ "$failures" -eq 0 ]
