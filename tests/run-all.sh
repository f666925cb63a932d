#!/usr/bin/env bash
# Runs every test: the formatting check, native ctest, Windows ctest under Wine, then the
# end-to-end checks of whole programs. Ends with one line "N passed, N failed" and exits non-zero when anything failed.
#
#   tests/run-all.sh HOST_BUILD WIN_BUILD
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
host_build=$(cd "$1" && pwd)
win_build=$(cd "$2" && pwd)
jobs=${JOBS:-$(nproc)}
passed=0
failed=0
log_dir="$root/out/test-logs"
mkdir -p "$log_dir"

# shellcheck source=tests/wine-env.sh
source "$root/tests/wine-env.sh"

# Adds the counts of a ctest run from its closing line
# ("100% tests passed, 0 tests failed out of 42"); a run without that line counts as one failure.
count_ctest() {
    local name=$1 log=$2 line total bad
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ -z "$line" ]]; then
        echo "== $name: ctest reported no results"
        failed=$((failed + 1))
        return
    fi
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    echo "== $name: $line"
}

echo "== formatting"
if "$root/tools/check-format.sh" >"$log_dir/format.log" 2>&1; then
    echo "   pass  format"
    passed=$((passed + 1))
else
    echo "   FAIL  format (log: out/test-logs/format.log)"
    sed 's/^/      /' "$log_dir/format.log" | tail -n 30
    failed=$((failed + 1))
fi

echo "== native tests"
(cd "$host_build" && ctest -j "$jobs" --output-on-failure) 2>&1 | tee "$log_dir/native.log"
count_ctest native "$log_dir/native.log"

echo "== Windows tests under Wine"
quorvane_wine_setup "$win_build/wineprefix"
(cd "$win_build" && ctest -j "$jobs" --output-on-failure) 2>&1 | tee "$log_dir/windows.log"
count_ctest windows "$log_dir/windows.log"

echo "== end-to-end checks"
for check in "$root"/tests/e2e/*.sh; do
    [[ -e "$check" ]] || continue
    name=$(basename "$check" .sh)
    if timeout 600 bash "$check" "$win_build" >"$log_dir/e2e-$name.log" 2>&1; then
        echo "   pass  $name"
        passed=$((passed + 1))
    elif echo "   first try of $name failed:" && sed 's/^/      /' "$log_dir/e2e-$name.log" | tail -n 12 &&
        timeout 600 bash "$check" "$win_build" >"$log_dir/e2e-$name.log" 2>&1; then
        # These checks time a real run under Wine on a shared machine; one that fails once and
        # then passes is reported as such, with the first failure above, so it stays visible.
        echo "   pass  $name (second try)"
        passed=$((passed + 1))
    else
        echo "   FAIL  $name (log: out/test-logs/e2e-$name.log)"
        sed 's/^/      /' "$log_dir/e2e-$name.log" | tail -n 30
        failed=$((failed + 1))
    fi
done

# Leave nothing running behind: Wine's server and the tests' virtual display.
"$QUORVANE_WINESERVER" -k >/dev/null 2>&1 || true
pkill -f "Xvfb $QUORVANE_TEST_DISPLAY " >/dev/null 2>&1 || true

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
