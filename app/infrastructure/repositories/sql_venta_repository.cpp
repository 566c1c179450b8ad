#include "infrastructure/repositories/sql_venta_repository.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/errores_persistencia.h"
#include "infrastructure/persistence/funciones_reportes.h"
#include "infrastructure/persistence/insercion_en_lote.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/guardado.h"
#include "infrastructure/repositories/lectura_filas.h"
#include "infrastructure/repositories/valores_almacenados.h"
#include "infrastructure/sync/pendientes_store.h"

namespace varnel {

namespace {

constexpr const char* ENTIDAD = "Venta";
constexpr const char* ENTIDAD_SYNC = "ventas";
constexpr const char* ESTADOS_ABIERTOS = "('borrador', 'a_pagar', 'parcialmente_pagada')";

constexpr const char* CABECERA =
    "SELECT id, numero, tipo_comprobante, punto_venta, usuario_id, caja_id, cliente_id,"
    " condicion_venta, estado, descuento, fecha, motivo_anulacion, mesa_numero, abierta_en,"
    " mozo_id, nota_mesa FROM ventas WHERE ";

Venta cabecera_de(const Sentencia& s) {
    Venta v;
    v.id = s.entero(0);
    v.numero = s.entero(1);
    v.tipo_comprobante = s.enumerado<TipoComprobante>(2);
    v.punto_venta = static_cast<int>(s.entero(3));
    v.usuario_id = s.entero(4);
    v.caja_id = s.entero_opcional(5);
    v.cliente_id = s.entero_opcional(6);
    v.condicion_venta = s.enumerado<CondicionVenta>(7);
    v.estado = s.enumerado<EstadoVenta>(8);
    v.descuento = s.dinero(9);
    v.fecha = s.instante(10);
    v.motivo_anulacion = s.texto_opcional(11);
    if (auto mesa = s.entero_opcional(12)) v.mesa_numero = static_cast<int>(*mesa);
    v.abierta_en = s.instante_opcional(13);
    v.mozo_id = s.entero_opcional(14);
    v.nota_mesa = s.texto_opcional(15);
    return v;
}

// A line row: venta_id, id, producto_id, then the columns in the order below.
constexpr const char* COLUMNAS_LINEA =
    "venta_id, id, producto_id, cantidad, precio_unitario, descuento_pct, alicuota_iva, nota,"
    " agregado_en, cantidad_enviada, mesa_origen, incluido_en_menu";
// A payment row: venta_id, id, then the columns in the order below.
constexpr const char* COLUMNAS_PAGO =
    "venta_id, id, forma_pago_id, monto, referencia, cuotas, coeficiente_aplicado";

// Every column of a line row but its sale and product.
void completar_linea(const Sentencia& f, VentaDetalle& d) {
    d.id = f.entero(1);
    d.cantidad = f.decimal(3, 3);
    d.precio_unitario = f.dinero(4);
    d.descuento_pct = f.decimal(5, 2);
    d.alicuota_iva = f.decimal(6, 2);
    d.nota = f.texto_opcional(7);
    d.agregado_en = f.instante_opcional(8);
    d.cantidad_enviada = f.decimal(9, 3);
    d.mesa_origen = f.entero_opcional(10);
    d.incluido_en_menu = f.bandera(11);
}

// Every column of a payment row but its sale.
Pago pago_de(const Sentencia& f) {
    Pago p;
    p.id = f.entero(1);
    p.forma_pago_id = f.entero(2);
    p.monto = f.dinero(3);
    p.referencia = f.texto_opcional(4);
    if (auto cuotas = f.entero_opcional(5)) p.cuotas = static_cast<int>(*cuotas);
    p.coeficiente_aplicado = f.decimal_opcional(6, 4);
    return p;
}

// "d.a, d.b" for the columns "a, b".
std::string con_alias(const char* alias, std::string_view columnas) {
    std::string r;
    std::size_t desde = 0;
    while (desde < columnas.size()) {
        const std::size_t coma = columnas.find(',', desde);
        const std::size_t fin = coma == std::string_view::npos ? columnas.size() : coma;
        std::string_view nombre = columnas.substr(desde, fin - desde);
        while (!nombre.empty() && nombre.front() == ' ') nombre.remove_prefix(1);
        if (!r.empty()) r += ", ";
        r += alias;
        r += '.';
        r += nombre;
        desde = fin + 1;
    }
    return r;
}

// A small number per id, NINGUNO until set: ids are row ids, mostly small, so they index a plain
// array; the others go to a map.
class EnteroPorId {
  public:
    static constexpr int32_t NINGUNO = -1;

    int32_t& operator[](int64_t id) {
        if (id < 0 || id >= MAX_DENSO) return otros_.try_emplace(id, NINGUNO).first->second;
        const auto i = static_cast<std::size_t>(id);
        if (i >= densos_.size()) densos_.resize(std::max(i + 1, densos_.size() * 2), NINGUNO);
        return densos_[i];
    }

  private:
    static constexpr int64_t MAX_DENSO = int64_t{1} << 20;
    std::vector<int32_t> densos_;
    std::unordered_map<int64_t, int32_t> otros_;
};

// The products of many lines, read in one statement once each: every line notes its product id
// and keeps the place it got; after the read, the lines of a product share it.
class ProductosDeLineas {
  public:
    // The place of the product, given the first time its id is noted.
    uint32_t anotar(int64_t producto_id) {
        int32_t& lugar = lugares_[producto_id];
        if (lugar == EnteroPorId::NINGUNO) {
            lugar = static_cast<int32_t>(ids_.size());
            ids_.push_back(producto_id);
        }
        return static_cast<uint32_t>(lugar);
    }
    void leer(IProductoRepository& repo) {
        productos_.assign(ids_.size(), nullptr);
        for (Producto& p : repo.obtener_por_ids(ids_)) {
            const int32_t lugar = p.id ? lugares_[*p.id] : EnteroPorId::NINGUNO;
            if (lugar != EnteroPorId::NINGUNO)
                productos_[static_cast<std::size_t>(lugar)] = std::make_shared<const Producto>(std::move(p));
        }
    }
    // The ids noted, by place.
    const std::vector<int64_t>& ids() const { return ids_; }
    // The product read for a place; null when it is no longer stored.
    const std::shared_ptr<const Producto>& producto(uint32_t lugar) const { return productos_[lugar]; }

  private:
    EnteroPorId lugares_;
    std::vector<int64_t> ids_;
    std::vector<std::shared_ptr<const Producto>> productos_;
};

// The sales of a period in their order (or a contiguous slice of them) and the rows of their
// children, which arrive in the same order: the next sale is found by walking on; one that a
// concurrent change moved is looked up.
class VentasEnOrden {
  public:
    explicit VentasEnOrden(std::span<Venta> ventas) : ventas_(ventas) {}

