/*
 * Carries products to and from a spreadsheet, each operation behind the same permission check.
 * Export loads the rubros, brands and suppliers once into maps by id and turns each product into a
 * row of column and value pairs. Import reads the whole sheet first, then gives each row a
 * savepoint, resolves its names to ids through an in-memory catalogue shared by all the rows, and
 * creates or updates the product found by internal code. Catalogue and transaction have to move
 * together: when a row is undone, the keys it added must be forgotten too, or later rows would use
 * ids of records that were rolled back.
 */
#include "services/importador_productos_service.h"

#include <exception>
#include <map>
#include <string>

#include <spdlog/spdlog.h>

#include "domain/entities/marca.h"
#include "domain/entities/proveedor.h"
#include "domain/entities/rubro.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/precision_numerica.h"
#include "domain/permisos/permisos.h"
#include "domain/texto.h"

namespace varnel {

namespace {

// Used both when loading the catalogue and when looking a cell up, so " Bebidas " and "BEBIDAS"
// meet under "bebidas". Changing it on one side only would create duplicates.
std::string clave(const std::string& nombre) { return minusculas(recortar(nombre)); }

// An absent cell and a blank one count the same. A returned text is trimmed and never blank, so
// callers can store it as a name directly.
std::optional<std::string> dado(const std::optional<std::string>& texto) {
    if (!texto || es_blanco(*texto)) return std::nullopt;
    return recortar(*texto);
}

std::string si_no(bool valor) { return valor ? "S" : "N"; }

}  // namespace

// Keys: name trimmed and in small letters (rubros with their parent). Only active records are
// known; a name matching only an inactive one is created again.
class _CatalogoEnMemoria {
  public:
    // Reads the three lists once, so a row costs a query here only when it brings a new name.
    // Every listed record must carry an id, since it is dereferenced unchecked.
    _CatalogoEnMemoria(IRubroRepository& rubros, IMarcaRepository& marcas,
                       IProveedorRepository& proveedores)
        : rubros_repo_(rubros), marcas_repo_(marcas), proveedores_repo_(proveedores) {
        // The parent id is part of the key, which keeps equal names under different parents apart.
        // If two active records share a key, the one listed last wins.
        for (const auto& r : rubros.listar_activos())
            rubros_[{r.padre_id, clave(r.nombre)}] = *r.id;
        for (const auto& m : marcas.listar_activos()) marcas_[clave(m.nombre)] = *m.id;
        for (const auto& p : proveedores.listar_activos())
            proveedores_[clave(p.razon_social)] = *p.id;
    }

    // Has to run before the first lookup of each row. Otherwise undoing a bad row would also drop
    // keys added by earlier rows, whose records are still in the transaction.
    void iniciar_fila() { deshacer_.clear(); }

    // Forgets exactly the keys the current row added.
    void deshacer_fila() {
        for (auto it = deshacer_.rbegin(); it != deshacer_.rend(); ++it) (*it)();
        deshacer_.clear();
    }

    // "Familia" is a root rubro, "Rubro" hangs from it (or from the root when Familia is empty).
    std::optional<int64_t> rubro(const std::optional<std::string>& familia,
                                 const std::optional<std::string>& rubro) {
        // With Familia "Bebidas" and Rubro "Gaseosas", the first search is for (none, "bebidas");
        // if that gives 7, the second is for (7, "gaseosas"), and the product gets the second id.
        // With Familia alone it gets 7, and with both cells blank no rubro at all.
        std::optional<int64_t> familia_id;
        if (const auto f = dado(familia))
            familia_id = buscar_o_crear(rubros_, {std::nullopt, clave(*f)}, [&] {
                Rubro nuevo;
                // The stored name keeps the capitals of the sheet; only the lookup key is in small
                // letters.
                nuevo.nombre = *f;
                return *rubros_repo_.guardar(nuevo).id;
            });
        if (const auto r = dado(rubro))
            return buscar_o_crear(rubros_, {familia_id, clave(*r)}, [&] {
                Rubro nuevo;
                nuevo.nombre = *r;
                nuevo.padre_id = familia_id;
                return *rubros_repo_.guardar(nuevo).id;
            });
        return familia_id;
    }

    std::optional<int64_t> marca(const std::optional<std::string>& nombre) {
        const auto n = dado(nombre);
        if (!n) return std::nullopt;
        return buscar_o_crear(marcas_, clave(*n), [&] {
            Marca nueva;
            nueva.nombre = *n;
            return *marcas_repo_.guardar(nueva).id;
        });
    }

