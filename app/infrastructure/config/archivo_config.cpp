/*
 * Turns the YAML configuration file into an AppConfig and back, both driven by the table of
 * `claves_config` instead of code per key. Loading parses the text, converts the values present
 * and validates section by section, then recovers the protected payment token and applies the
 * terminal's assigned point of sale. Keys absent from the file keep their AppConfig defaults.
 * Saving walks the same table under the configuration lock and replaces the file atomically. Both
 * walks need the table to keep the keys of a section together.
 */
#include "infrastructure/config/archivo_config.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

#include "domain/config/claves_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/archivos/escritura_atomica.h"
#include "infrastructure/config/escalar_yaml.h"
#include "log/log.h"

namespace varnel {

namespace {

// yaml-cpp expands the short form of a standard tag: "!!int" arrives as this prefix followed by
// "int".
constexpr std::string_view TAG_YAML = "tag:yaml.org,2002:";

[[noreturn]] void rechazar(const std::string& mensaje) { throw DatosInvalidosError(mensaje); }

// The node of a (sub)section, checked to be a mapping; an undefined node when it is absent.
YAML::Node seccion_del_archivo(const YAML::Node& padre, const std::string& nombre, const std::string& ruta) {
    // `padre` is const, so looking up an absent name does not add it to the tree.
    const YAML::Node nodo = padre[nombre];
    if (!nodo.IsDefined()) {
        return nodo;
    }
    if (nodo.IsNull()) {
        rechazar("La sección " + ruta + " está vacía: completala o borrala.");
    }
    if (!nodo.IsMap()) {
        rechazar("La sección " + ruta + " debe ser un mapeo de claves y valores.");
    }
    return nodo;
}

// The scalar's meaning: quoted text stays text, a plain one is resolved like YAML 1.1, a
// standard tag forces its type, any other tag is refused.
EscalarYaml resolver(const YAML::Node& nodo, const ClaveConfig& clave) {
    const std::string& tag = nodo.Tag();
    // yaml-cpp gives quoted scalars the tag "!" and plain ones "?". That is how "5" in quotes
    // stays text, while a plain 5 is an integer.
    if (tag == "!" || tag == std::string(TAG_YAML) + "str") {
        return EscalarYaml{};
    }
    if (tag.empty() || tag == "?") {
        return resolver_escalar_plano(nodo.Scalar());
    }
    if (tag.starts_with(TAG_YAML)) {
        const std::string tipo = tag.substr(TAG_YAML.size());
        const EscalarYaml r = resolver_escalar_plano(nodo.Scalar());
        // A tag does not convert: the plain text must already resolve to that type, so "!!int abc"
        // is refused.
        if ((tipo == "int" && r.tipo == TipoEscalar::ENTERO) ||
            (tipo == "bool" && r.tipo == TipoEscalar::FLAG) ||
            (tipo == "null" && r.tipo == TipoEscalar::NULO)) {
            return r;
        }
        if (tipo == "float" && (r.tipo == TipoEscalar::NUMERO || r.tipo == TipoEscalar::ENTERO)) {
            return EscalarYaml{TipoEscalar::NUMERO, false, std::nullopt,
                               r.tipo == TipoEscalar::NUMERO ? r.numero : std::to_string(*r.entero)};
        }
        rechazar(mensaje_tipo_invalido(clave));
    }
    rechazar(clave.ruta() + " usa una etiqueta YAML no permitida (" + tag + ").");
}

ValorConfig valor_del_archivo(const YAML::Node& nodo, const ClaveConfig& clave) {
    // Only the two optional types have an empty state; for the others a null is a type error, not
    // a request for the default.
    const bool admite_nada = clave.tipo == TipoClave::TEXTO_O_NADA || clave.tipo == TipoClave::ENTERO_O_NADA;
    if (nodo.IsNull()) {
        if (admite_nada) {
            return std::monostate{};
        }
        rechazar(mensaje_tipo_invalido(clave));
    }
    if (!nodo.IsScalar()) {
        rechazar(mensaje_tipo_invalido(clave));
    }
    const EscalarYaml e = resolver(nodo, clave);
    // Catches a scalar that the node itself did not report as null but the resolver did.
    if (e.tipo == TipoEscalar::NULO && admite_nada) {
        return std::monostate{};
    }
    // A case that does not match breaks out to the shared type error at the end. Types are not
    // coerced: a text key given a plain 123 is refused and needs "123" in quotes.
    switch (clave.tipo) {
        case TipoClave::TEXTO:
        case TipoClave::TEXTO_O_NADA:
            if (e.tipo == TipoEscalar::TEXTO) {
                return nodo.Scalar();
            }
            break;
        case TipoClave::FLAG:
            if (e.tipo == TipoEscalar::FLAG) {
                return e.flag;
            }
            break;
        case TipoClave::ENTERO:
        case TipoClave::ENTERO_O_NADA:
            if (e.tipo == TipoEscalar::ENTERO) {
                // The text has the form of an integer but no value could be stored for it, so the
                // message speaks of range instead of type.
                if (!e.entero) {
                    rechazar(clave.ruta() + " está fuera de rango.");
                }
                return *e.entero;
            }
            break;
        case TipoClave::NUMERO:
            // A whole number is valid for a decimal key: 5 becomes Decimal 5. Fractions are parsed
            // from their text and never pass through a double.
            if (e.tipo == TipoEscalar::ENTERO && e.entero) {
                return Decimal(*e.entero);
            }
            if (e.tipo == TipoEscalar::NUMERO) {
                if (auto d = Decimal::try_parse(e.numero)) {
                    return *d;
                }
            }
            break;
    }
    rechazar(mensaje_tipo_invalido(clave));
}

// The outer loop takes one section per turn and the inner one advances the shared index `i`
// through its keys. Names in the file that the table lacks are never looked up, so they are
// ignored on loading and disappear at the next save, as do the file's YAML comments.
void leer_claves(const YAML::Node& raiz, AppConfig& config) {
    const auto& claves = claves_config();
    for (size_t i = 0; i < claves.size();) {
        const std::string seccion = claves[i].seccion;
        const YAML::Node nodo_seccion = seccion_del_archivo(raiz, seccion, seccion);
        for (; i < claves.size() && claves[i].seccion == seccion; ++i) {
            const ClaveConfig& clave = claves[i];
            if (!nodo_seccion.IsDefined()) {
                continue;
            }
            // Nodes are bound once, never reassigned: assigning a yaml-cpp node rewrites its target.
            const YAML::Node nodo = clave.subseccion.empty()
                                        ? nodo_seccion
                                        : seccion_del_archivo(nodo_seccion, clave.subseccion,
                                                              seccion + "." + clave.subseccion);
            if (!nodo.IsDefined()) {
                continue;
            }
            const YAML::Node valor = nodo[clave.nombre];
            if (valor.IsDefined()) {
                clave.escribir(config, valor_del_archivo(valor, clave));
            }
        }
        // Runs once the section's keys are all written, so a rule may compare several of them. It
        // also runs for a section the file lacks, which checks its defaults.
        validar_seccion(config, seccion);
    }
}

// The reference points into the table, and `texto_config` compares addresses with it, so
// `claves_config` must keep returning the same lasting table. An absent entry is a programming
// error, hence logic_error and not the error for invalid files.
const ClaveConfig& clave_token() {
    for (const auto& c : claves_config()) {
        if (c.seccion == "mercado_pago" && c.nombre == "access_token") {
            return c;
        }
    }
    throw std::logic_error("mercado_pago.access_token");
}

std::string leer_archivo(const std::filesystem::path& ruta) {
    // A folder opens and reads as empty: it would pass for a file of defaults.
    std::error_code ec;
    if (std::filesystem::is_directory(ruta, ec)) {
        rechazar("No se pudo leer " + ruta.string() + ": es una carpeta, no un archivo.");
    }
    std::ifstream entrada(ruta, std::ios::binary);
    if (!entrada.is_open()) {
        rechazar("No se pudo leer " + ruta.string() + ": " + std::strerror(errno) + ".");
    }
    std::ostringstream texto;
    texto << entrada.rdbuf();
    // An empty file sets a failure bit on `texto` only, so it is not an error: the result is an
    // empty string, which loads as a configuration of defaults.
    if (entrada.bad()) {
        rechazar("No se pudo leer " + ruta.string() + ".");
    }
    return texto.str();
}

std::string texto_valor(const ValorConfig& v) {
    struct Visitante {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t n) const { return std::to_string(n); }
        std::string operator()(const Decimal& d) const {
            std::string s = d.to_string();
            // A whole Decimal gets a fraction, 21 becoming "21.0", so that it reads back as a
            // decimal number and not an integer.
            return s.find('.') == std::string::npos ? s + ".0" : s;
        }
        std::string operator()(const std::string& s) const {
            // Text that needs quotes gets them here, so that loading takes it as text again.
            return necesita_comillas(s) ? entre_comillas(s) : s;
        }
    };
    return std::visit(Visitante{}, v);
}

std::string texto_config(const AppConfig& config, const ProteccionDatos& proteccion) {
    std::string salida;
    std::string seccion;
    std::string subseccion;
    for (const auto& clave : claves_config()) {
        // A header is written when the section changes. Clearing `subseccion` makes a subsection
        // of the same name in the next section get its own header.
        if (clave.seccion != seccion) {
            seccion = clave.seccion;
            subseccion.clear();
            salida += seccion + ":\n";
        }
        // The table must list a section's direct keys before its subsections: going back to an
        // empty name would write a header without a name.
        if (clave.subseccion != subseccion) {
            subseccion = clave.subseccion;
            salida += "  " + subseccion + ":\n";
        }
        ValorConfig valor = clave.leer(config);
        if (&clave == &clave_token()) {
            const auto& token = std::get<std::string>(valor);
            // `token` refers into `valor`, so it must not be used after `valor` is assigned. An
            // empty token skips protection and is written as empty text.
            if (!token.empty()) {
                try {
                    valor = proteccion.proteger(token);
                } catch (const std::exception& e) {
                    // Never written in clear: without protection the token lives in memory only.
                    log_warning("El token de Mercado Pago no se guarda en el archivo: {}", e.what());
                    valor = std::string();
                }
            }
        }
        salida += std::string(subseccion.empty() ? 2 : 4, ' ') + clave.nombre + ": " + texto_valor(valor) + "\n";
    }
    return salida;
}

[[noreturn]] void fallo_guardado(const std::filesystem::path& ruta, int error) {
    throw std::runtime_error("No se pudo guardar la configuración en " + ruta.string() + ": " +
                             std::strerror(error));
}

// Writes a temporary file beside `ruta` and renames it over the old one.
void escribir_atomico(const std::filesystem::path& ruta, const std::string& contenido) {
    std::error_code error;
    escribir_archivo_atomico(ruta, contenido, std::nullopt, error);
    if (error) fallo_guardado(ruta, error.value());
}

}  // namespace

