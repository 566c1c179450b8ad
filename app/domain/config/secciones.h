#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "domain/value_objects/decimal.h"

namespace varnel {

// One record per section of the configuration file. Members are named like the file's keys and
// carry their defaults. validar() runs the section's rules (throws DatosInvalidosError naming the
// key) and normalises what the rules normalise; AppConfig::reemplazar runs it before a section
// replaces the old one.

struct EmpresaConfig {
    std::string razon_social;
    std::string nombre_fantasia;
    std::string cuit;
    int punto_venta_default = 1;
    std::string condicion_iva = "responsable_inscripto";
    std::string domicilio;
    std::string inicio_actividades;
    std::string ingresos_brutos;
    std::string pais = "Argentina";
    std::string provincia;
    std::string localidad;
    int cantidad_listas_precios = 1;
    std::string logo_path;
    bool exigir_codigo_admin_eliminar_item = false;

    void validar() {}
    bool operator==(const EmpresaConfig&) const = default;
};

struct DatabaseConfig {
    std::string ruta = "./tolvek.db";

    void validar() {}
    bool operator==(const DatabaseConfig&) const = default;
};

struct ImpresoraConfig {
    bool habilitada = true;
    std::string tipo = "escpos";
    std::string puerto;
    std::string codepage = "cp850";

    bool operator==(const ImpresoraConfig&) const = default;
};

struct BalanzaConfig {
    bool habilitada = false;
    std::string puerto;
    std::string protocolo = "toledo";

    bool operator==(const BalanzaConfig&) const = default;
};

struct LectorCodigoBarrasConfig {
    bool habilitada = true;
    std::string modo = "hid";
    bool pesable_habilitado = false;
    std::string pesable_inicio = "20";

    bool operator==(const LectorCodigoBarrasConfig&) const = default;
};

struct CajonMonederoConfig {
    bool habilitada = true;
    std::string via = "impresora";

    bool operator==(const CajonMonederoConfig&) const = default;
};

struct HardwareConfig {
    ImpresoraConfig impresora;
    BalanzaConfig balanza;
    LectorCodigoBarrasConfig lector_codigo_barras;
    CajonMonederoConfig cajon_monedero;

    void validar() {}
    bool operator==(const HardwareConfig&) const = default;
};

// Minutes after a send began during which the agency may still grant a request whose answer
// was lost: no release before they pass.
inline constexpr int VENTANA_PROCESAMIENTO_ARCA_MINUTOS = 10;

struct FacturacionConfig {
    bool habilitada = false;
    std::string ambiente = "homologacion";
    std::string certificado_path = "./certs/certificado.pem";
    std::string clave_privada_path = "./certs/clave_privada.key";
    std::string alias_certificado = "tolvek";
    int timeout_segundos = 8;
    int ventana_procesamiento_minutos = VENTANA_PROCESAMIENTO_ARCA_MINUTOS;
    bool contingencia_caea = true;
    std::string wsaa_wsdl_url;
    std::string wsfe_wsdl_url;
    std::string padron_wsdl_url;
    bool permitir_editar_cantidad_venta = true;
    bool permitir_editar_precio_venta = false;
    bool mostrar_impuestos_por_linea_venta = false;
    int monto_maximo_ticket = 0;
    int monto_maximo_ticket_consumidor_final = 0;

    void validar() {}
    bool operator==(const FacturacionConfig&) const = default;
};

struct MercadoPagoConfig {
    bool habilitada = false;
    std::string access_token;  // clear in memory; protected only in the file
    std::string user_id;
    std::string external_pos_id;
    std::string qr_imagen_path;
    std::string alias_cvu;
    Decimal tolerancia_transferencia_pct = Decimal::desde_coeficiente(0, 1);  // 0.0
    int margen_transferencia_segundos = 300;
    int timeout_segundos = 8;
    int intervalo_polling_segundos = 3;
    int vencimiento_segundos = 300;

    void validar() {}
    bool operator==(const MercadoPagoConfig&) const = default;
};

struct TicketConfig {
    std::string modo_impresion = "preguntar";
    bool imprimir_logo = false;
    std::string logo_path;
    std::string encabezado;
    std::string pie;
    int ancho_caracteres = 32;
    int lineas_avance_corte = 0;

