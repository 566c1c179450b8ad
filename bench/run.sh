#!/usr/bin/env bash
# Builds the benchmarks in Release outside the checkout, runs every bench_* program and prints one
# table: each measure, the project's figure, its raw baseline from the same run and their ratio.
#
#   bash bench/run.sh [BUILD_FOLDER] [-- ARGUMENTS FOR EVERY BENCHMARK]
#
# BUILD_FOLDER defaults to a folder under the system's temporary folder, kept between runs so a
# second run only rebuilds what changed. Nothing is installed: Google Benchmark, CMake, Ninja and
# python3 must already be there. VARNEL_BENCH_SOLO limits the run to the programs matching that
# name pattern (bench/arranque.sh runs bench_arranque alone).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd -P)"

carpeta=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  carpeta="$1"
  shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; fi
extra=("$@")

if [ -z "$carpeta" ]; then
  clave="$(printf '%s' "$raiz" | cksum | cut -d' ' -f1)"
  carpeta="${TMPDIR:-/tmp}/varnel-bench-$clave"
fi
carpeta="$(realpath -m "$carpeta")"
case "$carpeta/" in
  "$raiz"/*)
    echo "La carpeta de compilación debe quedar fuera del repositorio: $carpeta" >&2
    exit 2
    ;;
esac
mkdir -p "$carpeta"

for programa in cmake ninja python3; do
  if ! command -v "$programa" >/dev/null; then
    echo "Falta $programa (este script no instala nada)" >&2
    exit 2
  fi
done

lanzador=()
if command -v ccache >/dev/null; then lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$raiz" -B "$carpeta" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_TESTS=OFF \
  -DVARNEL_BENCH=ON "${lanzador[@]}" >/dev/null
if [ ! -d "$carpeta/bench" ]; then
  echo "Google Benchmark no está instalado: no hay benchmarks que compilar" >&2
  exit 2
fi
cmake --build "$carpeta" -j "${VARNEL_BENCH_JOBS:-4}"

resultados="$carpeta/resultados"
rm -rf "$resultados"
mkdir -p "$resultados"
mapfile -t programas < <(find "$carpeta/bench" -maxdepth 1 -type f -perm -u+x -name "${VARNEL_BENCH_SOLO:-bench_*}" | sort)
fallidos=0
for programa in "${programas[@]}"; do
  nombre="$(basename "$programa")"
  echo "== $nombre" >&2
  if ! (cd "$carpeta" && "$programa" --benchmark_format=json "${extra[@]}" >"$resultados/$nombre.json"); then
    echo "   $nombre terminó con error" >&2
    fallidos=$((fallidos + 1))
  fi
done

python3 - "$resultados" <<'PY'
import json, math, os, re, sys

carpeta = sys.argv[1]
PROPIOS = {"p50_ms", "p99_ms", "max_ms", "crudo_p50_ms", "crudo_p99_ms", "crudo_max_ms",
           "razon_p50", "razon_p99", "muestras"}
# Keys Google Benchmark writes itself; anything else is a user counter.
DEL_MARCO = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
             "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time",
             "time_unit", "label", "error_occurred", "error_message", "aggregate_name",
             "aggregate_unit", "skipped", "bytes_per_second", "items_per_second"}

def ms(v):
    if v is None:
        return "-"
    if v >= 1000:
        return f"{v:.0f}"
    # Four significant digits, without exponents.
    decimales = 2 if v >= 1 else min(9, 3 - math.floor(math.log10(v))) if v > 0 else 0
    return f"{v:.{decimales}f}"

def razon(v):
    return "-" if v is None else f"{v:.2f}x"

def cola(b, prefijo):
    if prefijo + "p99_ms" in b:
        return ms(b[prefijo + "p99_ms"]) + " p99"
    if prefijo + "max_ms" in b:
        return ms(b[prefijo + "max_ms"]) + " max"
    return "-"

A_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
filas = []
for archivo in sorted(os.listdir(carpeta)):
    programa = archivo[:-len(".json")]
    try:
        with open(os.path.join(carpeta, archivo)) as f:
            datos = json.load(f)
    except (OSError, ValueError) as e:
        filas.append([programa, f"(sin resultados: {e.__class__.__name__})"] + [""] * 7)
        continue
    for b in datos.get("benchmarks", []):
        # A repeated measure is shown once, by the median of its repetitions.
        if b.get("repetitions", 1) > 1:
            if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
                continue
        elif b.get("run_type") == "aggregate":
            continue
        nombre = re.sub(r"/(iterations|repeats):\d+", "", b.get("run_name", b["name"]))
        # A case that names itself is shown by that name.
        medida = f"{programa}/{b['label']}" if b.get("label") else f"{programa}/{nombre}"
        if b.get("error_occurred") or b.get("skipped"):
            filas.append([medida, "ERROR: " + b.get("error_message", "?")] + [""] * 7)
            continue
        otros = [f"{k}={b[k]:.4g}" for k in sorted(b)
                 if k not in PROPIOS and k not in DEL_MARCO and isinstance(b[k], (int, float))]
        if "p50_ms" in b:
            muestras = int(b.get("muestras", 0))
            filas.append([medida, ms(b["p50_ms"]), cola(b, ""), ms(b.get("crudo_p50_ms")),
                          cola(b, "crudo_"), razon(b.get("razon_p50")), razon(b.get("razon_p99")),
                          str(muestras), " ".join(otros)])
        else:
            t = b["real_time"] * A_MS.get(b.get("time_unit", "ns"), 1e-6)
            forma = " mediana" if b.get("aggregate_name") == "median" else " media"
            filas.append([medida, ms(t) + forma, "-", "-", "-", "-", "-", str(b.get("iterations", "")),
                          " ".join(otros)])

titulos = ["medida", "proyecto p50 ms", "proyecto cola ms", "crudo p50 ms", "crudo cola ms",
           "razón p50", "razón cola", "muestras", "otros"]
anchos = [max(len(str(f[i])) for f in filas + [titulos]) for i in range(len(titulos))]
def linea(f):
    return "  ".join(str(c).ljust(anchos[i]) if i == 0 or i == len(f) - 1 else str(c).rjust(anchos[i])
                     for i, c in enumerate(f)).rstrip()
print(linea(titulos))
print(linea(["-" * a for a in anchos]))
for f in filas:
    print(linea(f))
PY

if [ "$fallidos" -gt 0 ]; then
  echo "$fallidos benchmark(s) terminaron con error" >&2
  exit 1
fi
