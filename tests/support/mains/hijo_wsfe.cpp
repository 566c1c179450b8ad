// A process of its own that issues one invoice against the fake agency and exits; the crash test
// kills it while the agency holds the granted answer.
//   hijo_wsfe <data base> <folder with certs/ and the protection key> <CA file> <WSAA WSDL>
//             <WSFE WSDL> <sale id> [time-out in seconds [clock start, microseconds since epoch]]
#include <QTimeZone>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/registro_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/http/cliente_http.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"

int main(int argc, char** argv) {
    using namespace varnel;
    if (argc < 7 || argc > 9) {
        std::fprintf(stderr, "uso: hijo_wsfe base carpeta ca wsaa wsfe venta [segundos [reloj]]\n");
        return 2;
    }
    try {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        const std::filesystem::path carpeta = argv[2];
        auto reloj = argc == 9 ? std::make_shared<pruebas::RelojControlable>(
                                     InstanteUtc(std::chrono::microseconds(std::stoll(argv[8]))))
                               : std::make_shared<pruebas::RelojControlable>();
        SessionFactory sesiones(crear_engine(argv[1]), reloj);

        FacturacionConfig config;
        config.habilitada = true;
        config.certificado_path = (carpeta / "certs" / "certificado.pem").string();
        config.clave_privada_path = (carpeta / "certs" / "clave_privada.key").string();
        config.wsaa_wsdl_url = argv[4];
        config.wsfe_wsdl_url = argv[5];
        if (argc >= 8) config.timeout_segundos = std::stoi(argv[7]);
        auto facturacion = std::make_shared<const FacturacionConfig>(config);

        EntornoArca entorno;
        entorno.reloj = reloj;
        entorno.tls.ca_archivo = argv[3];
        entorno.verificar_direccion = [](const std::string& url) {
            if (!es_host_loopback(url)) throw std::runtime_error("Dirección fuera de loopback");
        };
        entorno.hosts_wsfe = {};
        entorno.proteccion.emplace(AlcanceProteccion::MAQUINA, carpeta / "proteccion_maquina.key");
        auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, std::move(entorno));
        ArcaWsfeV1Client cliente(facturacion, "20-12345678-9", wsaa,
                                 std::make_shared<RegistroFiscal>(sesiones));
        cliente.solicitar_cae(pruebas::venta_wsfe(std::stoll(argv[6])), pruebas::consumidor_wsfe());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
