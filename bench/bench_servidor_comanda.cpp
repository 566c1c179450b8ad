// The waiters' server under load: 12 clients sending requests back to back over keep-alive
// connections while 50 further phones hold idle keep-alive connections. GET salon and GET table
// against the goal of 10,000 requests a second with p99 under 10 ms; POST of a line (one client)
// against p99 under 5 ms (at least 1,000 samples). Beside each, in the same run: the same HTTP
// library answering a fixed body under the same load (its own limit), and raw SQLite: for the
// reads the statements the route ran (traced once, run in the same order on one raw
// connection), for the POST a line written and committed as durably as the engine commits.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/servidor_comanda.h"
#include "api/servidor_http.h"
#include "carpeta_bench.h"
#include "domain/config/app_config.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/codigos_mozo.h"
#include "medicion.h"
#include "traza_sql.h"

namespace {

using namespace varnel;
using bench::Muestras;

constexpr int CLIENTES = 12;
constexpr int OCIOSOS = 50;
constexpr auto DURACION = std::chrono::seconds(3);
constexpr auto MAXIMO = std::chrono::seconds(30);

// One keep-alive HTTP/1.1 connection to 127.0.0.1.
class Conexion {
public:
    explicit Conexion(int puerto) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_port = htons(static_cast<uint16_t>(puerto));
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) throw std::runtime_error("connect");
        int uno = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    }
    ~Conexion() { ::close(fd_); }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;

    // Sends one request and reads its answer; the status.
    int pedir(const std::string& solicitud) {
        for (std::size_t enviado = 0; enviado < solicitud.size();) {
            const ssize_t n = ::send(fd_, solicitud.data() + enviado, solicitud.size() - enviado, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send");
            enviado += static_cast<std::size_t>(n);
        }
        std::size_t fin_cabecera;
        while ((fin_cabecera = buffer_.find("\r\n\r\n")) == std::string::npos) leer();
        std::size_t largo = 0;
        const std::size_t cl = buffer_.find("ontent-Length: ");
        if (cl != std::string::npos && cl < fin_cabecera) largo = std::stoul(buffer_.substr(cl + 15));
        while (buffer_.size() < fin_cabecera + 4 + largo) leer();
        const int estado = std::stoi(buffer_.substr(9, 3));
        buffer_.erase(0, fin_cabecera + 4 + largo);
        return estado;
    }

private:
    void leer() {
        char trozo[16384];
        const ssize_t n = ::recv(fd_, trozo, sizeof trozo, 0);
        if (n <= 0) throw std::runtime_error("recv");
        buffer_.append(trozo, static_cast<std::size_t>(n));
    }
    int fd_ = -1;
    std::string buffer_;
};

std::string solicitud(const std::string& metodo, const std::string& ruta, const std::string& token,
                      const std::string& cuerpo = "") {
    std::string s = metodo + " " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) s += "Authorization: Bearer " + token + "\r\n";
    if (!cuerpo.empty() || metodo == "POST")
        s += "Content-Type: application/json\r\nContent-Length: " + std::to_string(cuerpo.size()) + "\r\n";
    return s + "\r\n" + cuerpo;
}

struct Resultado {
    Muestras muestras;
    double por_segundo = 0;
    int fallidas = 0;
};

// `clientes` threads sending back to back for DURACION (longer, up to MAXIMO, until `minimo`
// requests were answered), with OCIOSOS idle connections open.
Resultado cargar(int puerto, int clientes, const std::function<std::string(int cliente)>& hacer,
                 std::size_t minimo = 0) {
    std::vector<std::unique_ptr<Conexion>> ociosas;
    for (int i = 0; i < OCIOSOS; ++i) {
        ociosas.push_back(std::make_unique<Conexion>(puerto));
        ociosas.back()->pedir(solicitud("GET", "/api/comanda/salud", ""));
    }
    Resultado r;
    std::mutex mutex;
    std::atomic<bool> seguir{true};
    std::atomic<std::size_t> hechas{0};
    std::vector<std::thread> hilos;
    const auto inicio = std::chrono::steady_clock::now();
    for (int c = 0; c < clientes; ++c) {
        hilos.emplace_back([&, c] {
            Conexion con(puerto);
            Muestras propias;
            int fallidas = 0;
            while (seguir) {
                const std::string s = hacer(c);
                int estado = 0;
                propias.agregar(bench::cronometrar([&] { estado = con.pedir(s); }));
                ++hechas;
                if (estado != 200) ++fallidas;
            }
            std::lock_guard lock(mutex);
            for (double ms : propias.valores()) r.muestras.agregar(ms);
            r.fallidas += fallidas;
        });
    }
    std::this_thread::sleep_for(DURACION);
    while (hechas < minimo && std::chrono::steady_clock::now() - inicio < MAXIMO)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    seguir = false;
    for (auto& h : hilos) h.join();
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    r.por_segundo = static_cast<double>(r.muestras.cuenta()) / segundos;
    return r;
}

