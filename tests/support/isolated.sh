#!/bin/sh
# Runs one program (a test, or a tool the build runs) with a HOME, XDG folders
# and TMPDIR of its own inside a fresh temporary folder, removed afterwards:
# nothing writes into the real home (dconf, shader caches, sound-server
# cookies) or leaves files behind.
base=$(mktemp -d "${TMPDIR:-/tmp}/chatmend-run-XXXXXX") || exit 1
trap 'rm -rf "$base"' EXIT
trap 'exit 143' TERM INT
for d in home tmp config cache data runtime; do mkdir "$base/$d" || exit 1; done
chmod 700 "$base/runtime"
export HOME="$base/home" TMPDIR="$base/tmp"
export XDG_CONFIG_HOME="$base/config" XDG_CACHE_HOME="$base/cache"
export XDG_DATA_HOME="$base/data" XDG_RUNTIME_DIR="$base/runtime"
"$@"
status=$?
exit $status
