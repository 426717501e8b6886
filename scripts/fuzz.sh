#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (in build-fuzz/) and runs each for a
# bounded time on a copy of its seed corpus, then prints what each reached.
#   scripts/fuzz.sh               every target
#   scripts/fuzz.sh <target>...   only these (names as in build-fuzz/fuzz_targets.txt)
# FUZZ_SECONDS: time per target (20); FUZZ_JOBS: targets run at once (2).
# Fails when a target crashes, leaks, hits undefined behaviour, hangs or runs out of memory; the
# input that did it is kept under build-fuzz/crashes/ (the checked-in corpora stay as they are).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-2}
build=build-fuzz

bash scripts/deps.sh
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < "$build/fuzz_targets.txt"
for t in "${targets[@]}"; do
  [ -x "$build/bin/$t" ] || { echo "No fuzz target named $t." >&2; exit 2; }
done

# Files the targets write go to memory where it is available: some file systems flush a file
# that is truncated and written again, which slows the file readers' targets a hundredfold.
work=$(mktemp -d -p /dev/shm probar-fuzz.XXXXXX 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local t=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/tmp"
  if [ -d "tests/fuzz/corpus/$t" ]; then cp tests/fuzz/corpus/"$t"/* "$dir/corpus/" 2>/dev/null || true; fi
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                 -artifact_prefix="$dir/")
  [ -f "tests/fuzz/dict/$t.dict" ] && options+=(-dict="$root/tests/fuzz/dict/$t.dict")
  local rc=0
  (cd "$dir" && TMPDIR="$dir/tmp" UBSAN_OPTIONS=print_stacktrace=1 \
     "$root/$build/bin/$t" "${options[@]}" corpus >log 2>&1) || rc=$?
  echo "$rc" >"$dir/rc"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at a time."
start=$SECONDS
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

# libFuzzer's last status line: "#N DONE cov: C ft: F corp: ... exec/s: E rss: ..."; a target
# that crashed ends before its DONE line, so its last status line before the crash is shown.
field() { grep -o "$1: [0-9]*" <<<"$2" | head -n1 | cut -d' ' -f2; }
failed=()
printf '\n%-28s %10s %8s %8s %10s  %s\n' target exec/s cov ft runs result
for t in "${targets[@]}"; do
  dir=$work/$t
  rc=$(cat "$dir/rc" 2>/dev/null || echo 1)
  stats=$(grep -E '^#[0-9]+' "$dir/log" | tail -n1 || true)
  runs=$(grep -oE '^#[0-9]+' <<<"$stats" | tr -d '#' || true)
  result=ok
  if [ "$rc" != 0 ]; then
    result="FAILED (exit $rc)"
    failed+=("$t")
  fi
  printf '%-28s %10s %8s %8s %10s  %s\n' "$t" "$(field exec/s "$stats")" "$(field cov "$stats")" \
    "$(field ft "$stats")" "${runs:-0}" "$result"
done
echo "Fuzzing took $((SECONDS - start)) s."

if [ ${#failed[@]} -gt 0 ]; then
  mkdir -p "$build/crashes"
  for t in "${failed[@]}"; do
    dir=$work/$t
    echo
    echo "==== $t"
    grep -E 'ERROR|runtime error|SUMMARY|deadly signal|keeps answering|Test unit written' "$dir/log" | head -n 20 || true
    for artifact in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "$build/crashes/$t-$(basename "$artifact")"
      echo "Input kept: $build/crashes/$t-$(basename "$artifact")"
    done
    echo "Reproduce: $build/bin/$t <input>"
  done
  exit 1
fi
