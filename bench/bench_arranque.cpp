// Time from process spawn to the first painted frame of the first screen (the login), on a data
// base made fresh in a new folder for each run: migrated and seeded by one untimed start of the
// program itself, then filled with raw SQL in big transactions.
//
// BM_Arranque: 100,000 products and 200,000 sales; the program beside a bare Qt Widgets program
// (arranque_minimo) that opens the same file with the same pragmas and shows one small form, the
// starts interleaved.
// BM_ArranqueGrande: the same comparison on 1,000,000 products and 2,000,000 sales two years
// long, with their lines, payments, register movements and stock movements, as the program
// stores them.
// BM_ArranqueConFacturacion: the program with invoicing on and 200,000 operations in the fiscal
// register beside the same program with invoicing off, on the same file.
//
// Both programs write the file named by VARNEL_PRIMER_CUADRO once their first window has painted,
// with their resident memory at that moment (VmRSS), and quit: rss_mb and crudo_rss_mb are those
// figures (p50), razon_rss their ratio. (The peak the kernel reports at exit is no use here: a
// child keeps the peak of the benchmark process it was forked from.) VARNEL_ARRANQUES sets the
// starts per side (20 by default). When VARNEL_ARRANQUE_CARPETA names a folder that does
// not exist, the large installation is made there and kept (for profiling a start by hand).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "carpeta_bench.h"
#include "medicion.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace varnel::bench;
using reloj = std::chrono::steady_clock;

constexpr int PRODUCTOS = 100000;
constexpr int VENTAS = 200000;
constexpr int OPERACIONES_FISCALES = 200000;
constexpr int PRODUCTOS_GRANDE = 1000000;
constexpr int VENTAS_GRANDE = 2000000;
constexpr int DIAS_GRANDE = 730;
constexpr auto ESPERA_MAXIMA = std::chrono::seconds(120);

void ejecutar(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string texto = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(texto + " en: " + sql.substr(0, 80));
    }
}

int arranques_por_lado() {
    const char* valor = std::getenv("VARNEL_ARRANQUES");
    const int n = valor ? std::atoi(valor) : 0;
    return n > 0 ? n : 20;
}

struct Arranque {
    double ms = 0;
    double rss_mb = 0;  // at the first frame
};

// Spawns `programa` in `carpeta` with `variables` added to the environment, and times it up to
// the moment it writes the first-frame file; then waits for it to quit.
Arranque arrancar(const fs::path& carpeta, const std::string& programa,
                  const std::vector<std::string>& variables) {
    const fs::path aviso = carpeta / "primer_cuadro";
    fs::remove(aviso);
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.starts_with("VARNEL_CONFIG=") || v.starts_with("VARNEL_PRIMER_CUADRO=")) continue;
        entorno.push_back(v);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) entorno.push_back("QT_QPA_PLATFORM=offscreen");
    entorno.push_back("VARNEL_PRIMER_CUADRO=" + aviso.string());
    for (const auto& v : variables) entorno.push_back(v);
    std::vector<char*> envp;
    for (auto& v : entorno) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string ruta_programa = programa;
    char* argv[] = {ruta_programa.data(), nullptr};
    const std::string dir = carpeta.string();

    const auto inicio = reloj::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int nulo = open("/dev/null", O_WRONLY);
        if (nulo >= 0) {
            dup2(nulo, STDOUT_FILENO);
            dup2(nulo, STDERR_FILENO);
        }
        execve(argv[0], argv, envp.data());
        _exit(127);
    }

    Arranque resultado;
    bool pintado = false;
    int estado = 0;
    pid_t terminado = 0;
    while (reloj::now() - inicio < ESPERA_MAXIMA) {
        if (!pintado && fs::exists(aviso)) {
            resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
            pintado = true;
        }
        terminado = waitpid(pid, &estado, WNOHANG);
        if (terminado == pid) break;
        std::this_thread::sleep_for(std::chrono::microseconds(pintado ? 1000 : 100));
    }
    if (terminado != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &estado, 0);
        throw std::runtime_error(programa + " no terminó a tiempo");
    }
    if (!pintado && fs::exists(aviso)) {
        // Painted and quit between two looks: the exit is the closest bound.
        resultado.ms = std::chrono::duration<double, std::milli>(reloj::now() - inicio).count();
        pintado = true;
    }
    if (!pintado || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        throw std::runtime_error(programa + " terminó sin pintar su primera pantalla");
    std::ifstream contenido(aviso);
    std::string clave;
    long kb = 0;
    if (!(contenido >> clave >> kb) || clave != "VmRSS:" || kb <= 0)
        throw std::runtime_error(programa + " no informó su memoria residente al pintar");
    resultado.rss_mb = static_cast<double>(kb) / 1024.0;
    return resultado;
}

