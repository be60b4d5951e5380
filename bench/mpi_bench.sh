#!/usr/bin/env bash
# Wall time of velmo analyse --mpi for ranks x threads layouts on one
# machine, against the single-process run on all threads.
#   bash bench/mpi_bench.sh [VELMO] [NETWORKS_DIR] [THREADS]
# Prints one table row per layout: wall seconds and efficiency (the
# single-process time over the layout's time).
set -eu
velmo=${1:-build/bin/velmo}
velmo=$(realpath "$velmo")
networks=$(realpath "${2:-../shared/networks}")
total=${3:-15}
mpirun_args=(--oversubscribe --mca btl self,vader --bind-to none)
if [ "$(id -u)" = 0 ]; then mpirun_args+=(--allow-run-as-root); fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | network | analysis options
cases=(
  "ky4 single pipe|$networks/ky4.inp|-s pipe -a single"
  "Net3 multiple pipe|$networks/Net3.inp|-s pipe -a up-to -m 6 -r 1000 --seed 1"
)
layouts=("1x$total" "3x$((total / 3))" "5x$((total / 5))" "${total}x1")

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); echo "$end - $start" | bc; }

printf '| case | layout (ranks x threads) | wall s | efficiency |\n|---|---|---|---|\n'
for c in "${cases[@]}"; do
  IFS='|' read -r name network options <<< "$c"
  [ -f "$network" ] || { echo "| $name | missing $network | | |"; continue; }
  # shellcheck disable=SC2086
  base=$(cd "$work" && seconds "$velmo" analyse "$network" -o one -y --no-plots -j "$total" $options)
  printf '| %s | one process, %d threads | %.1f | 1.00 |\n' "$name" "$total" "$base"
  for layout in "${layouts[@]}"; do
    ranks=${layout%x*} threads=${layout#*x}
    # shellcheck disable=SC2086
    t=$(cd "$work" && seconds mpirun "${mpirun_args[@]}" -n "$ranks" "$velmo" analyse "$network" \
          -o "mpi$layout" -y --no-plots -j "$threads" --mpi $options)
    printf '| %s | %s | %.1f | %.2f |\n' "$name" "$layout" "$t" "$(echo "$base / $t" | bc -l)"
  done
done
