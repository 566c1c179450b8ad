#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Fast when all are present.
# iproute2 (`ip`) and util-linux (`unshare`) let scripts/test.sh run the suite in a private
# network namespace that has only loopback. python3-cryptography cross-checks the backup tokens.
set -euo pipefail

PAQUETES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-serialport-dev qt6-tools-dev
  qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins
  libsqlitecpp-dev libsqlite3-dev libyaml-cpp-dev libspdlog-dev libfmt-dev
  libcurl4-openssl-dev libcpp-httplib-dev libboost-dev nlohmann-json3-dev libpugixml-dev
  libqrencode-dev libzint-dev libxlsxwriter-dev libzip-dev libssl-dev libargon2-dev
  libcups2-dev libicu-dev fonts-jetbrains-mono woff2 tzdata openssl
  libzbar-dev fonts-noto-color-emoji
  iproute2 util-linux
  python3-cryptography
  # The waiters' web client's tests drive Debian's headless chromium.
  chromium chromium-driver python3-selenium
)

# The interface fonts come from npm font packages (setup.d/fuentes.sh).
command -v npm >/dev/null 2>&1 || PAQUETES+=(npm)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltan+=("$p")
  fi
done

if [ ${#faltan[@]} -gt 0 ]; then
  echo "Installing: ${faltan[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

# Extra setup steps (fonts and other resources) live beside this script.
# A step that fails stops the setup with its code.
for extra in "$(dirname "$0")"/setup.d/*.sh; do
  if [ -e "$extra" ]; then
    bash "$extra" || exit $?
  fi
done
exit 0