// A migrated file with an administrator, eight products, the waiter Ana (code "11") and table 1
// holding five lines.
struct Salon {
    bench::CarpetaBench carpeta;
    AppConfig config;
    SessionFactory factory{crear_engine(carpeta.ruta)};
    std::vector<int64_t> productos;
    std::unique_ptr<ServidorComanda> servidor;
    std::string token;

    explicit Salon(int mesas = 12) {
        {
            auto ctx = factory.crear();
            bench::migrar_y_sembrar(*ctx);
            sembrar_cliente_predeterminado_por_defecto(*ctx);
            ctx->ejecutar_script(
                "INSERT INTO usuarios (username, password_hash, nombre_completo, rol_id, activo, tope_descuento,"
                " creado_en, actualizado_en) SELECT 'admin', 'x', 'Admin', id, 1, 0, '2024-01-01 00:00:00.000000',"
                " '2024-01-01 00:00:00.000000' FROM roles WHERE nombre = 'Administrador';");
            SqlProductoRepository repo(*ctx);
            for (int i = 0; i < 8; ++i) {
                Producto p;
                p.codigo_interno = "B" + std::to_string(i);
                p.nombre = "Producto " + std::to_string(i);
                p.precio_venta = Dinero("1250.50");
                p.alicuota_iva = Decimal(21);
                p.stock_actual = Decimal(100000000);
                productos.push_back(*repo.guardar(p).id);
            }
            Argon2PasswordHasher hasher(PARAMETROS_CODIGO_MOZO);
            ctx->preparar("INSERT INTO mozos (nombre, codigo_hash, activo) VALUES ('Ana', ?, 1)")
                .vincular(1, hasher.hashear("11"))
                .ejecutar();
            ctx->commit();
        }
        DatabaseConfig db;
        db.ruta = carpeta.ruta;
        config.reemplazar(&AppConfig::database, db);
        config.mesas->cantidad = mesas;
        config.mozos->host = "127.0.0.1";
        config.mozos->puerto = 0;
        servidor = std::make_unique<ServidorComanda>(factory, config);
        servidor->iniciar();
        Conexion c(servidor->puerto());
        std::string cuerpo = R"({"codigo_mozo":"11","dispositivo":"bench"})";
        // The token, read from the answer's body.
        const std::string pedido = solicitud("POST", "/api/comanda/ingreso", "", cuerpo);
        token = ingresar(pedido);
        for (int i = 0; i < 5; ++i) agregar_linea(c, 1, i);
    }

    std::string linea(int producto) const {
        return R"({"producto_id":)" + std::to_string(productos[static_cast<std::size_t>(producto)]) +
               R"(,"cantidad":"1.000"})";
    }
    void agregar_linea(Conexion& c, int mesa, int producto) {
        c.pedir(solicitud("POST", "/api/comanda/mesas/" + std::to_string(mesa) + "/items", token, linea(producto)));
    }

private:
    std::string ingresar(const std::string& pedido) {
        // A second tiny reader that keeps the body.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_port = htons(static_cast<uint16_t>(servidor->puerto()));
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0) throw std::runtime_error("connect");
        const std::string cerrar = pedido.substr(0, pedido.find("\r\n") + 2) + "Connection: close\r\n" +
                                   pedido.substr(pedido.find("\r\n") + 2);
        ::send(fd, cerrar.data(), cerrar.size(), MSG_NOSIGNAL);
        std::string todo;
        char trozo[4096];
        for (ssize_t n; (n = ::recv(fd, trozo, sizeof trozo, 0)) > 0;) todo.append(trozo, static_cast<std::size_t>(n));
        ::close(fd);
        const std::size_t t = todo.find("\"token\":\"");
        if (t == std::string::npos) throw std::runtime_error("sin token: " + todo);
        return todo.substr(t + 9, todo.find('"', t + 9) - (t + 9));
    }
};

// The statements that one request of `ruta` ran on a salon of its own (traced from its first
// connection, its server idle but for that request), then the same texts run raw on its file
// and one raw connection (bound values are not replayed: the raw side reads with NULL
// parameters).
Muestras sql_crudo(const std::string& ruta) {
    bench::TrazaSql traza;
    traza.seguir_conexiones_nuevas();
    Muestras m;
    {
        Salon salon;
        traza.limpiar();
        {
            Conexion c(salon.servidor->puerto());
            c.pedir(solicitud("GET", ruta, salon.token));
        }
        const std::vector<std::string> sentencias = traza.sentencias();
        sqlite3* db = bench::abrir_crudo(salon.carpeta.ruta);
        bench::TrazaSql::dejar(db);
        for (int i = 0; i < 5000; ++i) {
            m.agregar(bench::cronometrar([&] {
                for (const std::string& texto : sentencias) {
                    sqlite3_stmt* s = nullptr;
                    if (sqlite3_prepare_v2(db, texto.c_str(), -1, &s, nullptr) != SQLITE_OK) continue;
                    while (sqlite3_step(s) == SQLITE_ROW) {
                    }
                    sqlite3_finalize(s);
                }
            }));
        }
        sqlite3_close(db);
        salon.servidor->detener();
    }
    return m;
}