    // The sale with that id, or null when it was not read.
    Venta* buscar(int64_t venta_id) {
        for (std::size_t i = actual_; i < ventas_.size() && i < actual_ + 2; ++i)
            if (*ventas_[i].id == venta_id) return &ventas_[actual_ = i];
        if (indice_.empty())
            for (std::size_t i = 0; i < ventas_.size(); ++i) indice_.emplace(*ventas_[i].id, i);
        const auto it = indice_.find(venta_id);
        if (it == indice_.end()) return nullptr;
        return &ventas_[actual_ = it->second];
    }

  private:
    std::span<Venta> ventas_;
    std::size_t actual_ = 0;
    std::unordered_map<int64_t, std::size_t> indice_;
};

// The first (newest) and last sale of a slice of a period, by their stored date and id.
struct LimitesTramo {
    std::string fecha_primera;
    int64_t id_primera = 0;
    std::string fecha_ultima;
    int64_t id_ultima = 0;
};

// A contiguous run of a period's sales and what reading its lines leaves: each line's sale (its
// place in the whole answer) and product (its place in the run's products, which are read once
// for the whole answer).
struct Tramo {
    struct FilaLinea {
        uint32_t venta;
        uint32_t producto;
    };
    std::span<Venta> ventas;
    std::optional<LimitesTramo> limites;  // none: the whole period
    std::vector<FilaLinea> filas;
    ProductosDeLineas productos;
};

// A slice of a period's sales, by the stored date and id of its last and first sale (the
// values vincular_tramo binds), on the sales table or its alias "v".
constexpr const char* LIMITES_DE_TRAMO = " AND (fecha, id) <= (?, ?) AND (fecha, id) >= (?, ?)";
constexpr const char* LIMITES_DE_TRAMO_V = " AND (v.fecha, v.id) <= (?, ?) AND (v.fecha, v.id) >= (?, ?)";

// The headers of the period's sales in those states, newest first; bounded to a slice.
std::string sql_cabeceras(const char* estados, bool en_tramo) {
    return std::string(CABECERA) + "estado IN " + estados + " AND fecha >= ? AND fecha <= ?" +
           (en_tramo ? LIMITES_DE_TRAMO : "") + " ORDER BY fecha DESC, id DESC";
}

// The period read's statements of a sale's children ("SELECT ... FROM ventas v JOIN <hijos>"),
// bounded to a slice when it has limits, ordered by the sales' order then `orden_hijos`.
std::string sql_hijos(const std::string& seleccion, const char* estados, bool en_tramo, const char* orden_hijos) {
    return seleccion + " WHERE v.estado IN " + estados + " AND v.fecha >= ? AND v.fecha <= ?" +
           (en_tramo ? LIMITES_DE_TRAMO_V : "") + " ORDER BY v.fecha DESC, v.id DESC, " + orden_hijos;
}

// A slice's dates lie inside the period: they stand for its bounds, so the index range is the
// slice's; the ids then tell apart the sales of the bounding instants.
void vincular_tramo(Sentencia& s, InstanteUtc inicio, InstanteUtc fin, const Tramo& tramo) {
    if (const auto& l = tramo.limites) {
        const std::string_view primera(l->fecha_primera), ultima(l->fecha_ultima);
        s.vincular_todos(ultima, primera, primera, l->id_primera, ultima, l->id_ultima);
    } else {
        s.vincular_todos(inicio, fin);
    }
}

// The lines of the slice's sales, each sale's in their order; `base` is the answer's first sale.
void leer_lineas(Contexto& ctx, const char* estados, InstanteUtc inicio, InstanteUtc fin, Tramo& tramo,
                 const Venta* base) {
    VentasEnOrden en_orden(tramo.ventas);
    auto s = ctx.preparar(sql_hijos("SELECT " + con_alias("d", COLUMNAS_LINEA) +
                                        " FROM ventas v JOIN venta_detalle d ON d.venta_id = v.id",
                                    estados, tramo.limites.has_value(), "d.id"));
    vincular_tramo(s, inicio, fin, tramo);
    // A sale's rows come together: they gather here and the list becomes the sale's. The next
    // list starts with room for as many lines (sales of a shop look alike); one left with far
    // more room than lines gives the rest back.
    std::vector<VentaDetalle> de_la_venta;
    Venta* venta = nullptr;
    auto pasar = [&] {
        if (!venta || de_la_venta.empty()) return;
        const std::size_t lineas = de_la_venta.size();
        if (de_la_venta.capacity() > 2 * lineas) de_la_venta.shrink_to_fit();
        if (venta->items.empty())
            venta->items = std::move(de_la_venta);
        else
            std::move(de_la_venta.begin(), de_la_venta.end(), std::back_inserter(venta->items));
        de_la_venta = {};
        de_la_venta.reserve(lineas);
    };
    while (s.siguiente()) {
        const int64_t venta_id = s.entero(0);
        if (!venta || *venta->id != venta_id) {
            pasar();
            venta = en_orden.buscar(venta_id);
        }
        if (!venta) continue;  // a sale that entered the period after its header was read
        completar_linea(s, de_la_venta.emplace_back());
        tramo.filas.push_back({static_cast<uint32_t>(venta - base), tramo.productos.anotar(s.entero(2))});
    }
    pasar();
}

// The payments of the slice's sales, each sale's in their order.
void leer_pagos(Contexto& ctx, const char* estados, InstanteUtc inicio, InstanteUtc fin, Tramo& tramo) {
    VentasEnOrden en_orden(tramo.ventas);
    auto s = ctx.preparar(sql_hijos("SELECT " + con_alias("p", COLUMNAS_PAGO) +
                                        " FROM ventas v JOIN venta_pagos p ON p.venta_id = v.id",
                                    estados, tramo.limites.has_value(), "p.id"));
    vincular_tramo(s, inicio, fin, tramo);
    while (s.siguiente())
        if (Venta* venta = en_orden.buscar(s.entero(0))) venta->pagos.push_back(pago_de(s));
}

// Runs leer(t) for each slice t on a thread of its own and waits for all; answers each slice's
// failure, if any.
template <class Leer>
std::vector<std::exception_ptr> en_paralelo(std::size_t partes, Leer&& leer) {
    std::vector<std::exception_ptr> fallos(partes);
    {
        std::vector<std::jthread> hilos;  // joined when they go, also when one fails to start
        for (std::size_t t = 0; t < partes; ++t) {
            hilos.emplace_back([&, t] {
                try {
                    leer(t);
                } catch (...) {
                    fallos[t] = std::current_exception();
                }
            });
        }
    }
    return fallos;
}

void relanzar_el_primero(const std::vector<std::exception_ptr>& fallos) {
    for (const auto& fallo : fallos)
        if (fallo) std::rethrow_exception(fallo);
}

// Reads the products of every slice's lines in one statement, once each and in the order first
// met, and hands each line its product (each slice on a thread of its own when there are
// several); lines of a product no longer stored are left out.
void dar_productos(std::vector<Venta>& ventas, std::vector<Tramo>& tramos, IProductoRepository& repo) {
    ProductosDeLineas todos;
    std::vector<std::vector<uint32_t>> lugares(tramos.size());
    for (std::size_t t = 0; t < tramos.size(); ++t)
        for (int64_t id : tramos[t].productos.ids()) lugares[t].push_back(todos.anotar(id));
    todos.leer(repo);
    std::vector<uint32_t> siguiente(ventas.size(), 0);  // slices hold different sales
    auto dar = [&](std::size_t t) {
        bool faltan = false;
        for (const Tramo::FilaLinea& fila : tramos[t].filas) {
            VentaDetalle& linea = ventas[fila.venta].items[siguiente[fila.venta]++];
            if (const auto& producto = todos.producto(lugares[t][fila.producto]))
                linea.producto = ProductoCompartido(producto);
            else
                faltan = true;
        }
        // They still hold the empty product.
        if (faltan) {
            const Producto* sin_producto = ProductoCompartido().get();
            for (Venta& venta : tramos[t].ventas)
                std::erase_if(venta.items, [&](const VentaDetalle& l) { return l.producto.get() == sin_producto; });
        }
    };
    if (tramos.size() == 1)
        dar(0);
    else
        relanzar_el_primero(en_paralelo(tramos.size(), dar));
}

// The stored date and id of each sale of a period, in its order, read to bound its slices.
class FechasEnOrden {
  public:
    void agregar(const Sentencia& s, int columna_fecha, int64_t id) {
        sqlite3_stmt* nativa = s.nativa();
        const auto* fecha = reinterpret_cast<const char*>(sqlite3_column_text(nativa, columna_fecha));
        texto_.append(fecha, static_cast<std::size_t>(sqlite3_column_bytes(nativa, columna_fecha)));
        fin_.push_back(texto_.size());
        ids_.push_back(id);
    }
    std::size_t size() const { return ids_.size(); }

