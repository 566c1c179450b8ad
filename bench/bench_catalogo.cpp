// The product searches on 10,000, 100,000 and 1,000,000 generated products with Spanish names
// (accents, capitals, common and rare words, 1-2 letter and two-word queries), interleaved,
// 1,000 samples a side unless said:
//   Sugerencias/<n>/<consulta>  the first 8 rows of the sale search, as the sale screen asks them
//   MejorNivel/<n>/<consulta>   the whole best level of the sale search, words of three letters or more
//   Catalogo/<n>/<consulta>     the weighted search at every level, whole (words of three letters or
//                               more, up to 100,000); beside it, the plain LIKE scan of the words
//                               (escaneo_like_*)
//   Enter/<n>/<familia>         Enter at the counter: the first product of the sale search, its
//                               statements on the raw API beside it
//   Pantalla/<n>/<familia>/<frio|tibio>
//                               what the products page waits for before its first screen: the
//                               search's first slice of ids and the rows of the first page. Beside
//                               it a careful program's first screen: the first ids of the names
//                               holding the words from the name index, and their rows
//   Completa/<n>/<familia>      the rest of the page's ids (count and scroll bar), every slice;
//                               beside it one statement giving every id of those names in name order
//   Tecla/<n>/<familia>         the products page itself, offscreen: the key that completes the
//                               query, typed in its search field, until the table has painted its
//                               first screen. Beside it a careful hand-written Qt page: a field, a
//                               table over a plain item model filled with the careful first screen
//                               on each edit, painted
// A <familia> is a set of queries of one kind (one letter, two letters, a common word, two words)
// taken in turn, so no sample repeats the one before. "frio" opens a new connection and empties the
// engine's product cache before each sample (the file stays in the system's cache); "tibio" runs on
// one connection. The first three measures' project side is the repository on an engine that keeps
// decoded product rows in memory: the whole-level and catalogue searches find their candidate ids
// on the indexes and take the rows from that cache, checking the name rules and sorting in memory;
// the suggestions run their SQL statements. Their samples follow one warm-up search, so the rows
// they need are cached; primera_ms is one search on an emptied cache (every row read and decoded).
// Their raw side ("crudo_") is raw SQLite running the SQL form of the same search, the statements
// the repository runs without a cache, with the same values on the same file, checked once per
// case by an SQL trace against a repository on an engine without cache; that repository's rows and
// order must equal the cached side's.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <SQLiteCpp/Database.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "carpeta_bench.h"
#include "domain/texto.h"
#include "infrastructure/persistence/cache_productos.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/funciones_busqueda.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "domain/config/app_config.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/consultas_compartidas.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "services/autorizacion.h"
#include "services/catalogo_service.h"
#include "services/importador_productos_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "services/stock_service.h"
#include "ui/controllers/catalogo/producto_controller.h"
#include "ui/views/catalogo/productos_view.h"
#include "ui/widgets/lista_perezosa.h"
#include "medicion.h"
#include "teclado.h"
#include "productos_crudos.h"
#include "traza_sql.h"

