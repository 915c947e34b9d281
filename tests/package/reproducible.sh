#!/usr/bin/env bash
# Two package builds of one source tree give the same bytes: the tree is
# copied to another folder, configured there as this build was (the
# options that reach the packages), built and packaged at another time and
# under umask 077 (make_packages.sh makes this build's under 022), and each
# of its packages is byte for byte the one this build made.
#
#   reproducible.sh SOURCE_DIR BINARY_DIR PACKAGE_DIR SCRATCH_PARENT JOBS CMAKE_ARGUMENT...
# PACKAGE_DIR holds this build's packages; the CMake arguments are the
# cache settings to build the copy with.
set -euo pipefail
source_dir=$1
binary_dir=$2
package_dir=$3
scratch_parent=$4
jobs=$5
shift 5

mkdir -p "$scratch_parent"
umask 077
work=$(mktemp -d "$scratch_parent/reproduced.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The sources without this build, nor any other build folder or the Git
# store beside them.
excludes=(--exclude=./.git --exclude='./build*')
relative=$(realpath --relative-to="$source_dir" "$binary_dir")
[[ $relative == ..* ]] || excludes+=(--exclude="./$relative")
mkdir "$work/census"
tar -C "$source_dir" "${excludes[@]}" -cf - . | tar -C "$work/census" -xf -

cmake -S "$work/census" -B "$work/census/build" -DCENSUS_TESTS=OFF -DCENSUS_BENCHMARKS=OFF \
      -DCENSUS_FUZZERS=OFF -DCENSUS_PACKAGING=ON "$@" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: the copy does not configure"; exit 1; }
cmake --build "$work/census/build" -j "$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log"; echo "FAIL: the copy does not build"; exit 1; }
cpack --config "$work/census/build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: the copy's packages are not made"; exit 1; }
[ ! -f "$work/census/build/packaging/census-win64.zip" ] || cp "$work/census/build/packaging/census-win64.zip" "$work/packages/"

failed=0
count=0
for package in "$package_dir"/*.deb "$package_dir"/*.ZIP "$package_dir"/*.zip; do
  [ -f "$package" ] || continue
  count=$((count + 1))
  name=$(basename "$package")
  if [ ! -f "$work/packages/$name" ]; then
    echo "FAIL: the second build made no $name"
    failed=1
  elif ! cmp "$package" "$work/packages/$name"; then
    echo "FAIL: the two builds' $name differ"
    failed=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no package in $package_dir"; failed=1; }
[ "$failed" -eq 0 ] && echo "reproducible: the $count packages of two builds are the same, byte for byte"
exit "$failed"
