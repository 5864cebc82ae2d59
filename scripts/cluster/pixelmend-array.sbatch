#!/bin/bash
# Enhances a folder of pictures on a Slurm cluster: one share of the pictures per array task, into
# one output folder on a shared file system. Each picture lands in exactly one share (a stable hash
# of its path below the input folder), so the tasks never do the same picture twice, and a task
# that is cancelled, pre-empted or requeued continues where it stopped (--resume).
#
#   sbatch --array=0-15 pixelmend-array.sbatch INPUT_DIR OUTPUT_DIR [pixelmend-cli enhance options...]
#
# The array must be numbered consecutively (0-15, 1-16); its size is the number of shares.
# Environment: PIXELMEND_CLI, the program (default: pixelmend-cli on the PATH);
# PIXELMEND_DATA_DIR, a data folder with downloaded models (default: a fresh node-local folder,
# which gets the models shipped with the program). Threads per task: --cpus-per-task.
# Sizing tasks, threads and memory: docs/cluster.md.
#
#SBATCH --job-name=pixelmend
#SBATCH --cpus-per-task=4
#SBATCH --mem-per-cpu=1G
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=pixelmend-%A_%a.log
set -uo pipefail

if (($# < 2)); then
  echo "usage: sbatch --array=0-N $0 INPUT_DIR OUTPUT_DIR [options...]" >&2
  exit 2
fi
input=$1
output=$2
shift 2
cli=${PIXELMEND_CLI:-pixelmend-cli}
threads=${SLURM_CPUS_PER_TASK:-1}

scratch=
if [[ -z "${PIXELMEND_DATA_DIR:-}" ]]; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/pixelmend-${SLURM_JOB_ID:-job}-XXXXXX") || exit 3
  export PIXELMEND_DATA_DIR=$scratch
fi
cleanup() { [[ -n "$scratch" ]] && rm -rf "$scratch"; }
trap cleanup EXIT

echo "pixelmend task ${SLURM_ARRAY_TASK_ID:-?} (restart ${SLURM_RESTART_COUNT:-0}) on $(hostname), $threads threads"
# Slurm signals every process of the task on a cancel or a pre-emption: the program finishes the
# picture in hand and ends. This shell only waits for it, so the temporary data folder goes too.
"$cli" enhance "$input" -o "$output" --recursive --resume --threads "$threads" "$@" &
child=$!
trap ':' TERM INT
status=0
wait "$child" || status=$?
while kill -0 "$child" 2>/dev/null; do
  wait "$child"
  status=$?
done
exit "$status"