namespace {

using namespace varnel;

constexpr size_t SUGERENCIAS = 8;
// As the products page's lazy list asks them.
constexpr size_t PRIMER_TRAMO = 128;
constexpr size_t TRAMO = 8192;
constexpr size_t FILAS_POR_PAGINA = 64;

const std::array<const char*, 44> CLASES = {
    "Leche", "Yerba mate", "Azúcar", "Café", "Té", "Galletitas", "Fideos", "Arroz", "Aceite de girasol",
    "Harina 000", "Dulce de leche", "Queso cremoso", "Jamón cocido", "Pan lactal", "Agua sin gas",
    "Jugo en polvo", "Vino tinto", "Cerveza rubia", "Ñoquis", "Limón", "Manzana", "Tomate triturado",
    "Puré de tomate", "Atún al natural", "Lentejas", "Garbanzos", "Polenta", "Sal fina", "Pimienta",
    "Orégano", "Jabón en polvo", "Detergente", "Lavandina", "Papel higiénico", "Servilletas", "Chocolate",
    "Alfajor", "Caramelos", "Helado", "Mermelada", "Budín", "Turrón", "Yogur", "Manteca"};
const std::array<const char*, 20> VARIEDADES = {
    "entera", "descremada", "light", "clásica", "orgánica", "sin TACC", "integral", "extra", "premium",
    "familiar", "suave", "intensa", "natural", "saborizada", "de campo", "con sal", "sin sal", "roja",
    "blanca", "dorada"};
const std::array<const char*, 16> MARCAS = {
    "Serrana", "Del Campo", "Andina", "Pampeana", "Litoral", "Cumbres", "Ñandú", "Río Sur", "Puna",
    "Tierra Fértil", "Bahía", "Quebrada", "Los Álamos", "San Martín", "El Ombú", "La Económica"};
const std::array<const char*, 8> MEDIDAS = {"500 g", "1 kg", "250 g", "1,5 L", "2 L", "x 6", "x 12", "750 ml"};

// A name in 1 of 5,000 holds this word.
constexpr const char* PALABRA_RARA = "quinoa";

struct Consulta {
    const char* nombre;
    const char* texto;
};
const std::array<Consulta, 8> CONSULTAS = {{{"comun", "leche"},
                                            {"acentos", "azúcar"},
                                            {"mayusculas", "YERBA"},
                                            {"rara", PALABRA_RARA},
                                            {"una_letra", "a"},
                                            {"dos_letras", "de"},
                                            {"dos_palabras", "leche descremada"},
                                            {"dos_palabras_al_reves", "descremada leche"}}};

// Queries of one kind, taken in turn.
struct Familia {
    const char* nombre;
    std::array<const char*, 8> textos;
};
const std::array<Familia, 4> FAMILIAS = {{
    {"una_letra", {"a", "e", "o", "i", "s", "l", "n", "r"}},
    {"dos_letras", {"de", "la", "an", "co", "le", "in", "ar", "er"}},
    {"comun", {"leche", "yerba", "arroz", "fideos", "aceite", "harina", "queso", "jugo"}},
    {"dos_palabras", {"leche descremada", "yerba suave", "arroz integral", "fideos extra", "aceite natural",
                      "harina premium", "queso light", "jugo familiar"}},
}};

std::string nombre_de(std::mt19937& azar) {
    std::string n = CLASES[azar() % CLASES.size()];
    n += std::string(" ") + VARIEDADES[azar() % VARIEDADES.size()] + " " + MARCAS[azar() % MARCAS.size()] + " " +
         MEDIDAS[azar() % MEDIDAS.size()];
    if (azar() % 5000 == 0) n += std::string(" ") + PALABRA_RARA;
    switch (azar() % 10) {
        case 0:  // typed in capitals (ASCII letters only, as a keyboard in caps lock leaves them)
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case 1:
            for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            break;
        default: break;
    }
    return n;
}

// A raw connection opened as the engine opens its own: the same flags, the statements its
// opening ran (traced), the same planner setting and search functions.
sqlite3* abrir_como_engine(const std::string& ruta, const std::vector<std::string>& pragmas) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(ruta.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (const auto& p : pragmas)
        if (sqlite3_exec(db, p.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    registrar_funciones_busqueda(db);
    return db;
}

// One generated file per size, made once per run (its folder is removed at the end).
struct Catalogo {
    bench::CarpetaBench carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    std::unique_ptr<SqlProductoRepository> repo;
    // The same file on an engine without the cache: the SQL form of the searches.
    std::unique_ptr<SessionFactory> factory_sql;
    std::unique_ptr<Contexto> ctx_sql;
    std::unique_ptr<SqlProductoRepository> repo_sql;
    sqlite3* crudo = nullptr;
    // The statements the engine's connections run when they open.
    std::vector<std::string> pragmas;

    explicit Catalogo(int productos) {
        factory = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        {
            auto migracion = factory->crear();
            Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*migracion);
            migracion->commit();
        }
        generar(productos);
        {
            bench::TrazaSql apertura;
            apertura.seguir_conexiones_nuevas();
            ctx = factory->crear();
            bench::TrazaSql::dejar(ctx->conexion().getHandle());
            for (const auto& s : apertura.sentencias())
                if (s.rfind("PRAGMA", 0) == 0) pragmas.push_back(s);
        }
        crudo = abrir_como_engine(carpeta.ruta, pragmas);
        repo = std::make_unique<SqlProductoRepository>(*ctx);
        OpcionesEngine sin_cache;
        sin_cache.productos_en_memoria = 0;
        factory_sql = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta, sin_cache));
        ctx_sql = factory_sql->crear();
        repo_sql = std::make_unique<SqlProductoRepository>(*ctx_sql);
    }
    ~Catalogo() {
        sqlite3_close(crudo);
        repo_sql.reset();
        ctx_sql.reset();
        factory_sql.reset();
        repo.reset();
        ctx.reset();
        factory.reset();
    }

