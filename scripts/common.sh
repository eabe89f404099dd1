# Sourced by the other scripts: moves to the project's root and offers `need`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE...: installs the Debian packages that are missing. Elsewhere it can only name the ones it cannot see.
need() {
  local package missing=()
  for package in "$@"; do
    have "$package" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ! command -v apt-get >/dev/null; then
    echo "If the build fails, install your system's packages for: ${missing[*]}" >&2
    return 0
  fi
  echo "Installing ${missing[*]}" >&2
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq)
  ((EUID == 0)) || apt=(sudo "${apt[@]}")
  "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null
}

have() {
  command -v "${1%-build}" >/dev/null || [[ $(dpkg-query -W -f '${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

need_toolchain() { need g++ cmake ninja-build; }
need_clang() { need clang libclang-rt-dev; }
