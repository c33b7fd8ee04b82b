#!/usr/bin/env bash
# Builds the Windows SDK prefix the window's cross build links against: Qt
# 6.4.2 qtbase (DLLs), QScintilla 2.13.3 (DLL), meshoptimizer 0.18 and
# pugixml 1.13 (static), for x86_64-w64-mingw32, from Debian 12's own source
# packages, with Debian's mingw-w64 and Debian's Qt 6.4.2 as the host tools.
#
#   tools/windows-sdk.sh                 build, unless already built
#   tools/windows-sdk.sh --rebuild       throw away prefix and work, build again
#   tools/windows-sdk.sh --print-prefix  print the prefix's path, build nothing
#
# WRML_SDK_PREFIX  where the prefix goes; default
#                  ${WRML_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/wrmltolumivex}/windows-sdk
# WRML_SDK_WORK    sources and build trees; default the prefix's path + "-work"
# WRML_SDK_JOBS    parallel jobs; default nproc
#
# The prefix is done when it holds .complete, written last. A rerun after a
# failure resumes in the same work folder.
set -euo pipefail

# WRML_ROOT, and a PATH without "." (see there).
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# A shell started with env -i has no HOME: take the user's own.
home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache_dir="${WRML_CACHE_DIR:-${XDG_CACHE_HOME:-$home/.cache}/wrmltolumivex}"
prefix="${WRML_SDK_PREFIX:-$cache_dir/windows-sdk}"
work="${WRML_SDK_WORK:-$prefix-work}"
jobs="${WRML_SDK_JOBS:-$(nproc)}"
stamp="$prefix/.complete"
triplet=x86_64-w64-mingw32
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake

usage() { sed -n '2,17s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

rebuild=0
for arg in "$@"; do
  case "$arg" in
    --print-prefix) echo "$prefix"; exit 0 ;;
    --rebuild) rebuild=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "windows-sdk.sh: unknown option: $arg" >&2; usage >&2; exit 2 ;;
  esac
done

if [ -e "$stamp" ] && [ "$rebuild" = 0 ]; then
  echo "Windows SDK already built at $prefix (it has .complete); --rebuild builds it again."
  exit 0
fi

started=$SECONDS
step_started=$SECONDS
say() { echo "== $(date +%H:%M:%S) $*"; }
step_done() { say "$1 done in $((SECONDS - step_started)) s"; step_started=$SECONDS; }
trap 'rc=$?; [ $rc -eq 0 ] || echo "windows-sdk.sh: failed after $((SECONDS - started)) s; $prefix is not complete. A rerun resumes." >&2' EXIT

