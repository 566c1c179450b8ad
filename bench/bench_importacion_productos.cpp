// The product spreadsheet on a 10,000-row file written by the export: reading it beside a bare
// reader on libzip and pugixml (unpack, parse, walk the cells and read their text), and importing
// it into a fresh data base beside a careful bulk import on the raw SQLite API: the same look-ups
// and inserts with the same values, on SQLite's own file system with its default checkpointing and
// the engine's durability (synchronous=FULL), in one transaction for the whole file with a
// savepoint per row (a failed row is undone alone).
#include <benchmark/benchmark.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "carpeta_bench.h"
#include "medicion.h"
#include "productos_crudos.h"
#include "traza_sql.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/autorizacion.h"
#include "services/importador_productos_service.h"

namespace {

using namespace varnel;

constexpr int FILAS = 10000;

// 20 families of 5 rubros each, 25 brands, 10 suppliers; every column filled.
struct Archivo {
    bench::CarpetaBench carpeta;
    std::string ruta = (carpeta.carpeta / "productos.xlsx").string();
    std::vector<FilaProductoExcel> filas;

    Archivo() {
        std::vector<FilaExcel> escritas;
        for (int i = 1; i <= FILAS; ++i) {
            const std::string n = std::to_string(i);
            escritas.push_back(
                {{"*Codigo", "P" + n},
                 {"*Descripcion", "Producto de prueba número " + n},
                 {"Codigo de Barras", std::to_string(7790000000000LL + i)},
                 {"Codigo de Barras 2", i % 3 == 0 ? std::to_string(7800000000000LL + i) : ""},
                 {"Codigo de Barras 3", ""},
                 {"Familia", "Familia " + std::to_string(i % 20)},
                 {"Rubro", "Rubro " + std::to_string(i % 100)},
                 {"Marca", "Marca " + std::to_string(i % 25)},
                 {"Proveedor", "Proveedor " + std::to_string(i % 10)},
                 {"*Costo", Decimal::desde_coeficiente(10000 + i * 7, 2)},
                 {"*Precio de Venta", Decimal::desde_coeficiente(15000 + i * 11, 2)},
                 {"Stock Minimo", int64_t{i % 7}},
                 {"IVA", i % 2 ? Decimal(21) : Decimal("10.5")},
                 {"Tope de Descuento", int64_t{10}},
                 {"Pesable", std::string(i % 9 == 0 ? "S" : "N")},
                 {"Activo", std::string("S")}});
        }
        exportar_productos(ruta, escritas);
        filas = ExcelProductosReader().leer(ruta);
        if (filas.size() != FILAS) throw std::runtime_error("archivo de prueba incompleto");
    }
};

Archivo& archivo() {
    static Archivo a;
    return a;
}

std::string parte_cruda(zip_t* zip, const char* nombre) {
    zip_stat_t stat;
    zip_stat(zip, nombre, 0, &stat);
    std::string r(static_cast<std::size_t>(stat.size), '\0');
    zip_file_t* f = zip_fopen(zip, nombre, 0);
    zip_fread(f, r.data(), stat.size);
    zip_fclose(f);
    return r;
}

// A bare reader of the same sheet: the sheet and its shared strings unpacked and parsed, the
// shared texts gathered once, then every cell of every row walked and its text read (a shared
// one through its index). Answers the bytes of text read.
std::size_t leer_crudo(const std::string& ruta) {
    int error = 0;
    zip_t* zip = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    if (!zip) throw std::runtime_error("zip_open");
    std::string hoja = parte_cruda(zip, "xl/worksheets/sheet1.xml");
    std::string compartidas = parte_cruda(zip, "xl/sharedStrings.xml");
    zip_discard(zip);
    pugi::xml_document doc_hoja;
    pugi::xml_document doc_compartidas;
    doc_hoja.load_buffer_inplace(hoja.data(), hoja.size());
    doc_compartidas.load_buffer_inplace(compartidas.data(), compartidas.size());
    std::vector<std::string_view> textos;
    for (auto si : doc_compartidas.document_element().children("si"))
        textos.emplace_back(si.child_value("t"));
    std::size_t bytes = 0;
    for (auto fila : doc_hoja.document_element().child("sheetData").children("row")) {
        for (auto celda : fila.children("c")) {
            const char* valor = celda.child_value("v");
            if (std::strcmp(celda.attribute("t").value(), "s") == 0) {
                const auto indice = std::strtoul(valor, nullptr, 10);
                if (indice >= textos.size()) throw std::runtime_error("texto compartido");
                bytes += textos[indice].size();
            } else {
                bytes += std::strlen(valor);
            }
        }
    }
    return bytes;
}

// The reader beside the bare reader, interleaved.
void BM_Leer(benchmark::State& state) {
    constexpr int LECTURAS = 100;
    ExcelProductosReader reader;
    const std::string& ruta = archivo().ruta;
    for (auto _ : state) {
        bench::Muestras proyecto, crudo;
        for (int i = 0; i < LECTURAS; ++i) {
            proyecto.agregar(bench::cronometrar([&] { benchmark::DoNotOptimize(reader.leer(ruta)); }));
            crudo.agregar(bench::cronometrar([&] { benchmark::DoNotOptimize(leer_crudo(ruta)); }));
        }
        bench::informar(state, proyecto, &crudo);
    }
}
BENCHMARK(BM_Leer)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh migrated data base with a user who may import.
struct Base {
    bench::CarpetaBench carpeta;
    std::string ruta = carpeta.ruta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;

