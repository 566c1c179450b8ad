#!/usr/bin/env bash
# Puts the user-interface fonts where the build embeds them (app/ui/resources/fonts, git-ignored).
# JetBrains Mono comes from Debian; Hanken Grotesk and Material Symbols Outlined from pinned npm
# font packages. Idempotent: a font already in place is left alone. A font that cannot be had
# stops the setup with the package manager's own error; VARNEL_SIN_FUENTES=1 turns that into a
# warning (the program then logs the missing file at start and falls back to a system font).
set -uo pipefail

raiz="$(cd "$(dirname "$0")/../.." && pwd)"
destino="$raiz/app/ui/resources/fonts"

HANKEN_PKG="@expo-google-fonts/hanken-grotesk@0.4.3"
SIMBOLOS_PKG="@fontsource/material-symbols-outlined@5.3.8"
JETBRAINS_DEB="/usr/share/fonts/truetype/jetbrains-mono"
PESOS=(Regular Medium SemiBold Bold)

aviso() { echo "fuentes: $*" >&2; }

# A font that cannot be had: the setup stops unless VARNEL_SIN_FUENTES=1.
faltantes=0
fallo() {
  echo "fuentes: ERROR: $*" >&2
  if [ "${VARNEL_SIN_FUENTES:-}" = 1 ]; then
    faltantes=1
    return 0
  fi
  echo "fuentes: la instalación se detiene. Para seguir sin estas fuentes: VARNEL_SIN_FUENTES=1 bash scripts/setup.sh" >&2
  exit 1
}

# JetBrains Mono: copy the static weights from the Debian package.
mkdir -p "$destino/jetbrains-mono"
for peso in "${PESOS[@]}"; do
  archivo="JetBrainsMono-$peso.ttf"
  [ -s "$destino/jetbrains-mono/$archivo" ] && continue
  if [ -s "$JETBRAINS_DEB/$archivo" ]; then
    cp "$JETBRAINS_DEB/$archivo" "$destino/jetbrains-mono/$archivo"
  else
    fallo "falta $JETBRAINS_DEB/$archivo (paquete fonts-jetbrains-mono)"
  fi
done

# Fetches one npm package into a temporary folder and unpacks it; prints the folder.
# Runs in a command substitution, so it only reports (npm's own error on stderr); the caller
# decides with `fallo`.
bajar_npm() {
  local pkg="$1" tmp
  tmp="$(mktemp -d)"
  if ! (cd "$tmp" && npm pack --loglevel=error "$pkg" >/dev/null 2>"$tmp/npm.err"); then
    cat "$tmp/npm.err" >&2
    rm -rf "$tmp"
    return 1
  fi
  if ! tar xzf "$tmp"/*.tgz -C "$tmp"; then
    rm -rf "$tmp"
    return 1
  fi
  echo "$tmp"
}

if ! command -v npm >/dev/null 2>&1; then
  fallo "npm no está instalado; faltan Hanken Grotesk y Material Symbols"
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
        fallo "el paquete $HANKEN_PKG no trae $origen"
      fi
    done
    cp "$tmp/package/LICENSE_FONT" "$destino/hanken-grotesk/OFL.txt" 2>/dev/null || true
    rm -rf "$tmp"
  else
    fallo "no se pudo bajar $HANKEN_PKG con npm"
  fi
fi

# Material Symbols Outlined, weight 400: the package ships it as WOFF2, which Debian's woff2
# tool turns back into the TrueType file.
simbolos="$destino/material-symbols/MaterialSymbolsOutlined.ttf"
if [ ! -s "$simbolos" ]; then
  if ! command -v woff2_decompress >/dev/null 2>&1; then
    fallo "falta woff2_decompress (paquete woff2); falta Material Symbols"
  elif tmp="$(bajar_npm "$SIMBOLOS_PKG")"; then
    origen="$tmp/package/files/material-symbols-outlined-latin-400-normal.woff2"
    if [ -s "$origen" ] && woff2_decompress "$origen" >/dev/null 2>&1; then
      mkdir -p "$destino/material-symbols"
      mv "${origen%.woff2}.ttf" "$simbolos"
      cp "$tmp/package/LICENSE" "$destino/material-symbols/LICENSE.txt" 2>/dev/null || true
    else
      fallo "no se pudo obtener la fuente de íconos de $SIMBOLOS_PKG"
    fi
    rm -rf "$tmp"
  else
    fallo "no se pudo bajar $SIMBOLOS_PKG con npm"
  fi
fi
[ "$faltantes" = 1 ] && aviso "siguen faltando fuentes (VARNEL_SIN_FUENTES=1): el programa usa una fuente del sistema"
exit 0
