#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/value_objects/decimal.h"
#include "support/autoridad_prueba.h"
#include "support/portal_falso.h"

namespace varnel::pruebas {

// Fake business cloud service on 127.0.0.1, over plain HTTP or over HTTPS with a test CA made when
// it is built: the account sign-in of PortalFalso plus the terminal API. Every request is recorded
// (`servidor.peticiones()`, with method, path, query, headers, body and multipart parts).
//
// A route answers its script when it has one (in order, the last one repeated), else its built-in
// behaviour over a small state, else 404:
// - every "/api/v1/" route but the sign-in wants a bearer token (401 without one); the terminal is
//   the token's `sub` (see `token`), or the whole token;
// - pushes of rows (sales, purchases, cash movements) count each `id_local` new once and repeated
//   afterwards; the catalogue, cash-register snapshot and company data are taken whole;
// - one depot: a movement log numbered by sequence with a balance per product (initial balance,
//   uploads recognised by `uuid`, pages of the other terminals' movements, the balance);
// - a transfer list whose dispatch and receipt move each transfer once ("otra terminal" when the
//   step was already confirmed);
// - points of sale with their depots, once added: listed and reserved one per terminal;
// - backup uploads (POST "/api/v1/backups", multipart with `checksum_sha256` and `file`), read as
//   a stream: each is numbered and answered {"id", "checksum_sha256" of the bytes received}; a
//   file is kept whole only up to MAX_BYTES_BACKUP_GUARDADO (larger ones keep their size and
//   digest), so the fake takes files of any size in little memory;
// - the support upload takes a multipart body with the part `archivo` and opens the next ticket
//   (`ticket_id` 1001, 1002, ...).
class NubeFalsa : public PortalFalso {
public:
    using Json = nlohmann::json;

    struct Respuesta {
        int estado = 200;
        std::string cuerpo = "{}";
        std::chrono::milliseconds demora{0};  // held this long before answering
        bool cerrar_conexion = false;         // closes the connection without any answer
        std::string tipo = "application/json";
    };

    NubeFalsa();
    // Over HTTPS; the test CA that issued its certificate is written into `carpeta`.
    explicit NubeFalsa(const std::filesystem::path& carpeta);
    // Stops the server before the state goes.
    ~NubeFalsa();
    NubeFalsa(const NubeFalsa&) = delete;
    NubeFalsa& operator=(const NubeFalsa&) = delete;

    // The CA file that clients must trust; "" over HTTP.
    std::string ruta_ca() const;

    // A JSON Web Token (unsigned) whose `sub` is `terminal`.
    static std::string token(const std::string& terminal);

    // Method and exact path, without query: ("POST", "/api/v1/sync/ventas").
    void guionar(const std::string& metodo, const std::string& ruta, std::vector<Respuesta> respuestas);
    void quitar_guion(const std::string& metodo, const std::string& ruta);
    static Respuesta error(int estado, const std::string& detalle);
    // Held past a client's time-out of `timeout`.
    static Respuesta demorada(std::chrono::milliseconds timeout);
    static Respuesta cortada();

    std::vector<PeticionRecibida> peticiones_a(const std::string& metodo, const std::string& ruta) const;

    // The built-in behaviour of a route still runs (the state changes), but its answer is held
    // this long before it leaves: a client killed or timed out meanwhile never learns of it.
    // A zero hold removes it.
    void retener(const std::string& metodo, const std::string& ruta, std::chrono::milliseconds demora);
    // Runs `accion` on the server's thread once each request of the route changed the state and
    // before its answer leaves (after any hold), i.e. while the client waits; none removes it.
    void durante(const std::string& metodo, const std::string& ruta, std::function<void()> accion);
    // The time spent handling requests with the built-in behaviour (reading the body, changing
    // the state, writing the answer; holds excluded) since the last reset.
    std::chrono::nanoseconds tiempo_propio() const;
    void reiniciar_tiempo_propio();

    // --- State ---
    // The latest catalogue, snapshot and merged company fields received; null before any.
    Json catalogo() const;
    // The `id_local` values taken so far by a push of rows ("ventas", "compras", "movimientos_caja").
    std::set<int64_t> recibidos(const std::string& entidad) const;
    Json cajas() const;
    Json empresa() const;