# Root is needed only for apt; found lazily so a fully provisioned machine
# needs neither root nor sudo.
root_cmd=()
need_root() {
  [ "$(id -u)" -eq 0 ] && return 0
  [ ${#root_cmd[@]} -gt 0 ] && return 0
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    root_cmd=(sudo -n)
  else
    echo "windows-sdk.sh: $1 needs root; run as root or as a user with password-less sudo." >&2
    exit 1
  fi
}
as_root() { "${root_cmd[@]}" env DEBIAN_FRONTEND=noninteractive "$@"; }

packages=(
  dpkg-dev xz-utils ninja-build cmake perl
  g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  need_root "installing ${missing[*]}"
  say "installing missing Debian packages: ${missing[*]}"
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# apt-get source needs deb-src entries; Debian's images ship only deb ones.
have_deb_src() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]|^Types:.*deb-src' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources
}
if ! apt-get source --only-source --print-uris qt6-base >/dev/null 2>&1; then
  need_root "adding a deb-src entry"
  if ! have_deb_src; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      say "adding /etc/apt/sources.list.d/debian-src.sources"
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    elif grep -Eqs '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
      say "adding /etc/apt/sources.list.d/debian-src.list"
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
        as_root tee /etc/apt/sources.list.d/debian-src.list >/dev/null
    else
      echo "windows-sdk.sh: no Debian apt source found to copy as deb-src." >&2
      exit 1
    fi
  fi
  as_root apt-get update -qq
fi

# Source package and the upstream version this script's recipe is made for:
# another upstream would need its own look at the patches below.
sources=(qt6-base:6.4.2 qscintilla2:2.13.3 meshoptimizer:0.18 pugixml:1.13)
declare -A version dir
for entry in "${sources[@]}"; do
  pkg="${entry%%:*}"
  want="${entry#*:}"
  dsc="$(apt-get source --only-source --print-uris "$pkg" | awk '$2 ~ /\.dsc$/ {print $2; exit}')"
  [ -n "$dsc" ] || { echo "windows-sdk.sh: apt-get source finds no $pkg" >&2; exit 1; }
  v="${dsc#"${pkg}_"}"
  v="${v%.dsc}"
  upstream="${v#*:}"
  upstream="${upstream%-*}"
  if [ "${upstream%%+*}" != "$want" ]; then
    echo "windows-sdk.sh: apt offers $pkg $v, but this script knows how to build $want only." >&2
    exit 1
  fi
  version[$pkg]="$v"
  dir[$pkg]="$work/src/${pkg}_$v/$pkg-$upstream"
done

say "building into $prefix with $jobs jobs:"
for entry in "${sources[@]}"; do echo "   ${entry%%:*} ${version[${entry%%:*}]}"; done
echo "   Qt takes about an hour on 2 cores, 25 to 35 minutes with 4 jobs; the rest a few minutes."

if [ "$rebuild" = 1 ]; then
  say "--rebuild: removing $prefix and $work"
  rm -rf "$prefix" "$work"
fi
rm -f "$stamp"
mkdir -p "$prefix" "$work/src" "$work/build"

# Fetch and unpack (with Debian's patches); .fetched marks an unpack that
# finished, so a broken one is thrown away and done again.
for entry in "${sources[@]}"; do
  pkg="${entry%%:*}"
  top="$work/src/${pkg}_${version[$pkg]}"
  [ -e "$top/.fetched" ] && continue
  say "apt-get source $pkg=${version[$pkg]}"
  rm -rf "$top"
  mkdir -p "$top"
  (cd "$top" && apt-get source --only-source "$pkg=${version[$pkg]}")
  [ -d "${dir[$pkg]}" ] || { echo "windows-sdk.sh: no ${dir[$pkg]} after apt-get source" >&2; exit 1; }
  touch "$top/.fetched"
done
step_done "sources"

# Debian's +dfsg tarball drops src/3rdparty/wintab, whose wintab.h the windows
# platform plugin needs for WinTab tablets. Leave that code out of the plugin
# only; Windows' own pointer and pen input stays, and Gui keeps tabletevent
# (turning it off would rebuild all of Gui differently).
qt_src="${dir[qt6-base]}"
plugin="$qt_src/src/plugins/platforms/windows"
wintab_left_in() {
  grep -q qwindowstabletsupport "$plugin/CMakeLists.txt" "$plugin/qwindowspointerhandler.cpp" ||
    grep -q '^#if QT_CONFIG(tabletevent)' "$plugin/qwindowscontext.cpp"
}
# Patched once only: rewriting the files on a rerun would rebuild the plugin.
if ! [ -e "$qt_src/src/3rdparty/wintab/wintab.h" ] && wintab_left_in; then
  perl -0pi -e 's/qt_internal_extend_target\(QWindowsIntegrationPlugin CONDITION QT_FEATURE_tabletevent\n\s*SOURCES\n\s*qwindowstabletsupport\.cpp qwindowstabletsupport\.h\n\s*INCLUDE_DIRECTORIES\n\s*\$\{QtBase_SOURCE_DIR\}\/src\/3rdparty\/wintab\n\)\n//' \
    "$plugin/CMakeLists.txt"
  perl -0pi -e 's/#if QT_CONFIG\(tabletevent\)\n#  include "qwindowstabletsupport.h"\n#endif\n//' \
    "$plugin/qwindowspointerhandler.cpp"
  # Every tabletevent block in the context is the WinTab one; each has an
  # #else for the feature being off.
  perl -pi -e 's/^#if QT_CONFIG\(tabletevent\)/#if 0 \/\/ WinTab: no wintab.h in Debian'\''s source/' \
    "$plugin/qwindowscontext.cpp"
  if wintab_left_in; then
    echo "windows-sdk.sh: leaving WinTab out of the windows platform plugin did not apply." >&2
    exit 1
  fi
fi

toolchain="$WRML_ROOT/cmake/mingw-w64-x86_64.cmake"

say "Qt: configure"
# direct2d stays on: without it 6.4.2's Gui drops the DirectWrite font engine
# and PrintSupport fails to link. direct2d1_1 only adds the qdirect2d
# platform plugin, which the window does not use. The INSTALL_* dirs are
# named because Qt's first configure stores them as "./plugins" and so on and
# a later one as "plugins": a resumed build then matches a clean one.
qt_build="$work/build/qtbase-${version[qt6-base]}"
cmake -S "$qt_src" -B "$qt_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF \
  -DFEATURE_pkg_config=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_opengl_desktop=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_direct2d1_1=OFF \
  -DINSTALL_PLUGINSDIR=plugins -DINSTALL_LIBEXECDIR=bin -DINSTALL_QMLDIR=qml \
  -DINSTALL_DOCDIR=doc -DINSTALL_TRANSLATIONSDIR=translations -DINSTALL_DESCRIPTIONSDIR=modules
step_done "Qt configure"

say "Qt: build (the long part)"
cmake --build "$qt_build" -j"$jobs"
step_done "Qt build"
cmake --install "$qt_build" >/dev/null
step_done "Qt install"

# QScintilla's own build is qmake; this CMake one compiles what
# src/qscintilla.pro lists and exports a CMake package.
qsci_src="${dir[qscintilla2]}"
qsci_cmake="$work/qscintilla-cmake"
mkdir -p "$qsci_cmake"
cat > "$qsci_cmake/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(QScintilla VERSION 2.13.3 LANGUAGES CXX)

find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
set(CMAKE_AUTOMOC ON)

set(src "${QSCINTILLA_SOURCE_DIR}")
# One glob a folder, folders in the .pro's order: one glob over all sorts
# the folders together, which changes the link order and so the DLL.
set(sources)
foreach(folder src scintilla/src scintilla/lexlib scintilla/lexers)
  file(GLOB found "${src}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
# LexLPeg needs Lua's LPeg, which the .pro leaves out too.
list(FILTER sources EXCLUDE REGEX "/LexLPeg\\.cpp$")
file(GLOB headers "${src}/src/Qsci/*.h" "${src}/src/*.h")

add_library(qscintilla2_qt6 SHARED ${sources} ${headers})
target_compile_definitions(qscintilla2_qt6 PRIVATE
  QSCINTILLA_MAKE_DLL SCINTILLA_QT SCI_LEXER INCLUDE_DEPRECATED_FEATURES)
target_include_directories(qscintilla2_qt6
  PRIVATE "${src}/src" "${src}/scintilla/include" "${src}/scintilla/lexlib" "${src}/scintilla/src"
  INTERFACE "$<INSTALL_INTERFACE:include>")
target_link_libraries(qscintilla2_qt6 PUBLIC Qt6::Widgets Qt6::PrintSupport)

install(TARGETS qscintilla2_qt6 EXPORT QScintilla
  RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(DIRECTORY "${src}/src/Qsci" DESTINATION include)
install(EXPORT QScintilla NAMESPACE QScintilla:: FILE QScintillaConfig.cmake
  DESTINATION lib/cmake/QScintilla)
EOF

say "QScintilla"
qsci_build="$work/build/qscintilla2-${version[qscintilla2]}"
cmake -S "$qsci_cmake" -B "$qsci_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWRML_WINDOWS_SDK="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DQSCINTILLA_SOURCE_DIR="$qsci_src"
cmake --build "$qsci_build" -j"$jobs"
cmake --install "$qsci_build" >/dev/null
step_done "QScintilla"

say "meshoptimizer and pugixml"
cmake -S "${dir[meshoptimizer]}" -B "$work/build/meshoptimizer-${version[meshoptimizer]}" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DMESHOPT_BUILD_SHARED_LIBS=OFF
cmake --build "$work/build/meshoptimizer-${version[meshoptimizer]}" -j"$jobs"
cmake --install "$work/build/meshoptimizer-${version[meshoptimizer]}" >/dev/null
cmake -S "${dir[pugixml]}" -B "$work/build/pugixml-${version[pugixml]}" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
cmake --build "$work/build/pugixml-${version[pugixml]}" -j"$jobs"
cmake --install "$work/build/pugixml-${version[pugixml]}" >/dev/null
step_done "meshoptimizer and pugixml"

# What a Windows release that ships these DLLs must carry beside them.
mkdir -p "$prefix/licences"
for entry in "${sources[@]}"; do
  pkg="${entry%%:*}"
  cp "${dir[$pkg]}/debian/copyright" "$prefix/licences/$pkg.txt"
done
cp "$qt_src/LICENSES/LGPL-3.0-only.txt" "$prefix/licences/qt6-base-LGPL-3.0-only.txt"
cp "$qt_src/LICENSES/GPL-3.0-only.txt" "$prefix/licences/GPL-3.0-only.txt"

{
  echo "# Debian source packages built into this prefix for $triplet"
  for entry in "${sources[@]}"; do echo "${entry%%:*} ${version[${entry%%:*}]}"; done
  echo "# compiler: $(dpkg-query -W -f='g++-mingw-w64-x86-64-posix ${Version}' g++-mingw-w64-x86-64-posix)"
} > "$prefix/VERSIONS"

touch "$stamp"
say "Windows SDK complete at $prefix in $((SECONDS - started)) s ($jobs jobs)"