AppConfig cargar_config(const std::filesystem::path& ruta) {
    return cargar_config(ruta, ProteccionDatos::maquina(ruta));
}

AppConfig cargar_config(const std::filesystem::path& ruta, const ProteccionDatos& proteccion) {
    std::error_code ec;
    // With the error code form, a path that cannot be examined is reported as not found instead of
    // throwing a filesystem error.
    if (!std::filesystem::exists(ruta, ec)) {
        rechazar("No se encontró " + ruta.string() +
                 ". Copiá config/config.example.yaml a config/config.yaml y completalo.");
    }
    const std::string texto = leer_archivo(ruta);
    // The lambda lets `raiz` be initialized once as a const node even though parsing may throw.
    // yaml-cpp counts lines and columns from 0, so 1 is added for the message.
    const YAML::Node raiz = [&] {
        try {
            return YAML::Load(texto);
        } catch (const YAML::Exception& e) {
            rechazar(ruta.string() + " no es un YAML válido: " + e.msg + " (línea " +
                     std::to_string(e.mark.line + 1) + ", columna " + std::to_string(e.mark.column + 1) +
                     ").");
        }
    }();
    AppConfig config;
    if (raiz.IsDefined() && !raiz.IsNull()) {
        if (!raiz.IsMap()) {
            rechazar(ruta.string() + " debe ser un mapeo de secciones (empresa:, database:, ...).");
        }
        leer_claves(raiz, config);
    }

    std::string& token = config.mercado_pago->access_token;
    // A token typed in clear is used as it is. A protected one that cannot be recovered here
    // becomes empty, so loading goes on without it.
    if (ProteccionDatos::es_protegido(token)) {
        token = proteccion.desproteger(token).value_or("");
    }

    // Absent and 0 both mean that no point of sale is assigned. Otherwise it replaces the default
    // in memory: with 3 assigned and a default of 1, the program works with 3, and a later save
    // writes 3 as the default.
    if (const auto asignado = config.terminal->punto_venta_asignado; asignado && *asignado != 0) {
        for (const auto& c : claves_config()) {
            if (c.seccion == "empresa" && c.nombre == "punto_venta_default") {
                c.escribir(config, *asignado);
            }
        }
    }
    return config;
}

void guardar_config(const std::filesystem::path& ruta, const AppConfig& config) {
    guardar_config(ruta, config, ProteccionDatos::maquina(ruta));
}

void guardar_config(const std::filesystem::path& ruta, const AppConfig& config,
                    const ProteccionDatos& proteccion) {
    // Held from reading the values until the file is replaced, so the text is one consistent state
    // and two saves do not overlap.
    auto lock = AppConfig::bloquear();
    escribir_atomico(ruta, texto_config(config, proteccion));
}

}  // namespace varnel
