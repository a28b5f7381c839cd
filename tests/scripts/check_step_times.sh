#!/usr/bin/env bash
# The test command's time report: every step is in it, the one that failed too
# (marked with its status), nothing after the failed step runs, and the command
# ends with that step's status.
#   check_step_times.sh scripts/step-times.sh
set -u
lib=$1
fail() { echo "step times: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MARK=$work/ran-third

run() {
  bash -c 'set -euo pipefail; source "$1"; shift; trap step_times_report EXIT; eval "$1"' _ "$lib" "$1" 2>&1
}

out=$(run 'step first true; step second sh -c "exit 3"; step third touch "$MARK"')
rc=$?
[ "$rc" -eq 3 ] || fail "the failed step's status 3 was not the command's: $rc ($out)"
times=$(grep '^Times: ' <<<"$out")
[[ "$times" =~ ^Times:\ first\ [0-9]+\ s\ \(CPU\ [0-9]+\ s\),\ second\ [0-9]+\ s\ \(CPU\ [0-9]+\ s\)\ failed\ \(3\)$ ]] ||
  fail "the report does not name both steps and the failure: $out"
[ ! -e "$MARK" ] || fail "a step after the failed one ran"

out=$(run 'step first true; step second true')
rc=$?
[ "$rc" -eq 0 ] || fail "two good steps ended with $rc ($out)"
[[ "$out" =~ ^Times:\ first\ [0-9]+\ s\ \(CPU\ [0-9]+\ s\),\ second\ [0-9]+\ s\ \(CPU\ [0-9]+\ s\)$ ]] ||
  fail "the report of two good steps: $out"
echo "step times: reported with and without a failed step"
