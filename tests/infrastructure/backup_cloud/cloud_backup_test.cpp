#include "infrastructure/backup_cloud/cloud_backup.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "infrastructure/backup_cloud/cifrado_backup.h"
#include "infrastructure/security/fernet.h"
#include "infrastructure/security/sha256.h"
#include "support/carpeta_temporal.h"
#include "support/hijos_interrumpidos.h"
#include "support/mensaje_de.h"
#include "support/nube_falsa.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using pruebas::leer_archivo;
using pruebas::NubeFalsa;
using test::mensaje_de;

class CuentaFija : public ICuentaPortal {
public:
    std::string iniciar_sesion(const std::string&, const std::string&) override { return "Negocio"; }
    std::optional<std::string> token_actual() const override { return token; }
    std::optional<std::string> razon_social() const override { return "Negocio"; }
    std::optional<std::string> token;
};

// A small SQLite data base at `ruta`, with `filas` rows.
void crear_base(const fs::path& ruta, int filas = 50) {
    fs::create_directories(ruta.parent_path());
    SQLite::Database db(ruta, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE t (x TEXT)");
    for (int i = 0; i < filas; ++i) db.exec("INSERT INTO t VALUES ('fila " + std::to_string(i) + " ñandú')");
}

std::vector<std::string> nombres(const fs::path& carpeta) {
    std::vector<std::string> r;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(carpeta, error)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

Json trabajo(const fs::path& ruta) { return Json::parse(leer_archivo(ruta)); }

class CloudBackupTest : public ::testing::Test {
protected:
    CloudBackupTest() {
        nube.iniciar();
        config.portal->servidor_url = nube.url() + "/";
        config.portal->certificados_ca_path = nube.ruta_ca();
        config.database->ruta = (carpeta / "datos" / "varnel.db").string();
        config.backups->destino_local = (carpeta / "copias").string();
        config.backups->destino_externo = "nube";
        cuenta.token = NubeFalsa::token("terminal-1");
        crear_base(copia_a);
        crear_base(copia_b, 5);
    }

    fs::path cola() const { return carpeta / "copias.nube"; }
    fs::path job(const fs::path& copia) const { return cola() / (copia.filename().string() + ".json"); }
    fs::path enc(const fs::path& copia) const { return cola() / (copia.filename().string() + ".enc"); }

    pruebas::CarpetaTemporal carpeta;
    NubeFalsa nube{carpeta.ruta()};
    AppConfig config;
    CuentaFija cuenta;
    ProteccionDatos proteccion{AlcanceProteccion::MAQUINA, carpeta / "proteccion.key"};
    CloudBackup backup{config, cuenta, proteccion};
    const fs::path copia_a = carpeta / "copias" / "tolvek_20240315_090000_000001.db";
    const fs::path copia_b = carpeta / "copias" / "tolvek_20240316_090000_000001.db";
};

TEST_F(CloudBackupTest, EncolaCifradoSubeConConfirmacionYLaNubeSoloTieneElCifrado) {
    EXPECT_EQ(backup.estado(copia_a.string()), "Solo local");
    backup.encolar(copia_a.string());

    // The key lies protected beside the data base.
    const fs::path clave = carpeta / "datos" / "certs" / "backup_nube.key";
    EXPECT_EQ(backup.archivo_clave(), clave);
    EXPECT_TRUE(leer_archivo(clave).starts_with(ProteccionDatos::PREFIJO));
    EXPECT_EQ(leer_archivo(clave).find(backup.clave()), std::string::npos);
    const Json j = trabajo(job(copia_a));
    EXPECT_EQ(j, (Json{{"archivo", "tolvek_20240315_090000_000001.db.enc"},
                       {"origen", copia_a.string()},
                       {"servidor", nube.url()},
                       {"terminal", "terminal-1"},
                       {"checksum", sha256_hex(leer_archivo(enc(copia_a)))},
                       {"estado", "pendiente"},
                       {"mensaje", "Pendiente de subir"}}));
    EXPECT_EQ(backup.estado(copia_a.string()), "Pendiente de subir");

    // Queueing it again changes nothing.
    const std::string cifrado = leer_archivo(enc(copia_a));
    backup.encolar(copia_a.string());
    EXPECT_EQ(leer_archivo(enc(copia_a)), cifrado);
    EXPECT_EQ(nombres(cola()), (std::vector<std::string>{"tolvek_20240315_090000_000001.db.enc",
                                                         "tolvek_20240315_090000_000001.db.json"}));

    backup.enviar_pendientes();
    const auto recibidos = nube.backups();
    ASSERT_EQ(recibidos.size(), 1u);
    EXPECT_EQ(recibidos[0].nombre_archivo, "tolvek_20240315_090000_000001.db.enc");
    EXPECT_EQ(recibidos[0].checksum_enviado, j["checksum"]);
    EXPECT_EQ(recibidos[0].contenido, cifrado);
    EXPECT_EQ(recibidos[0].terminal, "terminal-1");
    const auto peticion = nube.peticiones_a("POST", "/api/v1/backups").at(0);
    EXPECT_EQ(peticion.cabecera("Authorization"), "Bearer " + *cuenta.token);
    EXPECT_EQ(peticion.partes.at(1).tipo, "application/octet-stream");

    const Json subido = trabajo(job(copia_a));
    EXPECT_EQ(subido["estado"], "subido");
    EXPECT_EQ(subido["mensaje"], "Local + nube");
    EXPECT_EQ(subido["backup_id"], 1);
    EXPECT_FALSE(fs::exists(enc(copia_a)));
    EXPECT_EQ(backup.estado(copia_a.string()), "Local + nube");

    // What the cloud holds opens only with the key, and gives back the copy byte for byte.
    pruebas::escribir_archivo(carpeta / "bajado.enc", recibidos[0].contenido);
    const auto plano = descifrar_y_verificar(carpeta / "bajado.enc", clave, &proteccion);
    EXPECT_EQ(std::string(plano.begin(), plano.end()), leer_archivo(copia_a));

    // A later pass leaves uploaded jobs alone.
    backup.enviar_pendientes();
    EXPECT_EQ(nube.backups().size(), 1u);
}

// A failed upload keeps the job pending with the failure's message and its ".enc", and ends the
// pass: the later job is not tried.
TEST_F(CloudBackupTest, UnaSubidaFallidaQuedaPendienteConSuMensajeYCortaLaPasada) {
    struct Caso {
        std::string nombre;
        NubeFalsa::Respuesta respuesta;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"500", NubeFalsa::error(500, "caído"), "No se pudo subir; se reintentará automáticamente."},
        {"checksum distinto", {200, R"({"id": 9, "checksum_sha256": "00"})"}, "El servidor no confirmó la integridad del backup."},
        {"sin checksum", {200, R"({"id": 9})"}, "El servidor no confirmó la integridad del backup."},
        {"sin id", {200, ""}, "No se pudo subir; se reintentará automáticamente."},
        {"no es JSON", {200, "<html>", {}, false, "text/html"}, "No se pudo subir; se reintentará automáticamente."},
        {"conexión cortada", NubeFalsa::cortada(), "No se pudo subir; se reintentará automáticamente."},
    };
    backup.encolar(copia_a.string());
    backup.encolar(copia_b.string());
    for (Caso caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.nombre == "sin id") {
            const std::string checksum = trabajo(job(copia_a))["checksum"];
            caso.respuesta.cuerpo = Json{{"checksum_sha256", checksum}}.dump();
        }
        nube.servidor.olvidar_peticiones();
        nube.guionar("POST", "/api/v1/backups", {caso.respuesta});
        backup.enviar_pendientes();
        EXPECT_EQ(nube.peticiones_a("POST", "/api/v1/backups").size(), 1u);
        const Json primero = trabajo(job(copia_a));
        EXPECT_EQ(primero["estado"], "pendiente");
        EXPECT_EQ(primero["mensaje"], caso.mensaje);
        EXPECT_FALSE(primero.contains("backup_id"));
        EXPECT_TRUE(fs::exists(enc(copia_a)));
        EXPECT_EQ(backup.estado(copia_a.string()), caso.mensaje);
        EXPECT_EQ(trabajo(job(copia_b))["mensaje"], "Pendiente de subir");
    }
    // The next pass starts again from the oldest job and goes on past it.
    nube.quitar_guion("POST", "/api/v1/backups");
    backup.enviar_pendientes();
    EXPECT_EQ(backup.estado(copia_a.string()), "Local + nube");
    EXPECT_EQ(backup.estado(copia_b.string()), "Local + nube");
    EXPECT_EQ(nube.backups().size(), 2u);
}

