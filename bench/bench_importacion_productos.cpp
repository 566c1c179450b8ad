// The product spreadsheet on a 10,000-row file written by the export: reading it beside
// unpacking and parsing the same parts with libzip and pugixml bare, and importing it into a
// fresh data base beside the same inserts with one commit per row on the raw SQLite API.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "carpeta_bench.h"
#include "medicion.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/persistence/contexto.h"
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

// The sheet and its shared strings unpacked and parsed, nothing read out of them.
void leer_crudo(const std::string& ruta) {
    int error = 0;
    zip_t* zip = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
    if (!zip) throw std::runtime_error("zip_open");
    std::string hoja = parte_cruda(zip, "xl/worksheets/sheet1.xml");
    std::string compartidas = parte_cruda(zip, "xl/sharedStrings.xml");
    pugi::xml_document doc_hoja;
    pugi::xml_document doc_compartidas;
    doc_hoja.load_buffer_inplace(hoja.data(), hoja.size());
    doc_compartidas.load_buffer_inplace(compartidas.data(), compartidas.size());
    benchmark::DoNotOptimize(doc_hoja.first_child());
    benchmark::DoNotOptimize(doc_compartidas.first_child());
    zip_discard(zip);
}

// The reader beside the bare unpacking and parsing, interleaved.
void BM_Leer(benchmark::State& state) {
    constexpr int LECTURAS = 100;
    ExcelProductosReader reader;
    const std::string& ruta = archivo().ruta;
    for (auto _ : state) {
        bench::Muestras proyecto, crudo;
        for (int i = 0; i < LECTURAS; ++i) {
            proyecto.agregar(bench::cronometrar([&] { benchmark::DoNotOptimize(reader.leer(ruta)); }));
            crudo.agregar(bench::cronometrar([&] { leer_crudo(ruta); }));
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
    ~Base() {
        ctx.reset();
        factory.reset();
    }
};

void BM_Importar_Servicio(benchmark::State& state) {
    Usuario usuario;
    usuario.id = 1;
    usuario.rol_id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<Base>();
        SqlProductoRepository productos(*base->ctx);
        SqlRubroRepository rubros(*base->ctx);
        SqlMarcaRepository marcas(*base->ctx);
        SqlProveedorRepository proveedores(*base->ctx);
        SqlAutorizacionRepository autorizacion(*base->ctx);
        Autorizador autorizador(autorizacion);
        SqlUnitOfWork uow(*base->ctx);
        ExcelProductosReader reader;
        ExcelProductosWriter writer;
        ImportadorProductosService servicio(productos, rubros, marcas, proveedores, reader, writer,
                                            autorizador, uow);
        state.ResumeTiming();
        const auto r = servicio.importar_desde_excel(archivo().ruta, usuario);
        if (r.creados != FILAS) state.SkipWithError("la importación no creó todas las filas");
        state.PauseTiming();
        base.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Importar_Servicio)->Unit(benchmark::kMillisecond)->Iterations(3);

sqlite3_stmt* preparar(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return s;
}

void texto(sqlite3_stmt* s, int i, const std::optional<std::string>& t) {
    if (t) {
        sqlite3_bind_text(s, i, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_null(s, i);
    }
}

void ejecutar(sqlite3_stmt* s) {
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

// The rows as already read: per row the product look-up by code, the rubro, brand and supplier
// inserts it needs, the product insert and its commit.
void BM_Importar_SqliteCrudo(benchmark::State& state) {
    const auto& filas = archivo().filas;
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<Base>();
        sqlite3* db = bench::abrir_crudo(base->ruta);
        state.ResumeTiming();
        sqlite3_stmt* buscar = preparar(db, "SELECT id FROM productos WHERE codigo_interno = ?");
        sqlite3_stmt* rubro =
            preparar(db,
                     "INSERT INTO rubros (nombre, padre_id, activo, creado_en, actualizado_en) "
                     "VALUES (?, ?, 1, ?, ?)");
        sqlite3_stmt* marca =
            preparar(db,
                     "INSERT INTO marcas (nombre, activo, creado_en, actualizado_en) "
                     "VALUES (?, 1, ?, ?)");
        sqlite3_stmt* proveedor =
            preparar(db,
                     "INSERT INTO proveedores (razon_social, activo, creado_en, "
                     "actualizado_en) VALUES (?, 1, ?, ?)");
        sqlite3_stmt* insertar = preparar(
            db,
            "INSERT INTO productos (codigo_barras, codigo_barras_2, codigo_barras_3, "
            "codigo_interno, "
            "nombre, descripcion, rubro_id, marca_id, proveedor_id, comanda_destino, comandera_id, "
            "precio_costo, precio_venta, alicuota_iva, unidad_medida, unidades_por_bulto, "
            "es_pesable, "
            "es_favorito, es_combo, excluido_de_promociones, es_menu, menu_productos, "
            "stock_minimo, "
            "activo, disponible_mozos, tope_descuento, stock_actual, creado_en, actualizado_en) "
            "VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, 'automatico', NULL, ?, ?, ?, 'unidad', NULL, ?, "
            "0, 0, 0, "
            "0, NULL, ?, ?, 1, ?, 0, ?, ?)");
        const char* ahora = "2024-03-15 12:00:00.000000";
        std::map<std::string, int64_t> familias, rubros, marcas, proveedores;
        auto crear = [&](std::map<std::string, int64_t>& mapa, const std::string& clave,
                         sqlite3_stmt* s, auto&& vincular) {
            if (const auto it = mapa.find(clave); it != mapa.end()) return it->second;
            vincular(s);
            ejecutar(s);
            return mapa[clave] = sqlite3_last_insert_rowid(db);
        };
        for (const auto& f : filas) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const int64_t familia = crear(familias, *f.familia, rubro, [&](sqlite3_stmt* s) {
                texto(s, 1, f.familia);
                sqlite3_bind_null(s, 2);
                sqlite3_bind_text(s, 3, ahora, -1, SQLITE_STATIC);
                sqlite3_bind_text(s, 4, ahora, -1, SQLITE_STATIC);
            });
            const int64_t sub = crear(rubros, *f.rubro, rubro, [&](sqlite3_stmt* s) {
                texto(s, 1, f.rubro);
                sqlite3_bind_int64(s, 2, familia);
                sqlite3_bind_text(s, 3, ahora, -1, SQLITE_STATIC);
                sqlite3_bind_text(s, 4, ahora, -1, SQLITE_STATIC);
            });
            const int64_t m = crear(marcas, *f.marca, marca, [&](sqlite3_stmt* s) {
                texto(s, 1, f.marca);
                sqlite3_bind_text(s, 2, ahora, -1, SQLITE_STATIC);
                sqlite3_bind_text(s, 3, ahora, -1, SQLITE_STATIC);
            });
            const int64_t p = crear(proveedores, *f.proveedor, proveedor, [&](sqlite3_stmt* s) {
                texto(s, 1, f.proveedor);
                sqlite3_bind_text(s, 2, ahora, -1, SQLITE_STATIC);
                sqlite3_bind_text(s, 3, ahora, -1, SQLITE_STATIC);
            });
            texto(buscar, 1, f.codigo_interno);
            ejecutar(buscar);
            texto(insertar, 1, f.codigo_barras);
            texto(insertar, 2, f.codigo_barras_2);
            texto(insertar, 3, f.codigo_barras_3);
            texto(insertar, 4, f.codigo_interno);
            texto(insertar, 5, f.nombre);
            sqlite3_bind_int64(insertar, 6, sub);
            sqlite3_bind_int64(insertar, 7, m);
            sqlite3_bind_int64(insertar, 8, p);
            sqlite3_bind_double(insertar, 9, f.costo->a_real());
            sqlite3_bind_double(insertar, 10, f.precio_venta->a_real());
            sqlite3_bind_double(insertar, 11, f.alicuota_iva.a_real());
            sqlite3_bind_int(insertar, 12, f.es_pesable);
            sqlite3_bind_double(insertar, 13, f.stock_minimo.a_real());
            sqlite3_bind_int(insertar, 14, f.activo);
            sqlite3_bind_double(insertar, 15, f.tope_descuento.a_real());
            sqlite3_bind_text(insertar, 16, ahora, -1, SQLITE_STATIC);
            sqlite3_bind_text(insertar, 17, ahora, -1, SQLITE_STATIC);
            ejecutar(insertar);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        for (auto* s : {buscar, rubro, marca, proveedor, insertar}) sqlite3_finalize(s);
        state.PauseTiming();
        sqlite3_close(db);
        base.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Importar_SqliteCrudo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    archivo();  // written and checked before any timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
