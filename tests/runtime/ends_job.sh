#!/bin/sh
# Runs a program under mpiexec that one worker must end, and checks that this worker exited with
# status 255 after printing the expected line to standard error, that the launcher failed too, and
# that no worker went on past the fault ("NOT ENDED"). The launcher's own status alone cannot tell:
# it may report a worker that it killed first.
#   ends_job.sh <mpiexec> <numproc flag> <workers> <ending rank> <line> <program> [args...]
set -u
mpiexec=$1 npflag=$2 n=$3 rank=$4 line=$5
shift 5
dir=$(mktemp -d "${TMPDIR:-/tmp}/ostrin_ends_job_XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT

L="$dir" "$mpiexec" "$npflag" "$n" sh -c \
  '"$0" "$@" >"$L/out.$PMI_RANK" 2>"$L/err.$PMI_RANK"; s=$?; echo $s >"$L/status.$PMI_RANK"; exit $s' \
  "$@" >"$dir/launcher" 2>&1
launcher=$?

fail() {
  echo "FAIL ($n workers, worker $rank to end): $*"
  echo "launcher status $launcher"
  for f in "$dir"/*; do [ -s "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

[ "$(cat "$dir/status.$rank" 2>/dev/null)" = 255 ] || fail "the worker did not exit with 255"
grep -qxF -- "$line" "$dir/err.$rank" || fail "the worker did not print: $line"
[ "$launcher" -ne 0 ] || fail "the launcher exited with 0"
cat "$dir"/out.* 2>/dev/null | grep -q "NOT ENDED" && fail "a worker went on past the fault"
echo "worker $rank ended the job with status 255: $line"
exit 0