TEST_F(CloudBackupTest, LosTrabajosDeOtraTerminalUOtroServidorNoSeSuben) {
    backup.encolar(copia_a.string());
    cuenta.token = NubeFalsa::token("terminal-2");
    backup.encolar(copia_b.string());
    EXPECT_EQ(trabajo(job(copia_b))["terminal"], "terminal-2");

    backup.enviar_pendientes();
    ASSERT_EQ(nube.backups().size(), 1u);
    EXPECT_EQ(nube.backups()[0].terminal, "terminal-2");
    EXPECT_EQ(backup.estado(copia_a.string()), "Pendiente de subir");

    // The same server under another address form is another server.
    cuenta.token = NubeFalsa::token("terminal-1");
    config.portal->servidor_url = nube.url() + "/otra";
    backup.enviar_pendientes();
    EXPECT_EQ(nube.backups().size(), 1u);
    EXPECT_EQ(backup.estado(copia_a.string()), "Pendiente de subir");

    // Without a token or without the cloud option a pass does nothing.
    config.portal->servidor_url = nube.url();
    cuenta.token.reset();
    backup.enviar_pendientes();
    config.backups->destino_externo = "usb";
    cuenta.token = NubeFalsa::token("terminal-1");
    backup.enviar_pendientes();
    EXPECT_EQ(nube.backups().size(), 1u);
}

