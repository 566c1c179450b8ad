/*
 * Checks the configuration model from two sides: the key list, which reads and writes single
 * values by path, and the sections, which are replaced as whole objects. TABLA fixes the order,
 * type and default of each key, and a write-then-read pass shows that each key reaches its own
 * member. Replacing a section runs its rules and either installs a new object or throws and keeps
 * the old one. Further tests cover deep copies, reads while another thread replaces a section,
 * stock bands and the waiters' base URL.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/config/claves_config.h"
#include "domain/exceptions/errores.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {

using T = TipoClave;

// One row of the table. The default is held as text so that values of different types fit in one
// column and can be compared through como_texto().
struct Esperada {
    const char* ruta;
    TipoClave tipo;
    const char* defecto;  // strings in quotes, none as null
};

// The file's key table: every key in model order, with its type and default.
const std::vector<Esperada> TABLA = {
    {"empresa.razon_social", T::TEXTO, "\"\""},
    {"empresa.nombre_fantasia", T::TEXTO, "\"\""},
    {"empresa.cuit", T::TEXTO, "\"\""},
    {"empresa.punto_venta_default", T::ENTERO, "1"},
    {"empresa.condicion_iva", T::TEXTO, "\"responsable_inscripto\""},
    {"empresa.domicilio", T::TEXTO, "\"\""},
    {"empresa.inicio_actividades", T::TEXTO, "\"\""},
    {"empresa.ingresos_brutos", T::TEXTO, "\"\""},
    {"empresa.pais", T::TEXTO, "\"Argentina\""},
    {"empresa.provincia", T::TEXTO, "\"\""},
    {"empresa.localidad", T::TEXTO, "\"\""},
    {"empresa.cantidad_listas_precios", T::ENTERO, "1"},
    {"empresa.logo_path", T::TEXTO, "\"\""},
    {"empresa.exigir_codigo_admin_eliminar_item", T::FLAG, "false"},
    {"database.ruta", T::TEXTO, "\"./tolvek.db\""},
    {"hardware.impresora.habilitada", T::FLAG, "true"},
    {"hardware.impresora.tipo", T::TEXTO, "\"escpos\""},
    {"hardware.impresora.puerto", T::TEXTO, "\"\""},
    {"hardware.impresora.codepage", T::TEXTO, "\"cp850\""},
    {"hardware.balanza.habilitada", T::FLAG, "false"},
    {"hardware.balanza.puerto", T::TEXTO, "\"\""},
    {"hardware.balanza.protocolo", T::TEXTO, "\"toledo\""},
    {"hardware.lector_codigo_barras.habilitada", T::FLAG, "true"},
    {"hardware.lector_codigo_barras.modo", T::TEXTO, "\"hid\""},
    {"hardware.lector_codigo_barras.pesable_habilitado", T::FLAG, "false"},
    {"hardware.lector_codigo_barras.pesable_inicio", T::TEXTO, "\"20\""},
    {"hardware.cajon_monedero.habilitada", T::FLAG, "true"},
    {"hardware.cajon_monedero.via", T::TEXTO, "\"impresora\""},
    {"facturacion.habilitada", T::FLAG, "false"},
    {"facturacion.ambiente", T::TEXTO, "\"homologacion\""},
    {"facturacion.certificado_path", T::TEXTO, "\"./certs/certificado.pem\""},
    {"facturacion.clave_privada_path", T::TEXTO, "\"./certs/clave_privada.key\""},
    {"facturacion.alias_certificado", T::TEXTO, "\"tolvek\""},
    {"facturacion.timeout_segundos", T::ENTERO, "8"},
    {"facturacion.ventana_procesamiento_minutos", T::ENTERO, "10"},
    {"facturacion.contingencia_caea", T::FLAG, "true"},
    {"facturacion.wsaa_wsdl_url", T::TEXTO, "\"\""},
    {"facturacion.wsfe_wsdl_url", T::TEXTO, "\"\""},
    {"facturacion.padron_wsdl_url", T::TEXTO, "\"\""},
    {"facturacion.permitir_editar_cantidad_venta", T::FLAG, "true"},
    {"facturacion.permitir_editar_precio_venta", T::FLAG, "false"},
    {"facturacion.mostrar_impuestos_por_linea_venta", T::FLAG, "false"},
    {"facturacion.monto_maximo_ticket", T::ENTERO, "0"},
    {"facturacion.monto_maximo_ticket_consumidor_final", T::ENTERO, "0"},
    {"mercado_pago.habilitada", T::FLAG, "false"},
    {"mercado_pago.access_token", T::TEXTO, "\"\""},
    {"mercado_pago.user_id", T::TEXTO, "\"\""},
    {"mercado_pago.external_pos_id", T::TEXTO, "\"\""},
    {"mercado_pago.qr_imagen_path", T::TEXTO, "\"\""},
    {"mercado_pago.alias_cvu", T::TEXTO, "\"\""},
    {"mercado_pago.tolerancia_transferencia_pct", T::NUMERO, "0.0"},
    {"mercado_pago.margen_transferencia_segundos", T::ENTERO, "300"},
    {"mercado_pago.timeout_segundos", T::ENTERO, "8"},
    {"mercado_pago.intervalo_polling_segundos", T::ENTERO, "3"},
    {"mercado_pago.vencimiento_segundos", T::ENTERO, "300"},
    {"ticket.modo_impresion", T::TEXTO, "\"preguntar\""},
    {"ticket.imprimir_logo", T::FLAG, "false"},
    {"ticket.logo_path", T::TEXTO, "\"\""},
    {"ticket.encabezado", T::TEXTO, "\"\""},
    {"ticket.pie", T::TEXTO, "\"\""},
    {"ticket.ancho_caracteres", T::ENTERO, "32"},
    {"ticket.lineas_avance_corte", T::ENTERO, "0"},
    {"backups.frecuencia", T::TEXTO, "\"diaria\""},
    {"backups.hora", T::TEXTO, "\"23:30\""},
    {"backups.destino_local", T::TEXTO, "\"./backups\""},
    {"backups.destino_externo", T::TEXTO_O_NADA, "null"},
    {"actualizaciones.servidor_url", T::TEXTO, "\"\""},
    {"actualizaciones.canal", T::TEXTO, "\"estable\""},
    {"actualizaciones.auto_instalar", T::FLAG, "true"},
    {"actualizaciones.timeout_segundos", T::ENTERO, "8"},
    {"portal.servidor_url", T::TEXTO, "\"\""},
    {"portal.portal_url", T::TEXTO, "\"\""},
    {"portal.timeout_segundos", T::ENTERO, "8"},
    {"portal.certificados_ca_path", T::TEXTO, "\"\""},
    {"sync.habilitado", T::FLAG, "true"},
    {"sync.intervalo_minutos", T::ENTERO, "5"},
    {"sync.intervalo_stock_segundos", T::ENTERO, "60"},
    {"sync.tope_lote", T::ENTERO, "500"},
    {"terminal.punto_venta_asignado", T::ENTERO_O_NADA, "null"},
    {"terminal.deposito_id", T::ENTERO_O_NADA, "null"},
    {"terminal.deposito_nombre", T::TEXTO, "\"\""},
    {"terminal.stock_compartido", T::FLAG, "false"},
    {"terminal.es_terminal_base", T::FLAG, "false"},
    {"terminal.secuencia_base", T::ENTERO_O_NADA, "null"},
    {"logging.nivel", T::TEXTO, "\"INFO\""},
    {"logging.rotacion", T::TEXTO, "\"10 MB\""},
    {"logging.retencion", T::TEXTO, "\"90 days\""},
    {"apariencia.ver_ventana_vuelto", T::FLAG, "false"},
    {"apariencia.color_principal", T::TEXTO, "\"verde\""},
    {"apariencia.modo_oscuro", T::FLAG, "false"},
    {"apariencia.panel_rapido_visible", T::FLAG, "true"},
    {"apariencia.agrupar_items_iguales", T::FLAG, "false"},
    {"apariencia.retiro_automatico_cierre_caja", T::FLAG, "false"},
    {"apariencia.exigir_codigo_supervisor_quitar_promo", T::FLAG, "true"},
    {"mesas.habilitado", T::FLAG, "false"},
    {"mesas.cantidad", T::ENTERO, "12"},
    {"mesas.minutos_inactividad_alerta", T::ENTERO, "30"},
    {"mesas.exigir_codigo_mozo", T::FLAG, "false"},
    {"mesas.vincular_mozo_por_seleccion_app", T::FLAG, "false"},
    {"mesas.vincular_mozo_por_seleccion_web", T::FLAG, "false"},
    {"mesas.impresion_comanda_automatica", T::FLAG, "false"},
    {"mesas.texto_cierre_mesa", T::TEXTO, "\"\""},
    {"mesas.mostrar_montos_web", T::FLAG, "true"},
    {"mesas.permitir_cerrar_mesa_web", T::FLAG, "true"},
    {"mesas.permitir_trasladar_items_web", T::FLAG, "false"},
    {"mesas.bloquear_cierre_caja_con_mesas_abiertas", T::FLAG, "false"},
    {"mozos.habilitado", T::FLAG, "false"},
    {"mozos.host", T::TEXTO, "\"0.0.0.0\""},
    {"mozos.puerto", T::ENTERO, "8770"},
    {"mozos.horas_sesion", T::ENTERO, "16"},
    {"mozos.usuario_operador", T::TEXTO, "\"\""},
    {"stock.bajo_desde", T::ENTERO, "0"},
    {"stock.bajo_hasta", T::ENTERO, "9"},
    {"stock.revisar_desde", T::ENTERO, "10"},
    {"stock.revisar_hasta", T::ENTERO, "49"},
    {"stock.optimo_desde", T::ENTERO, "50"},
    {"stock.optimo_hasta", T::ENTERO, "999999"},
    {"margen.minimo_saludable", T::NUMERO, "30.0"},
};

// The quotes keep a text apart from a number or null with the same characters, so "5" and 5 do not
// compare equal.
std::string como_texto(const ValorConfig& v) {
    // std::visit needs a result for each alternative of the value, so a type added to ValorConfig
    // needs an overload here too. Decimals keep their written scale, which is why the table says
    // 30.0 and not 30.
    struct V {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t n) const { return std::to_string(n); }
        std::string operator()(const Decimal& d) const { return d.to_string(); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    };
    return std::visit(V{}, v);
}

TEST(ClavesConfig, CadaClaveTieneSuTipoYSuValorPorDefectoEnElOrdenDelModelo) {
    const AppConfig config;
    const auto& claves = claves_config();
    // Stops here on a different size, because the loop indexes both lists with the same i. A new
    // key must therefore be added to TABLA at its place in the model.
    ASSERT_EQ(claves.size(), TABLA.size());
    std::vector<std::string> secciones;
    for (size_t i = 0; i < TABLA.size(); ++i) {
        SCOPED_TRACE(TABLA[i].ruta);
        EXPECT_EQ(claves[i].ruta(), TABLA[i].ruta);
        EXPECT_EQ(claves[i].tipo, TABLA[i].tipo);
        EXPECT_EQ(como_texto(claves[i].leer(config)), TABLA[i].defecto);
        // Collapses consecutive keys of one section into a single entry. A section whose keys were
        // not kept together would appear twice and fail the comparison below. The nested hardware
        // keys count as one section, hardware.
        if (secciones.empty() || secciones.back() != claves[i].seccion) {
            secciones.push_back(claves[i].seccion);
        }
    }
    EXPECT_EQ(secciones, (std::vector<std::string>{"empresa", "database", "hardware", "facturacion",
                                                    "mercado_pago", "ticket", "backups", "actualizaciones",
                                                    "portal", "sync", "terminal", "logging", "apariencia",
                                                    "mesas", "mozos", "stock", "margen"}));
}

TEST(ClavesConfig, EscribirYLeerCadaClaveLlegaASuPropioMiembro) {
    AppConfig config;
    const auto& claves = claves_config();
    // Give every key a distinct value, then read every key back: a key wired to another key's
    // member shows up as a mismatch.
    std::vector<ValorConfig> puestos;
    for (size_t i = 0; i < claves.size(); ++i) {
        ValorConfig v;
        switch (claves[i].tipo) {
            // Nullable types get a real value here, the same as their plain counterparts; null is
            // already covered by the defaults.
            case T::TEXTO:
            case T::TEXTO_O_NADA: v = "valor " + std::to_string(i); break;
            case T::ENTERO:
            // The index makes each number different, and 1000 + i still fits a plain int. It also
            // breaks section rules, such as the maximum of 60 for sync.intervalo_minutos, so this
            // passes only because escribir does not apply them.
            case T::ENTERO_O_NADA: v = static_cast<int64_t>(1000 + i); break;
            // A flag has just two values, so it is flipped from what it holds at that moment. If
            // two keys shared a member, the second flip would undo the first and the read-back of
            // the first key would fail.
            case T::FLAG: v = !std::get<bool>(claves[i].leer(config)); break;
            // Gives i.5, for example coefficient 505 with one decimal = 50.5 for i = 50.
            case T::NUMERO: v = Decimal::desde_coeficiente(static_cast<int64_t>(i) * 10 + 5, 1); break;
        }
        claves[i].escribir(config, v);
        puestos.push_back(v);
    }
    // Reading back waits until the writes are finished, since a value overwritten by a later key
    // shows up only then.
    for (size_t i = 0; i < claves.size(); ++i) {
        EXPECT_EQ(claves[i].leer(config), puestos[i]) << claves[i].ruta();
    }
}

TEST(ClavesConfig, UnValorDeOtroTipoOFueraDeRangoSeRechazaNombrandoLaClave) {
    AppConfig config;
    // Finds a key by its full path. An unknown path throws a different exception type, so a typo
    // in the test is not taken for the rejection it expects.
    const auto clave = [](const std::string& ruta) -> const ClaveConfig& {
        for (const auto& c : claves_config()) {
            if (c.ruta() == ruta) {
                return c;
            }
        }
        throw std::logic_error(ruta);
    };
    using test::mensaje_de;
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { clave("empresa.cuit").escribir(config, int64_t{20}); }),
              "empresa.cuit debe ser un texto; escribilo entre comillas.");
    // An empty value is null, which a key of type ENTERO does not admit; the message for the
    // nullable kind below mentions null as an option.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>([&] { clave("mozos.puerto").escribir(config, std::monostate{}); }),
              "mozos.puerto debe ser un número entero.");
    // 2 to the power of 40 has the right type but does not fit the member behind mesas.cantidad.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>(
                  [&] { clave("mesas.cantidad").escribir(config, int64_t{1} << 40); }),
              "mesas.cantidad está fuera de rango.");
    // A text that looks like a number is not converted.
    EXPECT_EQ(mensaje_de<DatosInvalidosError>(
                  [&] { clave("terminal.deposito_id").escribir(config, std::string("3")); }),
              "terminal.deposito_id debe ser un número entero o null.");
    // The same large number is accepted here, because the warehouse id is held in 64 bits.
    clave("terminal.deposito_id").escribir(config, int64_t{1} << 40);
    EXPECT_EQ(config.terminal->deposito_id, int64_t{1} << 40);
}

// One rule check: apply a change to a default configuration and compare the error text.
struct CasoRegla {
    const char* nombre;
    std::function<void(AppConfig&)> aplicar;  // replaces one section of a default config
    const char* mensaje;                      // "" = accepted
};

// GoogleTest finds this through the type's namespace and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const CasoRegla& c, std::ostream* os) { *os << c.nombre; }

// Turns a change to one section into a function on the whole configuration: copy the section,
// alter the copy, put it back through reemplazar, which applies the rules. S has to be written out
// at the call because it cannot be deduced from a lambda passed as std::function.
template <class S>
std::function<void(AppConfig&)> con(std::shared_ptr<S> AppConfig::*seccion, std::function<void(S&)> cambio) {
    // Captures by value, since the returned function runs long after con() has finished and its
    // parameters are gone.
    return [=](AppConfig& c) {
        S nueva = c.copia(seccion);
        cambio(nueva);
        c.reemplazar(seccion, nueva);
    };
}

// Arguments are the from and to bounds of bajo, revisar and optimo, in that order. The section is
// overwritten whole, so no default bound remains to affect the result.
const auto STOCK = [](int bd, int bh, int rd, int rh, int od, int oh) {
    return con<StockConfig>(&AppConfig::stock, [=](StockConfig& s) {
        s = StockConfig{bd, bh, rd, rh, od, oh};
    });
};

class ReglasDeSeccion : public ::testing::TestWithParam<CasoRegla> {};

TEST_P(ReglasDeSeccion, SeAplicanAlReemplazarLaSeccion) {
    AppConfig config;
    const std::string mensaje = test::mensaje_de<DatosInvalidosError>([&] { GetParam().aplicar(config); });
    // An empty message marks an accepted case, for which mensaje_de is expected to return "(sin
    // error)".
    EXPECT_EQ(mensaje, *GetParam().mensaje ? GetParam().mensaje : "(sin error)");
}

// Limits are tried on both sides: port 65535 passes and 65536 fails, and 15 and 3600 seconds pass
// while 14 and 3601 fail. Stock bands include both ends, so 0 to 9 and 9 to 49 overlap at 9. Gaps
// between bands are allowed. The final lambda turns each case's name into its test name, so names
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ReglasDeSeccion,
    ::testing::Values(
        CasoRegla{"mesas_cantidad_0", con<MesasConfig>(&AppConfig::mesas, [](auto& m) { m.cantidad = 0; }),
                  "mesas.cantidad debe ser al menos 1."},
        CasoRegla{"mesas_cantidad_1", con<MesasConfig>(&AppConfig::mesas, [](auto& m) { m.cantidad = 1; }), ""},
        CasoRegla{"mesas_inactividad_0",
                  con<MesasConfig>(&AppConfig::mesas, [](auto& m) { m.minutos_inactividad_alerta = 0; }),
                  "mesas.minutos_inactividad_alerta debe ser al menos 1."},
        CasoRegla{"mozos_puerto_0", con<MozosConfig>(&AppConfig::mozos, [](auto& m) { m.puerto = 0; }),
                  "mozos.puerto debe estar entre 1 y 65535."},
        CasoRegla{"mozos_puerto_65536", con<MozosConfig>(&AppConfig::mozos, [](auto& m) { m.puerto = 65536; }),
                  "mozos.puerto debe estar entre 1 y 65535."},
        CasoRegla{"mozos_puerto_65535", con<MozosConfig>(&AppConfig::mozos, [](auto& m) { m.puerto = 65535; }), ""},
        CasoRegla{"mozos_horas_0", con<MozosConfig>(&AppConfig::mozos, [](auto& m) { m.horas_sesion = 0; }),
                  "mozos.horas_sesion debe ser al menos 1."},
        CasoRegla{"sync_minutos_61", con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_minutos = 61; }),
                  "sync.intervalo_minutos debe estar entre 1 y 60."},
        CasoRegla{"sync_minutos_0", con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_minutos = 0; }),
                  "sync.intervalo_minutos debe estar entre 1 y 60."},
        CasoRegla{"sync_minutos_60", con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_minutos = 60; }), ""},
        CasoRegla{"sync_stock_14",
                  con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_stock_segundos = 14; }),
                  "sync.intervalo_stock_segundos debe estar entre 15 y 3600."},
        CasoRegla{"sync_stock_3601",
                  con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_stock_segundos = 3601; }),
                  "sync.intervalo_stock_segundos debe estar entre 15 y 3600."},
        CasoRegla{"sync_stock_15",
                  con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_stock_segundos = 15; }), ""},
        CasoRegla{"sync_stock_3600",
                  con<SyncConfig>(&AppConfig::sync, [](auto& s) { s.intervalo_stock_segundos = 3600; }), ""},
        CasoRegla{"stock_solapa_bajo_revisar", STOCK(0, 9, 9, 49, 50, 999999),
                  "Los rangos de stock 'bajo' y 'a revisar' se superponen."},
        CasoRegla{"stock_solapa_bajo_optimo", STOCK(0, 60, 100, 149, 50, 59),
                  "Los rangos de stock 'bajo' y 'óptimo' se superponen."},
        CasoRegla{"stock_solapa_revisar_optimo", STOCK(0, 9, 10, 50, 50, 999999),
                  "Los rangos de stock 'a revisar' y 'óptimo' se superponen."},
        CasoRegla{"stock_desde_mayor", STOCK(10, 9, 20, 49, 50, 999999),
                  "Stock bajo: el valor 'desde' (10) no puede ser mayor que 'hasta' (9)."},
        // The inverted band is reported before any overlap.
        CasoRegla{"stock_invertida_antes_que_solape", STOCK(0, 9, 5, 49, 60, 50),
                  "Stock óptimo: el valor 'desde' (60) no puede ser mayor que 'hasta' (50)."},
        CasoRegla{"stock_con_huecos", STOCK(0, 9, 11, 49, 51, 999999), ""}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A plain test under the fixture's name. It does not clash with the table above, whose cases are
// registered with the prefix Tabla/.
TEST(ReglasDeSeccion, MozosRecortaHostYOperador) {
    AppConfig config;
    MozosConfig m;
    // Blanks alone are trimmed to nothing, and an empty host is then replaced by the default
    // 0.0.0.0.
    m.host = "  ";
    // Tabs are trimmed as well as spaces.
    m.usuario_operador = "  caja1\t";
    config.reemplazar(&AppConfig::mozos, m);
    EXPECT_EQ(config.mozos->host, "0.0.0.0");
    EXPECT_EQ(config.mozos->usuario_operador, "caja1");
    m.host = " 10.0.0.5 ";
    config.reemplazar(&AppConfig::mozos, m);
    EXPECT_EQ(config.mozos->host, "10.0.0.5");
}

TEST(AppConfig, ReemplazarDaUnObjetoNuevoYUnRechazoDejaElAnterior) {
    AppConfig config;
    // Holds the section object itself, so the comparisons below are between pointers: the same
    // object after a rejection, another one after a success.
    const auto original = config.seccion(&AppConfig::mesas);
    MesasConfig mala;
    mala.cantidad = 0;
    EXPECT_THROW(config.reemplazar(&AppConfig::mesas, mala), DatosInvalidosError);
    EXPECT_EQ(config.mesas, original);

    MesasConfig buena;
    buena.cantidad = 20;
    config.reemplazar(&AppConfig::mesas, buena);
    EXPECT_NE(config.mesas, original);
    EXPECT_EQ(config.mesas->cantidad, 20);
    EXPECT_EQ(original->cantidad, 12);  // who kept the old object keeps its values
}

TEST(AppConfig, InstantaneaEsUnaCopiaProfundaEIgual) {
    AppConfig config;
    // Changes the section in place, without going through reemplazar, so the copy has something
    // other than defaults to carry.
    config.empresa->razon_social = "Peñarol SRL";
    AppConfig copia = config.instantanea();
    // Configurations compare by the content of their sections; the next check shows that the
    // section objects behind them are different.
    EXPECT_EQ(copia, config);
    EXPECT_NE(copia.empresa, config.empresa);
    // Writing to the copy must not reach the original, which would happen if the two shared the
    // section object.
    copia.empresa->razon_social = "Otra";
    EXPECT_EQ(config.empresa->razon_social, "Peñarol SRL");
    EXPECT_FALSE(copia == config);
}

TEST(AppConfig, LecturasDeOtroHiloMientrasSeReemplazaNoVenMediaSeccion) {
    AppConfig config;
    std::thread escritor([&] {
        for (int i = 1; i <= 2000; ++i) {
            MesasConfig m;
            // Both fields always get the same number, so a reader that sees two different ones has
            // caught a half-replaced section. Counting starts at 1 because both rules demand at
            // least 1.
            m.cantidad = i;
            m.minutos_inactividad_alerta = i;
            config.reemplazar(&AppConfig::mesas, m);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const MesasConfig leida = config.copia(&AppConfig::mesas);
        // The default section holds 12 and 30, which differ legitimately until the first
        // replacement. Skipping 12 also skips the writer's twelfth round, which does no harm.
        if (leida.cantidad != 12) {
            ASSERT_EQ(leida.cantidad, leida.minutos_inactividad_alerta);
        }
    }
    // Must come before the final check: only then is the last replacement, 2000, certain to be in
    // place.
    escritor.join();
    EXPECT_EQ(config.copia(&AppConfig::mesas).cantidad, 2000);
}

TEST(StockConfig, ClasificarSegunLasBandas) {
    const StockConfig defecto;
    struct Caso {
        Decimal cantidad;
        std::optional<std::string> banda;
    };
    // Both ends of a band belong to it. 9.5 falls between bajo and revisar and has no band, as do
    // negative amounts and those above 999999. 49.000 counts as 49, whatever its decimals.
    const std::vector<Caso> casos = {
        {Decimal(0), "bajo"},         {Decimal(9), "bajo"},           {Decimal("9.5"), std::nullopt},
        {Decimal(10), "revisar"},     {Decimal("49.000"), "revisar"}, {Decimal(50), "optimo"},
        {Decimal(999999), "optimo"},  {Decimal(1000000), std::nullopt}, {Decimal(-1), std::nullopt},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(defecto.clasificar(c.cantidad), c.banda) << c.cantidad.to_string();
    }
    // With revisar starting at 11, the amount 10 belongs to no band. validar() accepts such a gap
    // and clasificar() reports it as no result.
    StockConfig con_hueco{0, 9, 11, 49, 50, 999999};
    con_hueco.validar();
    EXPECT_EQ(con_hueco.clasificar(10), std::nullopt);
    EXPECT_EQ(con_hueco.clasificar(11), "revisar");
}

TEST(MozosConfig, UrlBase) {
    MozosConfig m;
    EXPECT_EQ(m.url_base("192.168.0.10"), "http://192.168.0.10:8770/");
    // A specific host wins over the address passed in.
    m.host = "10.0.0.5";
    EXPECT_EQ(m.url_base("192.168.0.10"), "http://10.0.0.5:8770/");
    m.host = "::";
    m.puerto = 9000;
    EXPECT_EQ(m.url_base("192.168.0.10"), "http://192.168.0.10:9000/");
    m.host = "";
    EXPECT_EQ(m.url_base("10.1.1.1"), "http://10.1.1.1:9000/");
    // An IPv6 address goes in brackets, because its colons would otherwise run into the one before
    // the port.
    m.host = "fe80::1";
    EXPECT_EQ(m.url_base("192.168.0.10"), "http://[fe80::1]:9000/");
}

}  // namespace
}  // namespace varnel
