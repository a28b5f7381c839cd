# Sourced by run and test: where this user builds. Inside the source tree
# (build/NAME) when the tree and everything already in that folder belong to
# this user; otherwise in a folder of this user's own, so that a build run once
# as root (or as anyone else) never leaves a folder the tree's owner cannot
# build in, and never writes into someone else's tree.

# $1: the folder's name under build/. Prints the folder to use.
norvane_build_folder() {
  local top name uid owner foreign home alt
  top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  name=$1
  uid=$(id -u)
  owner=$(stat -c %u "$top")
  foreign=$(norvane_foreign_path "$top/build" "$top/build/$name")
  if [ "$owner" = "$uid" ] && [ -z "$foreign" ]; then
    echo "$top/build/$name"
    return
  fi
  # getent rather than $HOME, which sudo may have left pointing at the caller's home.
  home=$(getent passwd "$uid" | cut -d: -f6)
  alt="${home:-/tmp}/.cache/norvane-pro/$(printf %s "$top" | sha256sum | cut -c1-12)/$name"
  if [ "$owner" != "$uid" ]; then
    echo "note: $top belongs to $(id -nu "$owner" 2>/dev/null || echo "user $owner"), so $(id -nu) builds in $alt" >&2
  else
    echo "note: $foreign holds files of another user (a build run as root?), so this build goes to $alt" >&2
    echo "note: to build in the tree again, remove it as root: rm -rf '$foreign'" >&2
  fi
  echo "$alt"
}

# Prints $1 when it belongs to another user, else $2 when anything in it does;
# nothing when both are this user's (or do not exist).
norvane_foreign_path() {
  local uid
  uid=$(id -u)
  if [ -e "$1" ] && [ "$(stat -c %u "$1")" != "$uid" ]; then
    echo "$1"
  elif [ -e "$2" ] && [ -n "$(find "$2" ! -user "$uid" -print -quit 2>/dev/null)" ]; then
    echo "$2"
  fi
}