TEST_F(CloudBackupTest, UnTrabajoIlegibleCortaLaPasadaConAviso) {
    backup.encolar(copia_a.string());
    backup.encolar(copia_b.string());
    pruebas::escribir_archivo(job(copia_a), "{\"archivo\": ");
    EXPECT_THROW(backup.enviar_pendientes(), DomainError);
    EXPECT_TRUE(nube.backups().empty());
    EXPECT_EQ(backup.estado(copia_a.string()), "No se pudo leer el estado de la nube");
    EXPECT_EQ(backup.estado(copia_b.string()), "Pendiente de subir");
}

TEST_F(CloudBackupTest, SinSesionOSinHttpsNadaSeEncola) {
    struct Caso {
        std::optional<std::string> token;
        std::string url;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {std::nullopt, nube.url(), CloudBackup::MENSAJE_SIN_SESION},
        {"", nube.url(), CloudBackup::MENSAJE_SIN_SESION},
        {NubeFalsa::token("terminal-1"), "http://127.0.0.1:9", "El backup en la nube requiere una conexión HTTPS."},
        {NubeFalsa::token("terminal-1"), "", "El backup en la nube requiere una conexión HTTPS."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.url);
        cuenta.token = c.token;
        config.portal->servidor_url = c.url;
        EXPECT_EQ(mensaje_de<DomainError>([&] { backup.encolar(copia_a.string()); }), c.mensaje);
        EXPECT_FALSE(fs::exists(cola()));
        EXPECT_EQ(backup.estado(copia_a.string()), "Solo local");
    }
}

TEST_F(CloudBackupTest, LaColaEsSiempreLaDeLaCarpetaActual) {
    backup.encolar(copia_a.string());
    config.backups->destino_local = (carpeta / "otras").string() + "/";
    EXPECT_EQ(backup.carpeta_cola(), carpeta / "otras.nube");
    EXPECT_EQ(backup.estado(copia_a.string()), "Solo local");
    backup.enviar_pendientes();
    EXPECT_TRUE(nube.backups().empty());
}

// Decrypting to a new file: the result is checked, a failure leaves nothing, and an existing file
// is never touched.
TEST_F(CloudBackupTest, RecuperarUnBackupRechazaLoQueNoAbreONoEsUnaBaseSana) {
    backup.encolar(copia_a.string());
    const fs::path clave = backup.archivo_clave();
    const fs::path exportada = carpeta / "exportada.key";
    pruebas::escribir_archivo(exportada, backup.clave() + "\n");
    const std::string token = leer_archivo(enc(copia_a));

    const fs::path destino = carpeta / "recuperada.db";
    recuperar_backup(enc(copia_a), exportada, destino);
    EXPECT_EQ(leer_archivo(destino), leer_archivo(copia_a));
    const fs::path otra = carpeta / "recuperada2.db";
    recuperar_backup(enc(copia_a), clave, otra, &proteccion);
    EXPECT_EQ(leer_archivo(otra), leer_archivo(copia_a));

    const Fernet fernet(backup.clave());
    std::string alterado = token;
    alterado[token.size() / 2] = alterado[token.size() / 2] == 'A' ? 'B' : 'A';
    std::string pagina_rota = leer_archivo(copia_a);
    pagina_rota.replace(100, 3000, std::string(3000, '\x5a'));
    const fs::path clave_ajena = carpeta / "ajena.key";
    pruebas::escribir_archivo(clave_ajena, Fernet::generar_clave());
    struct Caso {
        std::string nombre;
        std::string contenido;
        fs::path clave;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"clave de otra instalación", token, clave_ajena,
         "La clave de recuperación no corresponde a este backup, o el archivo del backup fue modificado."},
        {"un byte alterado", alterado, exportada,
         "La clave de recuperación no corresponde a este backup, o el archivo del backup fue modificado."},
        {"cortado", token.substr(0, token.size() * 2 / 3), exportada,
         "El backup está incompleto: el archivo se cortó antes de terminar."},
        {"no es un backup", "hola", exportada, "El archivo no es un backup cifrado de Varnel."},
        {"no es SQLite", fernet.cifrar("esto no es una base de datos"), exportada,
         "El archivo no contiene una base SQLite válida."},
        {"base dañada", fernet.cifrar(pagina_rota), exportada, "La copia no superó la comprobación de integridad."},
        {"clave protegida de otra máquina", token, clave,
         "La clave de recuperación está protegida para otra computadora. Usá la clave exportada desde la pestaña "
         "Backups."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        pruebas::escribir_archivo(carpeta / "bajado.enc", c.contenido);
        const auto antes = nombres(carpeta.ruta());
        EXPECT_EQ(mensaje_de<DomainError>([&] { recuperar_backup(carpeta / "bajado.enc", c.clave, carpeta / "nuevo.db"); }),
                  c.mensaje);
        EXPECT_EQ(nombres(carpeta.ruta()), antes);
    }
    // An existing destination stays as it was.
    EXPECT_THROW(recuperar_backup(enc(copia_a), exportada, destino), DomainError);
    pruebas::escribir_archivo(carpeta / "ocupado.db", "mío");
    EXPECT_THROW(recuperar_backup(enc(copia_a), exportada, carpeta / "ocupado.db"), DomainError);
    EXPECT_EQ(leer_archivo(carpeta / "ocupado.db"), "mío");
}

