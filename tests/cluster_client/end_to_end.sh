#!/usr/bin/env bash
# The upload, the assignment and the query through a build of the system backend against the
# cluster-client stand-in, with name-node URIs and plain paths mixed as users write them.
#   tests/cluster_client/end_to_end.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
src=$(realpath "$(dirname "$0")/../..")
host=$(sed -n 's/^OSTRIN_HDFS_HOST:[A-Z]*=//p' "$build/CMakeCache.txt")
nn="hdfs://$host:9000"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ostrin_cluster_client_XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
expect_status() {  # STATUS COMMAND...
  local want=$1 got=0
  shift
  "$@" >"$scratch/stdout" 2>"$scratch/stderr" || got=$?
  [ "$got" = "$want" ] || { cat "$scratch/stderr" >&2; fail "$* ended with $got, not $want"; }
}

echo "== upload"
awk 'BEGIN { for (i = 0; i < 500000; i++) printf "%d %d 0\t%d x %d 0\n", i, i % 7, i + 1, i % 5 }' \
  >"$scratch/graph.txt"
expect_status 0 "$build/tools/ostrin-put" "$scratch/graph.txt" "$nn$scratch/up/"
parts=$(ls "$scratch/up" | sort -t_ -k2n)
[ "$(echo "$parts" | wc -l)" -ge 2 ] || fail "the upload made fewer than two parts"
(cd "$scratch/up" && cat $parts) | cmp -s - "$scratch/graph.txt" || fail "the parts differ from the file"
expect_status 1 "$build/tools/ostrin-put" "$scratch/graph.txt" "$scratch/up"
expect_status 0 "$build/tools/ostrin-put" -f "$scratch/graph.txt" "$nn$scratch/up"

echo "== assignment"
mkdir -p "$scratch/named" "$scratch/sized" "$scratch/empty"
for w in 0 1 2 3; do printf 'ten bytes\n' >"$scratch/named/part_$w"; done
for s in 10 7 5 3 2; do head -c "$s" /dev/zero >"$scratch/sized/f$s"; done
expect_status 0 "$build/tools/ostrin-assign" --by-name -n 4 "$nn$scratch/named/"
printf '====== Rank %d ======\n%s\n' 0 "$nn$scratch/named/part_0" 1 "$nn$scratch/named/part_1" \
  2 "$nn$scratch/named/part_2" 3 "$nn$scratch/named/part_3" | cmp -s - "$scratch/stdout" ||
  fail "the assignment by name differs: $(cat "$scratch/stdout")"
expect_status 0 "$build/tools/ostrin-assign" -n 3 "$scratch/sized" "$scratch/empty"
printf '%s\n' "====== Rank 0 ======" "$nn$scratch/sized/f10" "====== Rank 1 ======" \
  "$nn$scratch/sized/f7" "$nn$scratch/sized/f2" "====== Rank 2 ======" "$nn$scratch/sized/f5" \
  "$nn$scratch/sized/f3" | cmp -s - "$scratch/stdout" ||
  fail "the assignment by size differs: $(cat "$scratch/stdout")"

echo "== query"
expected() {  # the example's result, one id per line: part_0 to part_3
  case $1 in
    0) printf '%s\n' 0 1 2 3 4 5 6 ;;
    1) printf '%s\n' 8 9 10 12 13 14 15 ;;
    2) printf '%s\n' 16 17 18 19 20 21 ;;
    3) printf '%s\n' 24 25 26 ;;
  esac
}
check_result() {  # OUTPUT_DIR
  for w in 0 1 2 3; do
    expected $w | cmp -s - "$1/part_$w" || fail "$1/part_$w differs from the expected result"
  done
  [ -f "$1/_SUCCESS" ] || fail "$1 has no _SUCCESS"
}
cp -r "$src/examples/reach-input" "$scratch/in"
expect_status 0 mpiexec -n 4 "$build/tests/reach/reach_runner" "$nn$scratch/in" "$nn$scratch/out/"
check_result "$scratch/out"
expect_status 1 mpiexec -n 4 "$build/tests/reach/reach_runner" "$nn$scratch/in" "$scratch/in/out"
grep -q "overlaps input path" "$scratch/stderr" || fail "an output inside the input was not refused"
[ ! -e "$scratch/in/out" ] || fail "the refused output was created inside the input"
expect_status 0 mpiexec -n 4 "$build/apps/reach/reach"
check_result "$(sed -n 's/^OSTRIN_REACH_OUTPUT_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")"
echo "end to end: passed"
