#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the benchmarks and
# the scripts under tools/ need. Idempotent: when everything is present it
# only checks and returns.
# With --fuzz it installs what tools/fuzz.sh needs as well (clang, its
# libFuzzer and sanitizer runtimes, and llvm's symbolizer, which names the
# functions and lines in a sanitizer's report); the normal build does not use them.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  libluajit2-5.1-dev lua-lpeg-dev lua-cjson-dev lua-socket-dev
  libprotobuf-dev libprotoc-dev protobuf-compiler
  nlohmann-json3-dev libpugixml-dev
  zlib1g-dev libdeflate-dev libzip-dev libpng-dev
  libcurl4-openssl-dev libcpp-httplib-dev libasio-dev
  libglm-dev libutfcpp-dev nettle-dev libssl-dev
  libbullet-dev librecast-dev
  libopenal-dev libsndfile1-dev libvorbis-dev libogg-dev
  libicu-dev libfreetype-dev libharfbuzz-dev fonts-wqy-microhei
  libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev libgmock-dev libbenchmark-dev libqhull-dev libcgal-dev
  python3 python3-pyftpdlib python3-openssl
)
if [ "${1:-}" = "--fuzz" ]; then
  PKGS+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
