#!/usr/bin/env bash
# The shipped executable's size, and how long a successful launch takes under Wine
# against a program that does nothing but start the same setup program: the median wall
# time of each over alternating runs, with one Wine server kept running. Fails when the
# launcher's median is more than 1.10 times the yardstick's. Then what binding costs:
# the launcher's own SHA-256, built for this host with -O2, against sha256sum over the
# same 64 MiB (fails when it takes more than 1.5 times as long), with the rate of the
# shipped i686 build's under Wine beside it, and a bound launch against an unbound one,
# each starting a SETUP.EXE of 10 MiB.
# Usage: bench.sh [RUNS]   (RUNS of each program, 60 unless given; at least 20: with 25
# the ratio of two medians of about 150 ms still wandered from 0.90 to 1.15 here)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prerequisites.sh
source scripts/wine.sh
runs=${1:-60}
[ "$runs" -ge 20 ] || { echo "at least 20 runs of each" >&2; exit 2; }

InstallMissingPackages "${BuildPackages[@]}" "${WinePackages[@]}"
for preset in win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" --parallel "$(nproc)" >/dev/null
done

echo "build/win32/Brixhold.exe: $(stat -c %s build/win32/Brixhold.exe) bytes"

bench=$PWD/build/bench
medium=$bench/medium
export WINEPREFIX=$bench/prefix WINEDEBUG=-all
rm -rf "$medium"
mkdir -p "$medium"
LayOutMedium build/win64 "$medium"
cp build/win64/MinimalStart.exe "$medium/"

EnsureWinePrefix /usr/lib/wine/wine64
"$WineServer" -k 2>/dev/null || true
"$WineServer" -w
"$WineServer" -p
trap '"$WineServer" -k 2>/dev/null || true' EXIT

# Wall time of one run of program $1 from the medium, in microseconds; the setup program
# it starts is given time to end before the next run.
TimeRun() {
    local start end
    start=$(date +%s%N)
    (cd "$medium" && /usr/lib/wine/wine64 "$1")
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
    sleep 0.2
}

# The median of the numbers on standard input, in whole microseconds: an even count
# averages the middle two, which may end in a half.
Median() {
    sort -n | awk '{ value[NR] = $1 } END { printf "%d\n", (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

# The median wall times of $runs runs of program $1 and of program $2 from the medium,
# taken in turn, so that what else the machine does weighs on both alike: firstMedian and
# secondMedian, in microseconds.
# Usage: AlternatingMedians PROGRAM PROGRAM
AlternatingMedians() {
    local first=() second=() i
    for ((i = 0; i < runs; i++)); do
        first+=("$(TimeRun "$1")")
        second+=("$(TimeRun "$2")")
    done
    firstMedian=$(printf '%s\n' "${first[@]}" | Median)
    secondMedian=$(printf '%s\n' "${second[@]}" | Median)
}

# The first runs of a fresh server start Wine's own services: not measured.
TimeRun Brixhold.exe >/dev/null
TimeRun MinimalStart.exe >/dev/null

AlternatingMedians Brixhold.exe MinimalStart.exe
launcherMedian=$firstMedian yardstickMedian=$secondMedian
ratio=$(awk -v a="$launcherMedian" -v b="$yardstickMedian" 'BEGIN { printf "%.3f", a / b }')

echo "Median wall time of a launch under Wine (x86_64 build, $runs alternating runs each):"
echo "  Brixhold.exe:     $((launcherMedian / 1000)) ms"
echo "  MinimalStart.exe: $((yardstickMedian / 1000)) ms"
echo "  ratio:            $ratio (at most 1.10)"
launchesWithin=yes
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }' || launchesWithin=''

# The processor time of the launcher's own SHA-256 over FILE (Sha256Time), in
# microseconds, once its digest is checked against sha256sum's.
# Usage: HashTime PROGRAM... FILE
HashTime() {
    local result
    result=$("$@") || { echo "$* failed" >&2; exit 1; }
    [ "${result% *}" = "$expectedDigest" ] || { echo "$*: digest ${result% *}, not sha256sum's" >&2; exit 1; }
    echo "${result#* }"
}

