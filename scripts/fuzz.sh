#!/usr/bin/env bash
# Builds the fuzz targets with afl-g++ (classic GCC mode), AddressSanitizer and UndefinedBehaviorSanitizer,
# then runs afl-fuzz on each target for the given time, the targets in parallel, one per core.
# Fails when any target finds a crash or a hang, and prints what each run covered.
#
# Usage: scripts/fuzz.sh [seconds] [target...]   (default: 30 seconds, every target)
# Environment: RUVO_FUZZ_JOBS   targets at once (default: the number of cores)
#              RUVO_FUZZ_BUILD  build folder (default: build-fuzz)
#              RUVO_FUZZ_OUT    afl-fuzz's output folders (default: <build folder>/findings)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
[ $# -gt 0 ] && shift
build=${RUVO_FUZZ_BUILD:-$top/build-fuzz}
out=${RUVO_FUZZ_OUT:-$build/findings}
jobs=${RUVO_FUZZ_JOBS:-$(nproc)}

for tool in afl-g++ afl-fuzz; do
  command -v "$tool" >/dev/null || { echo "fuzz: $tool is missing; scripts/setup.sh installs afl++" >&2; exit 1; }
done

# Debian's GCC-plugin mode refuses Debian's gcc; the classic mode instruments through the assembler.
export AFL_CC_COMPILER=GCC AFL_QUIET=1
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=afl-g++ \
  -DRUVO_BUILD_FUZZ=ON -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target ruvo_fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^ruvo_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt"))
fi

# A sanitizer finding aborts, so afl-fuzz records it as a crash. The leak check at every exit would
# halve the speed, so leaks are looked for afterwards, over every input the run kept.
sanitizers=abort_on_error=1:symbolize=0:detect_stack_use_after_return=0
export ASAN_OPTIONS=$sanitizers:detect_leaks=0 LEAK_OPTIONS=$sanitizers:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0:print_stacktrace=1
export AFL_NO_UI=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1
# The classic instrumentation writes a map of 64 KiB; a larger one only costs time.
export AFL_MAP_SIZE=65536
# Targets that write files do it under TMPDIR; a memory file system keeps their syncs cheap.
scratch=$build/scratch
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
export seconds out top build scratch

run_one() {
  local name=$1
  local work="$out/$name" target="$build/fuzz/ruvo_fuzz_$name" dictionary=() temporary
  rm -rf "$work" && mkdir -p "$work" "$scratch"
  temporary=$(mktemp -d "$scratch/ruvo-fuzz-$name-XXXXXX")
  [ -f "$top/fuzz/dictionaries/$name.dict" ] && dictionary=(-x "$top/fuzz/dictionaries/$name.dict")
  TMPDIR=$temporary afl-fuzz -i "$top/fuzz/corpus/$name" -o "$work" -V "$seconds" -m none -t 2000 \
    "${dictionary[@]}" -- "$target" @@ >"$work/afl-fuzz.log" 2>&1 ||
    { echo "fuzz: afl-fuzz failed for $name:" >&2; tail -20 "$work/afl-fuzz.log" >&2; rm -rf "$temporary"; return 1; }
  # The leak pass: all kept inputs in one process, then one by one only when something leaked.
  if ! TMPDIR=$temporary ASAN_OPTIONS=$LEAK_OPTIONS "$target" "$work/default/queue" >/dev/null 2>&1; then
    mkdir -p "$work/default/leaks"
    for input in "$work"/default/queue/id*; do
      TMPDIR=$temporary ASAN_OPTIONS=$LEAK_OPTIONS "$target" "$input" >/dev/null 2>&1 || cp "$input" "$work/default/leaks/"
    done
  fi
  rm -rf "$temporary"
}
export -f run_one

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1

field() { sed -n "s/^$1 *: *//p" "$2"; }
printf '%-20s %12s %9s %7s %7s %9s %8s %6s %6s\n' target executions "execs/s" paths edges coverage crashes hangs leaks
for name in "${targets[@]}"; do
  stats="$out/$name/default/fuzzer_stats"
  if [ ! -f "$stats" ]; then
    printf '%-20s did not run\n' "$name"
    status=1
    continue
  fi
  crashes=$(field saved_crashes "$stats")
  hangs=$(field saved_hangs "$stats")
  leaks=$(find "$out/$name/default" -path '*/leaks/*' -type f | wc -l)
  printf '%-20s %12s %9s %7s %7s %9s %8s %6s %6s\n' "$name" "$(field execs_done "$stats")" \
    "$(field execs_per_sec "$stats")" "$(field corpus_count "$stats")" "$(field edges_found "$stats")" \
    "$(field bitmap_cvg "$stats")" "$crashes" "$hangs" "$leaks"
  if [ "$crashes" != 0 ] || [ "$hangs" != 0 ] || [ "$leaks" != 0 ]; then
    status=1
    find "$out/$name/default/crashes" "$out/$name/default/hangs" "$out/$name/default/leaks" -type f ! -name README.txt \
      2>/dev/null | sed 's|^|  |' || true
  fi
done
[ $status = 0 ] || echo "fuzz: findings or failed runs; inputs are under $out/<target>/default/{crashes,hangs,leaks}" >&2
exit $status