    std::optional<int64_t> proveedor(const std::optional<std::string>& razon_social) {
        const auto n = dado(razon_social);
        if (!n) return std::nullopt;
        return buscar_o_crear(proveedores_, clave(*n), [&] {
            Proveedor nuevo;
            nuevo.razon_social = *n;
            return *proveedores_repo_.guardar(nuevo).id;
        });
    }

  private:
    // Returns the known id, or runs `crear` and remembers its result. The key is added only after
    // `crear` has returned, so a repository that throws leaves the map as it was.
    template <class Mapa, class Crear>
    int64_t buscar_o_crear(Mapa& mapa, const typename Mapa::key_type& k, Crear&& crear) {
        if (const auto it = mapa.find(k); it != mapa.end()) return it->second;
        const int64_t id = crear();
        mapa.emplace(k, id);
        // The key is copied because `k` may refer to a temporary of the caller, while the map is a
        // member and outlives the closure.
        deshacer_.push_back([&mapa, k] { mapa.erase(k); });
        return id;
    }

    IRubroRepository& rubros_repo_;
    IMarcaRepository& marcas_repo_;
    IProveedorRepository& proveedores_repo_;
    std::map<std::pair<std::optional<int64_t>, std::string>, int64_t> rubros_;
    std::map<std::string, int64_t> marcas_;
    std::map<std::string, int64_t> proveedores_;
    // One closure for each key added since `iniciar_fila`; they hold references to the maps above.
    std::vector<std::function<void()>> deshacer_;
};

// Every rubro, brand and supplier by id, active or not.
struct ImportadorProductosService::Nombres {
    // Kept whole, unlike the other two, because the export needs `padre_id` to find the family.
    std::map<int64_t, Rubro> rubros;
    std::map<int64_t, std::string> marcas;
    std::map<int64_t, std::string> proveedores;
};

ImportadorProductosService::ImportadorProductosService(
    IProductoRepository& producto_repo, IRubroRepository& rubro_repo, IMarcaRepository& marca_repo,
    IProveedorRepository& proveedor_repo, IProductosExcelReader& excel_reader,
    IProductosExcelWriter& excel_writer, Autorizador& autorizador, IUnitOfWork& unit_of_work)
    : productos_(producto_repo),
      rubros_(rubro_repo),
      marcas_(marca_repo),
      proveedores_(proveedor_repo),
      reader_(excel_reader),
      writer_(excel_writer),
      autorizador_(autorizador),
      uow_(unit_of_work) {}

void ImportadorProductosService::descargar_plantilla(const std::string& ruta,
                                                     const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_IMPORTAR);
    writer_.generar_plantilla(ruta);
}

void ImportadorProductosService::exportar_a_excel(const std::string& ruta,
                                                  const std::vector<Producto>& productos,
                                                  const Usuario& usuario) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_IMPORTAR);
    Nombres nombres;
    // Inactive records are loaded as well, so a product still tied to one is exported with its
    // name and not with an empty cell.
    for (auto& r : rubros_.listar_todos()) nombres.rubros.emplace(*r.id, std::move(r));
    for (const auto& m : marcas_.listar_todos()) nombres.marcas.emplace(*m.id, m.nombre);
    for (const auto& p : proveedores_.listar_todos())
        nombres.proveedores.emplace(*p.id, p.razon_social);
    std::vector<FilaExcel> filas;
    filas.reserve(productos.size());
    for (const auto& p : productos) filas.push_back(_fila_exportacion(p, nombres));
    writer_.exportar_productos(ruta, filas);
}

// Reverse of the catalogue's `rubro`: a root rubro fills Familia and leaves Rubro empty, a child
// gives its parent's name and its own. Only the direct parent is looked at. A rubro missing from
// the map leaves both cells empty, a missing parent only the first.
std::pair<std::string, std::string> ImportadorProductosService::_familia_y_rubro(
    const Producto& producto, const Nombres& nombres) {
    if (!producto.rubro_id) return {"", ""};
    const auto it = nombres.rubros.find(*producto.rubro_id);
    if (it == nombres.rubros.end()) return {"", ""};
    const Rubro& rubro = it->second;
    if (!rubro.padre_id) return {rubro.nombre, ""};
    const auto padre = nombres.rubros.find(*rubro.padre_id);
    return {padre == nombres.rubros.end() ? "" : padre->second.nombre, rubro.nombre};
}

