/*
 * Checks how the program's YAML settings are read, validated and written back. Text goes through a
 * temporary config.yaml: the loading tests write it by hand and look at the model or the error
 * message, and the saving tests write a model, load it again and compare. The token is followed
 * separately, since it is stored encrypted. The last test compares the hand-written scalar
 * matchers with reference regular expressions over thousands of texts, because those matchers
 * decide whether an unquoted value is a text, a number, a flag, a date or null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "domain/config/claves_config.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/config/archivo_config.h"
#include "infrastructure/config/escalar_yaml.h"
#include "support/carpeta_temporal.h"
#include "support/mensaje_de.h"

namespace varnel {
namespace {


class ArchivoConfigTest : public ::testing::Test {
protected:
    pruebas::CarpetaTemporal carpeta;
    // Declared after carpeta because its initialiser uses it.
    std::filesystem::path ruta = carpeta / "config.yaml";

    AppConfig cargar_texto(const std::string& yaml) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the load. Each call replaces the earlier contents.
        std::ofstream(ruta, std::ios::binary) << yaml;
        return cargar_config(ruta);
    }
    std::string error_de(const std::string& yaml) {
        // When nothing is thrown this gives "(sin error)", which the accepting cases below compare
        // against.
        return test::mensaje_de<DatosInvalidosError>([&] { cargar_texto(yaml); });
    }
};

TEST_F(ArchivoConfigTest, UnArchivoVacioOSoloConComentariosDaTodosLosValoresPorDefecto) {
    // The last text is a document with no content, so its root is null; that counts as empty and
    // not as a root of the wrong type.
    for (const std::string yaml : {"", "# nada\n\n# más nada\n", "---\n"}) {
        const AppConfig config = cargar_texto(yaml);
        EXPECT_EQ(config, AppConfig{}) << yaml;
        EXPECT_EQ(config.database->ruta, "./tolvek.db");
        EXPECT_EQ(config.mozos->puerto, 8770);
    }
}

TEST_F(ArchivoConfigTest, SinArchivoElMensajeNombraLaRutaComoSeDio) {
    const auto mensaje = test::mensaje_de<DatosInvalidosError>([] { cargar_config("no/existe.yaml"); });
    EXPECT_EQ(mensaje, "No se encontró no/existe.yaml. Copiá config/config.example.yaml a config/config.yaml y "
                       "completalo.");
}

TEST_F(ArchivoConfigTest, UnaCarpetaEnLugarDelArchivoSeRechazaSinTomarValoresPorDefecto) {
    // Makes config.yaml itself a folder. Opening a folder as a stream can succeed and then yield
    // no bytes, which would pass for an empty file and quietly load the defaults.
    std::filesystem::create_directories(ruta);
    const auto mensaje = test::mensaje_de<DatosInvalidosError>([&] { cargar_config(ruta); });
    EXPECT_EQ(mensaje, "No se pudo leer " + ruta.string() + ": es una carpeta, no un archivo.");
}

// One row of the loading table. The error is a fragment the message must contain, so a row can pin
// the full text or just the key's name.
struct CasoCarga {
    const char* nombre;
    const char* yaml;
    const char* error;  // "" = loads
};

// GoogleTest finds this by the argument's type and prints the case name in failures in place of
// the struct's raw bytes.
void PrintTo(const CasoCarga& c, std::ostream* os) { *os << c.nombre; }

// Joins the fixture's folder and helpers with the table parameter, so each row runs as its own
// test on a new folder.
class CargaDeValores : public ArchivoConfigTest, public ::testing::WithParamInterface<CasoCarga> {};

TEST_P(CargaDeValores, SeAceptaOSeRechazaNombrandoLaClave) {
    const std::string mensaje = error_de(GetParam().yaml);
    if (*GetParam().error) {
        EXPECT_NE(mensaje.find(GetParam().error), std::string::npos) << mensaje;
    } else {
        EXPECT_EQ(mensaje, "(sin error)");
    }
}

// Many rows turn on YAML 1.1 rules: an unquoted 23:30 is the base-60 integer 23 * 60 + 30 = 1410,
// and yes or off are flags, so text keys refuse them unless they are quoted or tagged !!str. Null
// passes just for keys that may be unset. Limits are tried at the edge, as with ports 65535 and
// 65536. In stock_solape both ranges contain 9, so sharing a single value already counts as an
// overlap.
INSTANTIATE_TEST_SUITE_P(
    Tabla, CargaDeValores,
    ::testing::Values(
        CasoCarga{"hora_sin_comillas", "backups:\n  hora: 23:30\n", "backups.hora debe ser un texto"},
        CasoCarga{"hora_con_comillas", "backups:\n  hora: \"23:30\"\n", ""},
        CasoCarga{"cuit_numero", "empresa:\n  cuit: 20123456786\n", "empresa.cuit debe ser un texto"},
        CasoCarga{"cuit_texto", "empresa:\n  cuit: '20123456786'\n", ""},
        CasoCarga{"texto_flag_yaml11", "empresa:\n  localidad: yes\n", "empresa.localidad"},
        CasoCarga{"texto_fecha", "empresa:\n  inicio_actividades: 2020-01-15\n", "empresa.inicio_actividades"},
        CasoCarga{"texto_nulo", "empresa:\n  logo_path:\n", "empresa.logo_path"},
        CasoCarga{"texto_lista", "empresa:\n  pais: [a, b]\n", "empresa.pais"},
        CasoCarga{"entero_texto", "mozos:\n  puerto: '8770'\n", "mozos.puerto debe ser un número entero"},
        CasoCarga{"entero_decimal", "mozos:\n  puerto: 8770.5\n", "mozos.puerto"},
        CasoCarga{"entero_enorme", "ticket:\n  ancho_caracteres: 99999999999999999999\n", "ticket.ancho_caracteres"},
        CasoCarga{"entero_enorme_sexagesimal", "ticket:\n  ancho_caracteres: 99999999999999999999:30\n",
                  "ticket.ancho_caracteres"},
        CasoCarga{"flag_texto", "sync:\n  habilitado: 'true'\n", "sync.habilitado debe ser true o false"},
        CasoCarga{"flag_entero", "sync:\n  habilitado: 1\n", "sync.habilitado"},
        CasoCarga{"flag_yaml11", "sync:\n  habilitado: off\n", ""},
        CasoCarga{"numero_infinito", "margen:\n  minimo_saludable: .inf\n", "margen.minimo_saludable"},
        CasoCarga{"numero_texto", "margen:\n  minimo_saludable: 'treinta'\n", "margen.minimo_saludable"},
        CasoCarga{"numero_entero", "margen:\n  minimo_saludable: 25\n", ""},
        CasoCarga{"nulo_donde_se_admite", "backups:\n  destino_externo: ~\nterminal:\n  deposito_id: null\n", ""},
        CasoCarga{"etiqueta_ajena", "empresa:\n  pais: !python/object:os.system 'x'\n", "empresa.pais"},
        CasoCarga{"etiqueta_str", "backups:\n  hora: !!str 23:30\n", ""},
        CasoCarga{"mesas_cantidad_0", "mesas:\n  cantidad: 0\n", "mesas.cantidad debe ser al menos 1."},
        CasoCarga{"mozos_puerto_0", "mozos:\n  puerto: 0\n", "mozos.puerto debe estar entre 1 y 65535."},
        CasoCarga{"mozos_puerto_65536", "mozos:\n  puerto: 65536\n", "mozos.puerto debe estar entre 1 y 65535."},
        CasoCarga{"mozos_puerto_65535", "mozos:\n  puerto: 65535\n", ""},
        CasoCarga{"sync_61", "sync:\n  intervalo_minutos: 61\n", "sync.intervalo_minutos debe estar entre 1 y 60."},
        CasoCarga{"sync_60", "sync:\n  intervalo_minutos: 60\n", ""},
        CasoCarga{"stock_solape",
                  "stock:\n  bajo_desde: 0\n  bajo_hasta: 9\n  revisar_desde: 9\n  revisar_hasta: 49\n",
                  "Los rangos de stock 'bajo' y 'a revisar' se superponen."},
        CasoCarga{"stock_desde_mayor", "stock:\n  bajo_desde: 10\n  bajo_hasta: 9\n",
                  "Stock bajo: el valor 'desde' (10) no puede ser mayor que 'hasta' (9)."},
        CasoCarga{"seccion_nula", "mesas:\n", "mesas"},
        CasoCarga{"seccion_escalar", "mesas: 3\n", "mesas"},
        CasoCarga{"subseccion_nula", "hardware:\n  balanza:\n", "hardware.balanza"},
        CasoCarga{"raiz_lista", "- a\n- b\n", "mapeo"},
        CasoCarga{"yaml_roto", "empresa: {pais: x\n", "no es un YAML válido"},
        CasoCarga{"desconocidas", "# comentario\nempresa:\n  pais: Uruguay\n  clave_rara: 1\nseccion_rara:\n  x: y\n",
                  ""}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ArchivoConfigTest, ValoresLeidosYReglasQueNormalizan) {
    const AppConfig config = cargar_texto(
        "empresa:\n  razon_social: Peñarol\n  pais: Uruguay\n"
        "hardware:\n  balanza:\n    habilitada: yes\n    puerto: /dev/ttyUSB0\n"
        "mercado_pago:\n  tolerancia_transferencia_pct: 0.5\n"
        "backups:\n  destino_externo: nube\n"
        "mozos:\n  host: '  '\n  usuario_operador: ' caja '\n"
        "terminal:\n  deposito_id: 0x1F\n");
    EXPECT_EQ(config.empresa->razon_social, "Peñarol");
    EXPECT_EQ(config.empresa->pais, "Uruguay");
    EXPECT_TRUE(config.hardware->balanza.habilitada);
    EXPECT_EQ(config.hardware->balanza.puerto, "/dev/ttyUSB0");
    EXPECT_EQ(config.hardware->impresora, ImpresoraConfig{});
    EXPECT_EQ(config.mercado_pago->tolerancia_transferencia_pct, Decimal("0.5"));
    EXPECT_EQ(config.backups->destino_externo, "nube");
    EXPECT_EQ(config.mozos->host, "0.0.0.0");
    EXPECT_EQ(config.mozos->usuario_operador, "caja");
    EXPECT_EQ(config.terminal->deposito_id, 31);
}

TEST_F(ArchivoConfigTest, ElPuntoDeVentaAsignadoGanaSoloCuandoNoEsCero) {
    // The text ends right after the last key, so each check appends a value. With a default of 1,
    // an assigned 3 wins, while 0 and null both leave the 1 in place.
    const std::string base = "empresa:\n  punto_venta_default: 1\nterminal:\n  punto_venta_asignado: ";
    EXPECT_EQ(cargar_texto(base + "3\n").empresa->punto_venta_default, 3);
    EXPECT_EQ(cargar_texto(base + "0\n").empresa->punto_venta_default, 1);
    EXPECT_EQ(cargar_texto(base + "null\n").empresa->punto_venta_default, 1);
}

// Builds a model whose values are hard to write back. Several texts would change type if left
// unquoted: "yes" is a flag, "010" an octal number, "~" and "null" are null, and "7:30" is the
// integer 450. Others hold a colon, a hash, outer blanks, quotes or line breaks.
AppConfig modelo_con_todo_cambiado() {
    AppConfig c;
    c.empresa->razon_social = "Peñarol S.A.";
    c.empresa->cuit = "20123456786";
    c.empresa->inicio_actividades = "2020-01-15";
    c.empresa->domicilio = "Calle: 123 # local";
    c.empresa->localidad = "yes";
    c.empresa->provincia = "  con blancos ";
    c.empresa->ingresos_brutos = "010";
    c.empresa->punto_venta_default = 4;
    c.hardware->lector_codigo_barras.pesable_inicio = "2";
    c.hardware->impresora.puerto = "~";
    c.hardware->balanza.puerto = "y";
    c.facturacion->wsaa_wsdl_url = "https://wsaa.example/ws?wsdl";
    c.mercado_pago->access_token = "APP_USR-123-secreto";
    c.mercado_pago->alias_cvu = "null";
    c.mercado_pago->tolerancia_transferencia_pct = Decimal("1.25");
    c.ticket->encabezado = "Línea 1\nLínea \"2\"\t\\fin";
    c.ticket->pie = "1e3";
    c.backups->destino_externo = "nube";
    c.backups->hora = "7:30";
    // Must equal punto_venta_default above. Loading copies a non-zero assigned number over the
    // default, so two different values would make the reloaded model differ from the saved one.
    c.terminal->punto_venta_asignado = 4;
    c.terminal->deposito_id = 7;
    c.terminal->secuencia_base = 0;
    c.apariencia->color_principal = "#1A2B3C";
    c.apariencia->modo_oscuro = true;
    c.mesas->texto_cierre_mesa = "- ¡Gracias!";
    c.mozos->puerto = 9001;
    c.stock->optimo_hasta = 5000;
    c.margen->minimo_saludable = Decimal(25);
    return c;
}

TEST_F(ArchivoConfigTest, GuardarYCargarDaElMismoModelo) {
    const AppConfig original = modelo_con_todo_cambiado();
    guardar_config(ruta, original);
    const AppConfig leido = cargar_config(ruta);
    // Comparing whole models covers each key at once; the text checks below pin the form on disk,
    // which this comparison can't see.
    EXPECT_EQ(leido, original);

    const std::string texto = pruebas::leer_archivo(ruta);
    EXPECT_NE(texto.find("razon_social: Peñarol S.A.\n"), std::string::npos);  // not escaped
    EXPECT_NE(texto.find("hora: \"7:30\"\n"), std::string::npos);
    EXPECT_NE(texto.find("cuit: \"20123456786\"\n"), std::string::npos);
    // A whole Decimal is written with a decimal part, so it reads back as a number and not as an
    // integer.
    EXPECT_NE(texto.find("minimo_saludable: 25.0\n"), std::string::npos);
    EXPECT_NE(texto.find("secuencia_base: 0\n"), std::string::npos);
    // Empty text needs the quotes: with nothing after the colon the value would be null, which a
    // text key refuses.
    EXPECT_NE(texto.find("deposito_nombre: \"\"\n"), std::string::npos);
    // The token must not appear in clear text; the prefix marks the stored value as encrypted, so
    // that loading knows to decrypt it.
    EXPECT_EQ(texto.find("APP_USR-123-secreto"), std::string::npos);
    EXPECT_NE(texto.find("access_token: " + std::string(ProteccionDatos::PREFIJO)), std::string::npos);
}

TEST_F(ArchivoConfigTest, CualquierTextoVuelveIgualDespuesDeGuardarYCargar) {
    // Each text is one that careless quoting or escaping could alter: look-alikes of flags, nulls,
    // numbers and dates, YAML punctuation, control characters and Unicode line breaks. The
    // literals with LS and PS are split because b and c are hex digits and would otherwise be
    // taken into the escape before them.
    const std::string textos[] = {
        "yes", "off", "y", "~", "null", "", " borde", "borde ", "#x", "a #b", "a: b", "- x", "0x1F",
        "1_000", "1:2", "2024-01-01", ".5", "+1", ".inf", "<<", "=", "Peñarol", "línea 1\nlínea 2",
        "tab\tx", "'q'", "\"dq\"", "[a]", "{a}", "*ref", "&anc", "!tag", "\\", "a\x01",
        "fin\xc2\x85línea",          // NEL
        "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c",  // LS, PS
    };
    for (const auto& texto : textos) {
        AppConfig config;
        config.ticket->encabezado = texto;
        // This key accepts null while the heading does not, so "~", "null" and "" must come back
        // here as texts and not as an unset value.
        config.backups->destino_externo = texto;
        guardar_config(ruta, config);
        const AppConfig leido = cargar_config(ruta);
        EXPECT_EQ(leido.ticket->encabezado, texto) << pruebas::leer_archivo(ruta);
        EXPECT_EQ(leido.backups->destino_externo, texto);
    }
}

TEST_F(ArchivoConfigTest, GuardarEscribeCadaClaveEnOrdenYOlvidaLoDesconocido) {
    // Used just to write the file; the returned model is dropped and the next line loads it again.
    cargar_texto("# comentario\nempresa:\n  clave_rara: 1\n  pais: Chile\nseccion_rara: {}\n");
    guardar_config(ruta, cargar_config(ruta));
    const std::string texto = pruebas::leer_archivo(ruta);
    EXPECT_EQ(texto.find("comentario"), std::string::npos);
    EXPECT_EQ(texto.find("rara"), std::string::npos);

    std::istringstream lineas(texto);
    std::string linea;
    std::string seccion;
    std::string subseccion;
    std::vector<std::string> rutas;
    while (std::getline(lineas, linea)) {
        // The indentation gives the level: 0 is a section, 2 a key or a subsection, 4 a key inside
        // a subsection.
        const auto sangria = linea.find_first_not_of(' ');
        const std::string nombre = linea.substr(sangria, linea.find(':') - sangria);
        // A header is told from a key by its final colon. This works because a key line carries a
        // value, even for empty text, which is written as "".
        const bool es_cabecera = linea.back() == ':';
        if (sangria == 0) {
            seccion = nombre;
            subseccion.clear();
        } else if (es_cabecera) {
            subseccion = nombre;
        } else {
            // For example, puerto at indentation 4 under balanza in hardware gives
            // "hardware.balanza.puerto". A subsection name left over from earlier does no harm at
            // indentation 2, where it is not used.
            rutas.push_back(seccion + "." + (sangria == 4 ? subseccion + "." : "") + nombre);
        }
    }
    std::vector<std::string> esperadas;
    for (const auto& c : claves_config()) {
        esperadas.push_back(c.ruta());
    }
    // One comparison catches a missing key, an extra key and a wrong order. A key added to
    // claves_config must therefore be written by the save as well, in the same place.
    EXPECT_EQ(rutas, esperadas);
    EXPECT_NE(texto.find("  pais: Chile\n"), std::string::npos);
}

TEST_F(ArchivoConfigTest, UnTokenEnClaroDeUnArchivoViejoSeLeeYSeProtegeAlGuardar) {
    // A value without the encryption prefix is taken as it is, so files with a plain token go on
    // working until the next save encrypts it.
    const AppConfig config = cargar_texto("mercado_pago:\n  access_token: APP_USR-viejo\n");
    EXPECT_EQ(config.mercado_pago->access_token, "APP_USR-viejo");
    guardar_config(ruta, config);
    EXPECT_EQ(pruebas::leer_archivo(ruta).find("APP_USR-viejo"), std::string::npos);
    EXPECT_EQ(cargar_config(ruta).mercado_pago->access_token, "APP_USR-viejo");
}

TEST_F(ArchivoConfigTest, UnTokenProtegidoQueNoDescifraCuentaComoVacio) {
    // A separate key file plays the part of another computer: the text has the right form but
    // can't be decrypted with this one's key. Loading must then give an empty token and not refuse
    // the whole configuration.
    const ProteccionDatos otra_maquina(AlcanceProteccion::MAQUINA, carpeta / "otra.key");
    const std::string ajeno = otra_maquina.proteger("APP_USR-ajeno");
    const AppConfig config = cargar_texto("mercado_pago:\n  access_token: " + ajeno + "\n");
    EXPECT_EQ(config.mercado_pago->access_token, "");
}

TEST_F(ArchivoConfigTest, SinProteccionDisponibleElTokenNoSeEscribe) {
    // A regular file stands where the key's folder should be, so the key can't be created even by
    // a user who ignores permissions.
    std::ofstream(carpeta / "archivo") << "x";
    const ProteccionDatos imposible(AlcanceProteccion::MAQUINA, carpeta / "archivo" / "clave.key");
    AppConfig config;
    config.mercado_pago->access_token = "APP_USR-123";
    // The save itself must succeed: losing the token on disk is accepted, writing it in clear text
    // is not.
    guardar_config(ruta, config, imposible);
    EXPECT_EQ(pruebas::leer_archivo(ruta).find("APP_USR-123"), std::string::npos);
    EXPECT_EQ(cargar_config(ruta).mercado_pago->access_token, "");
    EXPECT_EQ(config.mercado_pago->access_token, "APP_USR-123");  // still in memory
}

TEST_F(ArchivoConfigTest, UnGuardadoFallidoDejaLoQueHabiaYNoDejaTemporales) {
    // A folder where the file should be: the final rename fails after the temporary was written.
    std::filesystem::create_directories(ruta / "contenido");
    EXPECT_THROW(guardar_config(ruta, AppConfig{}), std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_directory(ruta / "contenido"));
    size_t archivos = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(carpeta.ruta())) {
        ++archivos;
    }
    // The one entry is the config.yaml folder; a second one would be the temporary file left
    // behind.
    EXPECT_EQ(archivos, 1u);
}

TEST_F(ArchivoConfigTest, UnTemporalQueDejoUnGuardadoInterrumpidoSeBorraAlGuardar) {
    cargar_texto("");
    const std::string nombre = ruta.filename().string();
    // Leftovers are known by name: a dot, the file's name, a dot and a suffix of six characters.
    // The file below has a suffix of eight, so it must survive.
    std::ofstream(carpeta / ("." + nombre + ".Ab12Cd")) << "empresa:\n  razon";  // cut short by a kill
    std::ofstream(carpeta / ("." + nombre + ".guardado")) << "x";  // not one of ours
    guardar_config(ruta, AppConfig{});
    std::vector<std::string> archivos;
    for (const auto& e : std::filesystem::directory_iterator(carpeta.ruta())) archivos.push_back(e.path().filename().string());
    // Folder iteration has no fixed order. After sorting, the name that begins with a dot comes
    // before "config.yaml".
    std::sort(archivos.begin(), archivos.end());
    EXPECT_EQ(archivos, (std::vector<std::string>{"." + nombre + ".guardado", nombre}));
}

TEST_F(ArchivoConfigTest, GuardarConservaLosPermisosDelArchivo) {
    cargar_texto("");
    // Saving ends in a rename, so the file that remains is a new one and doesn't inherit the
    // permissions by itself.
    std::filesystem::permissions(ruta, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    guardar_config(ruta, AppConfig{});
    EXPECT_EQ(std::filesystem::status(ruta).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ArchivosDeConfiguracion, LosQueAcompananAlProgramaSonLosValoresPorDefecto) {
    const std::filesystem::path config_dir = std::filesystem::path(VARNEL_SOURCE_DIR) / "config";
    pruebas::CarpetaTemporal carpeta;
    guardar_config(carpeta / "config.yaml", AppConfig{});
    // Compared byte by byte with a fresh save, so changing a default, a key or the written format
    // means updating the shipped config.yaml too. The example file is compared by its loaded
    // values, which leaves it free to hold comments or another layout.
    EXPECT_EQ(pruebas::leer_archivo(config_dir / "config.yaml"), pruebas::leer_archivo(carpeta / "config.yaml"));
    EXPECT_EQ(cargar_config(config_dir / "config.example.yaml"), AppConfig{});
}

// The regular expressions the scalar matchers replaced, kept here as the reference.
struct PatronDeReferencia {
    const char* nombre;
    std::regex patron;
    bool (*reconoce)(std::string_view);
};

// The test below picks these by position (0 null, 1 true, 2 false, 4 integer, 5 number, 6 date),
// so a new pattern belongs at the end. Some refusals are easy to miss: "1:60" is no integer
// because a base-60 part stops at 59, "1e5" is no number because the point is required, and "0778"
// is no integer because a leading zero means octal.
std::vector<PatronDeReferencia> patrones_de_referencia() {
    return {
        {"nulo", std::regex("^(?:~|null|Null|NULL|)$"), es_nulo_yaml},
        {"verdadero", std::regex("^(?:yes|Yes|YES|true|True|TRUE|on|On|ON)$"), es_verdadero_yaml},
        {"falso", std::regex("^(?:no|No|NO|false|False|FALSE|off|Off|OFF)$"), es_falso_yaml},
        {"flag_corto", std::regex("^(?:y|Y|n|N)$"), es_flag_corto_yaml},
        {"entero",
         std::regex("^(?:[-+]?0b[0-1_]+|[-+]?0[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|"
                    "[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)$"),
         es_entero_yaml},
        {"numero",
         std::regex("^(?:[-+]?(?:[0-9][0-9_]*)\\.[0-9_]*(?:[eE][-+][0-9]+)?|\\.[0-9_]+(?:[eE][-+][0-9]+)?|"
                    "[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\\.[0-9_]*|[-+]?\\.(?:inf|Inf|INF)|\\.(?:nan|NaN|NAN))$"),
         es_numero_yaml},
        {"fecha",
         std::regex("^(?:[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}(?:[Tt]|[ \\t]+)[0-9]{1,2}:"
                    "[0-9]{2}:[0-9]{2}(?:\\.[0-9]*)?(?:[ \\t]*(?:Z|[-+][0-9]{1,2}(?::[0-9]{2})?))?)$"),
         es_fecha_yaml},
    };
}

// Compares matchers and expressions on three sets of texts: a hand-made table, short combinations
// of awkward characters, and small edits of the table's entries. A deliberate change to a matcher
// needs the same change in its expression.
TEST(EscalarYaml, LosReconocedoresAceptanExactamenteLoQueAceptabanLosPatrones) {
    // The texts with a zero byte pass their length explicitly; built from the literal alone they
    // would stop at that byte and test something else.
    std::vector<std::string> textos = {
        // null, flags, short flags
        "", "~", "~~", " ~", "null", "Null", "NULL", "nULL", "nulL", "null ", " null", "null\n", "nul", "nulls",
        "yes", "Yes", "YES", "yEs", "yES", "true", "True", "TRUE", "tRUE", "truE", "on", "On", "ON", "oN",
        "no", "No", "NO", "nO", "false", "False", "FALSE", "fALSE", "off", "Off", "OFF", "oFF", "of", "offf",
        "y", "Y", "n", "N", "yy", "nn", "y ", " n", "ye", "t", "f", "1 ", "si", "Sí",
        // integers: signs, underscores, leading zeros, bases
        "0", "-0", "+0", "00", "-00", "+-0", "--1", "-", "+", "_", "_1", "1_", "1__0", "-1_000", "+1_000_000",
        "1", "9", "10", "19", "0_", "0_1", "01", "07", "08", "09", "-017", "0_7_7", "0778", "012345670",
        "0b", "0b0", "0b1", "0b_", "0b2", "-0b101", "+0b1_0", "0B1", "0b1.", "00b1", "b1",
        "0x", "0x0", "0xF", "0xf", "0xg", "0xG", "-0x1F", "+0xdead_BEEF", "0X1F", "0x_", "0x1.5", "x1",
        "123456789012345678901234567890", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
        "1e5", "1E5", "1e+5", "1e-5", "-1e+5",
        // sexagesimal
        "1:30", "1:59", "1:60", "1:5", "1:05", "1:6", "1:69", "1:00:00", "190:20:30", "-1:30", "+1:30", "0:30",
        "01:30", "1:", ":30", "1::30", "1:3_0", "1_0:30", "1:30:", "1:300", "1:30.5", "1:30.", "1:60.5", "0:30.5",
        "-1:30.5", "1:30.5e+1", "1:30.5_", "1:30:15.25", "23:30", "23:59:59",
        // floats
        ".5", "-.5", "+.5", "1.", "-1.", "1.0", "1.5", "1.5e+3", "1.5E-3", "1.0e+5", "1.0e5", "1.0e", "1.0e+",
        "1.0e+5_0", "1.0e+_5", "1_000.5", "1.5_5", "1._", "._", "._5", ".5e+1", ".5e1", "-.5e+1", ".", "-.", "..",
        "1.2.3", "1..", "0.", "00.5", "_1.5", "1_.5", ".e+1", "1.e+1", "1.e1", "3.14159", "6.8523015e+5",
        "685.230_15e+03", "685_230.15", "0.5", "8770.5", "1.5 ", " 1.5",
        // inf and nan
        ".inf", ".Inf", ".INF", "-.inf", "+.Inf", "-.INF", ".iNF", "inf", "-inf", ".infinity", ".inf ",
        ".nan", ".NaN", ".NAN", "-.nan", "+.NaN", ".naN", "nan", "NaN", ".nan.", "..nan",
        // dates and times
        "2020-01-15", "2020-1-15", "2020-01-5", "2020-1-5", "20-01-15", "02020-01-15", "2020-001-15",
        "2020-01-015", "2020/01/15", "2020-01-15 ", "2020-01-15T", "2001-12-14t21:59:43.10-05:00",
        "2001-12-14T21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5", "2001-12-15 2:59:43.10",
        "2002-12-14", "2001-12-14T21:59:43Z", "2001-12-14T21:59:43 Z", "2001-12-14T21:59:43\tZ",
        "2001-12-14T21:59:43ZZ", "2001-12-14T21:59:43z", "2001-12-14T21:59:43+3", "2001-12-14T21:59:43-03:00",
        "2001-12-14T21:59:43-03:0", "2001-12-14T21:59:43-03:000", "2001-12-14T21:59:43-003",
        "2001-12-14T21:59:43+", "2001-12-14T21:59:43.", "2001-12-14T21:59:43.123456789",
        "2001-12-14T21:59:43. Z", "2001-12-14T21:59:43 ", "2001-12-14T21:59", "2001-12-14T21:59:4",
        "2001-12-14T21:59:433", "2001-12-14T211:59:43", "2001-12-14T1:59:43", "2001-12-14T:59:43",
        "2001-12-14  21:59:43", "2001-12-14\t21:59:43", "2001-12-14 \t 21:59:43", "2001-12-14T 21:59:43",
        "2001-12-14tt21:59:43", "2001-1-1T1:00:00", "2001-1-1 1:00:00Z", "2001-1-1", "2001-12-14x21:59:43",
        "2001-12-14T21:59:43.5+03:00", "2001-12-14T21:59:43.5 +03:00", "2001-12-14T21:59:43+03:00 ",
        "9999-99-99", "0000-00-00", "2001-12-14T99:99:99", "2001-12-14 21:59:43 -03:00", "2001-12-14T21-59-43",
        // texts and unicode
        "Peñarol", "ñ", "１", "٣", "１:３０", "0x１", "−1", "1\xC2\xA0", "caja", "a b", "a: b", "#x", "-x", "x:",
        "/dev/ttyUSB0", "./tolvek.db", "0.0.0.0", "127.0.0.1", "20123456786", "https://x", "=1", "<1", "~/x",
        std::string("1\0", 2), std::string("\0", 1), "\n", "\t", " ", "1\t", "\t1", "1\r", "null\r",
    };
    // Taken before the list grows, so the edits further down start from the table and not from the
    // generated texts.
    const std::size_t tabla = textos.size();

    // Every text up to three characters over an alphabet of the tricky characters.
    const std::string alfabeto = "0_1:.-+eExbT Z9\t";
    // Each round extends the texts of the round before by one character. With 16 characters that
    // adds 16 + 256 + 4096 = 4368 texts.
    std::vector<std::string> nivel = {""};
    for (int largo = 1; largo <= 3; ++largo) {
        std::vector<std::string> siguiente;
        for (const std::string& s : nivel) {
            for (char c : alfabeto) {
                siguiente.push_back(s + c);
            }
        }
        textos.insert(textos.end(), siguiente.begin(), siguiente.end());
        nivel = std::move(siguiente);
    }
    // Each text of the table with one character changed, removed or added.
    const std::string cambios = "0159:._-+eTtZ \tx";
    for (std::size_t t = 0; t < tabla; ++t) {
        // A copy, not a reference: push_back can move the list's storage while this text is still
        // being used.
        const std::string base = textos[t];
        // Goes one past the last character so that additions also happen at the end, where there
        // is nothing to remove or replace. A text of n characters gives n removals, 16n
        // replacements and 16(n + 1) additions: 148 for "1:30".
        for (std::size_t i = 0; i <= base.size(); ++i) {
            if (i < base.size()) {
                textos.push_back(base.substr(0, i) + base.substr(i + 1));
            }
            for (char c : cambios) {
                if (i < base.size()) {
                    textos.push_back(base.substr(0, i) + c + base.substr(i + 1));
                }
                textos.push_back(base.substr(0, i) + c + base.substr(i));
            }
        }
    }

    const std::vector<PatronDeReferencia> patrones = patrones_de_referencia();
    std::vector<std::size_t> aceptados(patrones.size(), 0);
    int diferencias = 0;
    for (const std::string& texto : textos) {
        std::vector<bool> acepta;
        for (std::size_t i = 0; i < patrones.size(); ++i) {
            acepta.push_back(std::regex_match(texto, patrones[i].patron));
            aceptados[i] += acepta.back();
            // The count rises just on a disagreement, and the first 20 are printed. Later ones are
            // still counted and show up in the final check, without flooding the output.
            if (acepta.back() != patrones[i].reconoce(texto) && ++diferencias <= 20) {
                ADD_FAILURE() << patrones[i].nombre << " con \"" << texto << "\": el patrón dice " << acepta.back();
            }
        }
        // The resolution keeps the old order of the patterns.
        const TipoEscalar esperado = acepta[0]                ? TipoEscalar::NULO
                                     : acepta[1] || acepta[2] ? TipoEscalar::FLAG
                                     : acepta[4]              ? TipoEscalar::ENTERO
                                     : acepta[5]              ? TipoEscalar::NUMERO
                                     : acepta[6]              ? TipoEscalar::FECHA
                                                              : TipoEscalar::TEXTO;
        // Short flags have no part in the expected type: "y" matches their pattern but resolves to
        // text. The flag value is true just for the true words, so it is false for the false words
        // and for the other types.
        const EscalarYaml r = resolver_escalar_plano(texto);
        EXPECT_EQ(r.tipo, esperado) << texto;
        EXPECT_EQ(r.flag, acepta[1]) << texto;
    }
    EXPECT_EQ(diferencias, 0);
    // Without this, a pattern that matched nothing could agree with a matcher that refuses
    // everything and the comparison would prove little.
    for (std::size_t i = 0; i < patrones.size(); ++i) {
        EXPECT_GT(aceptados[i], 0U) << patrones[i].nombre;  // the cases reach every pattern
    }
}

}  // namespace
}  // namespace varnel
