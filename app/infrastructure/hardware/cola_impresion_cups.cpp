#include "infrastructure/hardware/cola_impresion_cups.h"

#include <cups/cups.h>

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
    for (const unsigned char c : nombre) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '#' || c == ' ') return false;
    }
    return true;
}

std::string no_encontrada(const std::string& nombre) {
    return fmt::format("No se encontró la impresora '{}'", nombre);
}

struct Conexion {
    http_t* http = nullptr;
    Conexion() {
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                            30000, nullptr);
    }
    ~Conexion() {
        if (http) httpClose(http);
    }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;
};

std::unique_ptr<Conexion> conectar() {
    auto conexion = std::make_unique<Conexion>();
    if (!conexion->http) {
        throw ImpresoraNoDisponibleError(
            fmt::format("No se pudo conectar con el servicio de impresión ({})", cupsServer()));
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
        try {
            cerrar();
        } catch (...) {
        }
    }

    void escribir(std::string_view bytes) override {
        if (!conexion_) throw ImpresoraNoDisponibleError("El trabajo de impresión ya está cerrado");
        if (bytes.empty()) return;
        if (!iniciado_) iniciar_documento();
        if (cupsWriteRequestData(conexion_->http, bytes.data(), bytes.size()) !=
            HTTP_STATUS_CONTINUE) {
            throw ImpresoraNoDisponibleError(fmt::format(
                "Falló el envío a la impresora '{}': {}", impresora_, cupsLastErrorString()));
        }
    }

    void cerrar() override {
        if (!conexion_) return;
        const auto conexion = std::move(conexion_);
        if (!iniciado_) {
            cupsCancelJob2(conexion->http, impresora_.c_str(), id_, 0);
            return;
        }
        if (cupsFinishDocument(conexion->http, impresora_.c_str()) != IPP_STATUS_OK) {
            throw ImpresoraNoDisponibleError(fmt::format(
                "La impresora '{}' no aceptó el trabajo {}: {}", impresora_, id_,
                cupsLastErrorString()));
        }
    }

private:
    void iniciar_documento() {
        if (cupsStartDocument(conexion_->http, impresora_.c_str(), id_, documento_.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE) {
            const std::string error = cupsLastErrorString();
            const auto conexion = std::move(conexion_);
            cupsCancelJob2(conexion->http, impresora_.c_str(), id_, 0);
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
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp",
                     nullptr, "localhost", 0, "/printers/%s", nombre.c_str());
    return uri.data();
}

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
            flags |= PRINTER_STATUS_ERROR;
        }
    }
    return flags;
}

std::unique_ptr<ITrabajoImpresion> ColaImpresionCups::abrir_trabajo(
    const std::string& impresora, const std::string& documento) const {
    if (!nombre_valido(impresora)) throw ImpresoraNoDisponibleError(no_encontrada(impresora));
    auto conexion = conectar();
    const int id = cupsCreateJob(conexion->http, impresora.c_str(), documento.c_str(), 0, nullptr);
    if (id == 0) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            throw ImpresoraNoDisponibleError(no_encontrada(impresora));
        }
        throw ImpresoraNoDisponibleError(fmt::format(
            "No se pudo abrir un trabajo en la impresora '{}': {}", impresora,
            cupsLastErrorString()));
    }
    return std::make_unique<TrabajoCups>(std::move(conexion), impresora, documento, id);
}

std::vector<std::string> ColaImpresionCups::listar() const {
    auto conexion = conectar();
    ipp_t* pedido = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* respuesta = cupsDoRequest(conexion->http, pedido, "/");
    if (!respuesta) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {};
        throw ImpresoraNoDisponibleError(cupsLastErrorString());
    }
    std::vector<std::string> nombres;
    if (ippGetStatusCode(respuesta) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        for (ipp_attribute_t* a = ippFirstAttribute(respuesta); a; a = ippNextAttribute(respuesta)) {
            if (ippGetValueTag(a) == IPP_TAG_NAME && ippGetName(a) &&
                std::string_view(ippGetName(a)) == "printer-name") {
                nombres.emplace_back(ippGetString(a, 0, nullptr));
            }
        }
    } else if (ippGetStatusCode(respuesta) != IPP_STATUS_ERROR_NOT_FOUND) {
        const std::string error = ippErrorString(ippGetStatusCode(respuesta));
        ippDelete(respuesta);
        throw ImpresoraNoDisponibleError(error);
    }
    ippDelete(respuesta);
    return nombres;
}

std::optional<uint32_t> ColaImpresionCups::estado(const std::string& impresora) const {
    if (!nombre_valido(impresora)) return std::nullopt;
    std::unique_ptr<Conexion> conexion;
    try {
        conexion = conectar();
    } catch (const ImpresoraNoDisponibleError&) {
        return std::nullopt;
    }
    ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri_impresora(impresora).c_str());
    static const char* const atributos[] = {"printer-state", "printer-state-reasons",
                                            "printer-is-accepting-jobs"};
    ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  atributos);
    ipp_t* respuesta = cupsDoRequest(conexion->http, pedido, "/");
    if (!respuesta) return std::nullopt;
    if (ippGetStatusCode(respuesta) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(respuesta);
        return std::nullopt;
    }
    int estado = IPP_PSTATE_IDLE;
    bool acepta = true;
    std::vector<std::string> razones;
    if (ipp_attribute_t* a = ippFindAttribute(respuesta, "printer-state", IPP_TAG_ENUM)) {
        estado = ippGetInteger(a, 0);
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(respuesta, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        acepta = ippGetBoolean(a, 0) != 0;
    }
    if (ipp_attribute_t* a = ippFindAttribute(respuesta, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) razones.emplace_back(ippGetString(a, i, nullptr));
    }
    ippDelete(respuesta);
    return flags_estado_ipp(estado, razones, acepta);
}

const IColaImpresion& cola_impresion_sistema() {
    static const ColaImpresionCups cola;
    return cola;
}

}  // namespace varnel
