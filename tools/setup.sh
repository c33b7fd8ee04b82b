#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing and we may), then
# configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

WRML_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WRML_BUILD="${WRML_BUILD:-$WRML_ROOT/build}"
WRML_ASAN_BUILD="${WRML_ASAN_BUILD:-$WRML_ROOT/build-asan}"
WRML_FUZZ_BUILD="${WRML_FUZZ_BUILD:-$WRML_ROOT/build-fuzz}"
WRML_WINDOWS_BUILD="${WRML_WINDOWS_BUILD:-$WRML_ROOT/build-windows}"

wrml_packages=(
  cmake g++ make pkg-config
  zlib1g-dev libcli11-dev
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqt6opengl6-dev libgl1-mesa-dri libqscintilla2-qt6-dev
  xvfb xauth fonts-dejavu-core time
  clang libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 util-linux
)

wrml_install_missing() {
  local missing=()
  for p in "${wrml_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
      echo "Install them with: sudo apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# wrml_build FOLDER [CMAKE OPTIONS...]
wrml_build() {
  local folder="$1"
  shift
  cmake -S "$WRML_ROOT" -B "$folder" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$folder" -j"$(nproc)"
}
