/*
 * Stores promotions as one row in promociones plus child rows for the conditions that limit them:
 * families, included and excluded products, customers, payment methods and weekdays. Reads go
 * through leer, which fetches the main rows first and then fills the lists of each promotion.
 * Writes go the other way, with the main row first, because the child rows need its id, and then a
 * full replacement of the lists. The LISTAS table drives both directions, so a list's SELECT and
 * INSERT stay side by side.
 */
#include "infrastructure/repositories/sql_promocion_repository.h"

#include "infrastructure/persistence/contexto.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"

namespace varnel {

namespace {

// Positions 0 to 14 are read by number in promocion_de_fila, so a new column belongs at the end or
// shifts the indexes there. leer appends its clause after the trailing space.
constexpr const char* COLUMNAS =
    "SELECT id, nombre, descripcion, fecha_desde, fecha_hasta, activo, tipo_descuento, "
    "valor_descuento, cantidad_minima, hora_desde, hora_hasta, no_acumulable, redondeo_modo, "
    "redondeo_a, prioridad FROM promociones ";

Promocion promocion_de_fila(const Sentencia& s) {
    Promocion p;
    p.id = s.entero(0);
    p.nombre = s.texto(1);
    p.descripcion = s.texto_opcional(2);
    p.fecha_desde = s.fecha(3);
    p.fecha_hasta = s.fecha(4);
    p.activo = s.bandera(5);
    p.tipo_descuento = s.enumerado<TipoDescuentoPromocion>(6);
    p.valor_descuento = s.decimal(7, 2);
    p.cantidad_minima = s.decimal_opcional(8, 3);
    p.hora_desde = s.hora_opcional(9);
    p.hora_hasta = s.hora_opcional(10);
    p.no_acumulable = s.bandera(11);
    // A null or an empty text leaves redondeo_modo as Promocion initialises it, and only a real
    // value is converted to the enumeration.
    if (!s.es_nulo(12) && !s.texto(12).empty()) p.redondeo_modo = s.enumerado<ModoRedondeo>(12);
    p.redondeo_a = s.decimal(13, 2);
    p.prioridad = static_cast<int>(s.entero(14));
    return p;
}

// One condition list: its child table, how its rows are read and how one is written.
struct ListaCondicion {
    const char* seleccion;  // one id column, parameter: promocion_id
    const char* insercion;  // parameters: promocion_id, id
    // A pointer to member, so one loop can reach a different vector of the same Promocion for each
    // entry.
    std::vector<int64_t> Promocion::*ids;
};

// Included and excluded products share promocion_productos and differ only in the incluido flag, 1
// or 0, which is fixed in the SQL text. ORDER BY id returns each list by child row id instead of
// in an arbitrary order. A new entry here also needs its DELETE in BORRADOS, otherwise saving
// would add rows to the old ones.
const ListaCondicion LISTAS[] = {
    {"SELECT rubro_id FROM promocion_rubros WHERE promocion_id = ? ORDER BY id",
     "INSERT INTO promocion_rubros (promocion_id, rubro_id) VALUES (?, ?)", &Promocion::rubros_ids},
    {"SELECT producto_id FROM promocion_productos WHERE promocion_id = ? AND incluido = 1 "
     "ORDER BY id",
     "INSERT INTO promocion_productos (promocion_id, producto_id, incluido) VALUES (?, ?, 1)",
     &Promocion::productos_incluidos_ids},
    {"SELECT producto_id FROM promocion_productos WHERE promocion_id = ? AND incluido = 0 "
     "ORDER BY id",
     "INSERT INTO promocion_productos (promocion_id, producto_id, incluido) VALUES (?, ?, 0)",
     &Promocion::productos_excluidos_ids},
    {"SELECT cliente_id FROM promocion_clientes WHERE promocion_id = ? ORDER BY id",
     "INSERT INTO promocion_clientes (promocion_id, cliente_id) VALUES (?, ?)",
     &Promocion::clientes_ids},
    {"SELECT forma_pago_id FROM promocion_formas_pago WHERE promocion_id = ? ORDER BY id",
     "INSERT INTO promocion_formas_pago (promocion_id, forma_pago_id) VALUES (?, ?)",
     &Promocion::formas_pago_ids},
};

// Weekdays stay outside LISTAS because dias_semana is a vector of int, which the int64_t member
// pointer can't address.
constexpr const char* SELECCION_DIAS =
    "SELECT dia_semana FROM promocion_dias WHERE promocion_id = ? ORDER BY id";
constexpr const char* INSERCION_DIAS =
    "INSERT INTO promocion_dias (promocion_id, dia_semana) VALUES (?, ?)";

// Five statements cover six lists, since the single DELETE on promocion_productos removes both the
// included and the excluded products.
constexpr const char* BORRADOS[] = {
    "DELETE FROM promocion_rubros WHERE promocion_id = ?",
    "DELETE FROM promocion_productos WHERE promocion_id = ?",
    "DELETE FROM promocion_clientes WHERE promocion_id = ?",
    "DELETE FROM promocion_formas_pago WHERE promocion_id = ?",
    "DELETE FROM promocion_dias WHERE promocion_id = ?",
};

// T is the element type of the target vector: int64_t for the ids and int for the weekdays. The
// query must yield its value in column 0 and take the promotion id as its only parameter.
template <class T>
std::vector<T> leer_ids(Contexto& ctx, const char* sql, int64_t promocion_id) {
    auto s = ctx.preparar(sql);
    s.vincular(1, promocion_id);
    return leer_filas(s, [](const Sentencia& f) { return static_cast<T>(f.entero(0)); });
}

template <class T>
void insertar_ids(Contexto& ctx, const char* sql, int64_t promocion_id, const std::vector<T>& ids) {
    // Each element gets its own statement, so an empty vector writes nothing. Repeated values are
    // passed on as they come.
    for (const T id : ids) ctx.preparar(sql).vincular_todos(promocion_id, id).ejecutar();
}

}  // namespace

// Takes the text that follows the SELECT and binds its parameters in order from the pack, so the
// number of question marks in resto has to match the arguments. Loading n promotions costs 1 + 6n
// statements: 10 promotions run 61, five lists and the weekdays for each.
template <class... A>
std::vector<Promocion> SqlPromocionRepository::leer(const std::string& resto,
                                                    const A&... parametros) {
    std::vector<Promocion> resultado;
    {
        // The inner block ends the life of this statement before cargar_condiciones prepares
        // others on the same context.
        auto s = ctx_.preparar(COLUMNAS + resto);
        s.vincular_todos(parametros...);
        resultado = leer_filas(s, promocion_de_fila);
    }
    for (auto& p : resultado) cargar_condiciones(p);
    return resultado;
}

void SqlPromocionRepository::cargar_condiciones(Promocion& p) {
    // Dereferencing p.id needs a promotion that already has one, which holds here because
    // promocion_de_fila sets it from the row.
    for (const auto& lista : LISTAS) p.*lista.ids = leer_ids<int64_t>(ctx_, lista.seleccion, *p.id);
    p.dias_semana = leer_ids<int>(ctx_, SELECCION_DIAS, *p.id);
}

void SqlPromocionRepository::borrar_condiciones(int64_t promocion_id) {
    for (const char* sql : BORRADOS) ctx_.preparar(sql).vincular(1, promocion_id).ejecutar();
}

void SqlPromocionRepository::escribir_condiciones(int64_t promocion_id, const Promocion& p) {
    // The old rows go first, so the lists in p replace the stored ones whole. An empty list
    // therefore clears that condition instead of leaving it as it was.
    borrar_condiciones(promocion_id);
    for (const auto& lista : LISTAS) insertar_ids(ctx_, lista.insercion, promocion_id, p.*lista.ids);
    insertar_ids(ctx_, INSERCION_DIAS, promocion_id, p.dias_semana);
}

std::optional<Promocion> SqlPromocionRepository::obtener_por_id(int64_t promocion_id) {
    return primero(leer("WHERE id = ?", promocion_id));
}

std::vector<Promocion> SqlPromocionRepository::listar_todas() { return leer("ORDER BY nombre"); }

// Both ends of the date range count: a promotion from 1 to 31 March is still returned when hoy is
// 31 March and is gone on 1 April. Weekdays and hours are loaded but not tested here, so the
// caller has to apply them.
std::vector<Promocion> SqlPromocionRepository::listar_vigentes(std::chrono::year_month_day hoy) {
    return leer("WHERE activo = 1 AND fecha_desde <= ? AND fecha_hasta >= ? ORDER BY id", hoy, hoy);
}

// Hands guardar_conocido the id of p with three steps: one that inserts and returns the new id,
// one that updates and tells whether the row was found, and one that builds the result. The result
// is a copy of p with its id and normalised values, so its condition lists are the ones passed in,
// not reread.
Promocion SqlPromocionRepository::guardar(const Promocion& p) {
    const auto ahora = ctx_.ahora_utc();
    // Parameters 1 to 15 mean the same in the INSERT and the UPDATE, which is why actualizado_en
    // stands before creado_en in the column list. Only 16 differs: creado_en in one, the row id in
    // the other.
    const auto vincular_campos = [&](Sentencia& s) {
        s.vincular_todos(p.nombre, p.descripcion, p.fecha_desde, p.fecha_hasta, p.activo,
                         p.tipo_descuento, p.valor_descuento, p.cantidad_minima);
        // The eight values above took positions 1 to 8. The hours are bound by a call of their
        // own, so numbering goes on by hand from 9.
        s.vincular_hora(9, p.hora_desde).vincular_hora(10, p.hora_hasta);
        s.vincular(11, p.no_acumulable).vincular(12, p.redondeo_modo).vincular(13, p.redondeo_a);
        s.vincular(14, p.prioridad).vincular(15, ahora);
    };
    return guardar_conocido(
        ctx_, "Promoción", p.id,
        [&](Contexto& ctx) {
            auto s = ctx.preparar(
                "INSERT INTO promociones (nombre, descripcion, fecha_desde, fecha_hasta, activo, "
                "tipo_descuento, valor_descuento, cantidad_minima, hora_desde, hora_hasta, "
                "no_acumulable, redondeo_modo, redondeo_a, prioridad, actualizado_en, creado_en) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            vincular_campos(s);
            s.vincular(16, ahora).ejecutar();
            // Must be taken before escribir_condiciones, whose own inserts change the last id.
            const int64_t id = ctx.ultimo_id();
            escribir_condiciones(id, p);
            return id;
        },
        [&](Contexto& ctx, int64_t id) {
            auto s = ctx.preparar(
                "UPDATE promociones SET nombre = ?, descripcion = ?, fecha_desde = ?, "
                "fecha_hasta = ?, activo = ?, tipo_descuento = ?, valor_descuento = ?, "
                "cantidad_minima = ?, hora_desde = ?, hora_hasta = ?, no_acumulable = ?, "
                "redondeo_modo = ?, redondeo_a = ?, prioridad = ?, actualizado_en = ? "
                "WHERE id = ?");
            vincular_campos(s);
            // Without exactly one updated row the step stops here, before any condition row is
            // deleted or written for that id.
            if (s.vincular(16, id).ejecutar() != 1) return false;
            escribir_condiciones(id, p);
            return true;
        },
        [&](int64_t id) {
            Promocion guardada = p;
            guardada.id = id;
            guardada.descripcion = almacenado::texto(p.descripcion);
            guardada.valor_descuento = almacenado::decimal(p.valor_descuento, 2);
            guardada.cantidad_minima = almacenado::decimal(p.cantidad_minima, 3);
            guardada.redondeo_a = almacenado::decimal(p.redondeo_a, 2);
            return guardada;
        });
}

void SqlPromocionRepository::eliminar(int64_t promocion_id) {
    // Condition rows go before the promotion they point to, so none is left without its parent.
    // Whether sales used the promotion is not asked here; existe_uso answers that.
    borrar_condiciones(promocion_id);
    ctx_.preparar("DELETE FROM promociones WHERE id = ?").vincular(1, promocion_id).ejecutar();
}

bool SqlPromocionRepository::existe_uso(int64_t promocion_id) {
    auto s = ctx_.preparar("SELECT EXISTS (SELECT 1 FROM venta_promociones WHERE promocion_id = ?)");
    s.vincular(1, promocion_id);
    // SELECT EXISTS yields exactly one row, 0 or 1, so the step needs no check for an empty
    // result.
    s.siguiente();
    return s.bandera(0);
}

}  // namespace varnel
