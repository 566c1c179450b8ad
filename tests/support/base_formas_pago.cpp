/*
 * Adds seeded payment methods and two users to the user fixture, and reads the methods back
 * through a fresh context so that tests compare committed data.
 */
#include "support/base_formas_pago.h"

#include <stdexcept>

#include "domain/permisos/permisos.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/sentencia.h"

namespace varnel::pruebas {

BaseFormasPago::BaseFormasPago() {
    sembrar_formas_pago_por_defecto(*ctx);
    encargado = agregar_usuario("encargado", agregar_rol("Encargado", {permisos::CONFIGURACION_APARIENCIA}).id);
    cajero = agregar_usuario("caja", agregar_rol("Cajero", {permisos::VENTAS_COBRAR}).id);
}

int64_t BaseFormasPago::id_de(const std::string& nombre) const {
    auto otro = base.contexto();
    auto s = otro->preparar("SELECT id FROM formas_pago WHERE nombre = ?");
    s.vincular(1, nombre);
    // A misspelt or uncommitted name throws, so a test stops here rather than going on with a
    // wrong id.
    if (!s.siguiente()) throw std::logic_error("sin forma de pago " + nombre);
    return s.entero(0);
}

std::string BaseFormasPago::formas_confirmadas() const {
    auto otro = base.contexto();
    std::string r;
    const char* consultas[] = {
        "SELECT id || '|' || nombre || '|' || tipo || '|' || activa || '|' || tipo_aplicacion FROM formas_pago"
        " ORDER BY id",
        "SELECT forma_pago_id || '|' || cantidad_cuotas || '|' || coeficiente FROM formas_pago_cuotas ORDER BY id",
    };
    // The methods come first, then the plans, each set in id order, so equal data gives equal
    // text.
    for (const char* sql : consultas) {
        auto s = otro->preparar(sql);
        while (s.siguiente()) r += s.texto(0) + "\n";
    }
    return r;
}

}  // namespace varnel::pruebas
