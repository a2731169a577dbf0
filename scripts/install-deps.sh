#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the service needs.
# Idempotent: when everything is present it installs nothing. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git clang-format
  libboost1.81-dev libcpp-httplib-dev nlohmann-json3-dev libyaml-cpp-dev libspdlog-dev libfmt-dev
  libpqxx-dev libpq-dev libcrypt-dev uuid-dev libre2-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev googletest openssl
  postgresql-15 postgresql-client-15
  curl ca-certificates procps
  nginx-light wrk pgbouncer
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
# Node.js and npm only serve the local S3 server; take Debian's when none is on PATH.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing missing packages: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
