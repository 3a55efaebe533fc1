#!/usr/bin/env bash
# Builds the brivane-desktop .deb from a build directory of its own and prints its path.
#
#   build_deb.sh <source dir> <build dir> [<web application origin>]
#
# The end-to-end package test passes the stand-in web application's loopback origin;
# without one the package is built for the configured default.
set -euo pipefail

source_dir=$1
build_dir=$2
origin=${3:-}

args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
      -DBRIVANE_E2E=OFF -DBRIVANE_BENCH=OFF)
[[ -n $origin ]] && args+=("-DBRIVANE_WEB_ORIGIN=$origin")

cmake -S "$source_dir" -B "$build_dir" "${args[@]}" >&2
# The program, its translations and the documents the package installs beside it.
cmake --build "$build_dir" --target brivane brivane_debian_docs brivane_translations brivane_desktop_files -- -j"${BRIVANE_JOBS:-2}" >&2
rm -f "$build_dir"/brivane-desktop_*.deb
(cd "$build_dir" && cpack -G DEB >&2)
ls "$build_dir"/brivane-desktop_*.deb