// The token is the standard format: Python's cryptography opens ours, and we open its.
TEST_F(CloudBackupTest, UnaImplementacionEstandarDeFernetLeeElBackupYViceversa) {
    if (std::system("python3 -c 'import cryptography.fernet' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-cryptography no está instalado";
    backup.encolar(copia_a.string());
    const fs::path exportada = carpeta / "exportada.key";
    pruebas::escribir_archivo(exportada, backup.clave());
    const fs::path descifrada = carpeta / "python.db";
    const fs::path cifrada = carpeta / "python.enc";
    const std::string script = carpeta.ruta().string() + "/cruce.py";
    pruebas::escribir_archivo(script,
                              "import sys\n"
                              "from cryptography.fernet import Fernet\n"
                              "f = Fernet(open(sys.argv[1], 'rb').read().strip())\n"
                              "open(sys.argv[3], 'wb').write(f.decrypt(open(sys.argv[2], 'rb').read()))\n"
                              "open(sys.argv[4], 'wb').write(f.encrypt(open(sys.argv[5], 'rb').read()))\n");
    const std::string orden = "python3 '" + script + "' '" + exportada.string() + "' '" + enc(copia_a).string() +
                              "' '" + descifrada.string() + "' '" + cifrada.string() + "' '" + copia_b.string() + "'";
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
    EXPECT_EQ(leer_archivo(descifrada), leer_archivo(copia_a));
    const auto plano = descifrar_y_verificar(cifrada, exportada);
    EXPECT_EQ(std::string(plano.begin(), plano.end()), leer_archivo(copia_b));
}

// A queueing killed at any point leaves no file under a final name that is not whole: every
// ".enc" opens and every job is complete (a job's own hidden temporary file may stay); the next queueing clears
// the unfinished encryptions.
TEST_F(CloudBackupTest, UnEncoladoInterrumpidoNuncaDejaArchivosAMedias) {
    crear_base(copia_a.parent_path() / "grande.db", 0);
    {
        SQLite::Database db(copia_a.parent_path() / "grande.db", SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE r (x BLOB)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
                " INSERT INTO r SELECT randomblob(4096) FROM n");
    }
    backup.clave();
    config.portal->servidor_url = "https://127.0.0.1:9";  // never reached: queueing sends nothing
    pruebas::interrumpir_hijos(
        12, [](int vez) { return std::chrono::microseconds(900 + 8100 * vez); },
        [&](int vez) {
            for (int n = 0;; ++n) {
                const fs::path copia =
                    copia_a.parent_path() / ("tolvek_" + std::to_string(vez) + "_" + std::to_string(n) + ".db");
                fs::create_hard_link(copia_a.parent_path() / "grande.db", copia);
                backup.encolar(copia.string());
            }
        });
    const auto verificar = [&](bool sin_restos) {
        const Fernet fernet(backup.clave());
        for (const std::string& nombre : nombres(cola())) {
            SCOPED_TRACE(nombre);
            if (nombre.ends_with(".enc")) {
                EXPECT_NO_THROW(fernet.descifrar(leer_archivo(cola() / nombre)));
            } else if (nombre.ends_with(".json")) {
                const Json j = trabajo(cola() / nombre);
                EXPECT_EQ(j["estado"], "pendiente");
                EXPECT_EQ(j["checksum"], sha256_hex(leer_archivo(cola() / j["archivo"].get<std::string>())));
            } else if (!(nombre.starts_with(".") && nombre.find(".json.") != std::string::npos)) {
                EXPECT_FALSE(sin_restos) << "left behind";
            }
        }
    };
    verificar(false);
    crear_base(copia_a.parent_path() / "tolvek_20991231_000000_000000.db", 1);
    backup.encolar((copia_a.parent_path() / "tolvek_20991231_000000_000000.db").string());
    verificar(true);
}

}  // namespace
}  // namespace varnel
