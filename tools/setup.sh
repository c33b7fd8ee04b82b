#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing and we may), then
# configures and builds into build/. Sourced by run.sh and test.sh.
set -euo pipefail

WRML_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A shell started with env -i gets bash's default PATH, which ends in ".": in
# this folder CMake would then take our cmake/ for its own modules folder.
wrml_path=""
IFS=: read -ra wrml_path_parts <<<"$PATH"
for part in "${wrml_path_parts[@]}"; do
  [ -n "$part" ] && [ "$part" != . ] && wrml_path+="${wrml_path:+:}$part"
done
export PATH="$wrml_path"
unset wrml_path wrml_path_parts part
WRML_BUILD="${WRML_BUILD:-$WRML_ROOT/build}"
WRML_ASAN_BUILD="${WRML_ASAN_BUILD:-$WRML_ROOT/build-asan}"
WRML_FUZZ_BUILD="${WRML_FUZZ_BUILD:-$WRML_ROOT/build-fuzz}"
WRML_WINDOWS_BUILD="${WRML_WINDOWS_BUILD:-$WRML_ROOT/build-windows}"

wrml_packages=(
  cmake g++ make pkg-config
  zlib1g-dev libcli11-dev libmeshoptimizer-dev libpugixml-dev libfast-float-dev libtinyobjloader-dev
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqt6opengl6-dev libgl1-mesa-dri libqscintilla2-qt6-dev
  xvfb xauth fonts-dejavu-core fonts-liberation2 fonts-wine time
  clang libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64 util-linux
  xdotool xclip x11-apps netpbm xz-utils
  help2man dpkg-dev file lintian desktop-file-utils appstream libxml2-utils shared-mime-info
  libglib2.0-bin xdg-utils libfile-mimeinfo-perl man-db bash-completion zsh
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

# Prints where the Windows SDK prefix (Qt, QScintilla and the rest built for
# Windows) is, or nothing: WRML_WINDOWS_SDK, then ../shared/windows-sdk (a
# prefix, or its tarball, unpacked once into build-windows-sdk/), then the
# cache of tools/windows-sdk.sh.
wrml_find_windows_sdk() {
  if [ -n "${WRML_WINDOWS_SDK:-}" ]; then
    echo "$WRML_WINDOWS_SDK"
    return 0
  fi
  local shared="$WRML_ROOT/../shared/windows-sdk" tarball unpacked
  if [ -f "$shared/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    (cd "$shared" && pwd)
    return 0
  fi
  tarball="$(ls "$shared"/windows-sdk-*.tar.xz 2>/dev/null | head -n 1)"
  if [ -n "$tarball" ]; then
    unpacked="$WRML_ROOT/build-windows-sdk/$(basename "$tarball" .tar.xz)"
    if [ ! -f "$unpacked/.unpacked" ]; then
      rm -rf "$unpacked"
      mkdir -p "$unpacked"
      tar -xJf "$tarball" -C "$unpacked" >&2
      touch "$unpacked/.unpacked"
    fi
    echo "$unpacked/windows-sdk"
    return 0
  fi
  local cache
  cache="$("$WRML_ROOT/tools/windows-sdk.sh" --print-prefix)"
  if [ -f "$cache/.complete" ]; then
    echo "$cache"
  fi
}
