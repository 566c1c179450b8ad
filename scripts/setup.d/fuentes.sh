#!/usr/bin/env bash
# Puts the user-interface fonts where the build embeds them (app/ui/resources/fonts, git-ignored).
# JetBrains Mono comes from Debian; Hanken Grotesk and Material Symbols Outlined from pinned npm
# font packages. Idempotent: a font already in place is left alone. A failure only warns: the
# build still succeeds without a font and the program logs the missing file at start.
set -uo pipefail

raiz="$(cd "$(dirname "$0")/../.." && pwd)"
destino="$raiz/app/ui/resources/fonts"

HANKEN_PKG="@expo-google-fonts/hanken-grotesk@0.4.3"
SIMBOLOS_PKG="@fontsource/material-symbols-outlined@5.3.8"
JETBRAINS_DEB="/usr/share/fonts/truetype/jetbrains-mono"
PESOS=(Regular Medium SemiBold Bold)

aviso() { echo "fuentes: $*" >&2; }

# JetBrains Mono: copy the static weights from the Debian package.
mkdir -p "$destino/jetbrains-mono"
for peso in "${PESOS[@]}"; do
  archivo="JetBrainsMono-$peso.ttf"
  [ -s "$destino/jetbrains-mono/$archivo" ] && continue
  if [ -s "$JETBRAINS_DEB/$archivo" ]; then
    cp "$JETBRAINS_DEB/$archivo" "$destino/jetbrains-mono/$archivo"
  else
    aviso "falta $JETBRAINS_DEB/$archivo (paquete fonts-jetbrains-mono)"
  fi
done

# Fetches one npm package into a temporary folder and unpacks it; prints the folder.
bajar_npm() {
  local pkg="$1" tmp
  tmp="$(mktemp -d)"
  if ! (cd "$tmp" && npm pack --silent "$pkg" >/dev/null 2>&1); then
    aviso "no se pudo bajar $pkg"
    rm -rf "$tmp"
    return 1
  fi
  tar xzf "$tmp"/*.tgz -C "$tmp" && echo "$tmp"
}

if ! command -v npm >/dev/null 2>&1; then
  aviso "npm no está instalado; se omiten Hanken Grotesk y Material Symbols"
  exit 0
fi

# Hanken Grotesk: static TTF weights.
hanken_ok=1
for peso in "${PESOS[@]}"; do
  [ -s "$destino/hanken-grotesk/HankenGrotesk-$peso.ttf" ] || hanken_ok=0
done
if [ "$hanken_ok" = 0 ]; then
  if tmp="$(bajar_npm "$HANKEN_PKG")"; then
    mkdir -p "$destino/hanken-grotesk"
    declare -A NUMERO=([Regular]=400 [Medium]=500 [SemiBold]=600 [Bold]=700)
    for peso in "${PESOS[@]}"; do
      origen="$tmp/package/${NUMERO[$peso]}$peso/HankenGrotesk_${NUMERO[$peso]}$peso.ttf"
      if [ -s "$origen" ]; then
        cp "$origen" "$destino/hanken-grotesk/HankenGrotesk-$peso.ttf"
      else
        aviso "el paquete $HANKEN_PKG no trae $origen"
      fi
    done
    cp "$tmp/package/LICENSE_FONT" "$destino/hanken-grotesk/OFL.txt" 2>/dev/null || true
    rm -rf "$tmp"
  fi
fi

# Material Symbols Outlined, weight 400: the package ships it as WOFF2, which Debian's woff2
# tool turns back into the TrueType file.
simbolos="$destino/material-symbols/MaterialSymbolsOutlined.ttf"
if [ ! -s "$simbolos" ]; then
  if ! command -v woff2_decompress >/dev/null 2>&1; then
    aviso "falta woff2_decompress (paquete woff2); se omite Material Symbols"
  elif tmp="$(bajar_npm "$SIMBOLOS_PKG")"; then
    origen="$tmp/package/files/material-symbols-outlined-latin-400-normal.woff2"
    if [ -s "$origen" ] && woff2_decompress "$origen" >/dev/null 2>&1; then
      mkdir -p "$destino/material-symbols"
      mv "${origen%.woff2}.ttf" "$simbolos"
      cp "$tmp/package/LICENSE" "$destino/material-symbols/LICENSE.txt" 2>/dev/null || true
    else
      aviso "no se pudo obtener la fuente de íconos de $SIMBOLOS_PKG"
    fi
    rm -rf "$tmp"
  fi
fi
exit 0