    // On a connection of its own, closed before the measures.
    void generar(int productos) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(carpeta.ruta.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        std::mt19937 azar(42);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO productos (codigo_interno, nombre, precio_venta, precio_costo, codigo_barras, "
                           "stock_actual, creado_en, actualizado_en) VALUES (?, ?, ?, ?, ?, 100, "
                           "'2024-03-15 12:00:00.000000', '2024-03-15 12:00:00.000000')",
                           -1, &s, nullptr);
        for (int i = 1; i <= productos; ++i) {
            const std::string codigo = std::to_string(i);
            const std::string nombre = nombre_de(azar);
            const std::string barras = "779" + std::to_string(1000000000 + i);
            sqlite3_bind_text(s, 1, codigo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, nombre.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 3, static_cast<double>(100 + azar() % 900000) / 100);
            sqlite3_bind_double(s, 4, static_cast<double>(50 + azar() % 500000) / 100);
            sqlite3_bind_text(s, 5, barras.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Catalogo& catalogo(int productos) {
    static std::map<int, std::unique_ptr<Catalogo>> hechos;
    auto& c = hechos[productos];
    if (!c) c = std::make_unique<Catalogo>(productos);
    return *c;
}

// The repository's statements on the SQLite API: prepared once per text, as the context keeps
// them, every column of every row read.
class Crudo {
public:
    explicit Crudo(sqlite3* db) : db_(db) {}
    ~Crudo() {
        for (auto& [sql, s] : preparadas_) sqlite3_finalize(s);
    }
    Crudo(const Crudo&) = delete;
    Crudo& operator=(const Crudo&) = delete;

    // The sale search: the first level with rows, each statement's rows sorted by name and id.
    size_t venta(const std::string& texto, std::optional<size_t> limite) {
        const std::string buscado = recortar(texto);
        if (buscado.empty() || limite == size_t{0}) return 0;
        const int64_t tope = limite ? static_cast<int64_t>(*limite) : -1;
        for (const auto& nivel : niveles_para_venta(buscado)) {
            std::vector<std::pair<std::string, int64_t>> filas;
            for (const auto& consulta : nivel) {
                sqlite3_stmt* s = preparada(consulta.sql);
                int i = 0;
                for (const auto& valor : consulta.valores) {
                    ++i;
                    if (valor) sqlite3_bind_text(s, i, valor->data(), static_cast<int>(valor->size()), SQLITE_STATIC);
                    else sqlite3_bind_null(s, i);
                }
                sqlite3_bind_int64(s, i + 1, tope);
                const size_t desde = filas.size();
                while (sqlite3_step(s) == SQLITE_ROW) {
                    bench::leer_columnas_crudas(s);
                    filas.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                                   static_cast<size_t>(sqlite3_column_bytes(s, 2))),
                                       sqlite3_column_int64(s, 0));
                }
                sqlite3_reset(s);
                std::sort(filas.begin() + static_cast<std::ptrdiff_t>(desde), filas.end());
                if (limite && filas.size() >= *limite) break;
            }
            if (limite && filas.size() > *limite) filas.resize(*limite);
            if (!filas.empty()) return filas.size();
        }
        return 0;
    }

    // The catalogue search's statements.
    size_t catalogo(const std::string& texto) {
        std::vector<std::tuple<int64_t, std::string, int64_t>> filas;
        for (const auto& consulta : consultas_para_catalogo(recortar(texto))) {
            sqlite3_stmt* s = preparada(consulta.sql);
            int i = 0;
            for (const auto& valor : consulta.valores)
                sqlite3_bind_text(s, ++i, valor->data(), static_cast<int>(valor->size()), SQLITE_STATIC);
            const int peso = sqlite3_column_count(s) - 1;
            while (sqlite3_step(s) == SQLITE_ROW) {
                bench::leer_columnas_crudas(s);
                filas.emplace_back(-sqlite3_column_int64(s, peso),
                                   std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                                               static_cast<size_t>(sqlite3_column_bytes(s, 2))),
                                   sqlite3_column_int64(s, 0));
            }
            sqlite3_reset(s);
        }
        // By weight (highest first), name and id, as the search sorts them.
        std::sort(filas.begin(), filas.end());
        return filas.size();
    }

    // Every word as LIKE '%word%' over the whole table, every column read: the search without
    // any index.
    size_t escaneo_like(const std::string& texto) {
        std::vector<std::string> patrones;
        std::string sql = std::string("SELECT ") + bench::COLUMNAS_PRODUCTO + " FROM productos WHERE 1";
        for (const auto& palabra : palabras_de(texto)) {
            patrones.push_back("%" + palabra + "%");
            sql += " AND nombre LIKE ?";
        }
        sqlite3_stmt* s = preparada(sql);
        for (size_t i = 0; i < patrones.size(); ++i)
            sqlite3_bind_text(s, static_cast<int>(i) + 1, patrones[i].c_str(), -1, SQLITE_TRANSIENT);
        size_t filas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            bench::leer_columnas_crudas(s);
            ++filas;
        }
        sqlite3_reset(s);
        return filas;
    }