    // Appends a movement of another terminal (`codigo_interno`, `delta`, `tipo`, `fecha` and any
    // optional member) with the next sequence, and moves the balance. Gives its sequence.
    int64_t agregar_movimiento(Json movimiento, const std::string& terminal = "otra-terminal");
    // The depot's log, each movement with its `secuencia`.
    std::vector<Json> movimientos() const;
    // The depot's balance of a product; none when the product has none.
    std::optional<Decimal> saldo(const std::string& codigo_interno) const;
    // Sets the depot's starting balance (as the base terminal's upload would).
    void fijar_saldo(const std::map<std::string, Decimal>& productos);
    // The sequence at which the starting balance was taken; none until there is one.
    std::optional<int64_t> secuencia_base() const;

    struct BackupRecibido {
        int64_t id = 0;
        std::string terminal;
        std::string nombre_archivo;
        std::string checksum_enviado;  // the form's `checksum_sha256`
        std::string checksum;          // SHA-256 of the bytes received
        uint64_t tamano = 0;
        std::string contenido;  // empty past MAX_BYTES_BACKUP_GUARDADO
    };
    static constexpr uint64_t MAX_BYTES_BACKUP_GUARDADO = 16u << 20;
    std::vector<BackupRecibido> backups() const;

    // A transfer as the cloud lists it (`id`, `estado`, `deposito_origen`, `deposito_destino`,
    // `nota`, `items`); listed while "pendiente_envio" or "en_transito".
    void agregar_transferencia(Json transferencia);
    // The transfer with its state, and `items_enviados` / `items_recibidos` once confirmed.
    Json transferencia(int64_t id) const;

    // A point of sale with its depot (`punto_venta`, `deposito_id`, `deposito_nombre`), free or held
    // by `terminal`. Listed to each terminal with `en_uso` when another one holds it; reserving it
    // ("PUT /api/v1/terminal/asignacion") holds it for the caller, or answers 409 when another
    // terminal holds it.
    void agregar_punto_venta(Json opcion, const std::string& terminal = "");
    // The terminal that holds a point of sale; "" when free.
    std::string titular_punto_venta(int64_t punto_venta) const;

private:
    explicit NubeFalsa(std::unique_ptr<AutoridadPrueba> ca);
    void registrar_rutas();
    void atender(const httplib::Request& req, httplib::Response& res);
    // The next scripted answer of the route, if it has a script.
    std::optional<Respuesta> guion_de(const httplib::Request& req);
    void responder_guion(const httplib::Request& req, httplib::Response& res, const Respuesta& guion);
    void recibir_backup(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lector);
    // The built-in behaviour; false when no route matches.
    bool atender_estado(const httplib::Request& req, const std::string& terminal, httplib::Response& res);
    void responder_push(const std::string& entidad, const Json& cuerpo, httplib::Response& res);
    void responder_pagina(const httplib::Request& req, const std::string& terminal, httplib::Response& res);
    void responder_transferencia(int64_t id, const std::string& accion, const Json& cuerpo,
                                 httplib::Response& res);
    void responder_asignacion(const std::string& terminal, const Json& cuerpo, httplib::Response& res);
    int64_t apuntar(Json movimiento, const std::string& terminal);

    std::unique_ptr<AutoridadPrueba> ca_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::vector<Respuesta>> guiones_;
    std::map<std::pair<std::string, std::string>, std::size_t> atendidas_;
    std::map<std::pair<std::string, std::string>, std::chrono::milliseconds> retenciones_;
    std::map<std::pair<std::string, std::string>, std::function<void()>> durante_;
    std::chrono::nanoseconds tiempo_propio_{0};
    std::map<std::string, std::set<int64_t>> ids_recibidos_;
    Json catalogo_;
    Json cajas_;
    Json empresa_;
    struct Movimiento {
        Json datos;
        std::string terminal;
    };
    std::vector<Movimiento> movimientos_;
    std::set<std::string> uuids_;
    std::map<std::string, Decimal> saldos_;
    std::optional<int64_t> secuencia_base_;
    std::map<int64_t, Json> transferencias_;
    struct PuntoVenta {
        Json opcion;
        std::string terminal;
    };
    std::vector<PuntoVenta> puntos_venta_;
    std::vector<BackupRecibido> backups_;
    int64_t tickets_soporte_ = 1000;
};

}  // namespace varnel::pruebas
