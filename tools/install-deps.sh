#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing and we are root.
set -euo pipefail
PKGS=(cmake ninja-build g++ clang libclang-rt-14-dev lld libgtest-dev libgmock-dev libbenchmark-dev python3
      zlib1g-dev libssl-dev libcurl4-openssl-dev libcpp-httplib-dev libmicrohttpd-dev libutf8proc-dev libsqlite3-dev nats-server libnats-dev pkg-config nlohmann-json3-dev libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libsdl2-image-dev libpng-dev libegl-mesa0 libgl1-mesa-dri libegl-dev libgl-dev fonts-dejavu-core fonts-thai-tlwg fonts-noto-cjk fonts-symbola)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root or install them yourself)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