    // A careful first screen of names holding every word: the first `n` ids in name order from
    // the name index, then the rows of the first `filas` of them.
    size_t primera_pantalla(const std::string& texto, size_t n, size_t filas) {
        std::vector<int64_t> ids = ids_por_nombre(texto, static_cast<int64_t>(n));
        ids.resize(std::min(ids.size(), filas));
        sqlite3_stmt* s = preparada(std::string("SELECT ") + bench::COLUMNAS_PRODUCTO +
                                    " FROM productos WHERE id IN (SELECT value FROM json_each(?))");
        const std::string lista = lista_json(ids);
        sqlite3_bind_text(s, 1, lista.c_str(), -1, SQLITE_TRANSIENT);
        size_t leidas = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            bench::leer_columnas_crudas(s);
            ++leidas;
        }
        sqlite3_reset(s);
        return leidas;
    }

    // The same first screen's rows as the cell texts a plain table shows: code, name, unit,
    // price, stock, state, availability.
    std::vector<std::array<std::string, 7>> filas_de_primera_pantalla(const std::string& texto, size_t n, size_t filas) {
        std::vector<int64_t> ids = ids_por_nombre(texto, static_cast<int64_t>(n));
        ids.resize(std::min(ids.size(), filas));
        sqlite3_stmt* s = preparada(
            "SELECT codigo_interno, nombre, es_pesable, printf('$ %.2f', precio_venta), printf('%.2f', stock_actual), "
            "activo, disponible_mozos FROM productos WHERE id IN (SELECT value FROM json_each(?)) ORDER BY nombre, id");
        const std::string lista = lista_json(ids);
        sqlite3_bind_text(s, 1, lista.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::array<std::string, 7>> r;
        auto texto_de = [&](int c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
            return t ? std::string(t) : std::string();
        };
        while (sqlite3_step(s) == SQLITE_ROW)
            r.push_back({texto_de(0), texto_de(1), sqlite3_column_int(s, 2) ? "KG" : "UNI", texto_de(3), texto_de(4),
                         sqlite3_column_int(s, 5) ? "Activo" : "Inactivo", sqlite3_column_int(s, 6) ? "Sí" : "No"});
        sqlite3_reset(s);
        return r;
    }

    // Every id of the names holding every word, in name order, in one statement (-1: no limit).
    std::vector<int64_t> ids_por_nombre(const std::string& texto, int64_t limite = -1) {
        const auto cond = condicion_todas_las_palabras(recortar(texto), {"nombre"});
        sqlite3_stmt* s = preparada("SELECT id FROM productos WHERE " + cond.sql + " ORDER BY nombre, id LIMIT ?");
        int i = 0;
        for (const auto& v : cond.valores) sqlite3_bind_text(s, ++i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, i + 1, limite);
        std::vector<int64_t> ids;
        while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
        return ids;
    }

    sqlite3* db() const { return db_; }

private:
    sqlite3_stmt* preparada(const std::string& sql) {
        auto& s = preparadas_[sql];
        if (!s && sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return s;
    }

    sqlite3* db_;
    std::map<std::string, sqlite3_stmt*> preparadas_;
};

enum class Medida : int64_t { sugerencias, mejor_nivel, catalogo };

// state.range(0): products; range(1): query; range(2): the measure.
void BM_Busqueda(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const Consulta consulta = CONSULTAS[static_cast<size_t>(state.range(1))];
    const auto medida = static_cast<Medida>(state.range(2));
    Catalogo& c = catalogo(productos);
    Crudo crudo(c.crudo);
    const std::string texto = consulta.texto;
    size_t filas = 0, filas_crudo = 0;
    auto buscar = [&](SqlProductoRepository& repo) {
        switch (medida) {
            case Medida::sugerencias: return repo.buscar_para_venta(texto, SUGERENCIAS);
            case Medida::mejor_nivel: return repo.buscar_para_venta(texto);
            case Medida::catalogo: break;
        }
        return repo.buscar_para_catalogo(texto);
    };
    auto proyecto = [&] { filas = buscar(*c.repo).size(); };
    auto proyecto_sql = [&] { benchmark::DoNotOptimize(buscar(*c.repo_sql).size()); };
    auto cruda = [&] {
        switch (medida) {
            case Medida::sugerencias: filas_crudo = crudo.venta(texto, SUGERENCIAS); break;
            case Medida::mejor_nivel: filas_crudo = crudo.venta(texto, std::nullopt); break;
            case Medida::catalogo: filas_crudo = crudo.catalogo(texto); break;
        }
    };
    // One search on an emptied cache, then every side warm; the SQL form traced once.
    CacheProductos* cache = c.ctx->engine().cache_productos();
    if (!cache) {
        state.SkipWithError("the engine keeps no product cache");
        return;
    }
    cache->vaciar();
    const double primera = bench::cronometrar(proyecto);
    proyecto_sql();
    cruda();
    if (!bench::mismas_sentencias(state, c.ctx_sql->conexion().getHandle(), proyecto_sql, crudo.db(), cruda))
        return;
    {
        std::vector<std::optional<int64_t>> en_memoria, por_sql;
        for (const auto& p : buscar(*c.repo)) en_memoria.push_back(p.id);
        for (const auto& p : buscar(*c.repo_sql)) por_sql.push_back(p.id);
        if (en_memoria != por_sql) {
            state.SkipWithError("the cached search answers other rows than its SQL form");
            return;
        }
    }
    bench::Muestras m_proyecto, m_crudo, m_escaneo;
    // The scan reads every row; it is sampled less often on the larger files.
    const int cada = productos >= 1000000 ? 100 : productos >= 100000 ? 20 : 2;
    int i = 0;
    for (auto _ : state) {
        m_proyecto.agregar(bench::cronometrar(proyecto));
        m_crudo.agregar(bench::cronometrar(cruda));
        if (medida == Medida::catalogo && i++ % cada == 0)
            m_escaneo.agregar(bench::cronometrar([&] { benchmark::DoNotOptimize(crudo.escaneo_like(texto)); }));
    }
    if (filas != filas_crudo) state.SkipWithError("the raw side answers another number of rows");
    state.counters["filas"] = static_cast<double>(filas);
    state.counters["primera_ms"] = primera;
    bench::informar(state, m_proyecto, &m_crudo);
    if (!m_escaneo.vacia()) {
        bench::informar_lado(state, "escaneo_like_", m_escaneo);
        state.counters["escaneo_like_muestras"] = static_cast<double>(m_escaneo.cuenta());
    }
    const char* nombre = medida == Medida::sugerencias ? "Sugerencias/" : medida == Medida::mejor_nivel ? "MejorNivel/" : "Catalogo/";
    state.SetLabel(nombre + std::to_string(productos) + "/" + consulta.nombre);
}

// The products page's first slice of ids and the rows of its first page, as the lazy list asks
// them.
size_t primera_pantalla(SqlProductoRepository& repo, const std::string& texto) {
    auto busqueda = repo.paginar_para_catalogo(texto);
    std::vector<int64_t> ids = busqueda->siguientes(PRIMER_TRAMO);
    ids.resize(std::min(ids.size(), FILAS_POR_PAGINA));
    return repo.obtener_por_ids(ids).size();
}

// Every id of the page's search, a slice at a time, as the list completes in the background.
size_t completa(SqlProductoRepository& repo, const std::string& texto) {
    auto busqueda = repo.paginar_para_catalogo(texto);
    size_t total = 0;
    for (size_t pedidos = PRIMER_TRAMO;; pedidos = TRAMO) {
        const size_t n = busqueda->siguientes(pedidos).size();
        total += n;
        if (n < pedidos) return total;
    }
}

enum class Pagina : int64_t { enter, pantalla_frio, pantalla_tibio, completa };

// state.range(0): products; range(1): the family of queries; range(2): the measure.
void BM_Pagina(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const Familia& familia = FAMILIAS[static_cast<size_t>(state.range(1))];
    const auto medida = static_cast<Pagina>(state.range(2));
    Catalogo& c = catalogo(productos);
    Crudo crudo(c.crudo);
    CacheProductos* cache = c.ctx->engine().cache_productos();
    size_t n = 0;
    // Checks once per query: Enter runs its statements on the raw side; the paged search gives
    // the rows of the whole search (on the larger files, its first ten thousand).
    for (const char* texto : familia.textos) {
        if (medida == Pagina::enter) {
            auto proyecto = [&] { benchmark::DoNotOptimize(c.repo_sql->buscar_para_venta(texto, 1)); };
            auto cruda = [&] { crudo.venta(texto, 1); };
            // Once before the trace: the full-text index reads its settings on first use.
            proyecto();
            cruda();
            if (!bench::mismas_sentencias(state, c.ctx_sql->conexion().getHandle(), proyecto, crudo.db(), cruda)) return;
            if (productos > 100000) continue;
            std::vector<std::optional<int64_t>> a, b;
            for (const auto& p : c.repo->buscar_para_venta(texto, 1)) a.push_back(p.id);
            for (const auto& p : c.repo_sql->buscar_para_venta(texto)) {
                b.push_back(p.id);
                break;
            }
            if (a != b) {
                state.SkipWithError("Enter no da el primer producto de la búsqueda entera");
                return;
            }
        } else if (productos <= 100000) {
            std::vector<int64_t> entera;
            for (const auto& p : c.repo_sql->buscar_para_catalogo(texto)) entera.push_back(*p.id);
            std::vector<int64_t> paginada;
            auto busqueda = c.repo->paginar_para_catalogo(texto);
            for (auto ids = busqueda->siguientes(TRAMO); !ids.empty(); ids = busqueda->siguientes(TRAMO))
                paginada.insert(paginada.end(), ids.begin(), ids.end());
            if (paginada != entera) {
                state.SkipWithError("la búsqueda paginada no da las filas de la entera");
                return;
            }
        }
    }
    bench::Muestras m_proyecto, m_crudo;
    const int muestras = medida != Pagina::completa ? 1000 : productos >= 1000000 ? 30 : productos >= 100000 ? 200 : 1000;
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < muestras; ++k, ++i) {
            const std::string texto = familia.textos[static_cast<size_t>(i) % familia.textos.size()];
            switch (medida) {
                case Pagina::enter:
                    m_proyecto.agregar(bench::cronometrar([&] { n = c.repo->buscar_para_venta(texto, 1).size(); }));
                    m_crudo.agregar(bench::cronometrar([&] { crudo.venta(texto, 1); }));
                    break;
                case Pagina::pantalla_frio: {
                    // A connection of its own on each side, and nothing of the products in memory.
                    auto ctx = c.factory->crear();
                    SqlProductoRepository repo(*ctx);
                    if (cache) cache->vaciar();
                    m_proyecto.agregar(bench::cronometrar([&] { n = primera_pantalla(repo, texto); }));
                    sqlite3* db = abrir_como_engine(c.carpeta.ruta, c.pragmas);
                    {
                        Crudo frio(db);
                        m_crudo.agregar(bench::cronometrar([&] { frio.primera_pantalla(texto, PRIMER_TRAMO, FILAS_POR_PAGINA); }));
                    }
                    sqlite3_close(db);
                    break;
                }
                case Pagina::pantalla_tibio:
                    m_proyecto.agregar(bench::cronometrar([&] { n = primera_pantalla(*c.repo, texto); }));
                    m_crudo.agregar(bench::cronometrar([&] { crudo.primera_pantalla(texto, PRIMER_TRAMO, FILAS_POR_PAGINA); }));
                    break;
                case Pagina::completa:
                    m_proyecto.agregar(bench::cronometrar([&] { n = completa(*c.repo, texto); }));
                    m_crudo.agregar(bench::cronometrar([&] { benchmark::DoNotOptimize(crudo.ids_por_nombre(texto).size()); }));
                    break;
            }
        }
    }
    state.counters["filas"] = static_cast<double>(n);
    bench::informar(state, m_proyecto, &m_crudo);
    const char* nombre = medida == Pagina::enter            ? "Enter/"
                         : medida == Pagina::completa       ? "Completa/"
                                                            : "Pantalla/";
    std::string etiqueta = nombre + std::to_string(productos) + "/" + familia.nombre;
    if (medida == Pagina::pantalla_frio) etiqueta += "/frio";
    if (medida == Pagina::pantalla_tibio) etiqueta += "/tibio";
    state.SetLabel(etiqueta);
}