std::string leer(const fs::path& ruta) {
    std::ifstream f(ruta);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the value of `clave` inside the top-level `seccion` of a YAML file's text.
std::string cambiar(std::string yaml, const std::string& seccion, const std::string& clave,
                    const std::string& valor) {
    const auto inicio = yaml.find("\n" + seccion + ":\n");
    if (inicio == std::string::npos) throw std::runtime_error("sin sección " + seccion);
    const auto pos = yaml.find("\n  " + clave + ":", inicio);
    if (pos == std::string::npos) throw std::runtime_error("sin clave " + clave);
    const auto fin = yaml.find('\n', pos + 1);
    yaml.replace(pos, fin - pos, "\n  " + clave + ": " + valor);
    return yaml;
}

// 1,000,000 products with names, codes, prices, families and brands as the product screens store
// them, in one transaction.
void llenar_catalogo_grande(sqlite3* db) {
    static const char* const RUBROS[] = {
        "Almacén", "Bebidas", "Lácteos", "Limpieza", "Perfumería", "Fiambrería", "Panadería",
        "Congelados", "Golosinas", "Verdulería", "Carnicería", "Bazar", "Librería", "Mascotas",
        "Bebidas alcohólicas", "Infusiones", "Conservas", "Snacks", "Cuidado personal", "Ferretería"};
    static const char* const PRODUCTOS_BASE[] = {
        "Yerba mate", "Leche entera", "Leche descremada", "Arroz largo fino", "Fideos tirabuzón",
        "Galletitas de agua", "Aceite de girasol", "Azúcar común", "Harina 0000", "Café molido",
        "Té en saquitos", "Dulce de leche", "Queso cremoso", "Jamón cocido", "Salame milán",
        "Detergente", "Lavandina", "Jabón en polvo", "Shampoo", "Acondicionador", "Papel higiénico",
        "Gaseosa cola", "Agua mineral", "Cerveza rubia", "Vino tinto malbec", "Jugo de naranja",
        "Alfajor triple", "Chocolate con maní", "Caramelos surtidos", "Papas fritas", "Maní salado",
        "Atún al natural", "Tomate triturado", "Arvejas", "Choclo cremoso", "Mermelada de durazno",
        "Pan lactal", "Medialunas", "Helado de crema", "Hamburguesas", "Milanesas de soja",
        "Alimento para perros", "Piedritas sanitarias", "Cuaderno rayado", "Lápiz negro",
        "Pilas AA", "Lamparita LED", "Esponja", "Servilletas", "Vasos descartables"};
    static const char* const VARIANTES[] = {
        "", "suave", "intensa", "clásico", "light", "sin TACC", "orgánico", "familiar",
        "extra", "premium", "económico", "con hierbas", "sabor limón", "sabor frutilla", "ñandú"};
    static const char* const MARCAS[] = {
        "Don Julián", "La Pradera", "El Ombú", "Santa Rosa", "Los Andes", "La Quinta", "Tres Arroyos",
        "Del Valle", "San Telmo", "La Reina", "El Gaucho", "Patagonia Sur", "Cañuelas", "Mar Azul",
        "Los Álamos", "Río Negro", "La Estancia", "Campo Lindo", "Serranía", "Villa María"};
    static const char* const PRESENTACIONES[] = {
        "500 g", "1 kg", "250 g", "1 L", "1,5 L", "2,25 L", "750 ml", "x 12", "x 6", "200 g",
        "3 kg", "100 g", "473 ml", "354 ml", "x 4"};

    ejecutar(db, "BEGIN");
    // Families and 400 brands (each base name in 20 lines), consecutive ids.
    const auto alta = [db](const char* sql, const std::string& nombre, const std::string& codigo) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, codigo.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("alta: ") + sqlite3_errmsg(db));
        return sqlite3_last_insert_rowid(db);
    };
    int64_t primer_rubro = 0, primera_marca = 0;
    for (std::size_t i = 0; i < std::size(RUBROS); ++i) {
        const int64_t id = alta("INSERT INTO rubros (nombre, codigo, creado_en, actualizado_en) VALUES (?, ?,"
                                " '2024-01-01 12:00:00.000000', '2024-01-01 12:00:00.000000')",
                                RUBROS[i], "R" + std::to_string(i + 1));
        if (i == 0) primer_rubro = id;
    }
    for (std::size_t i = 0; i < 400; ++i) {
        const std::size_t ronda = i / std::size(MARCAS);
        const int64_t id = alta("INSERT INTO marcas (nombre, codigo, creado_en, actualizado_en) VALUES (?, ?,"
                                " '2024-01-01 12:00:00.000000', '2024-01-01 12:00:00.000000')",
                                std::string(MARCAS[i % std::size(MARCAS)]) +
                                    (ronda == 0 ? "" : " " + std::to_string(ronda)),
                                "M" + std::to_string(i + 1));
        if (i == 0) primera_marca = id;
    }

    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO productos (codigo_barras, codigo_interno, nombre, rubro_id, marca_id,"
                           " precio_costo, precio_venta, alicuota_iva, unidad_medida, es_pesable, es_favorito,"
                           " stock_actual, stock_minimo, activo, creado_en, actualizado_en)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::mt19937 azar(51);
    for (int i = 1; i <= PRODUCTOS_GRANDE; ++i) {
        const bool pesable = azar() % 40 == 0;
        std::string nombre = PRODUCTOS_BASE[azar() % std::size(PRODUCTOS_BASE)];
        const std::string variante = VARIANTES[azar() % std::size(VARIANTES)];
        if (!variante.empty()) nombre += " " + variante;
        nombre += " " + std::string(MARCAS[azar() % std::size(MARCAS)]);
        if (!pesable) nombre += " " + std::string(PRESENTACIONES[azar() % std::size(PRESENTACIONES)]);
        if (azar() % 3 == 0) {
            for (char& c : nombre)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        const std::string barras = "779" + std::to_string(1000000000 + i);
        const std::string codigo = std::to_string(i);
        const int64_t costo_centavos = 5000 + azar() % 900000;
        const int64_t venta_centavos = costo_centavos * (130 + azar() % 40) / 100;
        const char* fecha = "2024-01-01 12:00:00.000000";
        if (pesable) sqlite3_bind_null(s, 1);
        else sqlite3_bind_text(s, 1, barras.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, codigo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, nombre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 4, primer_rubro + static_cast<int64_t>(azar() % std::size(RUBROS)));
        sqlite3_bind_int64(s, 5, primera_marca + static_cast<int64_t>(azar() % 400));
        sqlite3_bind_double(s, 6, static_cast<double>(costo_centavos) / 100);
        sqlite3_bind_double(s, 7, static_cast<double>(venta_centavos) / 100);
        sqlite3_bind_double(s, 8, azar() % 5 == 0 ? 10.5 : 21.0);
        sqlite3_bind_text(s, 9, pesable ? "kg" : "unidad", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 10, pesable ? 1 : 0);
        sqlite3_bind_int(s, 11, azar() % 2000 == 0 ? 1 : 0);
        sqlite3_bind_double(s, 12, pesable ? static_cast<double>(azar() % 200000) / 1000 : azar() % 500);
        sqlite3_bind_double(s, 13, static_cast<double>(azar() % 20));
        sqlite3_bind_int(s, 14, azar() % 50 == 0 ? 0 : 1);
        sqlite3_bind_text(s, 15, fecha, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 16, fecha, -1, SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) {
            const std::string error = sqlite3_errmsg(db);
            sqlite3_finalize(s);
            throw std::runtime_error("productos: " + error);
        }
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    ejecutar(db, "COMMIT");
}

// 2,000,000 collected sales over two years, one register a day: 1 to 3 lines each, one payment,
// one register movement per cash sale and one stock movement per line; one in 500 annulled.
// Each table in its own transaction.
void llenar_ventas_grandes(sqlite3* db) {
    const std::string ventas = std::to_string(VENTAS_GRANDE);
    const std::string dias = std::to_string(DIAS_GRANDE);
    const std::string por_dia = std::to_string((VENTAS_GRANDE + DIAS_GRANDE - 1) / DIAS_GRANDE);
    const std::string productos = std::to_string(PRODUCTOS_GRANDE);
    const std::string usuario = "(SELECT id FROM usuarios WHERE username = 'bench')";
    // Sale i is the ((i - 1) % por_dia)-th of day (i - 1) / por_dia, 18 s apart from 11:00 UTC.
    const std::string fecha_venta =
        "strftime('%Y-%m-%d %H:%M:%S', '2024-01-01 11:00:00', '+' || (((i - 1) / " + por_dia +
        ") * 86400 + ((i - 1) % " + por_dia + ") * 18) || ' seconds') || '.000000'";
    const std::string secuencia = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";

    ejecutar(db, "BEGIN");
    ejecutar(db, secuencia + dias +
                     ") INSERT INTO cajas (id, fecha_apertura, fecha_cierre, usuario_apertura_id, usuario_cierre_id,"
                     " monto_inicial, monto_final_declarado, monto_final_sistema, diferencia, estado)"
                     " SELECT i, strftime('%Y-%m-%d', '2024-01-01', '+' || (i - 1) || ' days') || ' 10:30:00.000000',"
                     " strftime('%Y-%m-%d', '2024-01-01', '+' || (i - 1) || ' days') || ' 23:50:00.000000', " +
                     usuario + ", " + usuario + ", 20000, 0, 0, 0, 'cerrada' FROM n");
    ejecutar(db, "COMMIT");

    ejecutar(db, "BEGIN");
    ejecutar(db, secuencia + ventas +
                     "), l(k) AS (VALUES (1), (2), (3))"
                     " INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct,"
                     " alicuota_iva, subtotal, agregado_en, cantidad_enviada, incluido_en_menu)"
                     " SELECT i, p, c, pu, 0, 21, ROUND(c * pu, 2), " + fecha_venta + ", 0, 0 FROM ("
                     "  SELECT i, k, 1 + (i * 7919 + k * 104729) % " + productos + " AS p, 1 + (i + k) % 3 AS c,"
                     "  (500 + (i * 31 + k * 17) % 90000) / 10.0 AS pu FROM n, l WHERE k <= 1 + i % 3)");
    ejecutar(db, "COMMIT");

    ejecutar(db, "BEGIN");
    ejecutar(db,
             "INSERT INTO ventas (id, numero, tipo_comprobante, punto_venta, cliente_id, usuario_id, caja_id, fecha,"
             " subtotal, descuento, impuestos, total, condicion_venta, estado, motivo_anulacion, creado_en,"
             " actualizado_en)"
             " SELECT i, i, 'ticket', 1, (SELECT id FROM clientes WHERE consumidor_final_sistema = 1), " +
                 usuario + ", 1 + (i - 1) / " + por_dia + ", f, ROUND(t - ROUND(t - t / 1.21, 2), 2), 0,"
                 " ROUND(t - t / 1.21, 2), t, 'contado',"
                 " CASE WHEN i % 500 = 0 THEN 'anulada' ELSE 'confirmada' END,"
                 " CASE WHEN i % 500 = 0 THEN 'Error de carga' END, f, f"
                 " FROM (SELECT venta_id AS i, ROUND(SUM(subtotal), 2) AS t, min(agregado_en) AS f"
                 " FROM venta_detalle GROUP BY venta_id)");
    ejecutar(db, "COMMIT");

    ejecutar(db, "BEGIN");
    ejecutar(db,
             "INSERT INTO venta_pagos (venta_id, forma_pago_id, monto)"
             " SELECT id, CASE WHEN id % 4 = 0 THEN (SELECT id FROM formas_pago WHERE tipo = 'tarjeta' ORDER BY id"
             " LIMIT 1) ELSE (SELECT id FROM formas_pago WHERE tipo = 'efectivo' ORDER BY id LIMIT 1) END, total"
             " FROM ventas");
    ejecutar(db,
             "INSERT INTO movimientos_caja (caja_id, tipo, concepto, monto, fecha, usuario_id, venta_id)"
             " SELECT caja_id, 'venta', 'Venta #' || numero, total, fecha, usuario_id, id FROM ventas"
             " WHERE id % 4 <> 0");
    ejecutar(db, "COMMIT");

    ejecutar(db, "BEGIN");
    ejecutar(db,
             "INSERT INTO stock_movimientos (producto_id, tipo, cantidad, motivo, referencia_id, fecha, usuario_id,"
             " stock_anterior, stock_resultante)"
             " SELECT d.producto_id, 'venta', d.cantidad, 'Venta #' || d.venta_id, d.venta_id, d.agregado_en, " +
                 usuario + ", 100 + d.cantidad, 100 FROM venta_detalle d");
    ejecutar(db, "COMMIT");
}

// The small data base of BM_Arranque and BM_ArranqueConFacturacion.
void llenar_pequena(sqlite3* db, bool con_registro_fiscal) {
    ejecutar(db, "BEGIN");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(PRODUCTOS) +
                 ") INSERT INTO productos (codigo_interno, nombre, precio_venta, stock_actual)"
                 " SELECT 'P' || i, 'Producto ' || i || ' leche yerba', 100 + (i % 900), i % 50 FROM n");
    ejecutar(db,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(VENTAS) +
                 ") INSERT INTO ventas (numero, tipo_comprobante, punto_venta, usuario_id, fecha,"
                 " subtotal, impuestos, total, creado_en, actualizado_en)"
                 " SELECT i, 'ticket', 1, (SELECT id FROM usuarios LIMIT 1),"
                 " strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || (i * 120) || ' seconds') || '000',"
                 " 1000, 173.55, 1000, '2025-01-01 00:00:00.000000', '2025-01-01 00:00:00.000000' FROM n");
    if (con_registro_fiscal) {
        // Settled operations, as a register holds after a year of invoices.
        ejecutar(db,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(OPERACIONES_FISCALES) +
                     ") INSERT INTO fiscal_operaciones (id, clave, serie, identidad, serie_activa,"
                     " estado, solicitud, resultado, fecha)"
                     " SELECT printf('op-%08d', i), printf('clave-%08d', i), '20111111112-1-6',"
                     " printf('venta-%08d', i), NULL, 'autorizada_cae', '{}', '{}',"
                     " strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || (i * 120) || ' seconds') || '000'"
                     " FROM n");
    }
    ejecutar(db, "COMMIT");
}

// A folder holding the program's configuration (invoicing off), "config/facturacion.yaml"
// (invoicing on, every agency address on a closed loopback port) and ./tolvek.db, filled by
// `llenar` after the program's first start and the user "bench". A new temporary folder removed at
// the end, or `conservada` when given (it must not exist yet).
struct Instalacion {
    std::unique_ptr<CarpetaBench> temporal;
    fs::path carpeta;

    Instalacion(const std::function<void(sqlite3*)>& llenar, const fs::path& conservada = {}) {
        if (conservada.empty()) {
            temporal = std::make_unique<CarpetaBench>();
            carpeta = temporal->carpeta;
        } else {
            if (fs::exists(conservada)) throw std::runtime_error(conservada.string() + " ya existe");
            carpeta = conservada;
        }
        fs::create_directories(carpeta / "config");
        const std::string base = leer(fs::path(VARNEL_SOURCE_DIR) / "config/config.yaml");
        std::ofstream(carpeta / "config/config.yaml") << base;
        std::string facturacion = cambiar(base, "facturacion", "habilitada", "true");
        for (const char* url : {"wsaa_wsdl_url", "wsfe_wsdl_url", "padron_wsdl_url"})
            facturacion = cambiar(facturacion, "facturacion", url, "\"https://127.0.0.1:9/ws\"");
        std::ofstream(carpeta / "config/facturacion.yaml") << facturacion;
        fs::create_directory_symlink(fs::path(VARNEL_SOURCE_DIR) / "migrations", carpeta / "migrations");

        // The program's own first start creates, migrates and seeds the file.
        arrancar(carpeta, VARNEL_EJECUTABLE, {});

        sqlite3* db = nullptr;
        if (sqlite3_open((carpeta / "tolvek.db").c_str(), &db) != SQLITE_OK)
            throw std::runtime_error("tolvek.db");
        try {
            // A larger cache for the bulk load only; the starts open their own connections.
            ejecutar(db, "PRAGMA cache_size=-262144");
            ejecutar(db,
                     "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo)"
                     " SELECT 'bench', 'x', 'Bench', id, 1 FROM roles WHERE nombre = 'Administrador'");
            llenar(db);
            ejecutar(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
};

struct Lado {
    std::string programa;
    std::vector<std::string> variables;
};

// Starts both sides in turn, after one untimed start of each, and reports their times and
// resident memory.
void comparar(benchmark::State& state, const fs::path& carpeta, const Lado& proyecto, const Lado& base) {
    arrancar(carpeta, proyecto.programa, proyecto.variables);
    arrancar(carpeta, base.programa, base.variables);
    for (auto _ : state) {
        Muestras tiempos, tiempos_base, memoria, memoria_base;
        for (int i = 0; i < arranques_por_lado(); ++i) {
            const Arranque p = arrancar(carpeta, proyecto.programa, proyecto.variables);
            const Arranque b = arrancar(carpeta, base.programa, base.variables);
            tiempos.agregar(p.ms);
            tiempos_base.agregar(b.ms);
            memoria.agregar(p.rss_mb);
            memoria_base.agregar(b.rss_mb);
        }
        informar(state, tiempos, &tiempos_base);
        state.counters["rss_mb"] = memoria.percentil(50);
        state.counters["crudo_rss_mb"] = memoria_base.percentil(50);
        state.counters["razon_rss"] = memoria.percentil(50) / memoria_base.percentil(50);
    }
}

void BM_Arranque(benchmark::State& state) {
    try {
        Instalacion instalacion([](sqlite3* db) { llenar_pequena(db, false); });
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {}}, {VARNEL_ARRANQUE_MINIMO, {}});
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_Arranque)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArranqueGrande(benchmark::State& state) {
    try {
        const char* conservada = std::getenv("VARNEL_ARRANQUE_CARPETA");
        Instalacion instalacion(
            [](sqlite3* db) {
                llenar_catalogo_grande(db);
                llenar_ventas_grandes(db);
            },
            conservada && *conservada ? fs::path(conservada) : fs::path());
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {}}, {VARNEL_ARRANQUE_MINIMO, {}});
        state.SetLabel(std::to_string(PRODUCTOS_GRANDE) + " productos, " + std::to_string(VENTAS_GRANDE) +
                       " ventas");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ArranqueGrande)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ArranqueConFacturacion(benchmark::State& state) {
    try {
        Instalacion instalacion([](sqlite3* db) { llenar_pequena(db, true); });
        comparar(state, instalacion.carpeta, {VARNEL_EJECUTABLE, {"VARNEL_CONFIG=config/facturacion.yaml"}},
                 {VARNEL_EJECUTABLE, {}});
        state.SetLabel("base: el programa con facturación apagada");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_ArranqueConFacturacion)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
