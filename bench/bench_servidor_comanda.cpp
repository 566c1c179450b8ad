// The waiters' server under load: 12 clients sending requests back to back over keep-alive
// connections while 50 further phones hold idle keep-alive connections. GET salon and GET table
// against the goal of 10,000 requests a second with p99 under 10 ms; POST of a line (one client)
// against p99 under 5 ms. Beside each, in the same run: the same HTTP library answering a fixed
// body under the same load (its own limit), and, for the reads, raw SQLite running the statements
// the route ran (traced once, run in the same order on one raw connection).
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

// `clientes` threads sending back to back for DURACION, with OCIOSOS idle connections open.
Resultado cargar(int puerto, int clientes, const std::function<std::string(int cliente)>& hacer) {
    std::vector<std::unique_ptr<Conexion>> ociosas;
    for (int i = 0; i < OCIOSOS; ++i) {
        ociosas.push_back(std::make_unique<Conexion>(puerto));
        ociosas.back()->pedir(solicitud("GET", "/api/comanda/salud", ""));
    }
    Resultado r;
    std::mutex mutex;
    std::atomic<bool> seguir{true};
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
                if (estado != 200) ++fallidas;
            }
            std::lock_guard lock(mutex);
            for (double ms : propias.valores()) r.muestras.agregar(ms);
            r.fallidas += fallidas;
        });
    }
    std::this_thread::sleep_for(DURACION);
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

    Salon() {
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

// One phone adding lines back to back, each to a table of its own cycle of 12 so that no order
// grows without end.
void BM_PostLinea(benchmark::State& state) {
    Salon salon;
    for (auto _ : state) {
        std::atomic<int> n{0};
        const Resultado r = cargar(salon.servidor->puerto(), 1, [&](int) {
            const int i = n++;
            return solicitud("POST", "/api/comanda/mesas/" + std::to_string(2 + i % 10) + "/items", salon.token,
                             salon.linea(i % 8));
        });
        const Resultado f = fijo(1);
        informar(state, r, f, nullptr);
    }
}

BENCHMARK(BM_GetSalon)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMesa)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostLinea)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