// The products page on the catalogue's context, as the main window builds it, for a user the
// permission checks grant.
struct PaginaProductos {
    SqlRubroRepository rubros;
    SqlMarcaRepository marcas;
    SqlProveedorRepository proveedores;
    SqlStockMovimientoRepository movimientos;
    SqlHistorialPrecioRepository historial;
    SqlAutorizacionRepository autorizacion;
    Autorizador autorizador{autorizacion};
    SqlUnitOfWork uow;
    StockService stock;
    ProductoService productos;
    CatalogoService catalogo;
    ProveedorService proveedor_service;
    ExcelProductosReader lector;
    ExcelProductosWriter escritor;
    ImportadorProductosService importador;
    ProductosView vista;
    std::unique_ptr<ProductoController> controlador;

    PaginaProductos(Contexto& ctx, SqlProductoRepository& repo)
        : rubros(ctx), marcas(ctx), proveedores(ctx), movimientos(ctx), historial(ctx), autorizacion(ctx), uow(ctx),
          stock(repo, movimientos, autorizador, uow), productos(repo, stock, autorizador, uow, historial),
          catalogo(rubros, marcas, autorizador, uow), proveedor_service(proveedores, autorizador, uow),
          importador(repo, rubros, marcas, proveedores, lector, escritor, autorizador, uow) {
        autorizador.elevador = [](const Usuario&, const std::string&) { return true; };
        Usuario usuario;
        usuario.id = 1;
        vista.resize(1280, 800);
        vista.show();
        controlador = std::make_unique<ProductoController>(
            vista,
            DependenciasProductos{productos, repo, catalogo, proveedor_service, importador, std::make_shared<AppConfig>()},
            usuario);
        QCoreApplication::processEvents();
    }
};

