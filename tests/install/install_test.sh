#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, moves the prefix (the tree
# must not depend on where it was put), builds the C and C++ examples against
# it through find_package and through pkg-config, and runs them, the README's
# C program and the Python example (from the tree, and installed by pip)
# against the emulated instrument.
#   install_test.sh BUILD_DIR SOURCE_DIR PYTHON
set -euo pipefail
build=$1 src=$2 python=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset LD_LIBRARY_PATH KELVIX_LIBRARY
fail() { echo "install_test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/first" >/dev/null
mv "$tmp/first" "$tmp/prefix"
prefix=$tmp/prefix

# Versioned SONAMEs, and binaries that find their libraries next to themselves.
for lib in kvx kvxcom kvxhw ivisession iviconfig; do
  [ -L "$prefix/lib/lib$lib.so" ] || fail "lib$lib.so is not a link"
  readelf -d "$prefix/lib/lib$lib.so.2.0.3" | grep -q "SONAME.*\[lib$lib.so.2\]" || fail "lib$lib: no SONAME lib$lib.so.2"
done
for f in bin/kvxscan lib/libkvx.so.2.0.3; do
  runpath=$(readelf -d "$prefix/$f" | grep -E 'RUNPATH|RPATH' || true)
  case "$runpath" in *'$ORIGIN'*) ;; *) fail "$f has no \$ORIGIN run path: $runpath" ;; esac
  case "$runpath" in *"$build"*) fail "$f still points into the build tree: $runpath" ;; esac
done
for h in kvx.h Kelvix.h ivi/ivitypes.h kvxcom/kvxcom.h kvxhw_emu.h; do
  [ -f "$prefix/include/kelvix/$h" ] || fail "include/kelvix/$h is not installed"
done
"$prefix/bin/kvxscan" --channels 1-2 --scans 2 --interval 0.05 >"$tmp/kvxscan.out" || fail "installed kvxscan failed"

# Each example prints "<model>: 5 scans of 8 channels (degC)" and five rows
# of a time and eight readings; the emulated junctions sit near room temperature.
check_output() {
  awk -v who="$1" '
    NR == 1 { if ($0 !~ /: 5 scans of 8 channels \(degC\)$/) { print who ": bad header: " $0; bad = 1 } next }
    { rows++
      if (NF != 9) { print who ": row " rows " has " NF " fields"; bad = 1 }
      for (i = 2; i <= NF; i++) if ($i < 15 || $i > 35) { print who ": reading " $i " is no room temperature"; bad = 1 } }
    END { if (rows != 5) { print who ": " rows " rows"; bad = 1 } exit bad }' "$2" || fail "$1 printed:
$(cat "$2")"
}
resource="TCPIP0::installed-tree::INSTR"

cmake -S "$src/examples" -B "$tmp/cmake-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$tmp/cmake-build" >/dev/null
"$tmp/cmake-build/acquire" "$resource" >"$tmp/c-cmake.out"; check_output "C (find_package)" "$tmp/c-cmake.out"
"$tmp/cmake-build/acquire_com" "$resource" >"$tmp/cpp-cmake.out"; check_output "C++ (find_package)" "$tmp/cpp-cmake.out"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion kvx)" = 2.0.3 ] || fail "pkg-config kvx: wrong version"
# shellcheck disable=SC2046
cc -Wall -Werror "$src/examples/c/acquire.c" $(pkg-config --cflags --libs kvx) -Wl,-rpath,"$prefix/lib" \
  -o "$tmp/acquire-pc"
# shellcheck disable=SC2046
c++ -std=c++20 -Wall -Werror "$src/examples/cpp/acquire_com.cpp" $(pkg-config --cflags --libs kvxcom) \
  -Wl,-rpath,"$prefix/lib" -o "$tmp/acquire_com-pc"
"$tmp/acquire-pc" "$resource" >"$tmp/c-pc.out"; check_output "C (pkg-config)" "$tmp/c-pc.out"
"$tmp/acquire_com-pc" "$resource" >"$tmp/cpp-pc.out"; check_output "C++ (pkg-config)" "$tmp/cpp-pc.out"

# The C program of the README, as written there.
awk '/^```c$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$src/README.md" >"$tmp/readme.c"
[ -s "$tmp/readme.c" ] || fail "README.md has no C program"
# shellcheck disable=SC2046
cc -Wall -Werror "$tmp/readme.c" $(pkg-config --cflags --libs kvx) -Wl,-rpath,"$prefix/lib" -o "$tmp/readme"
"$tmp/readme" >"$tmp/readme.out" || fail "the README's C program failed: $(cat "$tmp/readme.out")"
awk '{ rows++; if (NF != 8) bad = 1; for (i = 1; i <= NF; i++) if ($i < 15 || $i > 35) bad = 1 }
     END { exit bad || rows != 5 }' "$tmp/readme.out" || fail "the README's C program printed:
$(cat "$tmp/readme.out")"

PYTHONPATH=$prefix/lib/python3/dist-packages "$python" "$src/examples/python/acquire.py" "$resource" \
  >"$tmp/python.out"
check_output "Python" "$tmp/python.out"

# The package as pip installs it (from a copy: a build leaves files behind),
# finding the installed library through KELVIX_LIBRARY.
cp -r "$src/python" "$tmp/python-source"
PIP_DISABLE_PIP_VERSION_CHECK=1 "$python" -m pip install -q --no-build-isolation --no-deps --target "$tmp/pip" \
  "$tmp/python-source" >"$tmp/pip.log" 2>&1 || fail "pip install ./python failed: $(cat "$tmp/pip.log")"
KELVIX_LIBRARY=$prefix/lib/libkvx.so.2 PYTHONPATH=$tmp/pip "$python" "$src/examples/python/acquire.py" "$resource" \
  >"$tmp/pip.out"
check_output "Python (pip)" "$tmp/pip.out"
echo "install_test: the installed tree builds and runs the examples"
