# Sourced by run and test: where this user builds. Inside the source tree
# (build/NAME) when the tree and everything already in that folder belong to
# this user; otherwise in a folder of this user's own, so that a build run once
# as root (or as anyone else) never leaves a folder the tree's owner cannot
# build in, and never writes into someone else's tree.

# $1: the folder's name under build/. Prints the folder to use.
norvane_build_folder() {
  local top name in_tree uid owner home alt
  top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  name=$1
  in_tree="$top/build/$name"
  uid=$(id -u)
  owner=$(stat -c %u "$top")
  if [ "$owner" = "$uid" ] && ! norvane_foreign_file "$top/build" "$top/build/$name"; then
    echo "$in_tree"
    return
  fi
  # getent rather than $HOME, which sudo may have left pointing at the caller's home.
  home=$(getent passwd "$uid" | cut -d: -f6)
  alt="${home:-/tmp}/.cache/norvane-pro/$(printf %s "$top" | sha256sum | cut -c1-12)/$name"
  if [ "$owner" != "$uid" ]; then
    echo "note: $top belongs to $(id -nu "$owner" 2>/dev/null || echo "user $owner"), so $(id -nu) builds in $alt" >&2
  else
    echo "note: $in_tree holds files of another user (a build run as root?), so this build goes to $alt." >&2
    echo "note: to build in the tree again, remove it as root: rm -rf '$in_tree'" >&2
  fi
  echo "$alt"
}

# True when the folder $1 itself, or anything in $2, belongs to another user.
norvane_foreign_file() {
  local uid
  uid=$(id -u)
  [ -e "$1" ] && [ "$(stat -c %u "$1")" != "$uid" ] && return 0
  [ -e "$2" ] && [ -n "$(find "$2" ! -user "$uid" -print -quit 2>/dev/null)" ] && return 0
  return 1
}
