# Sourced by test: runs the steps of a command and, however it ends (a step
# that fails ends it under set -e), reports the time each step took.
#   step NAME COMMAND [ARGS...]   runs COMMAND, keeps its wall-clock and CPU seconds
#   step_times_report            prints "Times: NAME 12 s (CPU 30 s), ..." (a failed step says so)
# The caller sets build (the build folder, for its size) and traps EXIT to call step_times_report.

step_times=()
step_times_log=$(mktemp)

step() {
  local name=$1 start rc=0
  shift
  start=$EPOCHREALTIME
  # times reports the finished children of this shell, so it runs here, not in $(...).
  times > "$step_times_log"
  "$@" || rc=$?
  times >> "$step_times_log"
  step_times+=("$(awk -v n="$name" -v s="$start" -v e="$EPOCHREALTIME" -v rc="$rc" '
    function secs(f,   p) { split(f, p, /[ms]/); return p[1] * 60 + p[2] }
    NR == 2 { a = secs($1) + secs($2) } NR == 4 { b = secs($1) + secs($2) }
    END { printf "%s %.0f s (CPU %.0f s)%s", n, e - s, b - a, rc == 0 ? "" : " failed (" rc ")" }' "$step_times_log")")
  return "$rc"
}

step_times_report() {
  rm -f "$step_times_log"
  [ ${#step_times[@]} -eq 0 ] && return
  local disk="" joined
  [ -n "${build:-}" ] && [ -d "$build" ] && disk="; build folder $(du -sh "$build" | cut -f1)"
  printf -v joined '%s, ' "${step_times[@]}"
  echo "Times: ${joined%, }$disk"
}
