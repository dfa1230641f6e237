# Sourced by the scripts: the environment the program and its tests run in.
export TZ=UTC
export LANG=${LANG:-C.UTF-8}
export LC_ALL=${LC_ALL:-C.UTF-8}
case "$LC_ALL" in *UTF-8*|*utf8*) ;; *) export LC_ALL=C.UTF-8 ;; esac
CHATMEND_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
# configure_build DIR [cmake args...]: configures DIR once, then builds it.
configure_build() {
  local dir=$1; shift
  if [ ! -f "$CHATMEND_ROOT/$dir/CMakeCache.txt" ]; then
    cmake -S "$CHATMEND_ROOT" -B "$CHATMEND_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  else
    cmake -S "$CHATMEND_ROOT" -B "$CHATMEND_ROOT/$dir" "$@" >/dev/null
  fi
  cmake --build "$CHATMEND_ROOT/$dir" -j "$JOBS"
}
