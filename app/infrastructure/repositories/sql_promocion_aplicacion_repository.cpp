/*
 * Records which promotion was applied to a sale and lists those records again, through one table,
 * venta_promociones. A write binds the caller's object to an INSERT, then answers with a copy that
 * carries the new id and the values passed through the almacenado helpers, so no second query is
 * needed. A read goes the other way: the shared SELECT gets its WHERE clause and a row function
 * turns each row into an object. No statement here updates or deletes a record.
 */
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// The order of these columns is what aplicacion_de_fila relies on, from id at 0 to motivo at 14.
// The trailing space lets a clause be appended directly.
constexpr const char* COLUMNAS =
    "SELECT id, venta_id, promocion_id, nombre_promocion, tipo_descuento, valor_descuento, "
    "monto_base, monto_descuento, usuario_id, fecha, aplicada_automaticamente, "
    "cambiada_manualmente, excluida, supervisor_usuario_id, motivo FROM venta_promociones ";

PromocionAplicacion aplicacion_de_fila(const Sentencia& s) {
    PromocionAplicacion a;
    a.id = s.entero(0);
    a.venta_id = s.entero(1);
    a.promocion_id = s.entero(2);
    a.nombre_promocion = s.texto(3);
    a.tipo_descuento = s.enumerado<TipoDescuentoPromocion>(4);
    // The 2 here has to agree with the 2 given to almacenado::decimal in registrar, so that a
    // saved and a reread record compare alike.
    a.valor_descuento = s.decimal(5, 2);
    a.monto_base = s.decimal(6, 2);
    a.monto_descuento = s.decimal(7, 2);
    a.usuario_id = s.entero(8);
    a.fecha = s.instante(9);
    a.aplicada_automaticamente = s.bandera(10);
    a.cambiada_manualmente = s.bandera(11);
    a.excluida = s.bandera(12);
    a.supervisor_usuario_id = s.entero_opcional(13);
    a.motivo = s.texto_opcional(14);
    return a;
}

}  // namespace

PromocionAplicacion SqlPromocionAplicacionRepository::registrar(const PromocionAplicacion& a) {
    ctx_.preparar(
            "INSERT INTO venta_promociones (venta_id, promocion_id, nombre_promocion, "
            "tipo_descuento, valor_descuento, monto_base, monto_descuento, usuario_id, fecha, "
            "aplicada_automaticamente, cambiada_manualmente, excluida, supervisor_usuario_id, "
            "motivo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .vincular_todos(a.venta_id, a.promocion_id, a.nombre_promocion, a.tipo_descuento,
                        a.valor_descuento, a.monto_base, a.monto_descuento, a.usuario_id, a.fecha,
                        a.aplicada_automaticamente, a.cambiada_manualmente, a.excluida,
                        a.supervisor_usuario_id, a.motivo)
        .ejecutar();
    PromocionAplicacion guardada = a;
    // Read straight after the INSERT, since another insert on the same context would move the last
    // id on.
    guardada.id = ctx_.ultimo_id();
    guardada.valor_descuento = almacenado::decimal(a.valor_descuento, 2);
    guardada.monto_base = almacenado::decimal(a.monto_base, 2);
    guardada.monto_descuento = almacenado::decimal(a.monto_descuento, 2);
    guardada.motivo = almacenado::texto(a.motivo);
    return guardada;
}

std::vector<PromocionAplicacion> SqlPromocionAplicacionRepository::listar_por_venta(
    int64_t venta_id) {
    auto s = ctx_.preparar(std::string(COLUMNAS) + "WHERE venta_id = ? ORDER BY id");
    s.vincular(1, venta_id);
    return leer_filas(s, aplicacion_de_fila);
}

}  // namespace varnel
