# Sourced by the scripts that keep Debian release roots (scripts/with-release-root.sh) and clean
# build roots (scripts/package.sh --release): where they live and that no one else can change them.
#   PELMORAND_ROOTS_DIR   the folder of the roots (default /var/cache/pelmorand/roots), outside
#                         any checkout; every folder on its path belongs to root and no one else
#                         may write to it
#   PELMORAND_MIRROR      the Debian mirror they are made from (default http://deb.debian.org/debian)
pelmorand_mirror=${PELMORAND_MIRROR:-http://deb.debian.org/debian}

# roots_folder CHECKOUT: prints the roots' folder (made if missing) as an absolute path, or says
# why it cannot be used and returns 2.
roots_folder() {
  local checkout=$1 roots_dir=${PELMORAND_ROOTS_DIR:-/var/cache/pelmorand/roots} folder owner mode
  case $roots_dir in
    /*) ;;
    *) echo "PELMORAND_ROOTS_DIR must be an absolute path: $roots_dir" >&2; return 2 ;;
  esac
  mkdir -p -m 0755 "$roots_dir"
  roots_dir=$(cd "$roots_dir" && pwd -P)
  case $roots_dir/ in
    "$checkout"/*) echo "the roots' folder $roots_dir lies inside the checkout" >&2; return 2 ;;
  esac
  # A root that another user could change would run their programs as root: every folder from /
  # down to the roots' folder must belong to root and be writable by no one else (the sticky /tmp
  # is no exception: another user could have made the folder below it).
  folder=$roots_dir
  while :; do
    read -r owner mode < <(stat -c '%u %a' "$folder")
    if [ "$owner" -ne 0 ] || (((8#$mode & 8#022) != 0)); then
      echo "$folder may be changed by another user (owner $owner, mode $mode):" \
        "choose another PELMORAND_ROOTS_DIR" >&2
      return 2
    fi
    [ "$folder" != / ] || break
    folder=$(dirname "$folder")
  done
  echo "$roots_dir"
}

# release_number RELEASE: the Debian release's number, for the package version's suffix.
release_number() {
  case $1 in
    bookworm) echo 12 ;;
    trixie) echo 13 ;;
    forky | sid | unstable) echo 14 ;;
    duke) echo 15 ;;
    *) echo "unknown Debian release: $1" >&2; return 1 ;;
  esac
}
