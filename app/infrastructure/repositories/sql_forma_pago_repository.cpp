#include "infrastructure/repositories/sql_forma_pago_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"

namespace varnel {

namespace {

constexpr const char* COLUMNAS =
    "SELECT id, nombre, tipo, activa, tipo_aplicacion FROM formas_pago";

}  // namespace

std::vector<FormaPago> SqlFormaPagoRepository::leer(const char* condicion,
                                                    std::optional<int64_t> id) {
    std::vector<FormaPago> formas;
    {
        auto s = ctx_.preparar(std::string(COLUMNAS) + condicion);
        if (id) s.vincular(1, *id);
        formas = leer_filas(s, [](const Sentencia& f) {
            return FormaPago{.id = f.entero(0),
                             .nombre = f.texto(1),
                             .tipo = f.texto(2),
                             .activa = f.bandera(3),
                             .tipo_aplicacion = f.enumerado<TipoAplicacionPago>(4)};
        });
    }
    for (FormaPago& forma : formas) {
        auto s = ctx_.preparar(
            "SELECT id, cantidad_cuotas, coeficiente FROM formas_pago_cuotas"
            " WHERE forma_pago_id = ? ORDER BY cantidad_cuotas, id");
        s.vincular(1, *forma.id);
        forma.cuotas = leer_filas(s, [](const Sentencia& f) {
            return CuotaFormaPago{.id = f.entero(0),
                                  .cantidad_cuotas = static_cast<int>(f.entero(1)),
                                  .coeficiente = f.decimal(2, 4)};
        });
    }
    return formas;
}

std::vector<FormaPago> SqlFormaPagoRepository::listar() {
    return leer(" ORDER BY id", std::nullopt);
}

std::vector<FormaPago> SqlFormaPagoRepository::listar_activas() {
    return leer(" WHERE activa = 1 ORDER BY id", std::nullopt);
}

std::optional<FormaPago> SqlFormaPagoRepository::obtener_por_id(int64_t forma_pago_id) {
    return primero(leer(" WHERE id = ?", forma_pago_id));
}

void SqlFormaPagoRepository::reemplazar_cuotas(int64_t forma_pago_id,
                                               const std::vector<CuotaFormaPago>& cuotas) {
    // The new rows go in before the old ones go out, so they always take fresh ids (a row id
    // freed at the end of the table would otherwise be handed out again).
    std::optional<int64_t> primer_nuevo;
    for (const CuotaFormaPago& cuota : cuotas) {
        ctx_.preparar(
                "INSERT INTO formas_pago_cuotas (forma_pago_id, cantidad_cuotas, coeficiente)"
                " VALUES (?, ?, ?)")
            .vincular_todos(forma_pago_id, cuota.cantidad_cuotas, cuota.coeficiente)
            .ejecutar();
        if (!primer_nuevo) primer_nuevo = ctx_.ultimo_id();
    }
    ctx_.preparar("DELETE FROM formas_pago_cuotas WHERE forma_pago_id = ? AND id < ?")
        .vincular_todos(forma_pago_id, primer_nuevo.value_or(INT64_MAX))
        .ejecutar();
}

FormaPago SqlFormaPagoRepository::guardar(const FormaPago& f) {
    return guardar_y_releer(
        ctx_, "Forma de pago", f.id,
        [&](Contexto& ctx) {
            const InstanteUtc ahora = ctx.ahora_utc();
            ctx.preparar(
                   "INSERT INTO formas_pago (nombre, tipo, activa, tipo_aplicacion, creado_en,"
                   " actualizado_en) VALUES (?, ?, ?, ?, ?, ?)")
                .vincular_todos(f.nombre, f.tipo, f.activa, f.tipo_aplicacion, ahora, ahora)
                .ejecutar();
            const int64_t id = ctx.ultimo_id();
            reemplazar_cuotas(id, f.cuotas);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            const bool existe = ctx.preparar(
                                       "UPDATE formas_pago SET nombre = ?, tipo = ?, activa = ?,"
                                       " tipo_aplicacion = ?, actualizado_en = ? WHERE id = ?")
                                    .vincular_todos(f.nombre, f.tipo, f.activa, f.tipo_aplicacion,
                                                    ctx.ahora_utc(), id)
                                    .ejecutar() == 1;
            if (existe) reemplazar_cuotas(id, f.cuotas);
            return existe;
        },
        [&](Contexto&, int64_t id) { return obtener_por_id(id); });
}

}  // namespace varnel
