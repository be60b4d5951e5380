#!/usr/bin/env bash
# velmo analyse --mpi against the same analysis in one process.
#   same RANKS VELMO NETWORK ARGS...  every file of the results folder equal
#                                     to the one-process run's (the toolkit
#                                     report's dated lines aside)
#                                     (VELMO_TEST_TOOLKIT: the toolkit to
#                                     run on, for both; VELMO_TEST_EXPECT_EXIT:
#                                     the exit code both must give)
#   killed VELMO NETWORK              a rank killed in the middle: the job
#                                     ends with rank 0's message and a
#                                     non-zero exit, the folder not complete
set -u
mode=$1
shift

# What mpirun needs here: ranks as root in a container, more ranks than
# cores, shared memory between the ranks of one machine.
mpirun_args=(--oversubscribe --mca btl self,vader)
if [ "$(id -u)" = 0 ]; then mpirun_args+=(--allow-run-as-root); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The toolkit report's page header and its begun/ended lines carry the
# clock; the estimate (also shown in report.html) a measured time.
without_clock() { grep -v -E '^  Page 1 |Analysis (begun|ended)|Estimated time to complete' "$1"; }

compare_folders() {
  local a=$1 b=$2 status=0
  local listing_a listing_b
  listing_a=$(cd "$a" && find . -type f | sort)
  listing_b=$(cd "$b" && find . -type f | sort)
  if [ "$listing_a" != "$listing_b" ]; then
    echo "FAIL: different files"; diff <(echo "$listing_a") <(echo "$listing_b")
    return 1
  fi
  while read -r f; do
    case "$f" in
      ./toolkit-report.txt|./estimate.txt|./report.html)
        cmp -s <(without_clock "$a/$f") <(without_clock "$b/$f") || { echo "FAIL: $f differs"; status=1; } ;;
      *) cmp -s "$a/$f" "$b/$f" || { echo "FAIL: $f differs"; status=1; } ;;
    esac
  done <<< "$listing_a"
  return $status
}

case "$mode" in
  same)
    ranks=$1 velmo=$2 network=$3
    shift 3
    toolkit=()
    if [ -n "${VELMO_TEST_TOOLKIT:-}" ]; then toolkit=(--toolkit "$VELMO_TEST_TOOLKIT"); fi
    passed=()
    if [ -n "${FAKE_TOOLKIT_FAIL_AFTER_CLOSING:-}" ]; then passed=(-x FAKE_TOOLKIT_FAIL_AFTER_CLOSING); fi
    mkdir -p "$work/serial" "$work/mpi"
    (cd "$work/serial" && "$velmo" "${toolkit[@]}" analyse "$network" -o results -y -j 2 "$@" > out.txt 2>&1)
    serial_code=$?
    (cd "$work/mpi" && timeout 600 mpirun "${mpirun_args[@]}" "${passed[@]}" -n "$ranks" \
      "$velmo" "${toolkit[@]}" analyse "$network" -o results -y -j 2 --mpi "$@" > out.txt 2>&1)
    mpi_code=$?
    if [ "$serial_code" != "$mpi_code" ]; then
      echo "FAIL: exit code $mpi_code under mpirun -n $ranks, $serial_code in one process"
      tail -20 "$work/mpi/out.txt"
      exit 1
    fi
    if [ -n "${VELMO_TEST_EXPECT_EXIT:-}" ] && [ "$serial_code" != "$VELMO_TEST_EXPECT_EXIT" ]; then
      echo "FAIL: the one-process run exited $serial_code, not $VELMO_TEST_EXPECT_EXIT"; exit 1
    fi
    [ -f "$work/serial/results/Complete.txt" ] || { echo "FAIL: the serial run did not complete"; exit 1; }
    compare_folders "$work/serial/results" "$work/mpi/results" || exit 1
    echo "$(find "$work/mpi/results" -type f | wc -l) files equal under mpirun -n $ranks"
    ;;
  killed)
    velmo=$1 network=$2
    marker="velmo-mpi-test-$$"
    mkdir -p "$work/mpi"
    (cd "$work/mpi" && VELMO_TEST_JOB=$marker timeout 600 mpirun "${mpirun_args[@]}" -x VELMO_TEST_JOB -n 2 \
      "$velmo" analyse "$network" -o results -y -j 1 --no-plots --mpi \
      -a up-to -m 8 -r 3000 --seed 11 > out.txt 2> err.txt) &
    job=$!
    log="$work/mpi/results/progress.log"
    # Rank 1 is the velmo process with our marker and rank 1 in its environment.
    victim=""
    for _ in $(seq 1 600); do
      if [ -f "$log" ] && [ "$(grep -c combination "$log")" -gt 200 ]; then
        for pid in $(pgrep -x velmo); do
          env=$(tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null)
          if grep -qx "VELMO_TEST_JOB=$marker" <<< "$env" && grep -qx "OMPI_COMM_WORLD_RANK=1" <<< "$env"; then
            victim=$pid
          fi
        done
        [ -n "$victim" ] && break
      fi
      sleep 0.1
    done
    [ -n "$victim" ] || { echo "FAIL: rank 1 not found running"; kill "$job"; exit 1; }
    kill -9 "$victim"
    wait "$job"
    code=$?
    [ "$code" != 0 ] || { echo "FAIL: the job exited 0 after a rank was killed"; exit 1; }
    grep -q "the MPI job was ended before the analysis finished" "$work/mpi/err.txt" ||
      { echo "FAIL: no message from rank 0"; cat "$work/mpi/err.txt"; exit 1; }
    [ ! -e "$work/mpi/results/Complete.txt" ] || { echo "FAIL: Complete.txt written"; exit 1; }
    grep -q combination "$log" || { echo "FAIL: the progress log is empty"; exit 1; }
    echo "killed rank 1: exit $code, no Complete.txt, progress log ends at: $(grep combination "$log" | tail -1)"
    ;;
esac
