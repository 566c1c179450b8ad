/*
 * Builds the table through which configuration values are read, written and described by name
 * instead of by C++ member. The table is made on the first claves_config call; each chained call
 * in construir_claves records a name, a type derived from the member and two accessors. Reads pass
 * through a_valor and writes through desde_valor, which checks the value's type and the int range
 * but not the section's own rules. Those run in validar_seccion, so it belongs after the writes,
 * once related keys are all in place.
 */
#include "domain/config/claves_config.h"

#include <limits>
#include <optional>
#include <type_traits>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

// Derives the key's type from the member's C++ type at compile time, so the table can't disagree
// with the struct it describes.
template <class M>
constexpr TipoClave tipo_de() {
    if constexpr (std::is_same_v<M, std::string>) {
        return TipoClave::TEXTO;
    } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
        return TipoClave::TEXTO_O_NADA;
    } else if constexpr (std::is_same_v<M, bool>) {
        return TipoClave::FLAG;
    } else if constexpr (std::is_same_v<M, int>) {
        return TipoClave::ENTERO;
    } else if constexpr (std::is_same_v<M, std::optional<int64_t>>) {
        return TipoClave::ENTERO_O_NADA;
    } else {
        // A member of any other type stops the build here instead of being listed as a number.
        // Supporting a new type means a branch here, a matching one in a_valor and desde_valor if
        // its stored form differs, and a message in mensaje_tipo_invalido.
        static_assert(std::is_same_v<M, Decimal>);
        return TipoClave::NUMERO;
    }
}

// Member to variant, the inverse of desde_valor: what this returns for a member can be written
// back to it unchanged.
template <class M>
ValorConfig a_valor(const M& m) {
    if constexpr (std::is_same_v<M, int>) {
        // The variant has a single integer alternative, int64_t, so an int is widened explicitly.
        return static_cast<int64_t>(m);
    } else if constexpr (std::is_same_v<M, std::optional<std::string>> ||
                         std::is_same_v<M, std::optional<int64_t>>) {
        // An absent optional becomes monostate. A present but empty text stays a text, so "" and
        // none remain distinct.
        return m ? ValorConfig(*m) : ValorConfig(std::monostate{});
    } else {
        return m;
    }
}

// Variant to member. The match is on the exact alternative, with no conversion between kinds: an
// int64_t is refused for a Decimal member, and a Decimal for an int one, even if the number is
// whole. Each refusal throws before the assignment, so the member keeps its old value.
template <class M>
void desde_valor(const ClaveConfig& clave, M& m, const ValorConfig& v) {
    // Never returns normally, so the branches that call it need no return of their own. The
    // message is built only on failure.
    const auto invalido = [&] { throw DatosInvalidosError(mensaje_tipo_invalido(clave)); };
    if constexpr (std::is_same_v<M, int>) {
        const auto* n = std::get_if<int64_t>(&v);
        if (!n) {
            // The bounds are compared while the value is still 64 bits wide; after the cast an
            // oversized number would already have changed. With a 32-bit int, 3000000000 has the
            // right type but doesn't fit, hence a message of its own.
            invalido();
        } else if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
            throw DatosInvalidosError(clave.ruta() + " está fuera de rango.");
        } else {
            m = static_cast<int>(*n);
        }
    } else if constexpr (std::is_same_v<M, std::optional<std::string>> ||
                         std::is_same_v<M, std::optional<int64_t>>) {
        using T = typename M::value_type;
        // Only optional members accept monostate. For the other types it falls into the refusal,
        // so a null can't silently clear a plain text or number.
        if (std::holds_alternative<std::monostate>(v)) {
            m.reset();
        } else if (const auto* x = std::get_if<T>(&v)) {
            m = *x;
        } else {
            invalido();
        }
    } else {
        if (const auto* x = std::get_if<M>(&v)) {
            m = *x;
        } else {
            invalido();
        }
    }
}

// Adds the keys of one (sub)section: en<S>(...)("clave", &S::clave)("otra", &S::otra);
template <class S>
struct Seccion {
    // A reference to the list being built, which must outlive this object; each call appends to it
    // directly.
    std::vector<ClaveConfig>& destino;
    std::string seccion;
    std::string subseccion;
    // A plain function pointer from a configuration to this section's object. It is called at each
    // access, not stored as an object address, so keys keep working after the section is replaced.
    S& (*acceso)(AppConfig&);

