#include "infrastructure/hardware/serial_balanza_toledo.h"

#include <QIODevice>

#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "domain/texto.h"
#include "infrastructure/bibliotecas/biblioteca_diferida.h"
#include "log/log.h"

namespace varnel {

namespace {

using Reloj = std::chrono::steady_clock;

// The serial port module beside the program, opened the first time a port is.
struct ApiPuertoSerie {
    QIODevice* (*abrir)(const QString* nombre, QString* error);
    bool (*fallo)(QIODevice* puerto, bool limpiar);
};

ApiPuertoSerie cargar_puerto_serie() {
    static BibliotecaDiferida modulo("de puertos serie", {archivo_modulo("varnel_serie")});
    ApiPuertoSerie a{};
    modulo.resolver(a.abrir, "varnel_abrir_puerto_serie");
    modulo.resolver(a.fallo, "varnel_puerto_serie_fallo");
    return a;
}

const ApiPuertoSerie& puerto_serie_api() { return tabla_de_funciones<ErrorPuertoSerie>(cargar_puerto_serie); }

// The port set up for the scale (9600 baud, 8 data bits, no parity, 1 stop bit, no flow
// control) and opened for reading; ErrorPuertoSerie with the port's description otherwise.
std::unique_ptr<QIODevice> abrir(const std::string& nombre) {
    const QString qnombre = QString::fromStdString(nombre);
    QString error;
    std::unique_ptr<QIODevice> port(puerto_serie_api().abrir(&qnombre, &error));
    if (!port) {
        throw ErrorPuertoSerie(
            fmt::format("No se pudo abrir el puerto serie '{}': {}", nombre, error.toStdString()));
    }
    return port;
}

// Bytes up to and including the next CR, or whatever came before `fin` without one.
// Bytes read past the CR stay in `pendiente` for the next frame.
std::string leer_trama(QIODevice& port, const std::string& nombre, std::string& pendiente, Reloj::time_point fin) {
    const ApiPuertoSerie& api = puerto_serie_api();
    for (;;) {
        if (const auto cr = pendiente.find('\r'); cr != std::string::npos) {
            std::string trama = pendiente.substr(0, cr + 1);
            pendiente.erase(0, cr + 1);
            return trama;
        }
        const auto resta = std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now());
        if (resta.count() <= 0) return std::exchange(pendiente, {});
        if (port.bytesAvailable() == 0) {
            api.fallo(&port, true);
            if (!port.waitForReadyRead(static_cast<int>(resta.count()))) {
                if (api.fallo(&port, false)) {
                    throw ErrorPuertoSerie(fmt::format("No se pudo leer el puerto serie '{}': {}", nombre,
                                                       port.errorString().toStdString()));
                }
                continue;
            }
        }
        const QByteArray leidos = port.readAll();
        pendiente.append(leidos.constData(), static_cast<std::size_t>(leidos.size()));
    }
}

bool es_digito(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits and at most one decimal point, with at least one digit.
bool es_numero(std::string_view texto) {
    std::size_t i = 0;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) ++i;
    bool digitos = false;
    bool punto = false;
    for (; i < texto.size(); ++i) {
        if (es_digito(texto[i])) {
            digitos = true;
        } else if (texto[i] == '.' && !punto) {
            punto = true;
        } else {
            return false;
        }
    }
    return digitos;
}

}  // namespace

std::string texto_segundos(std::chrono::milliseconds tiempo) {
    std::string texto = Decimal::desde_coeficiente(tiempo.count(), 3).normalizado().to_string();
    if (texto.find('.') == std::string::npos) texto += ".0";
    return texto;
}

SerialBalanzaToledo::SerialBalanzaToledo(std::shared_ptr<AppConfig> config) : config_(std::move(config)) {}

std::string SerialBalanzaToledo::puerto() const { return config_->copia(&AppConfig::hardware).balanza.puerto; }

Decimal SerialBalanzaToledo::leer_peso(std::chrono::milliseconds timeout) {
    const std::string nombre = puerto();
    const auto port = abrir(nombre);
    // The wait counts from the open port: a slow open never eats the time the scale has to answer.
    const auto limite = Reloj::now() + timeout;
    std::string pendiente;
    while (Reloj::now() < limite) {
        const std::string trama = leer_trama(*port, nombre, pendiente, limite);
        if (trama.empty()) break;
        const auto lectura = _parsear_trama(trama);
        if (lectura && lectura->estable) {
            port->close();
            return lectura->peso;
        }
    }
    port->close();
    throw BalanzaTimeoutError(fmt::format(
        "La balanza no devolvió una lectura estable en {}s. Reintentá o ingresá el peso manualmente.",
        texto_segundos(timeout)));
}

bool SerialBalanzaToledo::probar_conexion() {
    try {
        abrir(puerto())->close();
        return true;
    } catch (const std::exception& e) {
        log_warning("SerialBalanzaToledo: no se pudo conectar — {}", e.what());
    } catch (...) {
        log_warning("SerialBalanzaToledo: no se pudo conectar — {}", "error desconocido");
    }
    return false;
}

std::optional<LecturaBalanza> SerialBalanzaToledo::_parsear_trama(std::string_view bytes) {
    std::string ascii;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) <= 127) ascii.push_back(c);
    }
    const std::string texto = recortar(ascii);
    if (texto.size() < 3 || (texto[0] != 'S' && texto[0] != 'U')) return std::nullopt;
    std::string numero;
    for (std::size_t i = 1; i < texto.size(); ++i) {
        const char c = texto[i];
        if (es_digito(c) || c == '+' || c == '-' || c == '.') numero.push_back(c);
    }
    if (!es_numero(numero)) return std::nullopt;
    try {
        if (const auto peso = Decimal::try_parse(numero)) return LecturaBalanza{*peso, texto[0] == 'S'};
    } catch (const std::exception&) {
        // more digits than a decimal holds: noise
    }
    return std::nullopt;
}

}  // namespace varnel
