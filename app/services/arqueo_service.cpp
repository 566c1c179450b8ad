/*
 * Turns a count of notes into a validated total, stored rows and receipt lines. The total and both
 * storing paths go through one validation, which builds the rows and their sum together, so the
 * amount given back matches what is stored. Rows are handed to the repository only after the whole
 * count has passed. Receipt lines come either from a count still in memory or from the stored rows
 * of a register, and both start from the same sorted list of active notes.
 */
#include "services/arqueo_service.h"

#include <algorithm>
#include <map>
#include <optional>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/value_objects/precision_numerica.h"

namespace varnel {

namespace {

constexpr const char* TIPO_BILLETE = "billete";

bool es_billete(const Denominacion& d) { return d.tipo == TIPO_BILLETE; }

}  // namespace

std::string etiqueta_denominacion(const Decimal& valor) {
    // Rounding to whole units comes first, so the grouping below works on digits alone.
    const int64_t entero = valor.cuantizar(0, Redondeo::MitadArriba).a_entero();
    std::string digitos = std::to_string(entero < 0 ? -entero : entero);
    // Works from the right, so an inserted dot never shifts a position still to be visited:
    // "1000000" has 7 digits, gets a dot at 4 ("1000.000"), then at 1 ("1.000.000"), and stops at
    // -2. The index is signed because it drops below zero.
    for (auto pos = static_cast<std::ptrdiff_t>(digitos.size()) - 3; pos > 0; pos -= 3)
        digitos.insert(digitos.begin() + pos, '.');
    // The minus sign goes after the currency sign: "$-500".
    return std::string("$") + (entero < 0 ? "-" : "") + digitos;
}

ArqueoService::ArqueoService(IDenominacionRepository& denominacion_repo,
                             IArqueoDetalleRepository& arqueo_repo, Autorizador& autorizador,
                             IUnitOfWork& unit_of_work)
    : denominaciones_(denominacion_repo),
      arqueos_(arqueo_repo),
      autorizador_(autorizador),
      uow_(unit_of_work) {}

std::vector<Denominacion> ArqueoService::listar_billetes_activos() {
    std::vector<Denominacion> billetes = denominaciones_.listar_activas();
    std::erase_if(billetes, [](const Denominacion& d) { return !es_billete(d); });
    // The stable sort leaves notes with equal display order as the repository gave them.
    std::stable_sort(billetes.begin(), billetes.end(), [](const auto& a, const auto& b) {
        return a.orden_visualizacion < b.orden_visualizacion;
    });
    return billetes;
}

ArqueoService::Validado ArqueoService::validar(const std::vector<ConteoDenominacion>& conteo,
                                               int64_t caja_id) {
    std::map<int64_t, Denominacion> activas;
    for (auto& d : denominaciones_.listar_activas())
        if (d.id) activas.emplace(*d.id, d);

    Validado validado;
    for (const auto& item : conteo) {
        if (item.cantidad < 0)
            throw DatosInvalidosError("La cantidad contada no puede ser negativa");
        // Skipped before the lookup, so a zero for a denomination that is no longer active is
        // accepted and yields no row.
        if (item.cantidad == 0) continue;
        const auto denominacion = activas.find(item.denominacion_id);
        if (denominacion == activas.end())
            throw DatosInvalidosError("La denominación " + std::to_string(item.denominacion_id) +
                                      " no existe o no está activa");
        // The value comes from the active denomination, not from the caller: 3 notes of 20000 give
        // 60000.
        const Dinero subtotal(denominacion->second.valor * Decimal(item.cantidad));
        validado.total = validado.total + subtotal;
        validado.filas.push_back(DetalleArqueo{.caja_id = caja_id,
                                               .denominacion_id = item.denominacion_id,
                                               .cantidad = item.cantidad,
                                               .subtotal = subtotal});
    }
    // Every subtotal is part of the total, so one bound covers the rows and the declared amount.
    exigir_maximo_monto(validado.total.monto(), "El total contado");
    return validado;
}

Dinero ArqueoService::calcular_total(const std::vector<ConteoDenominacion>& conteo) {
    // The id 0 is only a filler, since the rows are dropped and just the total is kept.
    return validar(conteo, 0).total;
}

Dinero ArqueoService::preparar_arqueo(const Caja& caja,
                                      const std::vector<ConteoDenominacion>& conteo) {
    if (!caja.id())
        throw DatosInvalidosError("La caja debe estar persistida para registrar un arqueo");
    Validado validado = validar(conteo, *caja.id());
    // Validation has finished by now, so a bad item late in the count leaves nothing staged.
    for (const auto& fila : validado.filas) arqueos_.registrar(fila);
    return validado.total;
}

Dinero ArqueoService::registrar_arqueo(const Caja& caja,
                                       const std::vector<ConteoDenominacion>& conteo,
                                       const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::CAJA_CERRAR);
    return en_transaccion(uow_, [&] { return preparar_arqueo(caja, conteo); });
}