FilaExcel ImportadorProductosService::_fila_exportacion(const Producto& producto,
                                                        const Nombres& nombres) {
    // No id and an id missing from the map both give an empty cell, so one lost reference does not
    // stop the export.
    auto nombre_de = [](const std::map<int64_t, std::string>& mapa,
                        const std::optional<int64_t>& id) {
        if (!id) return std::string();
        const auto it = mapa.find(*id);
        return it == mapa.end() ? std::string() : it->second;
    };
    auto [familia, rubro] = _familia_y_rubro(producto, nombres);
    return FilaExcel{
        {"*Codigo", producto.codigo_interno},
        {"*Descripcion", producto.nombre},
        {"Codigo de Barras", producto.codigo_barras.value_or("")},
        {"Codigo de Barras 2", producto.codigo_barras_2.value_or("")},
        {"Codigo de Barras 3", producto.codigo_barras_3.value_or("")},
        {"Familia", std::move(familia)},
        {"Rubro", std::move(rubro)},
        {"Marca", nombre_de(nombres.marcas, producto.marca_id)},
        {"Proveedor", nombre_de(nombres.proveedores, producto.proveedor_id)},
        {"*Costo", producto.precio_costo.monto().cuantizar(2)},
        {"*Precio de Venta", producto.precio_venta.monto().cuantizar(2)},
        {"Stock Minimo", producto.stock_minimo},
        {"IVA", producto.alicuota_iva},
        {"Tope de Descuento", producto.tope_descuento},
        {"Pesable", si_no(producto.es_pesable)},
        {"Activo", si_no(producto.activo)},
    };
}

ResultadoImportacionProductos ImportadorProductosService::importar_desde_excel(
    const std::string& ruta, const Usuario& usuario, const Progreso& on_progreso) {
    autorizador_.requiere(usuario, permisos::PRODUCTOS_IMPORTAR);
    // Read before any transaction work, so a sheet that cannot be read throws with nothing to roll
    // back.
    const auto filas = reader_.leer(ruta);
    _CatalogoEnMemoria catalogo(rubros_, marcas_, proveedores_);
    ResultadoImportacionProductos resultado;
    const int total = static_cast<int>(filas.size());
    // Rows stored in the open transaction, and the sheet row where that transaction began.
    int pendientes = 0;
    int desde_fila = 0;
    // The open transaction ended without its rows: they are not in the base.
    auto perdida = [&](const std::string& causa, std::exception_ptr origen) {
        return DomainError("No se pudo guardar la importación desde la fila " +
                               std::to_string(desde_fila) + ": " + causa,
                           std::move(origen));
    };
    try {
        for (int i = 0; i < total; ++i) {
            const auto& fila = filas[static_cast<std::size_t>(i)];
            // Moves on while nothing is pending, so it names the first row that could be lost. If
            // rows 2 and 3 are refused and 4 is stored, it stays at 4 until the next commit.
            if (pendientes == 0) desde_fila = fila.numero_fila;
            // Rows already counted as imported depend on the open transaction. If it is gone,
            // going on would report rows that were never saved.
            if (pendientes > 0 && !uow_.en_transaccion())
                throw perdida("la transacción terminó fuera de la importación", nullptr);
            catalogo.iniciar_fila();
            std::optional<std::string> error;  // the row's failure, when it failed
            std::exception_ptr origen;
            // Starts true because a savepoint that could not be opened leaves nothing of this row
            // to undo.
            bool deshecha = true;
            try {
                // One savepoint per row: a bad row is undone alone, the rows before it in the
                // same transaction stay.
                PuntoDeGuardado punto(uow_);
                try {
                    const bool creado = _importar_fila(fila, catalogo);
                    // Released before anything is counted, so a failing release is treated as a
                    // failure of the row and the counters stay right.
                    punto.liberar();
                    ++(creado ? resultado.creados : resultado.actualizados);
                    ++pendientes;
                } catch (const std::exception& e) {
                    error = e.what();
                    origen = std::current_exception();
                    // A failed undo is only noted here; whether the import can go on is decided
                    // below, once the state of the transaction is known.
                    try {
                        punto.deshacer();
                    } catch (const std::exception&) {
                        deshecha = false;
                    }
                }
            } catch (const std::exception& e) {  // the savepoint could not be opened
                error = e.what();
                origen = std::current_exception();
            }
            if (error) {
                // A row undone alone, or a transaction SQLite ended that held only this row.
                const bool solo_la_fila =
                    uow_.en_transaccion() ? deshecha : pendientes == 0;
                if (!solo_la_fila) throw perdida(*error, origen);
                // The rubros, brands and suppliers this row created went away with the savepoint,
                // so their keys must go before the next row looks them up.
                catalogo.deshacer_fila();
                resultado.errores.push_back({fila.numero_fila, fila.codigo_interno, *error});
                spdlog::warn("Importación de productos: error en fila {} (código {}): {}",
                             fila.numero_fila, fila.codigo_interno, *error);
            }
            // With 1200 good rows this commits after 500, 1000 and 1200. On the last row the open
            // transaction is tested and not `pendientes`, so it is closed even when that row was
            // refused.
            if (pendientes >= FILAS_POR_TRANSACCION || (i + 1 == total && uow_.en_transaccion())) {
                try {
                    uow_.commit();
                } catch (const std::exception& e) {
                    throw perdida(e.what(), std::current_exception());
                }
                pendientes = 0;
            }
            // Called for refused rows too. An exception from the callback ends the import through
            // the outer catch, and the rows not yet committed are rolled back.
            if (on_progreso) on_progreso(i + 1, total);
        }
    } catch (...) {
        // Rows not yet committed are not reported as imported, so they are not kept either.
        try {
            uow_.rollback();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the failure above is the one to report
        }
        throw;
    }
    return resultado;
}