    Base() {
        factory = std::make_unique<SessionFactory>(crear_engine(ruta));
        ctx = factory->crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        ctx->ejecutar_script(
            "INSERT INTO roles (id, nombre) VALUES (1, 'Importador');"
            "INSERT INTO permisos (id, codigo) VALUES (1, 'productos.importar');"
            "INSERT INTO rol_permisos (rol_id, permiso_id) VALUES (1, 1);"
            "INSERT INTO usuarios (id, username, password_hash, nombre_completo, rol_id) "
            "VALUES (1, 'admin', 'x', 'Administrador', 1);");
        ctx->commit();
    }
    ~Base() { cerrar(); }
    // Leaves the file to a raw connection.
    void cerrar() {
        ctx.reset();
        factory.reset();
    }
    sqlite3* conexion() const { return ctx->conexion().getHandle(); }
};

// The service on its repositories over the base's context, as the container builds it.
struct Importacion {
    SqlProductoRepository productos;
    SqlRubroRepository rubros;
    SqlMarcaRepository marcas;
    SqlProveedorRepository proveedores;
    SqlAutorizacionRepository autorizacion;
    Autorizador autorizador{autorizacion};
    SqlUnitOfWork uow;
    ExcelProductosReader reader;
    ExcelProductosWriter writer;
    ImportadorProductosService servicio{productos, rubros, marcas, proveedores,
                                        reader,    writer, autorizador, uow};
    Usuario usuario;

    explicit Importacion(Base& base)
        : productos(*base.ctx),
          rubros(*base.ctx),
          marcas(*base.ctx),
          proveedores(*base.ctx),
          autorizacion(*base.ctx),
          uow(*base.ctx) {
        usuario.id = 1;
        usuario.rol_id = 1;
    }