    // Appends one key and returns the same object, which is what allows the chained parentheses. M
    // is deduced from the member pointer, and a pointer into another struct doesn't compile.
    template <class M>
    Seccion& operator()(const char* nombre, M S::*miembro) {
        ClaveConfig clave{seccion, subseccion, nombre, tipo_de<M>(), {}, {}};
        // Copied to a local so that the lambdas hold the pointer itself. Capturing this would
        // leave them dangling, because the Seccion is a temporary that dies at the end of its
        // chain while the keys live on.
        auto* a = acceso;
        clave.leer = [a, miembro](const AppConfig& c) {
            // The accessor takes a non-const configuration because writing shares it. The cast is
            // sound because a_valor only reads the member.
            return a_valor(a(const_cast<AppConfig&>(c)).*miembro);
        };
        // Captures a copy of the key, not a reference, since the local is moved into the list
        // below. The copy is taken before escribir is assigned, so its own escribir is empty;
        // desde_valor needs just its names and type for the messages.
        clave.escribir = [a, miembro, clave](AppConfig& c, const ValorConfig& v) {
            desde_valor(clave, a(c).*miembro, v);
        };
        destino.push_back(std::move(clave));
        return *this;
    }
};

// Follows the section pointer anew on each call, so it reaches whatever object reemplazar last
// installed. The pointer must not be null, which rules out a configuration that has been moved
// from.
template <auto P>
auto& seccion_de(AppConfig& c) {
    return *(c.*P);
}

// The subsections are plain members inside the one hardware object, so the path is the section
// pointer first and then the member P. Replacing hardware therefore replaces all of them together.
template <auto P>
auto& hardware_de(AppConfig& c) {
    return (*c.hardware).*P;
}

// Exists so that S is deduced from the accessor's return type and needn't be spelled out in each
// block.
template <class S>
Seccion<S> en(std::vector<ClaveConfig>& v, const char* seccion, const char* subseccion,
              S& (*acceso)(AppConfig&)) {
    return Seccion<S>{v, seccion, subseccion, acceso};
}