// The careful hand-written page: a field and a table over a plain model, refilled on each edit
// with the careful first screen of the names holding the words.
struct PaginaCruda {
    QWidget ventana;
    QLineEdit campo{&ventana};
    QStandardItemModel modelo{0, 7};
    QTableView tabla{&ventana};

    explicit PaginaCruda(Crudo& crudo) {
        tabla.setModel(&modelo);
        campo.setGeometry(0, 0, 1280, 30);
        tabla.setGeometry(0, 40, 1280, 760);
        ventana.resize(1280, 800);
        ventana.show();
        QObject::connect(&campo, &QLineEdit::textEdited, &ventana, [this, &crudo](const QString& texto) {
            const auto filas = crudo.filas_de_primera_pantalla(texto.trimmed().toStdString(), PRIMER_TRAMO, FILAS_POR_PAGINA);
            modelo.setRowCount(0);
            for (const auto& f : filas) {
                QList<QStandardItem*> celdas;
                for (const std::string& c : f) celdas.append(new QStandardItem(QString::fromStdString(c)));
                modelo.appendRow(celdas);
            }
        });
        QCoreApplication::processEvents();
    }
};

using bench::teclear;

void BM_Tecla(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const Familia& familia = FAMILIAS[static_cast<size_t>(state.range(1))];
    Catalogo& c = catalogo(productos);
    Crudo crudo(c.crudo);
    PaginaProductos pagina(*c.ctx, *c.repo);
    PaginaCruda cruda(crudo);
    bench::Muestras m_proyecto, m_crudo;
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k, ++i) {
            const std::string texto = familia.textos[static_cast<size_t>(i) % familia.textos.size()];
            m_proyecto.agregar(bench::cronometrar([&] { teclear(*pagina.vista.busqueda_input, *pagina.vista.tabla(), texto); }));
            m_crudo.agregar(bench::cronometrar([&] { teclear(cruda.campo, cruda.tabla, texto); }));
        }
    }
    state.counters["filas"] = static_cast<double>(pagina.vista.modelo()->rowCount());
    bench::informar(state, m_proyecto, &m_crudo);
    state.SetLabel("Tecla/" + std::to_string(productos) + "/" + familia.nombre);
}