    // Places [desde, hasta) of `partes` contiguous slices of about as many sales each, and their
    // limits; a sale is never split, the ids tell ties apart.
    struct Parte {
        std::size_t desde, hasta;
        LimitesTramo limites;
    };
    std::vector<Parte> partes(std::size_t partes) const {
        const std::size_t n = size();
        std::vector<Parte> r;
        for (std::size_t t = 0; t < partes; ++t) {
            const std::size_t desde = n * t / partes;
            const std::size_t hasta = n * (t + 1) / partes;
            r.push_back({desde, hasta, LimitesTramo{fecha(desde), ids_[desde], fecha(hasta - 1), ids_[hasta - 1]}});
        }
        return r;
    }

  private:
    std::string fecha(std::size_t i) const {
        const std::size_t desde = i == 0 ? 0 : fin_[i - 1];
        return texto_.substr(desde, fin_[i] - desde);
    }
    std::string texto_;
    std::vector<std::size_t> fin_;
    std::vector<int64_t> ids_;
};

// The dates and ids of the period's sales in those states, newest first: what the slices'
// bounds are taken from, read on `lector`.
FechasEnOrden fechas_del_periodo(Contexto& lector, const char* estados, InstanteUtc inicio, InstanteUtc fin) {
    FechasEnOrden fechas;
    auto s = lector.preparar(std::string("SELECT fecha, id FROM ventas WHERE estado IN ") + estados +
                             " AND fecha >= ? AND fecha <= ? ORDER BY fecha DESC, id DESC");
    s.vincular_todos(inicio, fin);
    while (s.siguiente()) fechas.agregar(s, 0, s.entero(1));
    return fechas;
}

// How long a parallel read waits for another connection's write lock before it reads on one
// connection instead (which needs no lock).
constexpr int ESPERA_DEL_BLOQUEO_MS = 100;

// Connections from the context's engine whose read transactions see one snapshot, the latest
// commit: while `ctx` holds the write lock no commit can land, so the read transaction each
// starts then sees the same one; each keeps it after the lock goes, until it ends. None when
// another connection keeps the write lock longer than ESPERA_DEL_BLOQUEO_MS.
std::vector<std::unique_ptr<Contexto>> lectores_en_una_instantanea(Contexto& ctx, int conexiones) {
    std::vector<std::unique_ptr<Contexto>> lectores;
    for (int i = 0; i < conexiones; ++i)  // they only read: no clock
        lectores.push_back(std::make_unique<Contexto>(ctx.engine().compartido(), nullptr));
    sqlite3* propia = ctx.conexion().getHandle();
    int espera_habitual = 0;
    {
        auto s = ctx.preparar("PRAGMA busy_timeout");
        if (s.siguiente()) espera_habitual = static_cast<int>(s.entero(0));
    }
    sqlite3_busy_timeout(propia, ESPERA_DEL_BLOQUEO_MS);
    const int rc = sqlite3_exec(propia, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(propia, espera_habitual);
    if ((rc & 0xff) == SQLITE_BUSY) return {};
    if (rc != SQLITE_OK) ctx.fallo(sqlite3_extended_errcode(propia), sqlite3_errmsg(propia));
    try {
        for (auto& lector : lectores) {
            sqlite3* db = lector->conexion().getHandle();
            if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
                lector->fallo(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
            lector->preparar("SELECT 1 FROM ventas LIMIT 1").siguiente();
        }
    } catch (...) {
        ctx.rollback();
        throw;
    }
    ctx.rollback();
    return lectores;
}

// The connections a parallel read uses when none are set.
int conexiones_por_omision() {
    const unsigned hilos = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hilos, 1u, 4u));
}

// Highest row id of the sale's children in `tabla` ("venta_detalle" or "venta_pagos"), 0 if none.
int64_t mayor_id(Contexto& ctx, std::string_view tabla, int64_t venta_id) {
    const std::string sql =
        "SELECT COALESCE(MAX(id), 0) FROM " + std::string(tabla) + " WHERE venta_id = ?";
    auto s = ctx.preparar(sql);
    s.vincular(1, venta_id);
    s.siguiente();
    return s.entero(0);
}

}  // namespace

template <class Vincular>
std::vector<Venta> SqlVentaRepository::leer(const std::string& condicion, Vincular&& vincular) {
    std::vector<Venta> ventas;
    {
        const std::string sql = CABECERA + condicion;
        auto s = ctx_.preparar(sql);
        vincular(s);
        ventas = leer_filas(s, cabecera_de);
    }
    if (ventas.empty()) return ventas;
    std::map<int64_t, Venta*> por_id;
    for (Venta& venta : ventas) por_id.emplace(*venta.id, &venta);

    // Lines and payments of every sale read in one query each, with the same condition.
    const std::string de_las_ventas = " WHERE venta_id IN (SELECT id FROM ventas WHERE " + condicion + ")";
    std::vector<std::pair<int64_t, std::pair<uint32_t, VentaDetalle>>> lineas;
    ProductosDeLineas productos;
    {
        auto s = ctx_.preparar(std::string("SELECT ") + COLUMNAS_LINEA + " FROM venta_detalle" +
                               de_las_ventas + " ORDER BY venta_id, id");
        vincular(s);
        lineas = leer_filas(s, [&](const Sentencia& f) {
            VentaDetalle d;
            completar_linea(f, d);
            return std::pair(f.entero(0), std::pair(productos.anotar(f.entero(2)), std::move(d)));
        });
    }
    productos.leer(productos_);
    for (auto& [venta_id, fila] : lineas) {
        auto& [lugar, linea] = fila;
        const auto& producto = productos.producto(lugar);
        if (!producto) continue;  // product no longer stored: line left out
        linea.producto = ProductoCompartido(producto);
        por_id.at(venta_id)->items.push_back(std::move(linea));
    }

    auto s = ctx_.preparar(std::string("SELECT ") + COLUMNAS_PAGO + " FROM venta_pagos" +
                           de_las_ventas + " ORDER BY venta_id, id");
    vincular(s);
    auto pagos = leer_filas(s, [](const Sentencia& f) { return std::pair(f.entero(0), pago_de(f)); });
    for (auto& [venta_id, pago] : pagos) por_id.at(venta_id)->pagos.push_back(std::move(pago));
    return ventas;
}

std::optional<Venta> SqlVentaRepository::obtener_por_id(int64_t venta_id) {
    return primero(leer("id = ?", [&](Sentencia& s) { s.vincular(1, venta_id); }));
}

std::vector<Venta> SqlVentaRepository::listar_por_caja(int64_t caja_id) {
    return leer("caja_id = ? ORDER BY id", [&](Sentencia& s) { s.vincular(1, caja_id); });
}

std::vector<Venta> SqlVentaRepository::leer_por_periodo(const char* estados,
                                                        std::chrono::year_month_day desde,
                                                        std::chrono::year_month_day hasta) {
    const auto [inicio, fin] = rango_utc(desde, hasta);
    if (auto ventas = leer_por_periodo_en_paralelo(estados, inicio, fin)) return std::move(*ventas);
    std::vector<Venta> ventas;
    {
        auto s = ctx_.preparar(sql_cabeceras(estados, false));
        s.vincular_todos(inicio, fin);
        ventas = leer_filas(s, cabecera_de);
    }
    if (ventas.empty()) return ventas;

    // Lines and payments of those sales, each in one query walked in the sales' order; the
    // products of the lines in between.
    std::vector<Tramo> tramos(1);
    tramos[0].ventas = ventas;
    leer_lineas(ctx_, estados, inicio, fin, tramos[0], ventas.data());
    dar_productos(ventas, tramos, productos_);
    leer_pagos(ctx_, estados, inicio, fin, tramos[0]);
    return ventas;
}

int SqlVentaRepository::conexiones_en_paralelo(const char* estados, InstanteUtc inicio, InstanteUtc fin) {
    const int conexiones = opciones_.conexiones > 0 ? opciones_.conexiones : conexiones_por_omision();
    // Inside a transaction the read must see the context's own changes: it stays on it.
    if (conexiones < 2 || ctx_.en_transaccion()) return 0;
    auto s = ctx_.preparar(std::string("SELECT COUNT(*) FROM (SELECT 1 FROM ventas WHERE estado IN ") + estados +
                           " AND fecha >= ? AND fecha <= ? LIMIT ?)");
    s.vincular_todos(inicio, fin, std::max<int64_t>(opciones_.ventas_en_paralelo, 1));
    s.siguiente();
    return s.entero(0) < opciones_.ventas_en_paralelo ? 0 : conexiones;
}

std::optional<std::vector<Venta>> SqlVentaRepository::leer_por_periodo_en_paralelo(const char* estados,
                                                                                   InstanteUtc inicio,
                                                                                   InstanteUtc fin) {
    const int conexiones = conexiones_en_paralelo(estados, inicio, fin);
    if (conexiones == 0) return std::nullopt;
    const auto lectores = lectores_en_una_instantanea(ctx_, conexiones);
    if (lectores.empty()) return std::nullopt;

    const FechasEnOrden fechas = fechas_del_periodo(*lectores[0], estados, inicio, fin);
    std::vector<Venta> ventas(fechas.size());
    if (ventas.empty()) return ventas;
    const auto partes = fechas.partes(std::min(ventas.size(), static_cast<std::size_t>(conexiones)));
    std::vector<Tramo> tramos(partes.size());
    for (std::size_t t = 0; t < partes.size(); ++t) {
        tramos[t].ventas = std::span<Venta>(ventas).subspan(partes[t].desde, partes[t].hasta - partes[t].desde);
        tramos[t].limites = partes[t].limites;
    }

    // Each reader its slice's headers, lines, then payments. A failure is raised as the
    // one-connection read would meet it first: headers, lines, products, payments, earlier sales
    // first.
    std::vector<std::exception_ptr> fallo_lineas(tramos.size()), fallo_pagos(tramos.size());
    const auto fallo_cabeceras = en_paralelo(tramos.size(), [&](std::size_t t) {
        Contexto& lector = *lectores[t];
        Tramo& tramo = tramos[t];
        {
            auto s = lector.preparar(sql_cabeceras(estados, true));
            vincular_tramo(s, inicio, fin, tramo);
            std::size_t i = 0;
            bool sobra = false;
            while (s.siguiente()) {
                if ((sobra = i == tramo.ventas.size())) break;
                tramo.ventas[i++] = cabecera_de(s);
            }
            // One snapshot gives the same sales to both reads.
            if (sobra || i != tramo.ventas.size())
                throw ErrorBaseDatos("Las ventas del período cambiaron durante la lectura");
        }
        try {
            leer_lineas(lector, estados, inicio, fin, tramo, ventas.data());
        } catch (...) {
            fallo_lineas[t] = std::current_exception();
            return;
        }
        try {
            leer_pagos(lector, estados, inicio, fin, tramo);
            lector.rollback();
        } catch (...) {
            fallo_pagos[t] = std::current_exception();
        }
    });
    relanzar_el_primero(fallo_cabeceras);
    relanzar_el_primero(fallo_lineas);
    dar_productos(ventas, tramos, productos_);
    relanzar_el_primero(fallo_pagos);
    return ventas;
}

std::vector<Venta> SqlVentaRepository::listar_por_periodo(std::chrono::year_month_day desde,
                                                          std::chrono::year_month_day hasta) {
    return leer_por_periodo("('confirmada')", desde, hasta);
}

std::vector<Venta> SqlVentaRepository::listar_por_periodo_todas(std::chrono::year_month_day desde,
                                                                std::chrono::year_month_day hasta) {
    return leer_por_periodo("('confirmada', 'anulada')", desde, hasta);
}

namespace {

// Equal sold lines of the best-seller figures: same product, menu flag and stored quantity, price
// and discount. Values are compared as SQLite holds them (an integer, or the bits of a real), so
// equal keys read as equal decimals; a line holding anything else is never merged.
struct ClaveLinea {
    std::array<uint64_t, 3> valores{};
    uint32_t marca = 0;  // the three storage types and the menu flag
    bool operator==(const ClaveLinea&) const = default;
};

// The key of columns 1 to 3 and 4 (flag) of a sold-line row; none for storage other than numbers.
std::optional<ClaveLinea> clave_de(const Sentencia& s) {
    sqlite3_stmt* nativa = s.nativa();
    ClaveLinea clave;
    for (int i = 0; i < 3; ++i) {
        const int tipo = sqlite3_column_type(nativa, i + 1);
        uint64_t bits = 0;
        if (tipo == SQLITE_INTEGER) {
            bits = static_cast<uint64_t>(sqlite3_column_int64(nativa, i + 1));
        } else if (tipo == SQLITE_FLOAT) {
            const double real = sqlite3_column_double(nativa, i + 1);
            std::memcpy(&bits, &real, sizeof bits);
        } else {
            return std::nullopt;
        }
        clave.valores[static_cast<std::size_t>(i)] = bits;
        clave.marca = clave.marca * 8u + static_cast<uint32_t>(tipo);
    }
    clave.marca = clave.marca * 2u + (s.bandera(4) ? 1u : 0u);
    return clave;
}

// The groups of equal lines met so far, chained per product: products are found by id in a plain
// array (EnteroPorId), then a product's few groups are compared in turn, so a
// walk of a million lines stays in a small, contiguous memory.
class IndiceGrupos {
  public:
    // The group of the product's `clave` and false; or, for a new one, `nuevo` recorded as its
    // group and true.
    std::pair<std::size_t, bool> buscar_o_agregar(int64_t producto_id, const ClaveLinea& clave,
                                                  std::size_t nuevo) {
        int32_t* enlace = &primeros_[producto_id];
        while (*enlace != NINGUNO) {
            Grupo& g = grupos_[static_cast<std::size_t>(*enlace)];
            if (g.clave == clave) return {g.indice, false};
            enlace = &g.siguiente;
        }
        *enlace = static_cast<int32_t>(grupos_.size());
        grupos_.push_back(Grupo{clave, NINGUNO, nuevo});
        return {nuevo, true};
    }

