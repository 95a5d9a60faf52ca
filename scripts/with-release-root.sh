#!/usr/bin/env bash
# Runs a command inside a minimal root of a Debian release, with this checkout visible at its own
# path, and ends everything it started afterwards, whatever the command's outcome; the command's
# exit status is this script's.
#   scripts/with-release-root.sh trixie bash scripts/install-deps.sh
#   scripts/with-release-root.sh sid bash          (a shell inside the root, for manual runs)
# The root is made once with `debootstrap --variant=minbase` and kept for the next run in
# PELMORAND_ROOTS_DIR, from PELMORAND_MIRROR (scripts/release-roots.sh).
# A root is used only when it is complete: debootstrap works in a side folder that is renamed to
# the root's name after it succeeded, so an interrupted one is thrown away and made again. Delete
# the root's folder to start from nothing.
# Everything runs in a private mount and PID namespace (unshare): the root's mounts are seen only
# there and die with it, and ending the namespace's first process ends exactly the processes
# started inside. The mounts are also undone explicitly when the command ends or is interrupted.
# The command sees a clean environment (PATH, HOME=/root, LANG=C.UTF-8, TERM) plus the caller's
# PELMORAND_*, GNOME_SESSION_*, FUZZ_SECONDS and proxy variables.
set -euo pipefail

usage() { echo "usage: $0 RELEASE COMMAND [ARGUMENT...]" >&2; exit 2; }

if [ "${1:-}" = --inside-namespace ]; then
  # The namespace's first process: mount, run the command in the root, unmount.
  shift
  root=$1 checkout=$2
  shift 2
  mounted=()
  unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
      umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
  }
  trap unmount_all EXIT
  # Asked to stop: the command is asked too and given 10 s; what is left of it ends with this
  # process, which the kernel makes end every process of the namespace.
  command_pid=
  stop() {
    if [ -n "$command_pid" ]; then
      kill -TERM "$command_pid" 2>/dev/null || true
      for _ in $(seq 100); do
        kill -0 "$command_pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
    exit "$1"
  }
  trap 'stop 130' INT
  trap 'stop 143' TERM HUP
  # mount_at TARGET MOUNT-ARGUMENTS...: mounts and remembers the target for unmounting.
  mount_at() {
    local target=$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
  }
  mount_at "$root/proc" -t proc proc
  mount_at "$root/sys" --rbind /sys
  mount --make-rslave "$root/sys"
  mount_at "$root/dev" -t tmpfs -o mode=0755,nosuid dev
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mount_at "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
  ln -s pts/ptmx "$root/dev/ptmx"
  mount_at "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
  mount_at "$root/run" -t tmpfs -o mode=0755,nosuid,nodev run
  mount_at "$root/tmp" -t tmpfs -o mode=1777,nosuid,nodev tmp
  # Name resolution as on this machine.
  if [ -e /etc/resolv.conf ]; then
    rm -f "$root/etc/resolv.conf"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  fi
  mount_at "$root$checkout" --bind "$checkout"

  environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
               LANG=C.UTF-8 "TERM=${TERM:-dumb}")
  for name in $(compgen -e); do
    case $name in
      PELMORAND_* | GNOME_SESSION_* | FUZZ_SECONDS | http_proxy | https_proxy | no_proxy)
        environment+=("$name=${!name}") ;;
    esac
  done
  # Not exec: this shell stays the namespace's first process, to unmount after the command. The
  # command runs in the background so that a signal is handled at once (a shell waiting for a
  # command in the foreground handles it only afterwards); env gives it back the default
  # handling of the interrupt signals, which a background command starts without.
  chroot "$root" /usr/bin/env -i --default-signal=INT,QUIT "${environment[@]}" \
    /bin/bash -c 'cd "$1" && shift && exec "$@"' _ "$checkout" "$@" &
  command_pid=$!
  status=0
  wait "$command_pid" || status=$?
  exit "$status"
fi

(($# >= 2)) || usage
release=$1
shift
[[ $release =~ ^[a-z][a-z0-9-]*$ ]] || { echo "not a release name: $release" >&2; exit 2; }

if [ "$(id -u)" -ne 0 ]; then
  # Making a root, mounting and changing into it take the administrator's rights.
  exec sudo --preserve-env "$0" "$release" "$@"
fi

checkout=$(cd "$(dirname "$0")/.." && pwd -P)
# shellcheck source=scripts/release-roots.sh
. "$checkout/scripts/release-roots.sh"
roots_dir=$(roots_folder "$checkout") || exit 2
mirror=$pelmorand_mirror

root=$roots_dir/$release
if [ ! -d "$root" ]; then
  # One debootstrap at a time per release; a second caller waits and then finds the root made.
  exec 9>"$roots_dir/.$release.lock"
  flock 9
  if [ ! -d "$root" ]; then
    command -v debootstrap >/dev/null || bash "$checkout/scripts/install-deps.sh" debootstrap
    partial=$roots_dir/.$release.partial
    rm -rf --one-file-system "$partial"
    echo "with-release-root: making a $release root in $root" >&2
    # In a mount namespace of its own: the /proc and /sys that debootstrap mounts in the new root
    # go with it even when it is ended by a signal, which skips its own unmounting.
    unshare --mount --propagation private \
      debootstrap --variant=minbase "$release" "$partial" "$mirror" >&2 || {
      echo "with-release-root: debootstrap $release failed; the log:" >&2
      tail -20 "$partial/debootstrap/debootstrap.log" >&2 2>/dev/null || true
      exit 1
    }
    echo "$release $(date -u +%FT%TZ)" >"$partial/.pelmorand-root-complete"
    mv "$partial" "$root"
  fi
  exec 9>&-
fi
[ -f "$root/.pelmorand-root-complete" ] || {
  echo "$root is not a complete root: delete it and run again" >&2
  exit 1
}

# The development release's Release file is valid for a week only: a mirror that serves a
# snapshot of it serves it expired, and apt would refuse it. Its signature is still checked.
case $release in
  sid | unstable)
    printf 'Acquire::Check-Valid-Until "false";\n' >"$root/etc/apt/apt.conf.d/80pelmorand-snapshot"
    ;;
esac

# The namespace's first process is unshare's child. This script asks it to stop when asked
# itself (and unshare's --kill-child does if unshare is ended first), then waits for it.
unshare --mount --pid --fork --kill-child=TERM --mount-proc --propagation private \
  bash "$checkout/scripts/with-release-root.sh" --inside-namespace "$root" "$checkout" "$@" &
unshare_pid=$!
stop_namespace() {
  local first
  first=$(cat "/proc/$unshare_pid/task/$unshare_pid/children" 2>/dev/null) || true
  kill -TERM ${first:-$unshare_pid} 2>/dev/null || true
}
trap stop_namespace INT TERM HUP
status=0
# A handled signal ends a wait early; wait again until unshare has ended.
while :; do
  wait "$unshare_pid" && status=0 || status=$?
  kill -0 "$unshare_pid" 2>/dev/null || break
done
exit "$status"
