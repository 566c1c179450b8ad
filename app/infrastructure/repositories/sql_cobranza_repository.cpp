/*
 * Records customer collections and works out which credit sales are still owed. registrar writes a
 * header, its payment lines and its applications to sales, in that order because the lines need
 * the header's id. leer rebuilds the same three parts, and the applied amounts feed the pending
 * list, where a sale stays until its applications cover its credit part.
 */
#include "infrastructure/repositories/sql_cobranza_repository.h"

#include <string>

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

// Credit and applications are summed in separate subqueries, one row per sale. Joined directly, a
// sale with 2 credit payments and 3 applications would give 6 rows and inflate both sums. Only
// payments of type cuenta_corriente count as credit, and a sale without applications has 0 paid.
// With 100.00 on credit, 60.00 applied keeps the sale listed, while 33.33 + 33.33 + 33.34 removes
// it.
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
    return leer_filas(s, [](const Sentencia& f) {
        return ComprobantePendienteCobranza{.venta_id = f.entero(0),
                                            .numero = f.entero(1),
                                            .tipo_comprobante = f.enumerado<TipoComprobante>(2),
                                            .fecha = f.instante(3),
                                            .total_a_credito = f.dinero(4),
                                            .pagado = f.dinero(5)};
    });
}

// The number is the row's id, which is unknown until the insert is done. The caller's numero is
// therefore written first and then replaced, in the row and in the returned copy alike.
Cobranza SqlCobranzaRepository::registrar(const Cobranza& cobranza) {
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar(
            "INSERT INTO cobranzas (numero, cliente_id, usuario_id, fecha) VALUES (?, ?, ?, ?)")
        .vincular_todos(cobranza.numero, cobranza.cliente_id, cobranza.usuario_id, ahora)
        .ejecutar();
    // Kept in a local because the inserts of the lines below change what ultimo_id returns.
    const int64_t id = ctx_.ultimo_id();
    // What was written, as reading it back would give it.
    Cobranza guardada = cobranza;
    guardada.id = id;
    guardada.numero = id;
    guardada.fecha = ahora;
    ctx_.preparar("UPDATE cobranzas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
    // Iterates over the copy, so ids and stored values go straight into the result. The original
    // amount is bound before it is replaced by its stored form.
    for (auto& p : guardada.pagos) {
        ctx_.preparar(
                "INSERT INTO cobranza_pagos (cobranza_id, forma_pago_id, monto, referencia)"
                " VALUES (?, ?, ?, ?)")
            .vincular_todos(id, p.forma_pago_id, p.monto.monto(), p.referencia)
            .ejecutar();
        p.id = ctx_.ultimo_id();
        p.monto = almacenado::dinero(p.monto);
        p.referencia = almacenado::texto(p.referencia);
    }
    // An application links part of this collection to one sale; these are the rows that
    // listar_comprobantes_pendientes adds up per venta_id.
    for (auto& a : guardada.aplicaciones) {
        ctx_.preparar(
                "INSERT INTO cobranza_aplicaciones (cobranza_id, venta_id, monto) VALUES (?, ?, ?)")
            .vincular_todos(id, a.venta_id, a.monto.monto())
            .ejecutar();
        a.id = ctx_.ultimo_id();
        a.monto = almacenado::dinero(a.monto);
    }
    return guardada;
}

// Runs three queries: the header, then the payments, then the applications. A collection without
// lines of one kind gets an empty list for it.
Cobranza SqlCobranzaRepository::leer(int64_t cobranza_id) {
    auto cabecera = [](const Sentencia& f) {
        return Cobranza{.id = f.entero(0),
                        .numero = f.entero(1),
                        .cliente_id = f.entero(2),
                        .usuario_id = f.entero(3),
                        .fecha = f.instante(4)};
    };
    // leer_por_id gives an optional row, and releido takes it with the entity name and id to yield
    // the plain value used below.
    Cobranza cobranza =
        releido(leer_por_id(ctx_, "SELECT id, numero, cliente_id, usuario_id, fecha FROM cobranzas",
                            cobranza_id, cabecera),
                "Cobranza", cobranza_id, "");
    auto pagos = ctx_.preparar(
        "SELECT id, forma_pago_id, monto, referencia FROM cobranza_pagos WHERE cobranza_id = ? "
        "ORDER BY id");
    pagos.vincular(1, cobranza_id);
    cobranza.pagos = leer_filas(pagos, [](const Sentencia& f) {
        return LineaPagoCobranza{.forma_pago_id = f.entero(1),
                                 .monto = f.dinero(2),
                                 .referencia = f.texto_opcional(3),
                                 .id = f.entero(0)};
    });
    auto aplicaciones = ctx_.preparar(
        "SELECT id, venta_id, monto FROM cobranza_aplicaciones WHERE cobranza_id = ? ORDER BY id");
    aplicaciones.vincular(1, cobranza_id);
    cobranza.aplicaciones = leer_filas(aplicaciones, [](const Sentencia& f) {
        return AplicacionCobranza{.venta_id = f.entero(1), .monto = f.dinero(2), .id = f.entero(0)};
    });
    return cobranza;
}

// Groups the sale ids under their collection. Rows (7, 20), (7, 21) and (9, 20) give 7 with [20,
// 21] and 9 with [20]. Each list follows the application ids, but the map itself has no order.
std::unordered_map<int64_t, std::vector<int64_t>>
SqlCobranzaRepository::listar_aplicaciones_de_cliente(int64_t cliente_id) {
    auto s = ctx_.preparar(
        "SELECT a.cobranza_id, a.venta_id FROM cobranza_aplicaciones a"
        " JOIN cobranzas c ON c.id = a.cobranza_id WHERE c.cliente_id = ? ORDER BY a.id");
    s.vincular(1, cliente_id);
    // The index operator creates the list at a collection's first row, so a collection without
    // applications has no key in the map.
    std::unordered_map<int64_t, std::vector<int64_t>> aplicaciones;
    while (s.siguiente()) aplicaciones[s.entero(0)].push_back(s.entero(1));
    return aplicaciones;
}

}  // namespace varnel