  private:
    static constexpr int32_t NINGUNO = EnteroPorId::NINGUNO;
    struct Grupo {
        ClaveLinea clave;
        int32_t siguiente;
        std::size_t indice;
    };

    EnteroPorId primeros_;
    std::vector<Grupo> grupos_;
};

// Sold lines grouped by equal values in the order first met (see ClaveLinea).
class LineasAgrupadas {
  public:
    // The line of the current row of a sold-lines statement.
    void agregar(const Sentencia& s) {
        const int64_t producto_id = s.entero(0);
        const std::optional<ClaveLinea> clave = clave_de(s);
        // Equal lines are counted on their stored values; only the first of each is read as
        // decimals.
        if (clave && contar(producto_id, *clave, 1)) return;
        lineas_.push_back(LineaVendida{.producto_id = producto_id,
                                       .cantidad = s.decimal(1, 3),
                                       .precio_unitario = s.dinero(2),
                                       .descuento_pct = s.decimal(3, 2),
                                       .incluido_en_menu = s.bandera(4)});
        claves_.push_back(clave);
    }
    // The groups of the lines that follow these, in their order.
    void sumar(LineasAgrupadas&& siguientes) {
        for (std::size_t i = 0; i < siguientes.lineas_.size(); ++i) {
            LineaVendida& linea = siguientes.lineas_[i];
            const std::optional<ClaveLinea>& clave = siguientes.claves_[i];
            if (clave && contar(linea.producto_id, *clave, linea.veces)) continue;
            lineas_.push_back(std::move(linea));
            claves_.push_back(clave);
        }
    }
    std::vector<LineaVendida> lineas() && { return std::move(lineas_); }

