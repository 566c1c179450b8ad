/*
 * Sends raw jobs to CUPS queues, lists the queues and turns their IPP state into status flags.
 * Each job or query opens its own connection, so jobs on different threads do not share one. A job
 * is created by abrir_trabajo, starts its document at the first non-empty write and ends in
 * cerrar, which finishes the document or cancels a job that received nothing. Spooler failures are
 * thrown as ImpresoraNoDisponibleError, except in estado, which returns no value.
 */
#include "infrastructure/hardware/cola_impresion_cups.h"

#include "infrastructure/hardware/api_cups.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

// Names CUPS would never give a queue; refused before any request so that no lookup falls back
// to the default destination.
bool nombre_valido(const std::string& nombre) {
    if (nombre.empty()) return false;
    // Read as unsigned so that the UTF-8 bytes of an accented name pass; as signed values they
    // would be negative and count as control characters.
    for (const unsigned char c : nombre) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '#' || c == ' ') return false;
    }
    return true;
}

std::string no_encontrada(const std::string& nombre) {
    return fmt::format("No se encontró la impresora '{}'", nombre);
}

// Owns one HTTP connection and closes it on destruction. Copying is disabled because two owners
// would close the same connection twice.
struct Conexion {
    http_t* http = nullptr;
    Conexion() {
        // Server, port and encryption come from the CUPS client settings. The connection is
        // blocking, and the attempt gives up after 30000 milliseconds, leaving http null.
        http = cups_api().http_connect2(cups_api().server(), cups_api().ipp_port(), nullptr, AF_UNSPEC, cups_api().encryption(), 1,
                            30000, nullptr);
    }
    ~Conexion() {
        if (http) cups_api().http_close(http);
    }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;
};

// Never returns a connection with a null http, so callers use it without checking.
std::unique_ptr<Conexion> conectar() {
    auto conexion = std::make_unique<Conexion>();
    if (!conexion->http) {
        throw ImpresoraNoDisponibleError(
            fmt::format("No se pudo conectar con el servicio de impresión ({})", cups_api().server()));
    }
    return conexion;
}

// A job created on the queue. Its document starts with the first bytes: the spooler refuses a
// document with no data, so a job closed empty (a connection test) is cancelled instead.
class TrabajoCups final : public ITrabajoImpresion {
public:
    TrabajoCups(std::unique_ptr<Conexion> conexion, std::string impresora, std::string documento, int id)
        : conexion_(std::move(conexion)), impresora_(std::move(impresora)), documento_(std::move(documento)), id_(id) {}
    ~TrabajoCups() override {
        // cerrar can throw, and an exception leaving a destructor would end the program. A caller
        // that needs to know whether the job was accepted must call cerrar itself.
        try {
            cerrar();
        } catch (...) {
        }
    }

    void escribir(std::string_view bytes) override {
        // conexion_ also serves as the open flag: it is null after cerrar and after a document
        // that failed to start.
        if (!conexion_) throw ImpresoraNoDisponibleError("El trabajo de impresión ya está cerrado");
        // An empty write does not start the document, so the job can still be cancelled as empty.
        if (bytes.empty()) return;
        if (!iniciado_) iniciar_documento();
        // CONTINUE is the success answer here: the server is ready for more data.
        if (cups_api().write_request_data(conexion_->http, bytes.data(), bytes.size()) !=
            HTTP_STATUS_CONTINUE) {
            throw ImpresoraNoDisponibleError(fmt::format(
                "Falló el envío a la impresora '{}': {}", impresora_, cups_api().last_error_string()));
        }
    }