void casos_tecla(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {100000, 1000000})
        for (int64_t f = 0; f < static_cast<int64_t>(FAMILIAS.size()); ++f) b->Args({productos, f});
}

void casos_pagina(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {10000, 100000, 1000000})
        for (int64_t f = 0; f < static_cast<int64_t>(FAMILIAS.size()); ++f)
            for (Pagina m : {Pagina::enter, Pagina::pantalla_frio, Pagina::pantalla_tibio, Pagina::completa})
                b->Args({productos, f, static_cast<int64_t>(m)});
}

void casos(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {10000, 100000, 1000000})
        for (int64_t q = 0; q < static_cast<int64_t>(CONSULTAS.size()); ++q) {
            b->Args({productos, q, static_cast<int64_t>(Medida::sugerencias)});
            const std::string texto = CONSULTAS[static_cast<size_t>(q)].texto;
            if (texto.size() < 3) continue;
            b->Args({productos, q, static_cast<int64_t>(Medida::mejor_nivel)});
            if (productos <= 100000) b->Args({productos, q, static_cast<int64_t>(Medida::catalogo)});
        }
}

}  // namespace

BENCHMARK(BM_Busqueda)->Apply(casos)->Iterations(bench::MUESTRAS_PARA_P99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pagina)->Apply(casos_pagina)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tecla)->Apply(casos_tecla)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pages are real widgets on Qt's offscreen platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