// Checks the cells before touching the catalogue, so a row refused by these checks creates no
// rubro, brand or supplier. Any exception from here makes the caller undo the row and record the
// message.
bool ImportadorProductosService::_importar_fila(const FilaProductoExcel& fila,
                                                _CatalogoEnMemoria& catalogo) {
    if (es_blanco(fila.codigo_interno) || es_blanco(fila.nombre))
        throw DatosInvalidosError("Código o descripción vacíos");
    if (!fila.costo || !fila.precio_venta)
        throw DatosInvalidosError("Costo o precio de venta vacíos o inválidos");
    // Both ends are accepted: 0 and 100 pass, 100.01 is refused.
    if (fila.tope_descuento < Decimal(0) || fila.tope_descuento > Decimal(100))
        throw DatosInvalidosError("El tope de descuento debe estar entre 0 y 100");
    if (!es_alicuota_iva_valida(fila.alicuota_iva))
        throw DatosInvalidosError("Seleccioná una alícuota de IVA válida.");
    exigir_decimal(*fila.costo, PRECISION_MONTO, "El costo");
    exigir_decimal(*fila.precio_venta, PRECISION_MONTO, "El precio de venta");
    exigir_decimal(fila.stock_minimo, PRECISION_CANTIDAD, "El stock mínimo");

    const auto rubro_id = catalogo.rubro(fila.familia, fila.rubro);
    const auto marca_id = catalogo.marca(fila.marca);
    const auto proveedor_id = catalogo.proveedor(fila.proveedor);

    const auto existente = productos_.obtener_por_codigo_interno(fila.codigo_interno);
    Producto p;
    // An update starts from the stored product, so what the sheet does not carry, such as
    // `stock_actual`, is kept. A new product starts with stock zero.
    if (existente) {
        p = *existente;
    } else {
        p.codigo_interno = fila.codigo_interno;
        p.stock_actual = Decimal(0);
    }
    p.nombre = fila.nombre;
    // A blank cell clears the stored value: barcodes, rubro, brand and supplier are all
    // overwritten with nothing when the row leaves them empty.
    p.codigo_barras = dado(fila.codigo_barras);
    p.codigo_barras_2 = dado(fila.codigo_barras_2);
    p.codigo_barras_3 = dado(fila.codigo_barras_3);
    p.precio_venta = Dinero(*fila.precio_venta);
    p.precio_costo = Dinero(*fila.costo);
    p.alicuota_iva = fila.alicuota_iva.cuantizar(2);
    p.es_pesable = fila.es_pesable;
    p.stock_minimo = fila.stock_minimo;
    p.activo = fila.activo;
    p.tope_descuento = fila.tope_descuento;
    p.rubro_id = rubro_id;
    p.marca_id = marca_id;
    p.proveedor_id = proveedor_id;
    productos_.guardar(p);
    return !existente;
}

}  // namespace varnel