    int operator()() {
        const auto r = servicio.importar_desde_excel(archivo().ruta, usuario);
        return r.errores.empty() ? r.creados : -1;
    }
};

// The repositories' statements for the import, in the order the service runs them.
constexpr const char* RUBROS_ACTIVOS =
    "SELECT id, nombre, padre_id, codigo, activo, comandera_id FROM rubros WHERE activo = 1 "
    "ORDER BY nombre";
constexpr const char* MARCAS_ACTIVAS =
    "SELECT id, nombre, codigo, activo FROM marcas WHERE activo = 1 ORDER BY nombre";
constexpr const char* PROVEEDORES_ACTIVOS =
    "SELECT id, codigo, razon_social, cuit, condicion_iva, tipo, telefono, direccion, activo "
    "FROM proveedores WHERE activo = 1";
constexpr const char* INSERTAR_RUBRO =
    "INSERT INTO rubros (nombre, padre_id, codigo, activo, comandera_id, creado_en, "
    "actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* INSERTAR_MARCA =
    "INSERT INTO marcas (nombre, codigo, activo, creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?)";
constexpr const char* INSERTAR_PROVEEDOR =
    "INSERT INTO proveedores (codigo, razon_social, cuit, condicion_iva, tipo, telefono, "
    "direccion, activo, creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* PRODUCTO_POR_CODIGO =
    "SELECT id, codigo_interno, nombre, precio_venta, alicuota_iva, codigo_barras, "
    "codigo_barras_2, codigo_barras_3, unidad_medida, unidades_por_bulto, es_pesable, "
    "es_favorito, stock_actual, stock_minimo, activo, disponible_mozos, descripcion, es_combo, "
    "excluido_de_promociones, es_menu, menu_productos, rubro_id, marca_id, proveedor_id, "
    "precio_costo, comanda_destino, comandera_id, tope_descuento FROM productos "
    "WHERE codigo_interno = ?";
constexpr const char* INSERTAR_PRODUCTO =
    "INSERT INTO productos (codigo_barras, codigo_barras_2, codigo_barras_3, codigo_interno, "
    "nombre, descripcion, rubro_id, marca_id, proveedor_id, comanda_destino, comandera_id, "
    "precio_costo, precio_venta, alicuota_iva, unidad_medida, unidades_por_bulto, es_pesable, "
    "es_favorito, es_combo, excluido_de_promociones, es_menu, menu_productos, stock_minimo, "
    "activo, disponible_mozos, tope_descuento, stock_actual, creado_en, actualizado_en) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The import on the raw SQLite API, from the rows as already read: the same data statements with
// the same values (the permission check, the active rubros, brands and suppliers into maps, then
// per row the creations it needs, the product look-up by code and its insert), in one transaction
// with a savepoint per row. Every selected column is read.
class ImportacionCruda {
  public:
    explicit ImportacionCruda(const std::string& ruta) : db_(bench::abrir_crudo(ruta)) {
        // The durability of the engine's connections: every commit synced.
        exec("PRAGMA synchronous=FULL");
        // Connects the products' full-text index, which runs statements of its own when first
        // connected, as the project's connection already is since it migrated the file.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, INSERTAR_PRODUCTO, -1, &s, nullptr);
        sqlite3_finalize(s);
    }
    ~ImportacionCruda() {
        for (const auto& [sql, s] : sentencias_) sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    ImportacionCruda(const ImportacionCruda&) = delete;
    ImportacionCruda& operator=(const ImportacionCruda&) = delete;

    sqlite3* db() const { return db_; }

    int operator()(const std::vector<FilaProductoExcel>& filas) {
        if (!bench::rol_tiene_permiso(preparada(bench::PERMISO_DEL_ROL), "productos.importar", 1)) return -1;

        std::map<std::pair<int64_t, std::string>, int64_t> rubros;  // (parent or 0, name)
        std::map<std::string, int64_t> marcas, proveedores;
        cargar(preparada(RUBROS_ACTIVOS), [&](sqlite3_stmt* s) {
            rubros[{sqlite3_column_int64(s, 2), texto_de(s, 1)}] = sqlite3_column_int64(s, 0);
        });
        cargar(preparada(MARCAS_ACTIVAS),
               [&](sqlite3_stmt* s) { marcas[texto_de(s, 1)] = sqlite3_column_int64(s, 0); });
        cargar(preparada(PROVEEDORES_ACTIVOS),
               [&](sqlite3_stmt* s) { proveedores[texto_de(s, 2)] = sqlite3_column_int64(s, 0); });

        int creados = 0;
        exec("BEGIN IMMEDIATE");
        for (const auto& f : filas) {
            const std::string ahora = bench::ahora_almacenado();
            exec("SAVEPOINT fila");
            auto buscar_o_crear = [&](auto& mapa, const auto& clave, const char* insertar,
                                      auto&& vincular) -> int64_t {
                if (const auto it = mapa.find(clave); it != mapa.end()) return it->second;
                sqlite3_stmt* s = preparada(insertar);
                vincular(s);
                return mapa[clave] = insertado(s);
            };
            auto rubro_de = [&](const std::string& nombre, int64_t padre) {
                return buscar_o_crear(rubros, std::pair{padre, nombre}, INSERTAR_RUBRO,
                                      [&](sqlite3_stmt* s) {
                                          texto(s, 1, nombre);
                                          if (padre) sqlite3_bind_int64(s, 2, padre);
                                          sqlite3_bind_int64(s, 4, 1);
                                          texto(s, 6, ahora);
                                          texto(s, 7, ahora);
                                      });
            };
            const int64_t familia = rubro_de(*f.familia, 0);
            const int64_t rubro = rubro_de(*f.rubro, familia);
            const int64_t marca =
                buscar_o_crear(marcas, *f.marca, INSERTAR_MARCA, [&](sqlite3_stmt* s) {
                    texto(s, 1, *f.marca);
                    sqlite3_bind_int64(s, 3, 1);
                    texto(s, 4, ahora);
                    texto(s, 5, ahora);
                });
            const int64_t proveedor = buscar_o_crear(
                proveedores, *f.proveedor, INSERTAR_PROVEEDOR, [&](sqlite3_stmt* s) {
                    texto(s, 2, *f.proveedor);
                    sqlite3_bind_text(s, 4, "responsable_inscripto", -1, SQLITE_STATIC);
                    sqlite3_bind_text(s, 5, "productos", -1, SQLITE_STATIC);
                    sqlite3_bind_int64(s, 8, 1);
                    texto(s, 9, ahora);
                    texto(s, 10, ahora);
                });
            sqlite3_stmt* por_codigo = preparada(PRODUCTO_POR_CODIGO);
            texto(por_codigo, 1, f.codigo_interno);
            const bool existe = sqlite3_step(por_codigo) == SQLITE_ROW;
            if (existe) bench::leer_columnas(por_codigo, true);
            terminar(por_codigo);
            if (existe) return -1;  // a fresh base holds none of the file's products

            sqlite3_stmt* insertar = preparada(INSERTAR_PRODUCTO);
            for (int i = 0; i < 3; ++i) {
                const auto& barras = i == 0 ? f.codigo_barras : i == 1 ? f.codigo_barras_2 : f.codigo_barras_3;
                if (barras && !barras->empty()) texto(insertar, i + 1, *barras);
            }
            texto(insertar, 4, f.codigo_interno);
            texto(insertar, 5, f.nombre);
            sqlite3_bind_int64(insertar, 7, rubro);
            sqlite3_bind_int64(insertar, 8, marca);
            sqlite3_bind_int64(insertar, 9, proveedor);
            sqlite3_bind_text(insertar, 10, "automatico", -1, SQLITE_STATIC);
            sqlite3_bind_double(insertar, 12, f.costo->a_real());
            sqlite3_bind_double(insertar, 13, f.precio_venta->a_real());
            sqlite3_bind_double(insertar, 14, f.alicuota_iva.a_real());
            sqlite3_bind_text(insertar, 15, "unidad", -1, SQLITE_STATIC);
            sqlite3_bind_int64(insertar, 17, f.es_pesable);
            for (int i = 18; i <= 21; ++i) sqlite3_bind_int64(insertar, i, 0);
            sqlite3_bind_double(insertar, 23, f.stock_minimo.a_real());
            sqlite3_bind_int64(insertar, 24, f.activo);
            sqlite3_bind_int64(insertar, 25, 1);
            sqlite3_bind_double(insertar, 26, f.tope_descuento.a_real());
            sqlite3_bind_double(insertar, 27, 0);
            texto(insertar, 28, ahora);
            texto(insertar, 29, ahora);
            insertado(insertar);
            exec("RELEASE fila");
            ++creados;
        }
        exec("COMMIT");
        return creados;
    }

  private:
    // Prepared on first use and kept, as the layers do.
    sqlite3_stmt* preparada(const char* sql) {
        sqlite3_stmt*& s = sentencias_[sql];
        if (!s && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    static const char* texto_de(sqlite3_stmt* s, int columna) {
        const auto* t = sqlite3_column_text(s, columna);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    static void texto(sqlite3_stmt* s, int i, const std::string& t) {
        sqlite3_bind_text64(s, i, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    static void terminar(sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    template <class F>
    void cargar(sqlite3_stmt* s, F&& anotar) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            bench::leer_columnas(s, true);
            anotar(s);
        }
        terminar(s);
    }
    // Runs the insert; answers the new id.
    int64_t insertado(sqlite3_stmt* insertar) {
        if (sqlite3_step(insertar) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        terminar(insertar);
        return sqlite3_last_insert_rowid(db_);
    }

    sqlite3* db_;
    std::map<const char*, sqlite3_stmt*> sentencias_;
};

// The stored catalogue of a file, every column but the timestamps, one text per row.
std::vector<std::string> catalogo_guardado(const std::string& ruta) {
    sqlite3* db = bench::abrir_crudo(ruta);
    std::vector<std::string> filas;
    for (const char* tabla : {"rubros", "marcas", "proveedores", "productos"}) {
        std::string columnas;
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, ("PRAGMA table_info(" + std::string(tabla) + ")").c_str(), -1, &info,
                           nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const std::string nombre = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            if (nombre == "creado_en" || nombre == "actualizado_en") continue;
            columnas += (columnas.empty() ? "" : " || '|' || ") + ("quote(" + nombre + ")");
        }
        sqlite3_finalize(info);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, ("SELECT '" + std::string(tabla) + ":' || " + columnas + " FROM " +
                                tabla + " ORDER BY id")
                                   .c_str(),
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            filas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return filas;
}

// The import's own statements: not transaction control, nor a look at the file's settings or
// change counter, nor what the full-text index runs on its own tables (it reloads them when the
// file changed since its last transaction, which a commit per row makes it do more often).
std::vector<std::string> sin_transacciones(const std::vector<std::string>& sentencias) {
    std::vector<std::string> r;
    for (const std::string& s : sentencias) {
        const bool propia_del_indice = s.find("productos_nombre_fts_") != std::string::npos;
        if (s.rfind("BEGIN", 0) != 0 && s.rfind("COMMIT", 0) != 0 && s.rfind("SAVEPOINT", 0) != 0 &&
            s.rfind("RELEASE", 0) != 0 && s.rfind("ROLLBACK", 0) != 0 && s.rfind("PRAGMA", 0) != 0 &&
            s.rfind("-- PRAGMA", 0) != 0 && !propia_del_indice)
            r.push_back(s);
    }
    return r;
}

// The service's import beside the raw one, each into its own fresh data base, interleaved. Both
// sides are traced once (same data statements) and their stored catalogues compared (same values).
void BM_Importar(benchmark::State& state) {
    constexpr int IMPORTACIONES = 5;
    const auto& filas = archivo().filas;
    {
        Base base_proyecto, base_crudo;
        base_crudo.cerrar();
        Importacion proyecto(base_proyecto);
        ImportacionCruda crudo(base_crudo.ruta);
        int creados_proyecto = 0;
        int creados_crudo = 0;
        // The same data statements; the transactions differ by design.
        bench::TrazaSql traza_proyecto, traza_crudo;
        traza_proyecto.seguir(base_proyecto.conexion());
        creados_proyecto = proyecto();
        bench::TrazaSql::dejar(base_proyecto.conexion());
        traza_crudo.seguir(crudo.db());
        creados_crudo = crudo(filas);
        bench::TrazaSql::dejar(crudo.db());
        const std::string diferencia =
            bench::diferencia_sql(sin_transacciones(traza_proyecto.sentencias()), sin_transacciones(traza_crudo.sentencias()));
        if (!diferencia.empty()) {
            state.SkipWithError(diferencia.c_str());
            return;
        }
        if (creados_proyecto != FILAS || creados_crudo != FILAS) {
            state.SkipWithError("la importación no creó todas las filas");
            return;
        }
        if (catalogo_guardado(base_proyecto.ruta) != catalogo_guardado(base_crudo.ruta)) {
            state.SkipWithError("el lado crudo guardó otros valores que el proyecto");
            return;
        }
    }
    for (auto _ : state) {
        bench::Muestras m_proyecto, m_crudo;
        for (int i = 0; i < IMPORTACIONES; ++i) {
            {
                Base base;
                Importacion proyecto(base);
                int creados = 0;
                m_proyecto.agregar(bench::cronometrar([&] { creados = proyecto(); }));
                if (creados != FILAS) state.SkipWithError("la importación no creó todas las filas");
            }
            {
                Base base;
                base.cerrar();
                ImportacionCruda crudo(base.ruta);
                int creados = 0;
                m_crudo.agregar(bench::cronometrar([&] { creados = crudo(filas); }));
                if (creados != FILAS) state.SkipWithError("el lado crudo no creó todas las filas");
            }
        }
        bench::informar(state, m_proyecto, &m_crudo);
    }
}
BENCHMARK(BM_Importar)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    archivo();  // written and checked before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
