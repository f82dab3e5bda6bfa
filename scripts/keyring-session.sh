#!/usr/bin/env bash
# Runs a command against a private Secret Service: a session bus of its own, a fresh HOME and XDG_RUNTIME_DIR,
# no display, and gnome-keyring unlocked with a test password. The daemon, the bus and the folders are gone
# when the command ends; the command's exit status is passed on.
set -euo pipefail

if [[ ${1-} == --inside-session ]]; then
    shift
    # The bus, the daemon and the unlock prompter (which cannot open a display here) complain to /dev/null;
    # the command writes to the caller's standard error again.
    exec 2>&3 3>&-
    export TONWICK_TEST_KEYRING_PASSWORD=pw
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 \
        < <(printf '%s' "$TONWICK_TEST_KEYRING_PASSWORD") &
    daemon=$!
    trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT
    owned() {
        dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true
    }
    for _ in $(seq 100); do
        owned && break
        kill -0 "$daemon" 2>/dev/null || { echo "gnome-keyring-daemon did not start" >&2; exit 1; }
        sleep 0.1
    done
    owned || { echo "gnome-keyring-daemon did not take the Secret Service name" >&2; exit 1; }
    "$@"
    exit
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tonwick-keyring-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -m 0700 "$root/home" "$root/runtime"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" \
    dbus-run-session -- "$0" --inside-session "$@" 3>&2 2>/dev/null || status=$?
exit "$status"
