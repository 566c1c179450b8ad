/*
 * Derives the page order, the page titles and the sidebar visibility from the PERMISOS_POR_MODULO
 * table. A row's title is the key that leads back to its permission codes, so calcular_visibilidad
 * takes titles and answers with positions in the list it was given. Nothing is kept between calls.
 */
#include "ui/main_window/main_window_modulos.h"

#include <algorithm>

#include "domain/permisos/permisos.h"

namespace varnel {

std::vector<Modulo> modulos_de_la_ventana(bool mesas_habilitadas) {
    std::vector<Modulo> modulos;
    for (const auto& fila : PERMISOS_POR_MODULO) {
        // Without tables each later page moves up one index: CAJA is at 2 with MESAS and at 1
        // without it.
        if (fila.modulo != Modulo::MESAS || mesas_habilitadas) modulos.push_back(fila.modulo);
    }
    modulos.push_back(Modulo::CAMBIO_MASIVO);
    modulos.push_back(Modulo::CONFIGURACION);
    return modulos;
}

QString titulo_modulo(Modulo modulo) {
    if (modulo == Modulo::CAMBIO_MASIVO) return QStringLiteral("Cambio masivo de precios");
    if (modulo == Modulo::CONFIGURACION) return QStringLiteral("Configuración");
    for (const auto& fila : PERMISOS_POR_MODULO) {
        if (fila.modulo == modulo) return QString::fromUtf8(fila.titulo.data(), qsizetype(fila.titulo.size()));
    }
    return {};
}

std::optional<std::vector<std::string>> permisos_de_titulo(std::string_view titulo) {
    for (const auto& fila : PERMISOS_POR_MODULO) {
        if (fila.titulo != titulo) continue;
        std::vector<std::string> codigos;
        for (auto codigo : fila.permisos) {
            // Unused slots are dropped here, so "Venta" gives one code and "Caja" two.
            if (!codigo.empty()) codigos.emplace_back(codigo);
        }
        return codigos;
    }
    return std::nullopt;
}

namespace {

template <class Codigos>
bool alguno_en(const Codigos& codigos, const std::set<std::string>& conjunto) {
    return std::any_of(std::begin(codigos), std::end(codigos),
                       [&](const auto& codigo) { return conjunto.count(std::string(codigo)) > 0; });
}

}  // namespace

Visibilidad calcular_visibilidad(const std::vector<std::string>& titulos_filas,
                                 const std::set<std::string>& concedidos,
                                 const std::set<std::string>& ocultos) {
    Visibilidad v;
    for (auto codigo : permisos::TODOS) {
        std::string texto(codigo);
        // A hidden code that is not granted stays out of otorgables, so a row that depends on it
        // alone disappears.
        if (!concedidos.count(texto) && !ocultos.count(texto)) v.otorgables.insert(std::move(texto));
    }
    for (std::size_t fila = 0; fila < titulos_filas.size(); ++fila) {
        const auto codigos = permisos_de_titulo(titulos_filas[fila]);
        bool visible = true;
        // A title without an entry stays visible. A row with one granted code needs no supervisor;
        // with none granted, it shows only if one of its codes is grantable, and its index is then
        // recorded.
        if (codigos && !alguno_en(*codigos, concedidos)) {
            visible = alguno_en(*codigos, v.otorgables);
            if (visible) v.indices_con_codigo.insert(int(fila));
        }
        v.filas_visibles.push_back(visible);
    }
    v.engranaje_visible = alguno_en(PERMISOS_CONFIGURACION, concedidos) ||
                          alguno_en(PERMISOS_CONFIGURACION, v.otorgables);
    const std::string editar(permisos::PRODUCTOS_EDITAR_PRECIO);
    v.permitir_editar_productos = concedidos.count(editar) || v.otorgables.count(editar);
    return v;
}

}  // namespace varnel
