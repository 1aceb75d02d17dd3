#!/usr/bin/env bash
# Makes the Debian package from a build folder and proves it: the package unpacks (dpkg -x, the
# same files dpkg -i puts in place; the package has no maintainer scripts), apt can satisfy its
# dependencies on this machine, every program's libraries are found, gleanor-cli runs from it,
# and the installed desktop files pass appstreamcli's check of an installed tree.
#   package-check.sh [BUILD_DIR]    default: build, as scripts/build.sh leaves it
# The package is left in BUILD_DIR/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CPackConfig.cmake" ]; then
    echo "package-check: no $build/CPackConfig.cmake; build first (bash scripts/build.sh)" >&2
    exit 1
fi
bash scripts/deps.sh package

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
mkdir -p "$build/packages"
cp "$deb" "$build/packages/"
echo "package-check: $build/packages/$(basename "$deb")"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
# dpkg-shlibdeps found the libraries (it is skipped without a word where it is missing).
case "$depends" in *libqt6core6*) ;; *) fail "Depends lacks the linked libraries: $depends" ;; esac

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/gleanor-cli" ] || fail "no usr/bin/gleanor-cli"
[ -f "$root/usr/share/man/man1/gleanor-cli.1" ] || fail "no gleanor-cli(1)"
programs=("$root/usr/bin/gleanor-cli")
if grep -q '^GLEANOR_BUILD_GUI:BOOL=ON$' "$build/CMakeCache.txt"; then
    # A build with the window: the window, its man page and its files for a desktop.
    programs+=("$root/usr/bin/gleanor")
    for f in usr/bin/gleanor usr/share/man/man1/gleanor.1 \
             usr/share/icons/hicolor/scalable/apps/gleanor.svg; do
        [ -f "$root/$f" ] || fail "no $f"
    done
    metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
    [ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "expected one metainfo file"
    id=$(basename "${metainfo[0]}" .metainfo.xml)
    [ -f "$root/usr/share/applications/$id.desktop" ] || fail "no desktop entry $id.desktop"
    desktop-file-validate "$root/usr/share/applications/$id.desktop"
    # The tree as installed: the metainfo file, the desktop entry it launches and its icon.
    appstreamcli validate-tree --no-net "$root" >"$tmp/tree.log" 2>&1 ||
        { cat "$tmp/tree.log" >&2; fail "appstreamcli validate-tree failed"; }
fi

for p in "${programs[@]}"; do
    if ldd "$p" | grep -q 'not found'; then
        ldd "$p" >&2
        fail "$(basename "$p"): libraries not found"
    fi
done
# The command line needs Qt Core alone.
if readelf -d "$root/usr/bin/gleanor-cli" | grep -E 'NEEDED.*libQt6(Gui|Widgets)'; then
    fail "gleanor-cli links Qt Gui or Widgets"
fi
out=$("$root/usr/bin/gleanor-cli" --version)
[ "$out" = "gleanor-cli $version" ] || fail "gleanor-cli --version said \"$out\""

# Every dependency can be had here (a simulation: nothing is installed).
if ! apt-get install --simulate --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1; then
    cat "$tmp/apt.log" >&2
    fail "apt cannot satisfy the dependencies: $depends"
fi
echo "package-check: $(basename "$deb") installs and runs (Depends: $depends)"