    void cerrar() override {
        if (!conexion_) return;
        // Taken out of the member before any request, so the job counts as closed even if
        // finishing it throws. The connection itself closes when this local goes out of scope.
        const auto conexion = std::move(conexion_);
        if (!iniciado_) {
            cups_api().cancel_job2(conexion->http, impresora_.c_str(), id_, 0);
            return;
        }
        if (cups_api().finish_document(conexion->http, impresora_.c_str()) != IPP_STATUS_OK) {
            throw ImpresoraNoDisponibleError(fmt::format(
                "La impresora '{}' no aceptó el trabajo {}: {}", impresora_, id_,
                cups_api().last_error_string()));
        }
    }

private:
    void iniciar_documento() {
        // The raw format asks CUPS to pass the bytes on without converting them, and the final 1
        // marks this as the job's last document.
        if (cups_api().start_document(conexion_->http, impresora_.c_str(), id_, documento_.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            // Copied before the cancel below, whose own result would replace the last error text.
            const std::string error = cups_api().last_error_string();
            // Emptying the member marks the job closed, so the destructor does not cancel it a
            // second time.
            const auto conexion = std::move(conexion_);
            cups_api().cancel_job2(conexion->http, impresora_.c_str(), id_, 0);
            throw ImpresoraNoDisponibleError(fmt::format(
                "No se pudo abrir un trabajo en la impresora '{}': {}", impresora_, error));
        }
        iniciado_ = true;
    }

    std::unique_ptr<Conexion> conexion_;
    std::string impresora_;
    std::string documento_;
    int id_;
    bool iniciado_ = false;
};

std::string uri_impresora(const std::string& nombre) {
    std::array<char, HTTP_MAX_URI> uri{};
    cups_api().http_assemble_urif(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp",
                     nullptr, "localhost", 0, "/printers/%s", nombre.c_str());
    return uri.data();
}

// Splits a reason from its severity: "media-empty-error" gives "media-empty" and "-error", while
// "paused" comes back whole with no suffix. The result is a view into the argument, so the
// caller's text must stay alive.
std::string_view sin_sufijo(std::string_view razon, std::string_view& sufijo) {
    for (const std::string_view s : {"-error", "-warning", "-report"}) {
        if (razon.size() > s.size() && razon.substr(razon.size() - s.size()) == s) {
            sufijo = s;
            return razon.substr(0, razon.size() - s.size());
        }
    }
    sufijo = {};
    return razon;
}

}  // namespace

// Flags add up. State 5 with "media-empty-error" and "door-open-report" on a queue that accepts
// jobs gives paused, paper out and door open: 0x1 | 0x10 | 0x400000 = 0x400011.
uint32_t flags_estado_ipp(int estado, const std::vector<std::string>& razones,
                          bool acepta_trabajos) {
    uint32_t flags = 0;
    if (estado == IPP_PSTATE_STOPPED) flags |= PRINTER_STATUS_PAUSED;
    if (!acepta_trabajos) flags |= PRINTER_STATUS_NOT_AVAILABLE;
    for (const std::string& texto : razones) {
        std::string_view sufijo;
        const std::string_view razon = sin_sufijo(texto, sufijo);
        if (razon == "none") continue;
        if (razon == "paused") {
            flags |= PRINTER_STATUS_PAUSED;
        } else if (razon == "offline" || razon == "timed-out") {
            flags |= PRINTER_STATUS_OFFLINE;
        } else if (razon == "media-empty" || razon == "media-needed") {
            flags |= PRINTER_STATUS_PAPER_OUT;
        } else if (razon == "media-jam") {
            flags |= PRINTER_STATUS_PAPER_JAM;
        } else if (razon == "door-open" || razon == "cover-open") {
            flags |= PRINTER_STATUS_DOOR_OPEN;
        } else if (razon == "shutdown") {
            flags |= PRINTER_STATUS_NOT_AVAILABLE;
        } else if (razon == "other" || sufijo == "-error") {
            // Unlisted reasons count only when marked as errors, so "toner-low-warning" adds no
            // flag.
            flags |= PRINTER_STATUS_ERROR;
        }
    }
    return flags;
}

std::unique_ptr<ITrabajoImpresion> ColaImpresionCups::abrir_trabajo(
    const std::string& impresora, const std::string& documento) const {
    if (!nombre_valido(impresora)) throw ImpresoraNoDisponibleError(no_encontrada(impresora));
    auto conexion = conectar();
    // Job numbers start at 1, and 0 reports a failure.
    const int id = cups_api().create_job(conexion->http, impresora.c_str(), documento.c_str(), 0, nullptr);
    if (id == 0) {
        if (cups_api().last_error() == IPP_STATUS_ERROR_NOT_FOUND) {
            throw ImpresoraNoDisponibleError(no_encontrada(impresora));
        }
        throw ImpresoraNoDisponibleError(fmt::format(
            "No se pudo abrir un trabajo en la impresora '{}': {}", impresora,
            cups_api().last_error_string()));
    }
    // The connection passes to the job, which needs it until it is closed.
    return std::make_unique<TrabajoCups>(std::move(conexion), impresora, documento, id);
}

