#include "infrastructure/repositories/sql_cobranza_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/repositories/montos_sql.h"

namespace varnel {

std::vector<ComprobantePendienteCobranza> SqlCobranzaRepository::listar_comprobantes_pendientes(
    int64_t cliente_id) {
    // Amounts are rounded to the cent before they are compared: a sale paid exactly by
    // several applications is settled.
    auto s = ctx_.preparar(
        "SELECT v.id, v.numero, v.tipo_comprobante, v.fecha, credito.monto, "
        "COALESCE(aplicado.monto, 0)"
        " FROM ventas v"
        " JOIN (SELECT vp.venta_id, ROUND(SUM(vp.monto), 2) AS monto FROM venta_pagos vp"
        "       JOIN formas_pago fp ON fp.id = vp.forma_pago_id"
        "       WHERE fp.tipo = 'cuenta_corriente' GROUP BY vp.venta_id) credito"
        "   ON credito.venta_id = v.id"
        " LEFT JOIN (SELECT venta_id, ROUND(SUM(monto), 2) AS monto FROM cobranza_aplicaciones"
        "       GROUP BY venta_id) aplicado ON aplicado.venta_id = v.id"
        " WHERE v.cliente_id = ? AND v.estado = ? AND v.condicion_venta = ?"
        "   AND credito.monto > COALESCE(aplicado.monto, 0)"
        " ORDER BY v.fecha, v.id");
    s.vincular_todos(cliente_id, EstadoVenta::CONFIRMADA, CondicionVenta::CUENTA_CORRIENTE);
    std::vector<ComprobantePendienteCobranza> pendientes;
    while (s.siguiente()) {
        pendientes.push_back({.venta_id = s.entero(0),
                              .numero = s.entero(1),
                              .tipo_comprobante = s.enumerado<TipoComprobante>(2),
                              .fecha = s.instante(3),
                              .total_a_credito = dinero_de(s, 4),
                              .pagado = dinero_de(s, 5)});
    }
    return pendientes;
}

Cobranza SqlCobranzaRepository::registrar(const Cobranza& cobranza) {
    ctx_.preparar(
            "INSERT INTO cobranzas (numero, cliente_id, usuario_id, fecha) VALUES (?, ?, ?, ?)")
        .vincular_todos(cobranza.numero, cobranza.cliente_id, cobranza.usuario_id, ctx_.ahora_utc())
        .ejecutar();
    const int64_t id = ctx_.ultimo_id();
    ctx_.preparar("UPDATE cobranzas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
    for (const auto& p : cobranza.pagos) {
        ctx_.preparar(
                "INSERT INTO cobranza_pagos (cobranza_id, forma_pago_id, monto, referencia)"
                " VALUES (?, ?, ?, ?)")
            .vincular_todos(id, p.forma_pago_id, p.monto.monto(), p.referencia)
            .ejecutar();
    }
    for (const auto& a : cobranza.aplicaciones) {
        ctx_.preparar(
                "INSERT INTO cobranza_aplicaciones (cobranza_id, venta_id, monto) VALUES (?, ?, ?)")
            .vincular_todos(id, a.venta_id, a.monto.monto())
            .ejecutar();
    }
    return leer(id);
}

Cobranza SqlCobranzaRepository::leer(int64_t cobranza_id) {
    Cobranza cobranza;
    {
        auto s = ctx_.preparar(
            "SELECT id, numero, cliente_id, usuario_id, fecha FROM cobranzas WHERE id = ?");
        s.vincular(1, cobranza_id);
        if (!s.siguiente())
            throw ErrorBaseDatos("Cobranza " + std::to_string(cobranza_id) + " no se pudo leer");
        cobranza = {.id = s.entero(0),
                    .numero = s.entero(1),
                    .cliente_id = s.entero(2),
                    .usuario_id = s.entero(3),
                    .fecha = s.instante(4)};
    }
    auto pagos = ctx_.preparar(
        "SELECT id, forma_pago_id, monto, referencia FROM cobranza_pagos WHERE cobranza_id = ? "
        "ORDER BY id");
    pagos.vincular(1, cobranza_id);
    while (pagos.siguiente()) {
        cobranza.pagos.push_back({.forma_pago_id = pagos.entero(1),
                                  .monto = dinero_de(pagos, 2),
                                  .referencia = pagos.texto_opcional(3),
                                  .id = pagos.entero(0)});
    }
    auto aplicaciones = ctx_.preparar(
        "SELECT id, venta_id, monto FROM cobranza_aplicaciones WHERE cobranza_id = ? ORDER BY id");
    aplicaciones.vincular(1, cobranza_id);
    while (aplicaciones.siguiente()) {
        cobranza.aplicaciones.push_back({.venta_id = aplicaciones.entero(1),
                                         .monto = dinero_de(aplicaciones, 2),
                                         .id = aplicaciones.entero(0)});
    }
    return cobranza;
}

std::unordered_map<int64_t, std::vector<int64_t>>
SqlCobranzaRepository::listar_aplicaciones_de_cliente(int64_t cliente_id) {
    auto s = ctx_.preparar(
        "SELECT a.cobranza_id, a.venta_id FROM cobranza_aplicaciones a"
        " JOIN cobranzas c ON c.id = a.cobranza_id WHERE c.cliente_id = ? ORDER BY a.id");
    s.vincular(1, cliente_id);
    std::unordered_map<int64_t, std::vector<int64_t>> aplicaciones;
    while (s.siguiente()) aplicaciones[s.entero(0)].push_back(s.entero(1));
    return aplicaciones;
}

}  // namespace varnel
