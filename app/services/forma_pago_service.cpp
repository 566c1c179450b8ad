/*
 * Manages the payment methods that users may edit: listing, creating, changing, and switching them
 * on or off. Each of these operations checks the same permission inside a transaction before it
 * reads or writes. Changes to an existing method start at cargar_gestionable, which refuses the
 * types reserved for other parts of the program, and names and instalment plans are validated
 * before anything is saved. listar_activas stands apart, with no permission check and no filter.
 */
#include "services/forma_pago_service.h"

#include <algorithm>
#include <set>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// The decision rests on the tipo text alone, not on tipo_aplicacion or on whether the method is
// active.
bool es_gestionable(const FormaPago& forma) {
    return std::find(TIPOS_NO_GESTIONABLES.begin(), TIPOS_NO_GESTIONABLES.end(), forma.tipo) ==
           TIPOS_NO_GESTIONABLES.end();
}

// The plan to store: empty unless "credito"; else checked in the given order (the first failure
// wins) and sorted by count.
std::vector<CuotaFormaPago> validar_cuotas(TipoAplicacionPago tipo_aplicacion, const CuotasPedidas& cuotas) {
    std::vector<CuotaFormaPago> plan;
    // For other types the instalments passed in are dropped without being checked, so changing a
    // method from credit to something else clears its stored plan.
    if (tipo_aplicacion != TipoAplicacionPago::CREDITO) return plan;
    std::set<int> vistas;
    for (const auto& [cantidad, coeficiente] : cuotas) {
        if (cantidad < 1) throw DatosInvalidosError("La cantidad de cuotas debe ser al menos 1.");
        if (coeficiente.signo() <= 0) {
            throw DatosInvalidosError("El coeficiente de cada cuota debe ser mayor a cero.");
        }
        // insert reports false for a count already seen: with 3, 6, 3 the second 3 throws,
        // whatever its coefficient.
        if (!vistas.insert(cantidad).second) {
            throw DatosInvalidosError("La cantidad de cuotas " + std::to_string(cantidad) + " está repetida.");
        }
        plan.push_back(CuotaFormaPago{.cantidad_cuotas = cantidad, .coeficiente = coeficiente});
    }
    // Counts are unique by now, so the order depends on nothing else: 12, 3, 6 is stored as 3, 6,
    // 12.
    std::stable_sort(plan.begin(), plan.end(), [](const CuotaFormaPago& a, const CuotaFormaPago& b) {
        return a.cantidad_cuotas < b.cantidad_cuotas;
    });
    return plan;
}

}  // namespace

FormaPagoService::FormaPagoService(IFormaPagoRepository& forma_pago_repo, Autorizador& autorizador,
                                   IUnitOfWork& unit_of_work)
    : formas_(forma_pago_repo), autorizador_(autorizador), uow_(unit_of_work) {}

std::vector<FormaPago> FormaPagoService::listar(const Usuario& usuario_actual) {
    // In a transaction, so that a supervisor authorisation's record is committed.
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CONFIGURACION_APARIENCIA);
        std::vector<FormaPago> formas = formas_.listar();
        std::erase_if(formas, [](const FormaPago& f) { return !es_gestionable(f); });
        return formas;
    });
}

// Reserved types are included here if they are active, unlike in listar.
std::vector<FormaPago> FormaPagoService::listar_activas() { return formas_.listar_activas(); }

FormaPago FormaPagoService::crear(const Usuario& usuario_actual, const std::string& nombre,
                                  TipoAplicacionPago tipo_aplicacion, const CuotasPedidas& cuotas) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CONFIGURACION_APARIENCIA);
        FormaPago forma;
        forma.nombre = validar_nombre(nombre, std::nullopt);
        forma.cuotas = validar_cuotas(tipo_aplicacion, cuotas);
        // tipo is derived from tipo_aplicacion only at creation. actualizar leaves the stored tipo
        // alone, so an edit cannot turn a method into a reserved type.
        forma.tipo = to_string(tipo_aplicacion);
        forma.activa = true;
        forma.tipo_aplicacion = tipo_aplicacion;
        return formas_.guardar(forma);
    });
}

FormaPago FormaPagoService::actualizar(const Usuario& usuario_actual, int64_t forma_pago_id,
                                       const std::string& nombre, TipoAplicacionPago tipo_aplicacion,
                                       const CuotasPedidas& cuotas) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CONFIGURACION_APARIENCIA);
        FormaPago forma = cargar_gestionable(forma_pago_id);
        // Passing the method's own id lets it keep its name, or change just the capitals, without
        // clashing with itself.
        forma.nombre = validar_nombre(nombre, forma_pago_id);
        forma.cuotas = validar_cuotas(tipo_aplicacion, cuotas);
        forma.tipo_aplicacion = tipo_aplicacion;
        return formas_.guardar(forma);
    });
}

FormaPago FormaPagoService::dar_de_baja(const Usuario& usuario_actual, int64_t forma_pago_id) {
    return cambiar_estado(usuario_actual, forma_pago_id, false);
}

FormaPago FormaPagoService::reactivar(const Usuario& usuario_actual, int64_t forma_pago_id) {
    return cambiar_estado(usuario_actual, forma_pago_id, true);
}

FormaPago FormaPagoService::cambiar_estado(const Usuario& usuario_actual, int64_t forma_pago_id, bool activa) {
    return en_transaccion(uow_, [&] {
        autorizador_.requiere(usuario_actual, permisos::CONFIGURACION_APARIENCIA);
        FormaPago forma = cargar_gestionable(forma_pago_id);
        // The current state is not checked, so reactivating an active method just saves it again.
        // Name and plan stay as they were.
        forma.activa = activa;
        return formas_.guardar(forma);
    });
}

FormaPago FormaPagoService::cargar_gestionable(int64_t forma_pago_id) {
    std::optional<FormaPago> forma = formas_.obtener_por_id(forma_pago_id);
    if (!forma) {
        throw RegistroNoEncontradoError("La forma de pago " + std::to_string(forma_pago_id) + " no existe");
    }
    // Checked after the existence test, so an unknown id is reported as not found rather than as
    // not manageable.
    if (!es_gestionable(*forma)) {
        throw DatosInvalidosError(
            "Esta forma de pago no se gestiona desde acá — Mercado Pago se configura en Configuración > "
            "Mercado Pago y Cuenta Corriente es fija por cliente.");
    }
    return *std::move(forma);
}

std::string FormaPagoService::validar_nombre(const std::string& nombre, std::optional<int64_t> excepto) {
    std::string limpio = recortar(nombre);
    if (limpio.empty()) throw DatosInvalidosError("La forma de pago necesita un nombre.");
    // Names are compared trimmed and in lower case, so " Visa " clashes with "visa". The
    // comparison covers all that listar() returns, reserved types included. The value returned is
    // trimmed but keeps the capitals as typed.
    const std::string clave = minusculas(limpio);
    for (const FormaPago& otra : formas_.listar()) {
        if (excepto && otra.id == excepto) continue;
        if (minusculas(recortar(otra.nombre)) == clave) {
            throw RegistroDuplicadoError("Ya existe una forma de pago llamada \"" + limpio + "\".");
        }
    }
    return limpio;
}

}  // namespace varnel