  private:
    // Adds `veces` to the group of an equal line met before, if any; else the next line starts one.
    bool contar(int64_t producto_id, const ClaveLinea& clave, int64_t veces) {
        const auto [grupo, nuevo] = indice_.buscar_o_agregar(producto_id, clave, lineas_.size());
        if (!nuevo) lineas_[grupo].veces += veces;
        return !nuevo;
    }
    IndiceGrupos indice_;
    std::vector<LineaVendida> lineas_;
    std::vector<std::optional<ClaveLinea>> claves_;
};

std::string sql_lineas_vendidas(bool en_tramo) {
    return std::string(
               "SELECT d.producto_id, d.cantidad, d.precio_unitario, d.descuento_pct, d.incluido_en_menu"
               " FROM ventas v JOIN venta_detalle d ON d.venta_id = v.id"
               " WHERE v.estado = 'confirmada' AND v.fecha >= ? AND v.fecha <= ?") +
           (en_tramo ? LIMITES_DE_TRAMO_V : "") + " ORDER BY v.fecha DESC, v.id DESC, d.id";
}

}  // namespace

std::vector<LineaVendida> SqlVentaRepository::lineas_vendidas(std::chrono::year_month_day desde,
                                                             std::chrono::year_month_day hasta) {
    const auto [inicio, fin] = rango_utc(desde, hasta);
    LineasAgrupadas agrupadas;
    const int conexiones = conexiones_en_paralelo("('confirmada')", inicio, fin);
    std::vector<std::unique_ptr<Contexto>> lectores;
    if (conexiones > 0) lectores = lectores_en_una_instantanea(ctx_, conexiones);
    if (!lectores.empty()) {
        // Contiguous slices of the period's sales, each grouped on its own connection, then
        // joined in order: a group keeps the place its first line gives it.
        const FechasEnOrden fechas = fechas_del_periodo(*lectores[0], "('confirmada')", inicio, fin);
        const auto partes = fechas.partes(std::min(fechas.size(), static_cast<std::size_t>(conexiones)));
        std::vector<LineasAgrupadas> de_cada(partes.size());
        relanzar_el_primero(en_paralelo(partes.size(), [&](std::size_t t) {
            Contexto& lector = *lectores[t];
            Tramo tramo;
            tramo.limites = partes[t].limites;
            auto s = lector.preparar(sql_lineas_vendidas(true));
            vincular_tramo(s, inicio, fin, tramo);
            while (s.siguiente()) de_cada[t].agregar(s);
            lector.rollback();
        }));
        for (LineasAgrupadas& tramo : de_cada) agrupadas.sumar(std::move(tramo));
    } else {
        auto s = ctx_.preparar(sql_lineas_vendidas(false));
        s.vincular_todos(inicio, fin);
        while (s.siguiente()) agrupadas.agregar(s);
    }
    std::vector<LineaVendida> lineas = std::move(agrupadas).lineas();
    if (lineas.empty()) return lineas;

    // The names of the products met, in one query; lines of a product no longer stored go.
    std::vector<int64_t> ids;
    std::unordered_map<int64_t, std::optional<std::string>> nombres;
    for (const LineaVendida& l : lineas)
        if (nombres.emplace(l.producto_id, std::nullopt).second) ids.push_back(l.producto_id);
    auto s = ctx_.preparar(
        "SELECT id, nombre FROM productos WHERE id IN (SELECT value FROM json_each(?))");
    s.vincular(1, lista_json(ids));
    while (s.siguiente()) nombres[s.entero(0)] = s.texto(1);
    std::erase_if(lineas, [&](const LineaVendida& l) { return !nombres[l.producto_id]; });
    for (LineaVendida& l : lineas) l.producto_nombre = *nombres[l.producto_id];
    return lineas;
}

namespace {

// The sales report's figures of each sale: its header, the number of its invoice record, and the
// exact sum of its lines' subtotals (lines of a product no longer stored left out).
constexpr const char* RESUMEN =
    "SELECT v.id, v.numero, v.tipo_comprobante, v.fecha, v.cliente_id, v.mozo_id, v.descuento,"
    " (SELECT f.numero FROM facturas f WHERE f.venta_id = v.id),"
    " (SELECT varnel_subtotales(d.cantidad, d.precio_unitario, d.descuento_pct, d.incluido_en_menu)"
    "  FROM venta_detalle d WHERE d.venta_id = v.id AND d.producto_id IN (SELECT id FROM productos))"
    " FROM ventas v WHERE v.estado = 'confirmada' AND ";
constexpr const char* FORMAS_DE_LOS_PAGOS =
    "SELECT p.venta_id, p.forma_pago_id FROM ventas v JOIN venta_pagos p ON p.venta_id = v.id"
    " WHERE v.estado = 'confirmada' AND ";
constexpr const char* NUEVAS_PRIMERO = " ORDER BY v.fecha DESC, v.id DESC";

// The summaries of the confirmed sales that `condicion` (on the sales table "v") selects, newest
// first, read on `ctx`; `vincular` binds its values from the first parameter.
template <class Vincular>
std::vector<VentaResumida> resumir(Contexto& ctx, const std::string& condicion, Vincular&& vincular) {
    std::vector<VentaResumida> ventas;
    {
        auto s = ctx.preparar(RESUMEN + condicion + NUEVAS_PRIMERO);
        vincular(s);
        ventas = leer_filas(s, [](const Sentencia& f) {
            VentaResumida v;
            v.venta_id = f.entero(0);
            v.tipo_comprobante = f.enumerado<TipoComprobante>(2);
            v.numero_comprobante = f.entero(1);
            if (v.tipo_comprobante != TipoComprobante::TICKET && !f.es_nulo(7)) v.numero_comprobante = f.entero(7);
            v.fecha = f.instante(3);
            v.cliente_id = f.entero_opcional(4);
            v.mozo_id = f.entero_opcional(5);
            v.total = Dinero(suma_exacta(f, 8, 2)) - f.dinero(6);
            return v;
        });
    }
    if (ventas.empty()) return ventas;
    // The payments come in the sales' order, each sale's in their own.
    auto s = ctx.preparar(FORMAS_DE_LOS_PAGOS + condicion + NUEVAS_PRIMERO + ", p.id");
    vincular(s);
    std::size_t i = 0;
    std::unordered_map<int64_t, std::size_t> lugares;
    while (s.siguiente()) {
        const int64_t venta_id = s.entero(0);
        if (ventas[i].venta_id != venta_id) {
            if (i + 1 < ventas.size() && ventas[i + 1].venta_id == venta_id) {
                ++i;
            } else {
                // A sale committed between the two reads: found by id, or left out.
                if (lugares.empty())
                    for (std::size_t k = 0; k < ventas.size(); ++k) lugares.emplace(ventas[k].venta_id, k);
                const auto it = lugares.find(venta_id);
                if (it == lugares.end()) continue;
                i = it->second;
            }
        }
        ventas[i].formas_pago_ids.push_back(s.entero(1));
    }
    return ventas;
}

}  // namespace

std::vector<VentaResumida> SqlVentaRepository::resumir_por_periodo(std::chrono::year_month_day desde,
                                                                   std::chrono::year_month_day hasta) {
    const auto [inicio, fin] = rango_utc(desde, hasta);
    const int conexiones = conexiones_en_paralelo("('confirmada')", inicio, fin);
    std::vector<std::unique_ptr<Contexto>> lectores;
    if (conexiones > 0) lectores = lectores_en_una_instantanea(ctx_, conexiones);
    if (lectores.empty())
        return resumir(ctx_, "v.fecha >= ? AND v.fecha <= ?", [&](Sentencia& s) { s.vincular_todos(inicio, fin); });
    // Contiguous slices of the period's sales, each on its own connection, joined in order.
    const FechasEnOrden fechas = fechas_del_periodo(*lectores[0], "('confirmada')", inicio, fin);
    const auto partes = fechas.partes(std::min(fechas.size(), static_cast<std::size_t>(conexiones)));
    std::vector<std::vector<VentaResumida>> de_cada(partes.size());
    relanzar_el_primero(en_paralelo(partes.size(), [&](std::size_t t) {
        Tramo tramo;
        tramo.limites = partes[t].limites;
        de_cada[t] = resumir(*lectores[t], std::string("v.fecha >= ? AND v.fecha <= ?") + LIMITES_DE_TRAMO_V,
                             [&](Sentencia& s) { vincular_tramo(s, inicio, fin, tramo); });
        lectores[t]->rollback();
    }));
    std::vector<VentaResumida> ventas;
    ventas.reserve(fechas.size());
    for (auto& tramo : de_cada) std::move(tramo.begin(), tramo.end(), std::back_inserter(ventas));
    return ventas;
}

std::vector<VentaResumida> SqlVentaRepository::resumir_por_caja(int64_t caja_id) {
    return resumir(ctx_, "v.caja_id = ?", [&](Sentencia& s) { s.vincular(1, caja_id); });
}

std::vector<TotalComprobante> SqlVentaRepository::totales_por_comprobante(int64_t caja_id) {
    auto s = ctx_.preparar(
        "SELECT tipo_comprobante, CAST(SUM(total) AS TEXT) FROM ventas"
        " WHERE caja_id = ? AND estado = 'confirmada'"
        " GROUP BY tipo_comprobante ORDER BY tipo_comprobante");
    s.vincular(1, caja_id);
    return leer_filas(s, [](const Sentencia& f) {
        return TotalComprobante{f.enumerado<TipoComprobante>(0), Decimal::parse(f.texto(1))};
    });
}

TotalesPeriodo SqlVentaRepository::totales_por_periodo(std::chrono::year_month_day desde,
                                                       std::chrono::year_month_day hasta) {
    const auto [inicio, fin] = rango_utc(desde, hasta);
    auto s = ctx_.preparar(
        "SELECT CAST(COALESCE(SUM(total), 0) AS TEXT), COUNT(*) FROM ventas"
        " WHERE estado = 'confirmada' AND fecha >= ? AND fecha <= ?");
    s.vincular_todos(inicio, fin);
    s.siguiente();
    return TotalesPeriodo{Decimal::parse(s.texto(0)), s.entero(1)};
}

std::optional<Venta> SqlVentaRepository::obtener_comanda_abierta(int mesa_numero) {
    return primero(leer(
        std::string("mesa_numero = ? AND estado IN ") + ESTADOS_ABIERTOS + " ORDER BY id LIMIT 1",
        [&](Sentencia& s) { s.vincular(1, mesa_numero); }));
}

std::vector<Venta> SqlVentaRepository::listar_comandas_abiertas() {
    return leer(std::string("mesa_numero IS NOT NULL AND estado IN ") + ESTADOS_ABIERTOS +
                    " ORDER BY mesa_numero, id",
                [](Sentencia&) {});
}

std::optional<EstadoVenta> SqlVentaRepository::estado_guardado(int64_t venta_id) {
    auto s = ctx_.preparar("SELECT estado FROM ventas WHERE id = ?");
    s.vincular(1, venta_id);
    if (!s.siguiente()) return std::nullopt;
    return s.enumerado<EstadoVenta>(0);
}

void SqlVentaRepository::eliminar_comanda(int64_t venta_id) {
    ctx_.iniciar_escritura();
    if (estado_guardado(venta_id) != EstadoVenta::BORRADOR) return;
    ctx_.preparar("DELETE FROM venta_detalle WHERE venta_id = ?").vincular(1, venta_id).ejecutar();
    ctx_.preparar("DELETE FROM venta_pagos WHERE venta_id = ?").vincular(1, venta_id).ejecutar();
    ctx_.preparar("DELETE FROM ventas WHERE id = ?").vincular(1, venta_id).ejecutar();
}

bool SqlVentaRepository::existe_pago_con_referencia(const std::string& referencia) {
    auto s = ctx_.preparar("SELECT 1 FROM venta_pagos WHERE referencia = ? LIMIT 1");
    s.vincular(1, referencia);
    return s.siguiente();
}

Venta SqlVentaRepository::insertar(const Venta& v) {
    // Computed first: an invalid discount or VAT rate refuses the save before any write.
    const NetoIva neto_iva = v.calcular_neto_y_iva();
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar(
            "INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, cliente_id,"
            " caja_id, fecha, subtotal, descuento, impuestos, total, condicion_venta, estado,"
            " motivo_anulacion, mesa_numero, abierta_en, mozo_id, nota_mesa, creado_en,"
            " actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .vincular_todos(v.numero, v.tipo_comprobante, v.punto_venta, v.usuario_id, v.cliente_id,
                        v.caja_id, ahora, neto_iva.neto.monto(), v.descuento.monto(),
                        neto_iva.iva.monto(), v.calcular_total().monto(), v.condicion_venta,
                        v.estado, v.motivo_anulacion, v.mesa_numero, v.abierta_en, v.mozo_id,
                        v.nota_mesa, ahora, ahora)
        .ejecutar();
    const int64_t id = ctx_.ultimo_id();
    // The sale number is the row id.
    ctx_.preparar("UPDATE ventas SET numero = id WHERE id = ?").vincular(1, id).ejecutar();
    const IdsEscritos escritos = escribir_lineas_y_pagos(id, v);

    Venta cabecera = v;
    cabecera.id = id;
    cabecera.numero = id;
    cabecera.fecha = ahora;
    cabecera.descuento = almacenado::dinero(v.descuento);
    cabecera.motivo_anulacion = almacenado::texto(v.motivo_anulacion);
    cabecera.nota_mesa = almacenado::texto(v.nota_mesa);
    return como_guardada(std::move(cabecera), v, escritos);
}

// The sale as reading it back would give it, from its stored header and the lines and payments
// just inserted from `v`: only the line products are read (they are stored elsewhere).
Venta SqlVentaRepository::como_guardada(Venta cabecera, const Venta& v, const IdsEscritos& escritos) {
    cabecera.items.clear();
    cabecera.pagos.clear();
    // The lines' products in one read.
    std::vector<int64_t> ids;
    ids.reserve(v.items.size());
    for (const VentaDetalle& d : v.items) ids.push_back(d.producto->id.value_or(0));
    // Lines of one product share it, as a read gives them.
    std::unordered_map<int64_t, ProductoCompartido> productos;
    for (Producto& p : productos_.obtener_por_ids(ids)) {
        const int64_t id = *p.id;
        productos.emplace(id, std::move(p));
    }
    for (size_t i = 0; i < v.items.size(); ++i) {
        VentaDetalle d = v.items[i];
        const auto encontrado = productos.find(d.producto->id.value_or(0));
        if (encontrado == productos.end()) continue;  // as a read leaves it out
        d.producto = encontrado->second;
        d.id = escritos.lineas[i];
        d.cantidad = almacenado::decimal(d.cantidad, 3);
        d.precio_unitario = almacenado::dinero(d.precio_unitario);
        d.descuento_pct = almacenado::decimal(d.descuento_pct, 2);
        d.alicuota_iva = almacenado::decimal(d.alicuota_iva, 2);
        d.nota = almacenado::texto(d.nota);
        d.cantidad_enviada = almacenado::decimal(d.cantidad_enviada, 3);
        cabecera.items.push_back(std::move(d));
    }
    for (size_t i = 0; i < v.pagos.size(); ++i) {
        Pago p = v.pagos[i];
        p.id = escritos.pagos[i];
        p.monto = almacenado::dinero(p.monto);
        p.referencia = almacenado::texto(p.referencia);
        p.coeficiente_aplicado = almacenado::decimal(p.coeficiente_aplicado, 4);
        cabecera.pagos.push_back(std::move(p));
    }
    return cabecera;
}

Venta SqlVentaRepository::reescribir(int64_t venta_id, const Venta& v, bool fechar) {
    const NetoIva neto_iva = v.calcular_neto_y_iva();
    const InstanteUtc ahora = ctx_.ahora_utc();
    ctx_.preparar(
            "UPDATE ventas SET cliente_id = ?, tipo_comprobante = ?, caja_id = ?, subtotal = ?,"
            " impuestos = ?, descuento = ?, total = ?, condicion_venta = ?, estado = ?,"
            " motivo_anulacion = ?, mesa_numero = ?, abierta_en = ?, mozo_id = ?, nota_mesa = ?,"
            " actualizado_en = ? WHERE id = ?")
        .vincular_todos(v.cliente_id, v.tipo_comprobante, v.caja_id, neto_iva.neto.monto(),
                        neto_iva.iva.monto(), v.descuento.monto(), v.calcular_total().monto(),
                        v.condicion_venta, v.estado, v.motivo_anulacion, v.mesa_numero,
                        v.abierta_en, v.mozo_id, v.nota_mesa, ahora, venta_id)
        .ejecutar();
    if (fechar) {
        // The moment a table order is collected becomes its sale date.
        ctx_.preparar("UPDATE ventas SET fecha = ? WHERE id = ?")
            .vincular_todos(ahora, venta_id)
            .ejecutar();
    }
    // The new rows go in before the old ones go out, so they always take fresh ids.
    const int64_t ultima_linea = mayor_id(ctx_, "venta_detalle", venta_id);
    const int64_t ultimo_pago = mayor_id(ctx_, "venta_pagos", venta_id);
    const IdsEscritos escritos = escribir_lineas_y_pagos(venta_id, v);
    ctx_.preparar("DELETE FROM venta_detalle WHERE venta_id = ? AND id <= ?")
        .vincular_todos(venta_id, ultima_linea)
        .ejecutar();
    ctx_.preparar("DELETE FROM venta_pagos WHERE venta_id = ? AND id <= ?")
        .vincular_todos(venta_id, ultimo_pago)
        .ejecutar();
    // The header keeps columns this update does not write (number, date, user): read it.
    auto s = ctx_.preparar(std::string(CABECERA) + "id = ?");
    s.vincular(1, venta_id);
    auto cabecera = leer_fila(s, cabecera_de);
    return como_guardada(releido(std::move(cabecera), ENTIDAD, venta_id, " después de guardarla"), v, escritos);
}

SqlVentaRepository::IdsEscritos SqlVentaRepository::escribir_lineas_y_pagos(int64_t venta_id, const Venta& v) {
    IdsEscritos escritos;
    escritos.lineas = insertar_en_lote(
        ctx_,
        "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario,"
        " descuento_pct, alicuota_iva, subtotal, nota, agregado_en, cantidad_enviada,"
        " mesa_origen, incluido_en_menu)",
        12, v.items.size(), [&](Sentencia& s, int desde, std::size_t i) {
            const VentaDetalle& d = v.items[i];
            s.vincular_desde(desde, venta_id, d.producto->id, d.cantidad, d.precio_unitario.monto(),
                             d.descuento_pct, d.alicuota_iva, d.subtotal().monto(), d.nota,
                             d.agregado_en, d.cantidad_enviada, d.mesa_origen, d.incluido_en_menu);
        });
    escritos.pagos = insertar_en_lote(
        ctx_,
        "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto, referencia, cuotas,"
        " coeficiente_aplicado)",
        6, v.pagos.size(), [&](Sentencia& s, int desde, std::size_t i) {
            const Pago& p = v.pagos[i];
            s.vincular_desde(desde, venta_id, p.forma_pago_id, p.monto.monto(), p.referencia,
                             p.cuotas, p.coeficiente_aplicado);
        });
    return escritos;
}

Venta SqlVentaRepository::releer(int64_t venta_id) {
    return releido(obtener_por_id(venta_id), ENTIDAD, venta_id, " después de guardarla");
}

Venta SqlVentaRepository::guardar(const Venta& venta) {
    // New sales are not marked: the sync takes them by ascending id.
    if (!venta.id) return insertar(venta);
    const int64_t id = *venta.id;
    ctx_.iniciar_escritura();
    const std::optional<EstadoVenta> guardado = estado_guardado(id);
    if (!guardado) throw RegistroInexistente(ENTIDAD, id);

    if (Venta::es_estado_abierto(*guardado)) {
        Venta guardada = reescribir(id, venta, venta.estado == EstadoVenta::CONFIRMADA);
        pendientes_store::marcar(ctx_, ENTIDAD_SYNC, id);
        return guardada;
    }
    // A closed sale keeps its lines, payments, amounts, voucher and date: those are read.
    ctx_.preparar(
            "UPDATE ventas SET estado = ?, motivo_anulacion = ?, actualizado_en = ?"
            " WHERE id = ?")
        .vincular_todos(venta.estado, venta.motivo_anulacion, ctx_.ahora_utc(), id)
        .ejecutar();
    pendientes_store::marcar(ctx_, ENTIDAD_SYNC, id);
    return releer(id);
}

Venta SqlVentaRepository::actualizar_comprobante(int64_t venta_id, TipoComprobante tipo_comprobante,
                                                 std::optional<int64_t> cliente_id) {
    const bool existe =
        ctx_.preparar(
                "UPDATE ventas SET tipo_comprobante = ?, cliente_id = ?, actualizado_en = ?"
                " WHERE id = ?")
            .vincular_todos(tipo_comprobante, cliente_id, ctx_.ahora_utc(), venta_id)
            .ejecutar() == 1;
    if (!existe) throw RegistroInexistente(ENTIDAD, venta_id);
    pendientes_store::marcar(ctx_, ENTIDAD_SYNC, venta_id);
    return releer(venta_id);
}

}  // namespace varnel
