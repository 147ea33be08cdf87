#!/bin/sh
# Runs status_app under mpiexec and checks every worker's exit status and what was printed and
# written. Usage: status_test.sh <mpiexec> <numproc flag> <workers> <status_app> <case>
set -u
mpiexec=$1 npflag=$2 n=$3 app=$4 case=$5
dir=$(mktemp -d "${TMPDIR:-/tmp}/ostrin_engine_status_XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL ($case, $n workers): $*"
  for f in "$dir"/log/*; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

# Every worker's status, standard output and standard error, by rank.
run_each() {
  mkdir -p "$dir/log"
  L="$dir/log" "$mpiexec" "$npflag" "$n" sh -c \
    '"$0" "$@" >"$L/stdout.$PMI_RANK" 2>"$L/stderr.$PMI_RANK"; echo $? >"$L/status.$PMI_RANK"' \
    "$app" "$@"
}

make_input() {
  mkdir -p "$dir/in"
  r=0
  while [ "$r" -lt "$n" ]; do
    printf '%d 0 1\n' "$r" >"$dir/in/part_$r"
    r=$((r + 1))
  done
}

# The run did nothing: status 1 and no output on every worker.
check_did_nothing() {
  r=0
  while [ "$r" -lt "$n" ]; do
    [ "$(cat "$dir/log/status.$r" 2>/dev/null)" = 1 ] || fail "worker $r did not exit with 1"
    [ -s "$dir/log/stdout.$r" ] && fail "worker $r printed to standard output"
    r=$((r + 1))
  done
  return 0
}

case "$case" in
  missing-input)
    run_each dircheck "$dir/in" "$dir/out" 1
    check_did_nothing
    grep -qx "Input path \"$dir/in\" does not exist!" "$dir/log/stderr.0" || fail "no input message"
    [ -e "$dir/out" ] && fail "the output directory was created"
    ;;
  existing-output)
    make_input
    mkdir -p "$dir/out" && printf 'keep\n' >"$dir/out/kept"
    run_each dircheck "$dir/in" "$dir/out" 0
    check_did_nothing
    grep -qx "Output path \"$dir/out\" already exists!" "$dir/log/stderr.0" ||
      fail "no output message"
    [ "$(ls "$dir/out")" = kept ] && [ "$(cat "$dir/out/kept")" = keep ] ||
      fail "the output directory changed"
    ;;
  aggnull | aggnull-last)
    make_input
    "$mpiexec" "$npflag" "$n" "$app" "$case" "$dir/in" "$dir/out" >"$dir/stdout" 2>"$dir/stderr"
    status=$?
    [ "$status" -ne 0 ] || fail "the job ended with status 0"
    # With every worker at fault, the launcher may end the others before they print, so any
    # worker's message will do; with the last one alone at fault, it must be that one's.
    who=$((n - 1))
    [ "$case" = aggnull ] && who='[0-9]*'
    grep -q "^Worker $who: an aggregator is installed but global_agg is null" "$dir/stderr" ||
      fail "no message: $(cat "$dir/stderr")"
    grep -q "Superstep\|NOT ENDED" "$dir/stdout" && fail "a superstep ran: $(cat "$dir/stdout")"
    ;;
  *)
    fail "unknown case"
    ;;
esac
echo "PASS ($case, $n workers)"