# sha256sum's user time over FILE, in microseconds: its hashing, without the reading.
# Usage: Sha256SumTime FILE
Sha256SumTime() {
    local TIMEFORMAT=%3U seconds
    seconds=$({ time sha256sum "$1" >/dev/null; } 2>&1)
    awk -v s="$seconds" 'BEGIN { printf "%d\n", s * 1000000 }'
}

hashInput=$bench/64MiB
head -c $((64 << 20)) /dev/urandom >"$hashInput"
expectedDigest=$(sha256sum <"$hashInput")
expectedDigest=${expectedDigest%% *}
g++ -O2 -std=c++17 -I. launcher/Sha256.cpp tests/probe/Sha256Time.cpp -o "$bench/Sha256Time"
own=() reference=()
for ((i = 0; i < 5; i++)); do
    own+=("$(HashTime "$bench/Sha256Time" "$hashInput")")
    reference+=("$(Sha256SumTime "$hashInput")")
done
ownMedian=$(printf '%s\n' "${own[@]}" | Median)
referenceMedian=$(printf '%s\n' "${reference[@]}" | Median)
hashRatio=$(awk -v a="$ownMedian" -v b="$referenceMedian" 'BEGIN { printf "%.3f", a / b }')
shippedTime=$(HashTime /usr/lib/wine/wine build/win32/Sha256Time.exe "Z:${hashInput//\//\\}")
echo "SHA-256 of 64 MiB, median processor time of 5 runs each:"
echo "  the launcher's own (host build, -O2): $((ownMedian / 1000)) ms"
echo "  sha256sum (its user time):            $((referenceMedian / 1000)) ms"
echo "  ratio:                                $hashRatio (at most 1.5)"
echo "  the i686 build as shipped (-Os) under Wine: $(awk -v t="$shippedTime" 'BEGIN { printf "%.0f", 64 * 1000000 / t }') MiB/s"
hashWithin=yes
awk -v r="$hashRatio" 'BEGIN { exit !(r <= 1.5) }' || hashWithin=''

# A launcher bound to a SETUP.EXE of 10 MiB (the probe, padded), built as the x86_64
# launcher is, beside the unbound one in the same medium: both start the same program.
bigMedium=$bench/big-medium
rm -rf "$bigMedium"
mkdir -p "$bigMedium"
LayOutMedium build/win64 "$bigMedium"
truncate -s 10M "$bigMedium/SETUP.EXE"
bigDigest=$(sha256sum <"$bigMedium/SETUP.EXE")
cmake --preset win64 -B "$bench/bound-build" -DBRIXHOLD_SETUP_SHA256="${bigDigest%% *}" >/dev/null
cmake --build "$bench/bound-build" --target Brixhold >/dev/null
cp "$bench/bound-build/Brixhold.exe" "$bigMedium/Bound.exe"
medium=$bigMedium
# The bound launcher's first run alone, whatever its status: the unbound one starts the
# probe whatever the bound one did. The probe may write its record a moment after the
# launcher has ended.
TimeRun Bound.exe >/dev/null || true
for ((tenths = 0; tenths < 100; tenths++)); do
    [ ! -f "$bigMedium/probe.txt" ] || break
    sleep 0.1
done
[ -f "$bigMedium/probe.txt" ] || { echo "the bound launcher did not start its setup program" >&2; exit 1; }
TimeRun Brixhold.exe >/dev/null
AlternatingMedians Bound.exe Brixhold.exe
boundMedian=$firstMedian unboundMedian=$secondMedian
echo "Median wall time of a launch with a SETUP.EXE of 10 MiB under Wine (x86_64 build, $runs alternating runs each):"
echo "  bound:   $((boundMedian / 1000)) ms"
echo "  unbound: $((unboundMedian / 1000)) ms"

[ -n "$launchesWithin" ] && [ -n "$hashWithin" ]
