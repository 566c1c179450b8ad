/*
 * Plays a small cloud service over HTTP for tests: requests either get an answer scripted by the
 * test or change in-memory state that the test can inspect. Backup uploads go to recibir_backup as
 * a stream and the other routes registered here go to atender; both ask guion_de first, so a
 * script wins over the token check and the built-in behaviour. Without a script, atender takes the
 * terminal from the bearer token and calls atender_estado with mutex_ held. That method and the
 * helpers it calls, down to apuntar, rely on that lock and must not take it again, while the
 * public state methods lock for themselves.
 */
#include "support/nube_falsa.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <thread>

#include "infrastructure/security/base64.h"
#include "infrastructure/security/sha256.h"
#include "infrastructure/sync/empresa_sync.h"

namespace varnel::pruebas {

namespace {

using Json = NubeFalsa::Json;

void responder(httplib::Response& res, int estado, const Json& cuerpo) {
    res.status = estado;
    res.set_content(cuerpo.dump(), "application/json");
}

// Has the same body shape as NubeFalsa::error, so a client reads scripted and built-in errors
// alike.
void responder_error(httplib::Response& res, int estado, const std::string& detalle) {
    responder(res, estado, Json{{"detail", detalle}});
}

// Ports are stored in network byte order, hence ntohs. Other families, such as Unix sockets, give
// -1, which equals no real port, so cortar passes over them.
int puerto_de(const sockaddr_storage& d) {
    if (d.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(d).sin_port);
    if (d.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(d).sin6_port);
    return -1;
}

// Shuts the server's socket of this request down, so that the client gets no answer at all.
void cortar(const httplib::Request& req) {
    // The request gives only its two ports, not its socket, so the process's descriptors are
    // searched for it.
    const int maximo = static_cast<int>(sysconf(_SC_OPEN_MAX));
    for (int fd = 0; fd < maximo; ++fd) {
        sockaddr_storage local{}, remoto{};
        socklen_t n1 = sizeof(local), n2 = sizeof(remoto);
        // Fails for numbers that are closed or are not sockets; getpeername then fails for a
        // listening socket, which has no peer.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n1) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&remoto), &n2) != 0) continue;
        // The order of the ports matters when client and server share a process. With the server
        // on 8080 and the client on 50000, the server's socket has local 8080 and remote 50000,
        // while the client's has them swapped. The socket is shut down and not closed, because the
        // HTTP server still owns the descriptor and closes it itself; closing it here could hit a
        // reused number later.
        if (puerto_de(local) == req.local_port && puerto_de(remoto) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// A JSON number as an exact decimal (through its text).
Decimal decimal_de(const Json& numero) { return Decimal(numero.dump()); }

// Goes through text like decimal_de. A text without a fraction parses to a JSON integer, one with
// a fraction to a double.
Json numero_de(const Decimal& d) { return Json::parse(d.to_string()); }

// The parts of a JSON Web Token are base64url without the trailing '=' padding.
std::string sin_relleno(std::string texto) {
    while (!texto.empty() && texto.back() == '=') texto.pop_back();
    return texto;
}

}  // namespace

NubeFalsa::NubeFalsa() { registrar_rutas(); }

// The base class needs the certificate when it is built, before any member of this class exists,
// so the CA is made first and handed to the private constructor as an argument.
NubeFalsa::NubeFalsa(const std::filesystem::path& carpeta)
    : NubeFalsa(std::make_unique<AutoridadPrueba>(carpeta)) {}

// The base is initialised before ca_, so the certificate is issued while `ca` still owns the
// authority; only then is it moved into the member.
NubeFalsa::NubeFalsa(std::unique_ptr<AutoridadPrueba> ca)
    : PortalFalso(ca->emitir_servidor()), ca_(std::move(ca)) {
    registrar_rutas();
}

// The base's destructor runs after this class's members are gone, so stopping the server there
// would leave handlers using a destroyed mutex_ and maps.
NubeFalsa::~NubeFalsa() { servidor.detener(); }

std::string NubeFalsa::ruta_ca() const { return ca_ ? ca_->ruta_ca() : std::string{}; }

// Header and payload are base64url JSON and the third part is a fixed text, since "alg" is "none"
// and nothing is signed.
std::string NubeFalsa::token(const std::string& terminal) {
    const Json cabecera = {{"alg", "none"}, {"typ", "JWT"}};
    const Json carga = {{"sub", terminal}};
    return sin_relleno(base64_url(cabecera.dump())) + "." + sin_relleno(base64_url(carga.dump())) + ".firma";
}

void NubeFalsa::registrar_rutas() {
    // A server that drops a connection may see its answer's write fail; that must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // Answers leave at once, as a real service's do: headers and body are separate writes, which
    // Nagle's algorithm would otherwise hold for the client's delayed acknowledgement.
    servidor.http().set_tcp_nodelay(true);
    // Taken before the routes that read the whole body.
    servidor.http().Post("/api/v1/backups",
                         [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lector) {
                             recibir_backup(req, res, lector);
                         });
    // One pattern takes any path of each method, so atender chooses the route and a script also
    // works on a path without built-in behaviour.
    for (const char* metodo : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        servidor.en(metodo, R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { atender(req, res); });
    }
}

// Replaces an earlier script of the route and restarts its count; with the old count kept, a new
// script could begin in the middle or at its last answer.
void NubeFalsa::guionar(const std::string& metodo, const std::string& ruta, std::vector<Respuesta> respuestas) {
    std::lock_guard lock(mutex_);
    guiones_[{metodo, ruta}] = std::move(respuestas);
    atendidas_[{metodo, ruta}] = 0;
}

// The count may stay behind, since guionar resets it and guion_de reads it only when there is a
// script.
void NubeFalsa::quitar_guion(const std::string& metodo, const std::string& ruta) {
    std::lock_guard lock(mutex_);
    guiones_.erase({metodo, ruta});
}

NubeFalsa::Respuesta NubeFalsa::error(int estado, const std::string& detalle) {
    return {estado, Json{{"detail", detalle}}.dump()};
}

// The margin puts the answer clearly after the time-out: 2000 ms gives a hold of 2700 ms. The
// answer itself is still the default 200 with "{}".
NubeFalsa::Respuesta NubeFalsa::demorada(std::chrono::milliseconds timeout) {
    Respuesta r;
    r.demora = timeout + std::chrono::milliseconds(700);
    return r;
}

// Status and body keep their defaults but are not used, as responder_guion returns before reading
// them.
NubeFalsa::Respuesta NubeFalsa::cortada() {
    Respuesta r;
    r.cerrar_conexion = true;
    return r;
}

std::vector<PeticionRecibida> NubeFalsa::peticiones_a(const std::string& metodo, const std::string& ruta) const {
    std::vector<PeticionRecibida> r;
    for (auto& p : servidor.peticiones())
        if (p.metodo == metodo && p.ruta == ruta) r.push_back(std::move(p));
    return r;
}

// Gives a copy, so that a scripted delay runs without mutex_ held and other requests go on
// meanwhile. An empty script counts as none.
std::optional<NubeFalsa::Respuesta> NubeFalsa::guion_de(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    const auto it = guiones_.find({req.method, req.path});
    if (it == guiones_.end() || it->second.empty()) return std::nullopt;
    std::size_t& n = atendidas_[it->first];
    // With the script {401, 200}, n = 0 gives 401, n = 1 gives 200, and n = 2 or more is capped at
    // index 1 and gives 200 again.
    Respuesta guion = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    return guion;
}

void NubeFalsa::responder_guion(const httplib::Request& req, httplib::Response& res, const Respuesta& guion) {
    if (guion.demora.count() > 0) std::this_thread::sleep_for(guion.demora);
    // Comes after the delay, so an answer with both set first keeps the client waiting and then
    // drops it.
    if (guion.cerrar_conexion) {
        cortar(req);
        return;
    }
    res.status = guion.estado;
    res.set_content(guion.cuerpo, guion.tipo);
}

// Reads the whole body before deciding on an answer, so scripted and refused uploads are consumed
// and recorded too. Only an upload that reaches the end of the method is added to backups_.
void NubeFalsa::recibir_backup(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& lector) {
    PeticionRecibida peticion;
    peticion.metodo = req.method;
    peticion.ruta = req.path;
    peticion.ruta_cruda = req.path;
    peticion.cabeceras = {req.headers.begin(), req.headers.end()};
    peticion.puerto_cliente = req.remote_port;
    BackupRecibido backup;
    Sha256Incremental suma;
    // Tells an empty file from a missing one: both have size 0, but only the missing one is
    // refused with 422.
    bool hay_archivo = false;
    if (req.is_multipart_form_data()) {
        lector(
            [&](const httplib::MultipartFormData& parte) {
                peticion.partes.push_back({parte.name, parte.filename, parte.content_type, {}});
                if (parte.name == "file") {
                    hay_archivo = true;
                    backup.nombre_archivo = parte.filename;
                }
                return true;
            },
            [&](const char* datos, size_t largo) {
                // The reader announces each part before its data, so the last part added is the
                // one these bytes belong to.
                ParteRecibida& parte = peticion.partes.back();
                if (parte.nombre == "file") {
                    // Digest and size take in every chunk, also past the limit, so they describe
                    // the whole file even when its contents are dropped.
                    suma.actualizar(std::string_view(datos, largo));
                    backup.tamano += largo;
                    // A file of exactly 16 MiB (16777216 bytes) is kept; one byte more drops what
                    // was gathered, and later chunks end here too, so the contents stay empty.
                    // Swapping with a new string gives the memory back, which clear() need not do.
                    // Returning true keeps the upload going.
                    if (backup.tamano > MAX_BYTES_BACKUP_GUARDADO) {
                        std::string().swap(parte.contenido);
                        return true;
                    }
                }
                parte.contenido.append(datos, largo);
                return true;
            });
    } else {
        // A body that is not multipart is recorded raw. It sets no hay_archivo, so without a
        // script it ends in 401 or 422.
        lector([&](const char* datos, size_t largo) {
            peticion.cuerpo.append(datos, largo);
            return true;
        });
    }
    for (const auto& parte : peticion.partes) {
        if (parte.nombre == "checksum_sha256") backup.checksum_enviado = parte.contenido;
        if (parte.nombre == "file") backup.contenido = parte.contenido;
    }
    // This route is registered directly on the HTTP server and not through servidor.en, so it
    // records its request itself, before any answer is chosen.
    servidor.anotar(peticion);

    if (auto guion = guion_de(req)) return responder_guion(req, res, *guion);
    const std::string autorizacion = req.get_header_value("Authorization");
    const std::string prefijo = "Bearer ";
    // rfind from position 0 tests for the prefix at the start. The size check also refuses a
    // header that is just "Bearer " with no token after it.
    if (autorizacion.rfind(prefijo, 0) != 0 || autorizacion.size() == prefijo.size()) {
        return responder_error(res, 401, "Falta el token de acceso");
    }
    if (!hay_archivo) return responder_error(res, 422, "Falta el archivo del backup");
    backup.terminal = empresa_sync::terminal_del_token(autorizacion.substr(prefijo.size()));
    backup.checksum = suma.hex();
    // Taken only now, so that a long upload does not block other requests. Numbering and storing
    // share the lock, so ids follow the order in backups_, from 1 on.
    std::lock_guard lock(mutex_);
    backup.id = static_cast<int64_t>(backups_.size()) + 1;
    // The digest answered is the one computed here; the one the client sent is just kept in
    // checksum_enviado for the test to compare.
    responder(res, 200, {{"id", backup.id}, {"checksum_sha256", backup.checksum}});
    backups_.push_back(std::move(backup));
}

void NubeFalsa::atender(const httplib::Request& req, httplib::Response& res) {
    // A scripted request leaves the state alone and skips the holds and actions set with retener
    // and durante.
    if (auto guion = guion_de(req)) return responder_guion(req, res, *guion);

    if (req.path.rfind("/api/v1/", 0) != 0) return responder_error(res, 404, "Not Found");
    const std::string autorizacion = req.get_header_value("Authorization");
    const std::string prefijo = "Bearer ";
    if (autorizacion.rfind(prefijo, 0) != 0 || autorizacion.size() == prefijo.size()) {
        return responder_error(res, 401, "Falta el token de acceso");
    }
    const std::string terminal = empresa_sync::terminal_del_token(autorizacion.substr(prefijo.size()));

    // Both are copied under the lock and used after it is released. An action may call methods
    // such as recibidos, which lock mutex_; running it with the lock held would deadlock, and a
    // sleep would stall the other requests.
    std::chrono::milliseconds retencion{0};
    std::function<void()> accion;
    {
        std::lock_guard lock(mutex_);
        // Measured from after the lock is obtained, so waiting for another request is not counted.
        const auto inicio = std::chrono::steady_clock::now();
        if (!atender_estado(req, terminal, res)) responder_error(res, 404, "Not Found");
        tiempo_propio_ += std::chrono::steady_clock::now() - inicio;
        if (const auto r = retenciones_.find({req.method, req.path}); r != retenciones_.end()) retencion = r->second;
        if (const auto d = durante_.find({req.method, req.path}); d != durante_.end()) accion = d->second;
    }
    // The server sends `res` once this handler returns, so sleeping here delays the answer while
    // the state has already changed and is visible to the test.
    if (retencion.count() > 0) std::this_thread::sleep_for(retencion);
    if (accion) accion();
}

std::chrono::nanoseconds NubeFalsa::tiempo_propio() const {
    std::lock_guard lock(mutex_);
    return tiempo_propio_;
}

void NubeFalsa::reiniciar_tiempo_propio() {
    std::lock_guard lock(mutex_);
    tiempo_propio_ = std::chrono::nanoseconds{0};
}

void NubeFalsa::durante(const std::string& metodo, const std::string& ruta, std::function<void()> accion) {
    std::lock_guard lock(mutex_);
    // An empty function removes the entry, so atender finds nothing to run.
    if (accion) durante_[{metodo, ruta}] = std::move(accion);
    else durante_.erase({metodo, ruta});
}

std::set<int64_t> NubeFalsa::recibidos(const std::string& entidad) const {
    std::lock_guard lock(mutex_);
    const auto it = ids_recibidos_.find(entidad);
    return it == ids_recibidos_.end() ? std::set<int64_t>{} : it->second;
}

void NubeFalsa::retener(const std::string& metodo, const std::string& ruta, std::chrono::milliseconds demora) {
    std::lock_guard lock(mutex_);
    if (demora.count() > 0) retenciones_[{metodo, ruta}] = demora;
    else retenciones_.erase({metodo, ruta});
}

// Needs mutex_ held by the caller. True means that `res` has been filled in, with an error as well
// as with a success; false leaves it untouched for the caller's 404. The `return f(...), true`
// form answers and reports in one step.
bool NubeFalsa::atender_estado(const httplib::Request& req, const std::string& terminal, httplib::Response& res) {
    const std::string& m = req.method;
    const std::string& ruta = req.path;
    // Parses without exceptions: malformed text gives a discarded value and an empty body gives
    // null. Neither is an object or an array, so the checks below answer 422.
    const Json cuerpo = req.body.empty() ? Json() : Json::parse(req.body, nullptr, false);
    const auto es_objeto = [&] {
        if (cuerpo.is_object()) return true;
        responder_error(res, 422, "El cuerpo debe ser un objeto JSON");
        return false;
    };

    if (m == "POST" && ruta == "/api/v1/sync/ventas") return responder_push("ventas", cuerpo, res), true;
    if (m == "POST" && ruta == "/api/v1/sync/compras") return responder_push("compras", cuerpo, res), true;
    if (m == "POST" && ruta == "/api/v1/sync/movimientos-caja") {
        return responder_push("movimientos_caja", cuerpo, res), true;
    }
    if (m == "PUT" && ruta == "/api/v1/sync/catalogo") {
        if (!es_objeto()) return true;
        catalogo_ = cuerpo;
        // An absent list counts as empty; 3 products and 2 clients give "recibidos" 5.
        const auto n = cuerpo.value("productos", Json::array()).size() + cuerpo.value("clientes", Json::array()).size();
        return responder(res, 200, {{"recibidos", n}, {"duplicados", 0}}), true;
    }
    if (m == "PUT" && ruta == "/api/v1/sync/cajas") {
        if (!es_objeto()) return true;
        cajas_ = cuerpo;
        return responder(res, 200, {{"recibidos", cuerpo.value("cajas", Json::array()).size()}, {"duplicados", 0}}), true;
    }
    if (m == "PATCH" && ruta == "/api/v1/sync/empresa") {
        if (!es_objeto()) return true;
        if (!empresa_.is_object()) empresa_ = Json::object();
        // Merges the top-level members: {"a":1,"b":2} updated with {"b":3} gives {"a":1,"b":3}. A
        // nested object is replaced whole.
        empresa_.update(cuerpo);
        return responder(res, 200, Json::object()), true;
    }
    if (m == "PUT" && ruta == "/api/v1/sync/stock/saldo-inicial") {
        if (!es_objeto()) return true;
        const Json productos = cuerpo.value("productos", Json::array());
        // Only the first starting balance counts, whether uploaded or set by fijar_saldo. Later
        // ones change nothing and are reported as duplicates.
        if (secuencia_base_) {
            return responder(res, 200, {{"recibidos", 0}, {"duplicados", productos.size()}}), true;
        }
        // The uploaded balance replaces what earlier movements had added up. With 3 movements in
        // the log the base becomes 3, and movement 4 is the first to move the new balance.
        saldos_.clear();
        for (const auto& p : productos) saldos_[p.at("codigo_interno").get<std::string>()] = decimal_de(p.at("cantidad"));
        secuencia_base_ = static_cast<int64_t>(movimientos_.size());
        return responder(res, 200, {{"recibidos", productos.size()}, {"duplicados", 0}}), true;
    }
    if (m == "POST" && ruta == "/api/v1/sync/stock/movimientos") {
        if (!es_objeto()) return true;
        int64_t recibidos = 0, duplicados = 0;
        for (const auto& mov : cuerpo.value("movimientos", Json::array())) {
            const std::string uuid = mov.value("uuid", "");
            // insert reports false for a `uuid` already seen, so a repeated upload moves the
            // balance once. A movement without a `uuid` cannot be recognised and is logged each
            // time.
            if (!uuid.empty() && !uuids_.insert(uuid).second) {
                ++duplicados;
                continue;
            }
            Json apunte = mov;
            // `id_local` is the sender's own number, so it is left out of the log that other
            // terminals read. The point of sale comes once for the whole upload and is copied into
            // each movement.
            apunte.erase("id_local");
            if (cuerpo.contains("punto_venta")) apunte["punto_venta"] = cuerpo["punto_venta"];
            apuntar(std::move(apunte), terminal);
            ++recibidos;
        }
        return responder(res, 200, {{"recibidos", recibidos}, {"duplicados", duplicados}}), true;
    }
    if (m == "GET" && ruta == "/api/v1/sync/stock/movimientos") return responder_pagina(req, terminal, res), true;
    if (m == "GET" && ruta == "/api/v1/sync/stock/saldo") {
        Json productos = Json::array();
        for (const auto& [codigo, cantidad] : saldos_)
            productos.push_back({{"codigo_interno", codigo}, {"cantidad", numero_de(cantidad)}});
        // The log has no gaps, so its size is the latest sequence. It is read under the same lock
        // as the balances, so a client can load them and go on paging from that number.
        return responder(res, 200, {{"secuencia", movimientos_.size()}, {"productos", productos}}), true;
    }
    if (m == "GET" && ruta == "/api/v1/terminal/transferencias") {
        Json lista = Json::array();
        for (const auto& [id, t] : transferencias_) {
            const std::string estado = t.value("estado", "");
            if (estado == "pendiente_envio" || estado == "en_transito") lista.push_back(t);
        }
        return responder(res, 200, lista), true;
    }
    if (m == "POST" && ruta == "/api/v1/terminal/soporte") {
        if (!req.has_file("archivo")) return responder_error(res, 422, "Falta el archivo del log"), true;
        return responder(res, 200, {{"ticket_id", ++tickets_soporte_}}), true;
    }
    // With no point of sale added, this route falls through to the 404.
    if (m == "GET" && ruta == "/api/v1/terminal/puntos-venta" && !puntos_venta_.empty()) {
        Json lista = Json::array();
        for (const auto& pv : puntos_venta_) {
            Json o = pv.opcion;
            // Seen from the caller: a point it holds itself is not shown as in use.
            o["en_uso"] = !pv.terminal.empty() && pv.terminal != terminal;
            lista.push_back(std::move(o));
        }
        return responder(res, 200, lista), true;
    }
    if (m == "PUT" && ruta == "/api/v1/terminal/asignacion" && !puntos_venta_.empty()) {
        if (es_objeto()) responder_asignacion(terminal, cuerpo, res);
        return true;
    }
    // Lets through only digits and the two known actions, so responder_transferencia can take
    // anything but "enviar" as "recibir".
    static const std::regex ACCION(R"(/api/v1/terminal/transferencias/(\d+)/(enviar|recibir))");
    std::smatch partes;
    if (m == "POST" && std::regex_match(ruta, partes, ACCION)) {
        if (es_objeto()) responder_transferencia(std::stoll(partes[1]), partes[2], cuerpo, res);
        return true;
    }
    return false;
}

// Sending ids 1, 2, 2 gives 2 received and 1 duplicate; sending the same list again gives 0 and 3.
// Ids are kept per entity, so a sale and a purchase may share a number.
void NubeFalsa::responder_push(const std::string& entidad, const Json& cuerpo, httplib::Response& res) {
    if (!cuerpo.is_array()) return responder_error(res, 422, "El cuerpo debe ser una lista JSON");
    int64_t recibidos = 0, duplicados = 0;
    for (const auto& fila : cuerpo) {
        if (ids_recibidos_[entidad].insert(fila.value("id_local", int64_t{0})).second) ++recibidos;
        else ++duplicados;
    }
    responder(res, 200, {{"recibidos", recibidos}, {"duplicados", duplicados}});
}

void NubeFalsa::responder_pagina(const httplib::Request& req, const std::string& terminal, httplib::Response& res) {
    int64_t desde = 0, limite = 0;
    try {
        // stoll throws on text without a leading number, which includes the empty text of an
        // absent parameter, and on overflow; all of these become the 422.
        desde = std::stoll(req.get_param_value("desde"));
        limite = std::stoll(req.get_param_value("limite"));
    } catch (const std::exception&) {
        return responder_error(res, 422, "desde y limite deben ser enteros");
    }
    Json pagina = Json::array();
    int64_t hasta = desde;
    bool hay_mas = false;
    // Take a log with movements 1 and 3 from A, 2 and 4 from B. A asks with desde 0 and limite 1:
    // 1 is skipped, 2 fills the page and 3 stops the loop, giving hasta 2 and hay_mas true. From 2
    // it gets 4, hasta 4 and hay_mas false.
    for (const auto& mov : movimientos_) {
        const int64_t secuencia = mov.datos.at("secuencia").get<int64_t>();
        if (secuencia <= desde) continue;
        if (static_cast<int64_t>(pagina.size()) >= limite) {
            hay_mas = true;
            break;
        }
        // Moves past the caller's own movements too, so that they are not gone through again on
        // the next page, even when the page comes out empty.
        hasta = secuencia;
        if (mov.terminal != terminal) pagina.push_back(mov.datos);
    }
    responder(res, 200, {{"movimientos", pagina}, {"hasta", hasta}, {"hay_mas", hay_mas}});
}

// A transfer only moves forward, from "pendiente_envio" to "en_transito" to "recibida". A repeated
// step gets its own 409 text, which tells a client that it was already done rather than not yet
// possible.
void NubeFalsa::responder_transferencia(int64_t id, const std::string& accion, const Json& cuerpo,
                                        httplib::Response& res) {
    const auto it = transferencias_.find(id);
    if (it == transferencias_.end()) return responder_error(res, 404, "Transferencia no encontrada");
    // A reference into the map, so the changes below are stored.
    Json& t = it->second;
    const std::string estado = t.value("estado", "");
    if (accion == "enviar") {
        if (estado == "en_transito" || estado == "recibida") {
            return responder_error(res, 409, "La transferencia ya fue enviada por otra terminal del depósito.");
        }
        if (estado != "pendiente_envio") return responder_error(res, 409, "La transferencia no se puede enviar.");
        t["estado"] = "en_transito";
        t["items_enviados"] = cuerpo.value("items", Json::array());
    } else {
        if (estado == "recibida") {
            return responder_error(res, 409, "La transferencia ya fue recibida por otra terminal del depósito.");
        }
        if (estado != "en_transito") return responder_error(res, 409, "La transferencia todavía no fue enviada.");
        t["estado"] = "recibida";
        t["items_recibidos"] = cuerpo.value("items", Json::array());
    }
    responder(res, 200, Json::object());
}

void NubeFalsa::responder_asignacion(const std::string& terminal, const Json& cuerpo, httplib::Response& res) {
    const auto pv = cuerpo.find("punto_venta");
    if (pv == cuerpo.end() || !pv->is_number_integer() || !cuerpo.contains("deposito_id")) {
        return responder_error(res, 422, "Faltan punto_venta y deposito_id");
    }
    for (auto& p : puntos_venta_) {
        if (p.opcion.value("punto_venta", int64_t{0}) != pv->get<int64_t>()) continue;
        // Checked before anything is released, so a refused terminal keeps the point it already
        // held.
        if (!p.terminal.empty() && p.terminal != terminal) {
            return responder_error(res, 409,
                                   "El punto de venta " + std::to_string(pv->get<int64_t>()) + " ya lo usa otra terminal.");
        }
        // Another terminal's earlier reservation of this one is released.
        for (auto& otro : puntos_venta_)
            if (otro.terminal == terminal) otro.terminal.clear();
        // Must follow the release, which also clears this point when the caller already held it. A
        // terminal holding 1 that asks for 2 frees 1 and ends with 2; asking for 1 again just
        // keeps it.
        p.terminal = terminal;
        return responder(res, 200, p.opcion);
    }
    responder_error(res, 422, "Ese punto de venta no existe");
}

// Needs mutex_ held by the caller. Sequences are position plus one and the log only grows, so they
// run 1, 2, 3 without gaps; removing an entry would break the paging and the reported balance
// sequence.
int64_t NubeFalsa::apuntar(Json movimiento, const std::string& terminal) {
    const auto secuencia = static_cast<int64_t>(movimientos_.size()) + 1;
    movimiento["secuencia"] = secuencia;
    // Done before the movement is moved away, and before the log grows: a movement lacking either
    // member throws here and takes no sequence.
    saldos_[movimiento.at("codigo_interno").get<std::string>()] += decimal_de(movimiento.at("delta"));
    movimientos_.push_back({std::move(movimiento), terminal});
    return secuencia;
}

// Returns a copy made under the lock, so a test can read it while the server goes on handling
// requests.
Json NubeFalsa::catalogo() const {
    std::lock_guard lock(mutex_);
    return catalogo_;
}

Json NubeFalsa::cajas() const {
    std::lock_guard lock(mutex_);
    return cajas_;
}

Json NubeFalsa::empresa() const {
    std::lock_guard lock(mutex_);
    return empresa_;
}

int64_t NubeFalsa::agregar_movimiento(Json movimiento, const std::string& terminal) {
    std::lock_guard lock(mutex_);
    return apuntar(std::move(movimiento), terminal);
}

std::vector<Json> NubeFalsa::movimientos() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> r;
    // Leaves out which terminal sent each movement, as that is stored beside the data.
    for (const auto& m : movimientos_) r.push_back(m.datos);
    return r;
}

std::optional<Decimal> NubeFalsa::saldo(const std::string& codigo_interno) const {
    std::lock_guard lock(mutex_);
    const auto it = saldos_.find(codigo_interno);
    if (it == saldos_.end()) return std::nullopt;
    return it->second;
}

// Products not in `productos` lose their balance. The base is set as well, so a terminal's later
// upload of a starting balance counts as duplicates.
void NubeFalsa::fijar_saldo(const std::map<std::string, Decimal>& productos) {
    std::lock_guard lock(mutex_);
    saldos_ = productos;
    secuencia_base_ = static_cast<int64_t>(movimientos_.size());
}

std::optional<int64_t> NubeFalsa::secuencia_base() const {
    std::lock_guard lock(mutex_);
    return secuencia_base_;
}

std::vector<NubeFalsa::BackupRecibido> NubeFalsa::backups() const {
    std::lock_guard lock(mutex_);
    return backups_;
}

void NubeFalsa::agregar_transferencia(Json transferencia) {
    std::lock_guard lock(mutex_);
    // Read before the object is moved into the map. Adding an id again replaces the earlier
    // transfer.
    const int64_t id = transferencia.at("id").get<int64_t>();
    transferencias_[id] = std::move(transferencia);
}

void NubeFalsa::agregar_punto_venta(Json opcion, const std::string& terminal) {
    std::lock_guard lock(mutex_);
    puntos_venta_.push_back({std::move(opcion), terminal});
}

std::string NubeFalsa::titular_punto_venta(int64_t punto_venta) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : puntos_venta_)
        if (p.opcion.value("punto_venta", int64_t{0}) == punto_venta) return p.terminal;
    // An unknown point of sale gives the same "" as a free one.
    return "";
}

// Gives null JSON for an unknown id.
Json NubeFalsa::transferencia(int64_t id) const {
    std::lock_guard lock(mutex_);
    const auto it = transferencias_.find(id);
    return it == transferencias_.end() ? Json() : it->second;
}

}  // namespace varnel::pruebas