// The order of the calls is the order of the table, so moving a line moves the key in a saved
// file. A member that isn't listed here can't be reached by name. The texts are the names used in
// the file: changing one changes the key, even if the member keeps its own name.
std::vector<ClaveConfig> construir_claves() {
    std::vector<ClaveConfig> v;
    using E = EmpresaConfig;
    en(v, "empresa", "", &seccion_de<&AppConfig::empresa>)
        ("razon_social", &E::razon_social)
        ("nombre_fantasia", &E::nombre_fantasia)
        ("cuit", &E::cuit)
        ("punto_venta_default", &E::punto_venta_default)
        ("condicion_iva", &E::condicion_iva)
        ("domicilio", &E::domicilio)
        ("inicio_actividades", &E::inicio_actividades)
        ("ingresos_brutos", &E::ingresos_brutos)
        ("pais", &E::pais)
        ("provincia", &E::provincia)
        ("localidad", &E::localidad)
        ("cantidad_listas_precios", &E::cantidad_listas_precios)
        ("logo_path", &E::logo_path)
        ("exigir_codigo_admin_eliminar_item", &E::exigir_codigo_admin_eliminar_item);
    en(v, "database", "", &seccion_de<&AppConfig::database>)("ruta", &DatabaseConfig::ruta);
    using I = ImpresoraConfig;
    // Keys one level down: the section stays "hardware" and the second text names the part, giving
    // paths such as "hardware.impresora.tipo".
    en(v, "hardware", "impresora", &hardware_de<&HardwareConfig::impresora>)
        ("habilitada", &I::habilitada)
        ("tipo", &I::tipo)
        ("puerto", &I::puerto)
        ("codepage", &I::codepage);
    using B = BalanzaConfig;
    en(v, "hardware", "balanza", &hardware_de<&HardwareConfig::balanza>)
        ("habilitada", &B::habilitada)
        ("puerto", &B::puerto)
        ("protocolo", &B::protocolo);
    using L = LectorCodigoBarrasConfig;
    en(v, "hardware", "lector_codigo_barras", &hardware_de<&HardwareConfig::lector_codigo_barras>)
        ("habilitada", &L::habilitada)
        ("modo", &L::modo)
        ("pesable_habilitado", &L::pesable_habilitado)
        ("pesable_inicio", &L::pesable_inicio);
    using C = CajonMonederoConfig;
    en(v, "hardware", "cajon_monedero", &hardware_de<&HardwareConfig::cajon_monedero>)
        ("habilitada", &C::habilitada)
        ("via", &C::via);
    using F = FacturacionConfig;
    en(v, "facturacion", "", &seccion_de<&AppConfig::facturacion>)
        ("habilitada", &F::habilitada)
        ("ambiente", &F::ambiente)
        ("certificado_path", &F::certificado_path)
        ("clave_privada_path", &F::clave_privada_path)
        ("alias_certificado", &F::alias_certificado)
        ("timeout_segundos", &F::timeout_segundos)
        ("ventana_procesamiento_minutos", &F::ventana_procesamiento_minutos)
        ("contingencia_caea", &F::contingencia_caea)
        ("wsaa_wsdl_url", &F::wsaa_wsdl_url)
        ("wsfe_wsdl_url", &F::wsfe_wsdl_url)
        ("padron_wsdl_url", &F::padron_wsdl_url)
        ("permitir_editar_cantidad_venta", &F::permitir_editar_cantidad_venta)
        ("permitir_editar_precio_venta", &F::permitir_editar_precio_venta)
        ("mostrar_impuestos_por_linea_venta", &F::mostrar_impuestos_por_linea_venta)
        ("monto_maximo_ticket", &F::monto_maximo_ticket)
        ("monto_maximo_ticket_consumidor_final", &F::monto_maximo_ticket_consumidor_final);
    using MP = MercadoPagoConfig;
    en(v, "mercado_pago", "", &seccion_de<&AppConfig::mercado_pago>)
        ("habilitada", &MP::habilitada)
        ("access_token", &MP::access_token)
        ("user_id", &MP::user_id)
        ("external_pos_id", &MP::external_pos_id)
        ("qr_imagen_path", &MP::qr_imagen_path)
        ("alias_cvu", &MP::alias_cvu)
        ("tolerancia_transferencia_pct", &MP::tolerancia_transferencia_pct)
        ("margen_transferencia_segundos", &MP::margen_transferencia_segundos)
        ("timeout_segundos", &MP::timeout_segundos)
        ("intervalo_polling_segundos", &MP::intervalo_polling_segundos)
        ("vencimiento_segundos", &MP::vencimiento_segundos);
    using T = TicketConfig;
    en(v, "ticket", "", &seccion_de<&AppConfig::ticket>)
        ("modo_impresion", &T::modo_impresion)
        ("imprimir_logo", &T::imprimir_logo)
        ("logo_path", &T::logo_path)
        ("encabezado", &T::encabezado)
        ("pie", &T::pie)
        ("ancho_caracteres", &T::ancho_caracteres)
        ("lineas_avance_corte", &T::lineas_avance_corte);
    using BK = BackupsConfig;
    en(v, "backups", "", &seccion_de<&AppConfig::backups>)
        ("frecuencia", &BK::frecuencia)
        ("hora", &BK::hora)
        ("destino_local", &BK::destino_local)
        ("destino_externo", &BK::destino_externo);
    using A = ActualizacionesConfig;
    en(v, "actualizaciones", "", &seccion_de<&AppConfig::actualizaciones>)
        ("servidor_url", &A::servidor_url)
        ("canal", &A::canal)
        ("auto_instalar", &A::auto_instalar)
        ("timeout_segundos", &A::timeout_segundos);
    using P = PortalConfig;
    en(v, "portal", "", &seccion_de<&AppConfig::portal>)
        ("servidor_url", &P::servidor_url)
        ("portal_url", &P::portal_url)
        ("timeout_segundos", &P::timeout_segundos)
        ("certificados_ca_path", &P::certificados_ca_path);
    using S = SyncConfig;
    en(v, "sync", "", &seccion_de<&AppConfig::sync>)
        ("habilitado", &S::habilitado)
        ("intervalo_minutos", &S::intervalo_minutos)
        ("intervalo_stock_segundos", &S::intervalo_stock_segundos)
        ("tope_lote", &S::tope_lote);
    using TE = TerminalConfig;
    en(v, "terminal", "", &seccion_de<&AppConfig::terminal>)
        ("punto_venta_asignado", &TE::punto_venta_asignado)
        ("deposito_id", &TE::deposito_id)
        ("deposito_nombre", &TE::deposito_nombre)
        ("stock_compartido", &TE::stock_compartido)
        ("es_terminal_base", &TE::es_terminal_base)
        ("secuencia_base", &TE::secuencia_base);
    using LG = LoggingConfig;
    en(v, "logging", "", &seccion_de<&AppConfig::logging>)
        ("nivel", &LG::nivel)
        ("rotacion", &LG::rotacion)
        ("retencion", &LG::retencion);
    using AP = AparienciaConfig;
    en(v, "apariencia", "", &seccion_de<&AppConfig::apariencia>)
        ("ver_ventana_vuelto", &AP::ver_ventana_vuelto)
        ("color_principal", &AP::color_principal)
        ("modo_oscuro", &AP::modo_oscuro)
        ("panel_rapido_visible", &AP::panel_rapido_visible)
        ("agrupar_items_iguales", &AP::agrupar_items_iguales)
        ("retiro_automatico_cierre_caja", &AP::retiro_automatico_cierre_caja)
        ("exigir_codigo_supervisor_quitar_promo", &AP::exigir_codigo_supervisor_quitar_promo);
    using ME = MesasConfig;
    en(v, "mesas", "", &seccion_de<&AppConfig::mesas>)
        ("habilitado", &ME::habilitado)
        ("cantidad", &ME::cantidad)
        ("minutos_inactividad_alerta", &ME::minutos_inactividad_alerta)
        ("exigir_codigo_mozo", &ME::exigir_codigo_mozo)
        ("vincular_mozo_por_seleccion_app", &ME::vincular_mozo_por_seleccion_app)
        ("vincular_mozo_por_seleccion_web", &ME::vincular_mozo_por_seleccion_web)
        ("impresion_comanda_automatica", &ME::impresion_comanda_automatica)
        ("texto_cierre_mesa", &ME::texto_cierre_mesa)
        ("mostrar_montos_web", &ME::mostrar_montos_web)
        ("permitir_cerrar_mesa_web", &ME::permitir_cerrar_mesa_web)
        ("permitir_trasladar_items_web", &ME::permitir_trasladar_items_web)
        ("bloquear_cierre_caja_con_mesas_abiertas", &ME::bloquear_cierre_caja_con_mesas_abiertas);
    using MO = MozosConfig;
    en(v, "mozos", "", &seccion_de<&AppConfig::mozos>)
        ("habilitado", &MO::habilitado)
        ("host", &MO::host)
        ("puerto", &MO::puerto)
        ("horas_sesion", &MO::horas_sesion)
        ("usuario_operador", &MO::usuario_operador);
    using ST = StockConfig;
    en(v, "stock", "", &seccion_de<&AppConfig::stock>)
        ("bajo_desde", &ST::bajo_desde)
        ("bajo_hasta", &ST::bajo_hasta)
        ("revisar_desde", &ST::revisar_desde)
        ("revisar_hasta", &ST::revisar_hasta)
        ("optimo_desde", &ST::optimo_desde)
        ("optimo_hasta", &ST::optimo_hasta);
    // The last section in model order; a new section added to AppConfig also needs an entry in
    // validar_seccion.
    en(v, "margen", "", &seccion_de<&AppConfig::margen>)("minimo_saludable", &MargenConfig::minimo_saludable);
    return v;
}

}  // namespace

