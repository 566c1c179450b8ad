// The sale screen's product search on 10,000, 100,000 and 1,000,000 generated products with
// Spanish names (accents, capitals, common and rare words, 1-2 letter and two-word queries).
// Each measure times the repository beside raw SQL that answers the same rows (the weighted rule
// as one statement on the SQLite API), interleaved in one case:
//   Sugerencias/<n>/<consulta>  the first 8 rows, as the sale screen's suggestions ask them
//   MejorNivel/<n>/<consulta>   the whole best level, for words of three letters or more
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "carpeta_bench.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/migrador.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "medicion.h"
#include "productos_crudos.h"

namespace {

using namespace varnel;

constexpr size_t SUGERENCIAS = 8;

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

// One generated file per size, made once per run.
struct Catalogo {
    bench::CarpetaBench carpeta;
    std::unique_ptr<SessionFactory> factory;
    std::unique_ptr<Contexto> ctx;
    std::unique_ptr<SqlProductoRepository> repo;
    sqlite3* crudo = nullptr;

    explicit Catalogo(int productos) {
        factory = std::make_unique<SessionFactory>(crear_engine(carpeta.ruta));
        ctx = factory->crear();
        Migrador(VARNEL_SOURCE_DIR "/migrations").migrar(*ctx);
        ctx->commit();
        // Raw side: the contexts' settings, and like them no per-call mutex.
        sqlite3_open_v2(carpeta.ruta.c_str(), &crudo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(crudo, "PRAGMA foreign_keys=ON; PRAGMA busy_timeout=30000; PRAGMA synchronous=NORMAL",
                     nullptr, nullptr, nullptr);
        generar(productos);
        repo = std::make_unique<SqlProductoRepository>(*ctx);
    }
    ~Catalogo() {
        sqlite3_close(crudo);
        repo.reset();
        ctx.reset();
        factory.reset();
    }

    void generar(int productos) {
        std::mt19937 azar(42);
        sqlite3_exec(crudo, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(crudo,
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
            if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(crudo));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(crudo, "COMMIT; ANALYZE", nullptr, nullptr, nullptr);
    }
};

Catalogo& catalogo(int productos) {
    static std::map<int, std::unique_ptr<Catalogo>> hechos;
    auto& c = hechos[productos];
    if (!c) c = std::make_unique<Catalogo>(productos);
    return *c;
}

constexpr const char* COLUMNAS = bench::COLUMNAS_PRODUCTO;

// The weighted rule as one statement, the words as LIKE '%word%': the rows of the best weight
// (at most `limite`) with every product column read, as SQLite alone answers the search.
class BusquedaCruda {
public:
    BusquedaCruda(sqlite3* db, const std::string& texto) : db_(db) {
        std::vector<std::string> palabras;
        for (size_t p = 0; p < texto.size();) {
            const size_t fin = std::min(texto.find(' ', p), texto.size());
            if (fin > p) palabras.push_back("%" + texto.substr(p, fin - p) + "%");
            p = fin + 1;
        }
        std::string todas;
        for (size_t i = 0; i < palabras.size(); ++i) todas += (i ? " AND " : "") + std::string("nombre LIKE ?");
        const std::string sql =
            std::string("SELECT ") + COLUMNAS +
            ", CASE WHEN codigo_barras = ?1 OR codigo_barras_2 = ?1 OR codigo_barras_3 = ?1 THEN 100 "
            "WHEN lower(codigo_interno) = lower(?1) THEN 90 WHEN nombre LIKE ?1 THEN 70 "
            "WHEN nombre LIKE ?1 || '%' THEN 50 ELSE 30 END AS peso FROM productos WHERE codigo_barras = ?1 "
            "OR codigo_barras_2 = ?1 OR codigo_barras_3 = ?1 OR lower(codigo_interno) = lower(?1) OR (" +
            todas + ") ORDER BY peso DESC, nombre, id";
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        texto_ = texto;
        palabras_ = palabras;
    }
    ~BusquedaCruda() { sqlite3_finalize(s_); }

    size_t correr(size_t limite) {
        sqlite3_bind_text(s_, 1, texto_.c_str(), -1, SQLITE_STATIC);
        for (size_t i = 0; i < palabras_.size(); ++i)
            sqlite3_bind_text(s_, static_cast<int>(i) + 2, palabras_[i].c_str(), -1, SQLITE_STATIC);
        size_t filas = 0;
        int mejor = -1;
        const int columna_peso = sqlite3_column_count(s_) - 1;
        while (filas < limite && sqlite3_step(s_) == SQLITE_ROW) {
            const int peso = sqlite3_column_int(s_, columna_peso);
            if (mejor < 0) mejor = peso;
            if (peso != mejor) break;
            for (int c = 0; c < columna_peso; ++c) {
                if (sqlite3_column_type(s_, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s_, c))));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(s_, c));
            }
            ++filas;
        }
        sqlite3_reset(s_);
        return filas;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
    std::string texto_;
    std::vector<std::string> palabras_;
};

// state.range(0): products; range(1): query; range(2): 1 for suggestions, 0 for the whole level.
void BM_Busqueda(benchmark::State& state) {
    const int productos = static_cast<int>(state.range(0));
    const Consulta consulta = CONSULTAS[static_cast<size_t>(state.range(1))];
    const bool sugerencias = state.range(2) == 1;
    Catalogo& c = catalogo(productos);
    BusquedaCruda crudo(c.crudo, consulta.texto);
    // The raw scan reads every name; it is sampled less often on the larger files.
    const int cada = productos >= 1000000 ? 40 : productos >= 100000 ? 8 : 1;
    bench::Muestras proyecto, raw;
    size_t filas = 0, filas_crudo = 0;
    int i = 0;
    for (auto _ : state) {
        proyecto.agregar(bench::cronometrar([&] {
            filas = sugerencias ? c.repo->buscar_para_venta(consulta.texto, SUGERENCIAS).size()
                                : c.repo->buscar_para_venta(consulta.texto).size();
        }));
        if (i++ % cada == 0)
            raw.agregar(bench::cronometrar([&] { filas_crudo = crudo.correr(sugerencias ? SUGERENCIAS : SIZE_MAX); }));
    }
    if (filas != filas_crudo) state.SkipWithError("the raw search answers other rows");
    state.counters["filas"] = static_cast<double>(filas);
    bench::informar(state, proyecto, &raw);
    state.SetLabel(std::string(sugerencias ? "Sugerencias/" : "MejorNivel/") + std::to_string(productos) + "/" +
                   consulta.nombre);
}

void casos(benchmark::internal::Benchmark* b) {
    for (int64_t productos : {10000, 100000, 1000000})
        for (int64_t q = 0; q < static_cast<int64_t>(CONSULTAS.size()); ++q) {
            b->Args({productos, q, 1});
            const std::string texto = CONSULTAS[static_cast<size_t>(q)].texto;
            if (texto.size() >= 3) b->Args({productos, q, 0});
        }
}

}  // namespace

BENCHMARK(BM_Busqueda)->Apply(casos)->Iterations(bench::MUESTRAS_PARA_P99)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