std::vector<std::string> ColaImpresionCups::listar() const {
    auto conexion = conectar();
    ipp_t* pedido = cups_api().ipp_new_request(IPP_OP_CUPS_GET_PRINTERS);
    cups_api().ipp_add_string(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    // do_request frees the request itself, so only the response has to be deleted here.
    ipp_t* respuesta = cups_api().do_request(conexion->http, pedido, "/");
    if (!respuesta) {
        // CUPS also answers "not found" when it has no queues, which is an empty list and not a
        // failure.
        if (cups_api().last_error() == IPP_STATUS_ERROR_NOT_FOUND) return {};
        throw ImpresoraNoDisponibleError(cups_api().last_error_string());
    }
    std::vector<std::string> nombres;
    // IPP success codes lie at or below this value and error codes above it.
    if (cups_api().ipp_get_status_code(respuesta) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        for (ipp_attribute_t* a = cups_api().ipp_first_attribute(respuesta); a; a = cups_api().ipp_next_attribute(respuesta)) {
            // Separators between printers are attributes without a name, so the name is tested for
            // null before it is compared.
            if (cups_api().ipp_get_value_tag(a) == IPP_TAG_NAME && cups_api().ipp_get_name(a) &&
                std::string_view(cups_api().ipp_get_name(a)) == "printer-name") {
                nombres.emplace_back(cups_api().ipp_get_string(a, 0, nullptr));
            }
        }
    } else if (cups_api().ipp_get_status_code(respuesta) != IPP_STATUS_ERROR_NOT_FOUND) {
        // The status is read from the response, so the text is taken before the response is
        // deleted.
        const std::string error = cups_api().ipp_error_string(cups_api().ipp_get_status_code(respuesta));
        cups_api().ipp_delete(respuesta);
        throw ImpresoraNoDisponibleError(error);
    }
    cups_api().ipp_delete(respuesta);
    return nombres;
}

std::optional<uint32_t> ColaImpresionCups::estado(const std::string& impresora) const {
    if (!nombre_valido(impresora)) return std::nullopt;
    std::unique_ptr<Conexion> conexion;
    try {
        conexion = conectar();
    } catch (const ImpresoraNoDisponibleError&) {
        // An unreachable service is treated like a printer that cannot be read.
        return std::nullopt;
    }
    ipp_t* pedido = cups_api().ipp_new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups_api().ipp_add_string(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri_impresora(impresora).c_str());
    // The count of 3 passed to ipp_add_strings must match this list.
    static const char* const atributos[] = {"printer-state", "printer-state-reasons",
                                            "printer-is-accepting-jobs"};
    cups_api().ipp_add_strings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  atributos);
    ipp_t* respuesta = cups_api().do_request(conexion->http, pedido, "/");
    if (!respuesta) return std::nullopt;
    if (cups_api().ipp_get_status_code(respuesta) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        cups_api().ipp_delete(respuesta);
        return std::nullopt;
    }
    // An attribute absent from the response keeps these defaults, idle and accepting jobs, and so
    // adds no flag.
    int estado = IPP_PSTATE_IDLE;
    bool acepta = true;
    std::vector<std::string> razones;
    if (ipp_attribute_t* a = cups_api().ipp_find_attribute(respuesta, "printer-state", IPP_TAG_ENUM)) {
        estado = cups_api().ipp_get_integer(a, 0);
    }
    if (ipp_attribute_t* a =
            cups_api().ipp_find_attribute(respuesta, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        acepta = cups_api().ipp_get_boolean(a, 0) != 0;
    }
    if (ipp_attribute_t* a = cups_api().ipp_find_attribute(respuesta, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < cups_api().ipp_get_count(a); ++i) razones.emplace_back(cups_api().ipp_get_string(a, i, nullptr));
    }
    // The reasons were copied into strings, so nothing below points into the response.
    cups_api().ipp_delete(respuesta);
    return flags_estado_ipp(estado, razones, acepta);
}

const IColaImpresion& cola_impresion_sistema() {
    // Created on the first call, once even if several threads arrive together.
    static const ColaImpresionCups cola;
    return cola;
}

}  // namespace varnel
