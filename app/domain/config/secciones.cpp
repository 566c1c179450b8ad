/*
 * Holds the rules that sections must meet, and two answers derived from their values: the waiters'
 * base URL and the stock band of a quantity. The validar methods throw DatosInvalidosError at the
 * first broken rule, and the one for MozosConfig also normalises its texts in place. clasificar
 * relies on validar having kept the bands apart.
 */
#include "domain/config/secciones.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"

namespace varnel {

namespace {

void exigir_al_menos_1(int valor, const char* clave) {
    if (valor < 1) {
        throw DatosInvalidosError(std::string(clave) + " debe ser al menos 1.");
    }
}

// Both ends are allowed: for mozos.puerto, 1 and 65535 pass while 0 and 65536 throw.
void exigir_rango(int valor, int minimo, int maximo, const char* clave) {
    if (valor < minimo || valor > maximo) {
        throw DatosInvalidosError(std::string(clave) + " debe estar entre " + std::to_string(minimo) +
                                  " y " + std::to_string(maximo) + ".");
    }
}

struct Banda {
    const char* nombre;
    int desde;
    int hasta;
};

}  // namespace

void SyncConfig::validar() {
    exigir_rango(intervalo_minutos, 1, 60, "sync.intervalo_minutos");
    exigir_rango(intervalo_stock_segundos, 15, 3600, "sync.intervalo_stock_segundos");
}

void MesasConfig::validar() {
    exigir_al_menos_1(cantidad, "mesas.cantidad");
    exigir_al_menos_1(minutos_inactividad_alerta, "mesas.minutos_inactividad_alerta");
}

void MozosConfig::validar() {
    exigir_rango(puerto, 1, 65535, "mozos.puerto");
    exigir_al_menos_1(horas_sesion, "mozos.horas_sesion");
    host = recortar(host);
    // Tested after trimming, so a host of blanks also gets the default of listening on every IPv4
    // interface.
    if (host.empty()) {
        host = "0.0.0.0";
    }
    usuario_operador = recortar(usuario_operador);
}

std::string MozosConfig::url_base(const std::string& ip_lan) const {
    // The wildcard addresses mean "listen everywhere" and are no destination for a browser, so the
    // machine's LAN address takes their place.
    std::string h = (host.empty() || host == "0.0.0.0" || host == "::") ? ip_lan : host;
    if (h.find(':') != std::string::npos && h.front() != '[') {
        h = "[" + h + "]";  // an IPv6 literal is only a valid URL host between brackets
    }
    return "http://" + h + ":" + std::to_string(puerto) + "/";
}

void StockConfig::validar() {
    const std::array<Banda, 3> bandas{{{"bajo", bajo_desde, bajo_hasta},
                                       {"a revisar", revisar_desde, revisar_hasta},
                                       {"óptimo", optimo_desde, optimo_hasta}}};
    // Must run before the overlap test, which would never report a reversed band.
    for (const auto& b : bandas) {
        if (b.desde > b.hasta) {
            throw DatosInvalidosError("Stock " + std::string(b.nombre) + ": el valor 'desde' (" +
                                      std::to_string(b.desde) + ") no puede ser mayor que 'hasta' (" +
                                      std::to_string(b.hasta) + ").");
        }
    }
    constexpr std::array<std::pair<int, int>, 3> pares{{{0, 1}, {0, 2}, {1, 2}}};
    for (const auto& [i, j] : pares) {
        const auto& a = bandas[i];
        const auto& b = bandas[j];
        // Both ends belong to a band, so sharing one value is an overlap: 0-10 and 10-20 give 10
        // <= 10 and throw, while 0-10 and 11-20 give 11 <= 10 and pass.
        if (std::max(a.desde, b.desde) <= std::min(a.hasta, b.hasta)) {
            throw DatosInvalidosError("Los rangos de stock '" + std::string(a.nombre) + "' y '" +
                                      std::string(b.nombre) + "' se superponen.");
        }
    }
}

// Compares without rounding, so a fraction can fall between bands: with 0-5 and 6-10, 5.5 belongs
// to neither and gives none, as does anything outside all three.
std::optional<std::string> StockConfig::clasificar(const Decimal& cantidad) const {
    const auto en = [&](int desde, int hasta) {
        return Decimal(desde) <= cantidad && cantidad <= Decimal(hasta);
    };
    if (en(bajo_desde, bajo_hasta)) {
        return "bajo";
    }
    if (en(revisar_desde, revisar_hasta)) {
        return "revisar";
    }
    if (en(optimo_desde, optimo_hasta)) {
        return "optimo";
    }
    return std::nullopt;
}

}  // namespace varnel