void informar(benchmark::State& state, const Resultado& proyecto, const Resultado& fijo, const Muestras* crudo) {
    bench::informar(state, proyecto.muestras, crudo);
    state.counters["por_segundo"] = proyecto.por_segundo;
    state.counters["fallidas"] = proyecto.fallidas;
    state.counters["fijo_por_segundo"] = fijo.por_segundo;
    state.counters["fijo_p99_ms"] = fijo.muestras.percentil(99);
    if (fijo.por_segundo > 0) state.counters["razon_por_segundo_fijo"] = proyecto.por_segundo / fijo.por_segundo;
    const double f99 = fijo.muestras.percentil(99);
    if (f99 > 0) state.counters["razon_p99_fijo"] = proyecto.muestras.percentil(99) / f99;
}

// The same library answering a fixed body.
Resultado fijo(int clientes) {
    OpcionesServidorHttp opciones;
    ServidorHttp http([](const SolicitudApi&) { return RespuestaApi{.estado = 200, .tipo_contenido = "application/json",
                                                                    .cuerpo = R"({"ok":true})", .cabeceras = {}}; },
                      opciones);
    http.escuchar("127.0.0.1", 0);
    http.arrancar();
    Resultado r = cargar(http.puerto(), clientes, [](int) { return solicitud("GET", "/fijo", ""); });
    http.detener(std::chrono::seconds(3));
    return r;
}

void BM_GetSalon(benchmark::State& state) {
    Salon salon;
    for (auto _ : state) {
        const Resultado r = cargar(salon.servidor->puerto(), CLIENTES,
                                   [&](int) { return solicitud("GET", "/api/comanda/salon", salon.token); });
        const Resultado f = fijo(CLIENTES);
        const Muestras crudo = sql_crudo("/api/comanda/salon");
        informar(state, r, f, &crudo);
    }
}

void BM_GetMesa(benchmark::State& state) {
    Salon salon;
    for (auto _ : state) {
        const Resultado r = cargar(salon.servidor->puerto(), CLIENTES,
                                   [&](int) { return solicitud("GET", "/api/comanda/mesas/1", salon.token); });
        const Resultado f = fijo(CLIENTES);
        const Muestras crudo = sql_crudo("/api/comanda/mesas/1");
        informar(state, r, f, &crudo);
    }
}

// Raw SQLite writing a line as one transaction: the line's row and its order's totals, then a
// commit made durable as the engine makes it (synchronous=FULL): the floor a line's POST cannot
// go under on this disk.
Muestras linea_cruda(const std::string& ruta, int64_t producto_id) {
    Muestras m;
    sqlite3* db = bench::abrir_crudo_como_engine(ruta);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* venta = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM ventas WHERE mesa_numero = 1", -1, &venta, nullptr);
    const int64_t venta_id = sqlite3_step(venta) == SQLITE_ROW ? sqlite3_column_int64(venta, 0) : 0;
    sqlite3_finalize(venta);
    sqlite3_stmt* insertar = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO venta_detalle (venta_id, producto_id, cantidad, precio_unitario, descuento_pct,"
                       " alicuota_iva, subtotal, agregado_en, cantidad_enviada, incluido_en_menu)"
                       " VALUES (?, ?, '1.000', '1250.50', 0, '21.00', '1250.50', '2024-01-01 12:00:00.000000', 0, 0)",
                       -1, &insertar, nullptr);
    sqlite3_stmt* totales = nullptr;
    sqlite3_prepare_v2(db, "UPDATE ventas SET subtotal = subtotal + 1250.50, total = total + 1250.50 WHERE id = ?", -1,
                       &totales, nullptr);
    for (int i = 0; i < 1000; ++i) {
        m.agregar(bench::cronometrar([&] {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_bind_int64(insertar, 1, venta_id);
            sqlite3_bind_int64(insertar, 2, producto_id);
            sqlite3_step(insertar);
            sqlite3_reset(insertar);
            sqlite3_bind_int64(totales, 1, venta_id);
            sqlite3_step(totales);
            sqlite3_reset(totales);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }));
    }
    sqlite3_finalize(insertar);
    sqlite3_finalize(totales);
    sqlite3_close(db);
    return m;
}

// One phone adding lines back to back over a salon of 100 tables, a line to each in turn, so
// that the orders stay the size of a busy table's (10 to 20 lines for the 1,000 samples a p99
// needs).
void BM_PostLinea(benchmark::State& state) {
    constexpr int MESAS = 100;
    Salon salon(MESAS);
    for (auto _ : state) {
        std::atomic<int> n{0};
        const Resultado r = cargar(
            salon.servidor->puerto(), 1,
            [&](int) {
                const int i = n++;
                return solicitud("POST", "/api/comanda/mesas/" + std::to_string(2 + i % (MESAS - 1)) + "/items",
                                 salon.token, salon.linea(i % 8));
            },
            bench::MUESTRAS_PARA_P99);
        const Resultado f = fijo(1);
        const Muestras crudo = linea_cruda(salon.carpeta.ruta, salon.productos[0]);
        informar(state, r, f, &crudo);
    }
}

BENCHMARK(BM_GetSalon)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMesa)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostLinea)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
