#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# into build-fuzz/ and runs them side by side for SECONDS each (default 20), each from its seeds
# and its corpus of earlier runs. Fails on any crash, leak, hang, failed check or sanitizer report;
# the input that did it is saved in build-fuzz/tests/fuzz/artifacts/.
#
#   tests/fuzz/run.sh            # smoke run, 20 s
#   tests/fuzz/run.sh 600        # the long run
#
# CCU_FUZZ_BUILD_DIR overrides build-fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-20}"
build="${CCU_FUZZ_BUILD_DIR:-build-fuzz}"
harnesses=(receiver code_text ini_file stored_image telnet network_stream port_name backup_label manifest)
declare -A max_len=([receiver]=8192 [code_text]=2048 [ini_file]=66000 [stored_image]=66000 [telnet]=4096 [network_stream]=65536 [port_name]=512 [backup_label]=512 [manifest]=8192)

echo "fuzz: building into $build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCCU_BUILD_FUZZ=ON -DCCU_SANITIZE=ON -DCCU_BUILD_TESTS=OFF -DCCU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ccu_fuzz -j"$(nproc)"

out="$build/tests/fuzz"
rm -rf "$out/seeds"
"$out/fuzz_seeds" "$out/seeds"
mkdir -p "$out/artifacts"

declare -A pids
cleanup() {
  for h in "${!pids[@]}"; do kill "${pids[$h]}" 2>/dev/null || true; done
}
trap cleanup INT TERM

echo "fuzz: running ${harnesses[*]} for ${seconds} s each, in parallel"
for h in "${harnesses[@]}"; do
  mkdir -p "$out/corpus/$h"
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$out/fuzz_$h" -max_total_time="$seconds" -max_len="${max_len[$h]}" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$h-" "$out/corpus/$h" "$out/seeds/$h" \
      >"$out/$h.log" 2>&1 &
  pids[$h]=$!
done

failed=0
for h in "${harnesses[@]}"; do
  rc=0
  wait "${pids[$h]}" || rc=$?
  unset "pids[$h]"
  log="$out/$h.log"
  # libFuzzer exits non-zero on a crash, a leak, a time-out or a failed CHECK; a sanitizer report
  # that somehow did not end the run still counts.
  if [ "$rc" -ne 0 ] || grep -qE "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|CHECK failed" "$log"; then
    echo "fuzz: $h FAILED (exit $rc); end of $log:" >&2
    tail -n 60 "$log" >&2
    failed=1
    continue
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/cov \1, features \2, corpus \3/p' <<<"$done_line")
  echo "fuzz: $h ok: ${execs} runs in ${seconds} s (${rate}/s), ${cov:-no coverage line}, peak RSS ${rss} MB"
done
exit "$failed"