std::vector<LineaArqueo> ArqueoService::lineas_arqueo_completo(
    const std::vector<ConteoDenominacion>& conteo) {
    std::map<int64_t, int64_t> cantidades;
    // A denomination listed twice keeps its last quantity.
    for (const auto& item : conteo) cantidades[item.denominacion_id] = item.cantidad;

    std::vector<LineaArqueo> lineas;
    for (const auto& billete : listar_billetes_activos()) {
        const auto contado = cantidades.find(billete.id.value_or(0));
        // Here a negative quantity shows as zero instead of being refused.
        const int64_t cantidad =
            contado == cantidades.end() ? 0 : std::max<int64_t>(contado->second, 0);
        lineas.push_back(LineaArqueo{.etiqueta = etiqueta_denominacion(billete.valor),
                                     .cantidad = cantidad,
                                     .subtotal = Dinero(billete.valor * Decimal(cantidad))});
    }
    return lineas;
}

std::vector<LineaArqueo> ArqueoService::lineas_arqueo_completo_de_caja(int64_t caja_id) {
    std::vector<DetalleArqueo> filas = arqueos_.listar_por_caja(caja_id);
    std::vector<bool> usadas(filas.size(), false);
    // Finds the first row of a denomination not yet printed; marking rows as used keeps each
    // stored row on exactly one line.
    const auto fila_de = [&](int64_t denominacion_id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < filas.size(); ++i)
            if (!usadas[i] && filas[i].denominacion_id == denominacion_id) return i;
        return std::nullopt;
    };

    std::vector<LineaArqueo> lineas;
    for (const auto& billete : listar_billetes_activos()) {
        const std::string etiqueta = etiqueta_denominacion(billete.valor);
        const auto i = fila_de(billete.id.value_or(0));
        if (!i) {
            lineas.push_back(LineaArqueo{.etiqueta = etiqueta, .cantidad = 0, .subtotal = Dinero::cero()});
            continue;
        }
        usadas[*i] = true;
        // Prints the stored subtotal without multiplying again, so it stays as recorded even if
        // the denomination's value changes.
        lineas.push_back(
            LineaArqueo{.etiqueta = etiqueta, .cantidad = filas[*i].cantidad, .subtotal = filas[*i].subtotal});
    }
    // Whatever is left follows in stored order: rows that matched no active note, and any further
    // row of a denomination already printed.
    for (std::size_t i = 0; i < filas.size(); ++i) {
        if (usadas[i]) continue;
        const auto denominacion = denominaciones_.obtener_por_id(filas[i].denominacion_id);
        lineas.push_back(LineaArqueo{
            .etiqueta = denominacion ? etiqueta_denominacion(denominacion->valor) : "?",
            .cantidad = filas[i].cantidad,
            .subtotal = filas[i].subtotal});
    }
    return lineas;
}

}  // namespace varnel