    void validar() {}
    bool operator==(const TicketConfig&) const = default;
};

struct BackupsConfig {
    std::string frecuencia = "diaria";
    std::string hora = "23:30";
    std::string destino_local = "./backups";
    std::optional<std::string> destino_externo;

    void validar() {}
    bool operator==(const BackupsConfig&) const = default;
};

struct ActualizacionesConfig {
    std::string servidor_url;
    std::string canal = "estable";
    bool auto_instalar = true;
    int timeout_segundos = 8;

    void validar() {}
    bool operator==(const ActualizacionesConfig&) const = default;
};

struct PortalConfig {
    std::string servidor_url;
    std::string portal_url;
    int timeout_segundos = 8;
    // Trust anchors (a PEM file of CA certificates) of every HTTPS client of the cloud service and
    // of the update server, e.g. for a shop behind its own TLS proxy; empty: the system's store.
    std::string certificados_ca_path;

    void validar() {}
    bool operator==(const PortalConfig&) const = default;
};

struct SyncConfig {
    bool habilitado = true;
    int intervalo_minutos = 5;          // 1 to 60
    int intervalo_stock_segundos = 60;  // 15 to 3600
    int tope_lote = 500;

    void validar();
    bool operator==(const SyncConfig&) const = default;
};

struct TerminalConfig {
    std::optional<int64_t> punto_venta_asignado;
    std::optional<int64_t> deposito_id;
    std::string deposito_nombre;
    bool stock_compartido = false;
    bool es_terminal_base = false;
    std::optional<int64_t> secuencia_base;

    void validar() {}
    bool operator==(const TerminalConfig&) const = default;
};

struct LoggingConfig {
    std::string nivel = "INFO";
    std::string rotacion = "10 MB";
    std::string retencion = "90 days";

    void validar() {}
    bool operator==(const LoggingConfig&) const = default;
};

struct AparienciaConfig {
    bool ver_ventana_vuelto = false;
    std::string color_principal = "verde";
    bool modo_oscuro = false;
    bool panel_rapido_visible = true;
    bool agrupar_items_iguales = false;
    bool retiro_automatico_cierre_caja = false;
    bool exigir_codigo_supervisor_quitar_promo = true;

    void validar() {}
    bool operator==(const AparienciaConfig&) const = default;
};

struct MesasConfig {
    bool habilitado = false;
    int cantidad = 12;                   // at least 1
    int minutos_inactividad_alerta = 30;  // at least 1
    bool exigir_codigo_mozo = false;
    bool vincular_mozo_por_seleccion_app = false;
    bool vincular_mozo_por_seleccion_web = false;
    bool impresion_comanda_automatica = false;
    std::string texto_cierre_mesa;
    bool mostrar_montos_web = true;
    bool permitir_cerrar_mesa_web = true;
    bool permitir_trasladar_items_web = false;
    bool bloquear_cierre_caja_con_mesas_abiertas = false;

    void validar();
    bool operator==(const MesasConfig&) const = default;
};

struct MozosConfig {
    bool habilitado = false;
    std::string host = "0.0.0.0";  // trimmed; blank becomes "0.0.0.0"
    int puerto = 8770;             // 1 to 65535
    int horas_sesion = 16;         // at least 1
    std::string usuario_operador;  // trimmed

    void validar();
    // Address the phones open: "http://{host}:{puerto}/", with the LAN address `ip_lan` in place
    // of a wildcard host ("", "0.0.0.0", "::"). An IPv6 host is bracketed.
    std::string url_base(const std::string& ip_lan) const;
    bool operator==(const MozosConfig&) const = default;
};

struct StockConfig {
    int bajo_desde = 0;
    int bajo_hasta = 9;
    int revisar_desde = 10;
    int revisar_hasta = 49;
    int optimo_desde = 50;
    int optimo_hasta = 999999;

    void validar();
    // "bajo", "revisar" or "optimo" for the band holding `cantidad` (bounds inclusive); none
    // when it falls in no band.
    std::optional<std::string> clasificar(const Decimal& cantidad) const;
    bool operator==(const StockConfig&) const = default;
};

struct MargenConfig {
    Decimal minimo_saludable = Decimal::desde_coeficiente(300, 1);  // 30.0

    void validar() {}
    bool operator==(const MargenConfig&) const = default;
};

}  // namespace varnel
