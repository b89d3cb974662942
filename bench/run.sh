#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/) and runs them all, then prints one table of
# figure, target and ratio. Every figure is a median of several runs; a ratio above 1 misses.
#
#   bench/run.sh            the full set (about five minutes, most of it the idle minute x 3)
#   bench/run.sh --quick    fewer runs and a 10 s idle window, for a first look
#   bench/run.sh tick ini   only the named programs: tick ini presets line network hostile apps batch fleet
#
# BENCH_RUNS overrides every program's number of runs; BENCH_IDLE_SECONDS and BENCH_IDLE_RUNS the
# idle measurement. BENCH_BUILD_DIR picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=()
for arg in "$@"; do
  case "$arg" in
    --quick)
      export BENCH_RUNS="${BENCH_RUNS:-3}" BENCH_IDLE_SECONDS="${BENCH_IDLE_SECONDS:-10}"
      export BENCH_IDLE_RUNS="${BENCH_IDLE_RUNS:-1}"
      ;;
    tick | ini | presets | line | network | hostile | apps | batch | fleet) programs+=("$arg") ;;
    *) echo "usage: bench/run.sh [--quick] [tick] [ini] [presets] [line] [network] [hostile] [apps] [batch] [fleet]" >&2; exit 2 ;;
  esac
done
[ ${#programs[@]} -eq 0 ] && programs=(tick ini presets line network hostile apps batch fleet)

dir="${BENCH_BUILD_DIR:-build-bench}"
echo "Building into $dir (Release) ..." >&2
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCCU_BUILD_TESTS=OFF -DCCU_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc)" --target ccu-config ccu-sim prj232code minimal_window \
  ccu-cli bench_tick bench_ini bench_presets bench_line_rate bench_network bench_hostile bench_apps bench_batch bench_fleet >/dev/null

logs="$dir/bench-logs"
mkdir -p "$logs"
results="$logs/results.tsv"
: >"$results"

run() {
  local name="$1"
  shift
  echo "Running $name ..." >&2
  local rc=0
  "$@" >"$logs/$name.out" 2>"$logs/$name.err" || rc=$?
  if [ "$rc" -ne 0 ]; then
    printf 'RESULT\t%s\tFAILED\t-\t-\texit status %s; see %s\n' "$name" "$rc" "$logs/$name.err" >>"$results"
  fi
  grep '^RESULT' "$logs/$name.out" >>"$results" || true
}

for p in "${programs[@]}"; do
  case "$p" in
    tick) run tick "$dir/bench_tick" ;;
    ini) run ini "$dir/bench_ini" ;;
    presets) run presets env QT_QPA_PLATFORM=offscreen "$dir/bench_presets" ;;
    line) run line "$dir/bench_line_rate" ;;
    network) run network "$dir/bench_network" ;;
    hostile) run hostile "$dir/bench_hostile" --cli "$dir/ccu-cli" ;;
    apps) run apps "$dir/bench_apps" --tool "$dir/ccu-config" --minimal "$dir/minimal_window" --sim "$dir/ccu-sim" ;;
    batch) run batch "$dir/bench_batch" --cli "$dir/ccu-cli" ;;
    fleet) run fleet "$dir/bench_fleet" --cli "$dir/ccu-cli" ;;
  esac
done

echo >&2
awk -F'\t' '
  function fmt(v) { return (v == "-" || v == "FAILED") ? v : sprintf("%.3g", v) }
  BEGIN {
    printf "%-58s %14s %12s %7s  %-6s  %s\n", "figure", "measured", "target", "ratio", "", "note"
    met = missed = failed = 0
  }
  $1 == "RESULT" {
    name = $2; value = $3; unit = $4; target = $5; note = $6
    measured = fmt(value) (unit == "-" ? "" : " " unit)
    if (value == "FAILED") { verdict = "FAILED"; ratio = "-"; tgt = "-"; failed++ }
    else if (target == "-") { verdict = ""; ratio = "-"; tgt = "-" }
    else {
      tgt = "<= " fmt(target) " " unit
      if (target + 0 == 0) { ratio = "-"; verdict = (value + 0 == 0) ? "met" : "MISSED" }
      else { ratio = sprintf("%.2f", value / target); verdict = (value + 0 <= target + 0) ? "met" : "MISSED" }
      if (verdict == "met") met++; else missed++
    }
    printf "%-58s %14s %12s %7s  %-6s  %s\n", name, measured, tgt, ratio, verdict, note
  }
  END { printf "\n%d targets met, %d missed, %d figures failed\n", met, missed, failed; exit failed > 0 }
' "$results"