// An empty subsection is skipped together with its dot: "mesas.cantidad", not "mesas..cantidad".
std::string ClaveConfig::ruta() const {
    return subseccion.empty() ? seccion + "." + nombre : seccion + "." + subseccion + "." + nombre;
}

// Built once, with initialisation that is thread-safe by the language, and never changed
// afterwards. References to its elements stay valid while the program runs normally.
const std::vector<ClaveConfig>& claves_config() {
    static const std::vector<ClaveConfig> claves = construir_claves();
    return claves;
}

// Takes the top-level name only, so for "hardware.balanza.puerto" pass "hardware"; a name that
// matches nothing is ignored without an error. It takes no lock, so hold mutex_config() when the
// configuration is shared. A rule that throws doesn't undo values already written.
void validar_seccion(AppConfig& config, std::string_view seccion) {
    // A generic lambda because each section pointer has a different type; what they share is a
    // validar method.
    const auto si = [&](const char* nombre, auto& objeto) {
        if (seccion == nombre) {
            objeto->validar();
        }
    };
    si("empresa", config.empresa);
    si("database", config.database);
    si("hardware", config.hardware);
    si("facturacion", config.facturacion);
    si("mercado_pago", config.mercado_pago);
    si("ticket", config.ticket);
    si("backups", config.backups);
    si("actualizaciones", config.actualizaciones);
    si("portal", config.portal);
    si("sync", config.sync);
    si("terminal", config.terminal);
    si("logging", config.logging);
    si("apariencia", config.apariencia);
    si("mesas", config.mesas);
    si("mozos", config.mozos);
    si("stock", config.stock);
    si("margen", config.margen);
}

// For mesas.cantidad, an int, this gives "mesas.cantidad debe ser un número entero."
std::string mensaje_tipo_invalido(const ClaveConfig& clave) {
    const std::string r = clave.ruta();
    switch (clave.tipo) {
        case TipoClave::TEXTO:
            return r + " debe ser un texto; escribilo entre comillas.";
        case TipoClave::TEXTO_O_NADA:
            return r + " debe ser un texto entre comillas o null.";
        case TipoClave::ENTERO:
            return r + " debe ser un número entero.";
        case TipoClave::ENTERO_O_NADA:
            return r + " debe ser un número entero o null.";
        case TipoClave::FLAG:
            return r + " debe ser true o false.";
        case TipoClave::NUMERO:
            return r + " debe ser un número.";
    }
    // Reached only by a value outside the enumerators. Leaving default out of the switch lets
    // compilers warn when a new type has no message.
    return r + " tiene un valor inválido.";
}

}  // namespace varnel
