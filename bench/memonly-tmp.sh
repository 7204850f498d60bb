#!/bin/sh
# Runs every benchmark once, inside a test session (tools/test-session), and
# prints one line per figure for bench/table.
# Usage: measure BUILD
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
run() { "$here/../tools/wine-test" "$build/wineprefix" "$@"; }
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# Peak memory: each process's peak resident set, read from Linux while it
# holds the document (Wine does not keep the Windows counters).
peak_of() {
    out=$(mktemp); echo "$out" >/tmp/lastout
    # exec all the way down, so that this pid is the Wine process itself
    (exec "$here/../tools/wine-test" "$build/wineprefix" "$@" >"$out" 2>&1) &
    pid=$!
    sleep 1.5
    while kill -0 "$pid" 2>/dev/null && ! grep -q loaded "$out"; do sleep 0.2; done
    sleep 0.5
    sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status"
    wait "$pid" || true
    rm -f "$out"
}
# The same for a program that opens the document through its Open dialog,
# as a user does, answered by a bench process of its own: what the dialog's
# libraries cost is in both.
peak_through_dialog() {
    class=$1 document=$2
    shift 2
    out=$(mktemp); echo "$out" >/tmp/lastout
    (exec "$here/../tools/wine-test" "$build/wineprefix" "$@" >/dev/null 2>&1) &
    pid=$!
    run "$build/bench/scrivet_bench.exe" open-through-dialog "$class" "$document" >"$out" 2>&1 &
    driver=$!
    while kill -0 "$driver" 2>/dev/null && ! grep -q loaded "$out"; do sleep 0.2; done
    sleep 0.5
    sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status"
    wait "$driver" || true
    wait "$pid" || true
    rm -f "$out"
}
temp=$(winpath "$build/wineprefix/drive_c/users/$(id -un)/Temp")
for mb in ${MBS:-1 10 50}; do
    # Made by a process of its own: the one measured holds nothing of it.
    run "$build/bench/scrivet_bench.exe" write-document "$mb"
    program=$(peak_of "$build/bench/scrivet_bench.exe" memory "$mb")
    floor=$(peak_of "$build/bench/floor_window.exe" "$temp\\bench-memory-$mb.txt")
    floor_manifest=$(peak_of "$build/bench/floor_window_manifest.exe" "$temp\\bench-memory-$mb.txt")
    saving=$(peak_of "$build/bench/scrivet_bench.exe" memory-save "$mb")
    echo "memory $mb $program $floor $floor_manifest $saving"
    program=$(peak_through_dialog SCRIVET "$temp\\bench-memory-$mb.txt" "$build/scrivet.exe")
    floor=$(peak_through_dialog SCRIVETFLOOR "$temp\\bench-memory-$mb.txt" "$build/bench/floor_window_manifest.exe")
    echo "memory-dialog $mb $program $floor"
done
