#!/usr/bin/env bash
# Installs the Debian 12 packages the textbook needs to build, run and test, and any further
# packages named as arguments (the packaging tools, for scripts/package.sh).
set -euo pipefail
packages=(cmake g++ make pkg-config ccache
          qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6sql6-sqlite libgl-dev
          libxlsxwriter-dev libsodium-dev libsqlite3-dev qt6-translations-l10n
          fonts-dejavu-core fonts-liberation2 xvfb xauth x11-utils xdg-utils unzip
          libx11-dev libxtst-dev xclip openbox
          qt6-charts-dev postgresql libpq-dev
          locales python3-openpyxl)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The tests run as users do, on a Russian desktop, and the workbooks once on a Kazakh one.
needed_locales=()
for l in ru_RU.UTF-8 kk_KZ.UTF-8; do
  locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || needed_locales+=("$l")
done
if [ ${#needed_locales[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  for l in "${needed_locales[@]}"; do
    "${sudo_cmd[@]}" sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
  done
  "${sudo_cmd[@]}" locale-gen
fi
