// The start path against the fake agency, with a register holding a request that a killed
// process left "enviando" after the agency had authorised it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "arranque.h"
#include "container.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/registro_fiscal.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/security/proteccion_datos.h"
#include "pantallas.h"
#include "services/primer_ingreso_service.h"
#include "support/arca_falsa.h"
#include "support/carpeta_temporal.h"
#include "support/reloj_controlable.h"
#include "support/wsfe_falso.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/main_window_dependencias.h"
#include "ui/views/acceso/login_view.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using pruebas::GuionArca;

constexpr const char* CUIT = "20-12345678-9";
// Register key of the pending invoice. Its parts match the sale built in dejar_emision_colgada:
// the CUIT, point of sale 2, type 6 (Factura B) and sale 1.
const std::string CLAVE = "homologacion:20-12345678-9:2:6:venta:1";

// Waits outside any event loop; false when `listo` did not hold within `limite`.
bool esperar(const std::function<bool()>& listo, milliseconds limite = seconds(60)) {
    // The steady clock keeps the limit correct even if the system time is changed during the wait.
    const auto fin = steady_clock::now() + limite;
    while (!listo()) {
        // The condition is tested before the deadline, so it is checked at least once even with a
        // limit of zero.
        if (steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// Handed to the clients as a function. Its name and CUIT are the same as those written to the
// configuration file, so the killed process and the started program act for one company.
EmpresaConfig empresa() {
    EmpresaConfig e;
    e.razon_social = "Almacén Sur SA";
    e.cuit = CUIT;
    return e;
}

// Fixture for a program start that finds unfinished fiscal work. SetUp prepares the agency, the
// base and the configuration file; dejar_emision_colgada leaves the pending request; arrancar runs
// the program over the same base; con_registro then looks at the outcome. Widgets are touched only
// inside the script given to arrancar.
class RecuperacionArranqueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Relative paths resolve inside the test's folder from here on; the earlier directory is
        // kept for TearDown.
        anterior_ = fs::current_path();
        fs::current_path(carpeta.ruta());
        // Qt reads the platform when the application object is created, so this has to be set
        // before arrancar. With "offscreen" no display is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("VARNEL_CONFIG", ruta_config.c_str(), 1);
        wsfe.instalar(arca);
        arca.iniciar();
        auto seccion = pruebas::facturacion_de_prueba(arca, ca, carpeta.ruta());
        seccion.wsfe_wsdl_url = wsfe.wsdl(arca);
        // escribir_config copies the addresses and certificate paths out of this object, so it
        // must be filled before that call.
        facturacion = std::make_shared<const FacturacionConfig>(seccion);
        migrar();
        escribir_config();
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the process has already left the folder when
        // carpeta goes away.
        fs::current_path(anterior_);
        unsetenv("VARNEL_CONFIG");
    }

    // Changes directory because the migrations are found relative to it, then goes back. It runs
    // in SetUp and again through d.migrar, the second time on a base that already holds the
    // pending request.
    void migrar() const {
        const auto actual = fs::current_path();
        fs::current_path(VARNEL_SOURCE_DIR);  // the "migrations" folder
        migrar_base(ruta_db.string());
        fs::current_path(actual);
    }

    void escribir_config() const {
        fs::create_directories(ruta_config.parent_path());
        // The base path is the one the killed process writes to, so the started program opens the
        // same register. Billing is enabled and the printer is off.
        std::ofstream(ruta_config) << "empresa:\n  razon_social: \"Almacén Sur SA\"\n  cuit: \"" << CUIT
                                   << "\"\ndatabase:\n  ruta: \"" << ruta_db.string()
                                   << "\"\nhardware:\n  impresora:\n    habilitada: false\n"
                                   << "facturacion:\n  habilitada: true\n  certificado_path: \""
                                   << facturacion->certificado_path << "\"\n  clave_privada_path: \""
                                   << facturacion->clave_privada_path << "\"\n  wsaa_wsdl_url: \""
                                   << facturacion->wsaa_wsdl_url << "\"\n  wsfe_wsdl_url: \""
                                   << facturacion->wsfe_wsdl_url << "\"\n  padron_wsdl_url: \""
                                   << facturacion->padron_wsdl_url << "\"\n";
    }

    // The killed process, the container and con_registro all take their environment from here, so
    // they share the test authority, the clock and a protection built from the same configuration
    // path.
    EntornoArca entorno() const {
        auto e = pruebas::entorno_de_prueba(ca, reloj);
        e.proteccion = ProteccionDatos::maquina(ruta_config);
        return e;
    }

    // Reads the register on a connection of its own.
    template <class F>
    auto con_registro(F&& f) const {
        auto engine = crear_engine(ruta_db.string());
        // The inner lambda ends the life of the sessions and clients before the engine is disposed
        // of. Its result is stored in a variable, so `f` has to return a value; callers with
        // nothing to report return 0.
        auto resultado = [&] {
            SessionFactory sesiones(engine);
            auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, entorno());
            auto registro = std::make_shared<RegistroFiscal>(sesiones);
            auto cliente = std::make_shared<ArcaWsfeV1Client>(facturacion, CUIT, wsaa, registro, empresa);
            return f(*registro, *cliente);
        }();
        engine->disponer();
        return resultado;
    }

    // Another process asks for the invoice of sale 1 and is killed while the agency holds the
    // request; the agency then authorises it. Answers the request as the register kept it.
    std::string dejar_emision_colgada() {
        // Set before the fork because the agency serves from this process; a script set in the
        // child would change only the child's copy.
        arca.guionar("FECAESolicitar", GuionArca{GuionArca::Tipo::RETENER});
        const pid_t hijo = fork();
        if (hijo == 0) {
            try {
                // The engine is opened after the fork, since an SQLite connection must not be
                // carried from one process into another.
                auto engine = crear_engine(ruta_db.string());
                SessionFactory sesiones(engine);
                auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, entorno());
                ArcaWsfeV1Client cliente(facturacion, CUIT, wsaa, std::make_shared<RegistroFiscal>(sesiones),
                                         empresa);
                Producto p;
                p.id = 1;
                p.nombre = "Yerba";
                Venta v;
                v.id = 1;
                v.numero = 1;
                v.punto_venta = 2;
                v.tipo_comprobante = TipoComprobante::FACTURA_B;
                v.usuario_id = 1;
                v.estado = EstadoVenta::CONFIRMADA;
                // One unit at 1210.00 with 21% VAT; 1210.00 is 1000.00 net plus 210.00 of tax,
                // which gives round amounts.
                v.items = {VentaDetalle{.producto = p,
                                        .cantidad = Decimal("1.000"),
                                        .precio_unitario = Dinero("1210.00"),
                                        .alicuota_iva = Decimal("21")}};
                v.fecha = sys_days{2026y / March / 6} + 15h;
                Cliente consumidor;
                consumidor.razon_social = "Consumidor Final";
                consumidor.consumidor_final_sistema = true;
                cliente.solicitar_cae(v, consumidor);
            } catch (...) {
            }
            // Leaves without running destructors or exit handlers inherited from the test process.
            // Without it the child would go on as a second run of the test.
            _exit(0);  // only reached when the request was not held
        }
        EXPECT_GT(hijo, 0);
        const bool enviada = esperar([&] {
            // A child that ends on its own also stops the wait, since waitpid then returns its
            // pid. The call count below tells that case from a request that really arrived.
            return arca.llamadas("FECAESolicitar") == 1 || waitpid(hijo, nullptr, WNOHANG) == hijo;
        });
        // SIGKILL cannot be handled, so the child gets no chance to settle its register entry.
        // Waiting for its end before the release ensures that it never receives the answer.
        kill(hijo, SIGKILL);
        waitpid(hijo, nullptr, 0);
        EXPECT_TRUE(enviada);
        EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
        // The held request reaches the agency after its sender died.
        arca.liberar();
        // The last number for point of sale 2, type 6 becomes 1 once the agency has authorised the
        // request. From then on the agency knows of an invoice that the register still shows as
        // being sent.
        EXPECT_TRUE(esperar([&] { return wsfe.ultimo(2, 6) == 1; }));
        arca.sin_guion("FECAESolicitar");
        return con_registro([](RegistroFiscal& registro, ArcaWsfeV1Client&) {
            const auto op = registro.obtener(CLAVE);
            EXPECT_TRUE(op);
            EXPECT_EQ(op ? op->estado : "", "enviando");
            // The kept request is returned so that a test can check later that recovery did not
            // alter it. A missing entry has already failed above and yields an empty string.
            return op ? op->solicitud : std::string();
        });
    }

    // The real start path: configuration file, migration, container (on the test CA, with one
    // administrator), first screen, event loop. `guion` runs once the first screen is shown.
    int arrancar(std::function<void(Pantallas&)> guion) {
        DependenciasArranque d;
        // An error during the start becomes a test failure instead of a dialog that would wait for
        // a click.
        d.mostrar_error = [](const QString& titulo, const QString& texto) {
            ADD_FAILURE() << titulo.toStdString() << ": " << texto.toStdString();
        };
        // The path passed in is ignored: migrar works on ruta_db, the same base the configuration
        // file names.
        d.migrar = [this](const fs::path&) { migrar(); };
        d.crear_container = [this](std::shared_ptr<AppConfig> config, const fs::path& ruta) {
            auto c = std::make_unique<Container>(std::move(config), ruta);
            // Replaced before the container is returned to the start path, so recovery talks to
            // the fake agency with the test environment.
            c->entorno_arca = [this] { return entorno(); };
            // The administrator must exist before the first screen is chosen; otherwise there
            // would be no login for ingresar to use.
            c->primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
            return c;
        };
        d.al_mostrar_primera_pantalla = [guion = std::move(guion)](Pantallas& p) {
            p.ajustar_ventana = [](DependenciasVentana& v) { v.hay_conexion = [] { return false; }; };
            guion(p);
        };
        // A named string owns the program name because argv points into it and must stay valid for
        // the whole run.
        std::string programa = (carpeta / "varnel").string();
        char* argv[] = {programa.data(), nullptr};
        return ejecutar_varnel(1, argv, std::move(d));
    }

    // Logs in through the current screen and returns the main window, or null on failure. ASSERT
    // macros need a void function, so the checks here are EXPECT and the caller tests the pointer.
    static MainWindow* ingresar(Pantallas& p) {
        auto* login = qobject_cast<LoginView*>(p.pantalla_actual());
        EXPECT_NE(login, nullptr);
        if (!login) return nullptr;
        login->campo_usuario()->setText("admin@negocio.com.ar");
        login->campo_password()->setText("clave-segura");
        login->boton_ingresar()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return p.ventana_principal() != nullptr; }, 30000));
        return qobject_cast<MainWindow*>(p.ventana_principal());
    }

    // Members are built in this order, and each initialiser uses earlier ones: the authority needs
    // the folder, the agency needs the authority, and both paths start from the folder.
    pruebas::CarpetaTemporal carpeta;
    pruebas::AutoridadPrueba ca{carpeta.ruta()};
    pruebas::ArcaFalsa arca{ca};
    pruebas::WsfeFalso wsfe;
    std::shared_ptr<pruebas::RelojControlable> reloj = std::make_shared<pruebas::RelojControlable>();
    // Null until SetUp fills it, which needs the addresses of the fake agency.
    std::shared_ptr<const FacturacionConfig> facturacion;
    fs::path ruta_config = carpeta / "config/config.yaml";
    fs::path ruta_db = carpeta / "tolvek.db";

  private:
    fs::path anterior_;
};

TEST_F(RecuperacionArranqueTest, LaPasadaAsientaLaSolicitudColgadaYLaBarraDeEstadoLoMuestra) {
    const std::string solicitud = dejar_emision_colgada();
    // The pass waits at the agency until the main window is open.
    arca.guionar("FECompConsultar", GuionArca{GuionArca::Tipo::RETENER});
    const QString texto = "ARCA: 1 autorizaciones recuperadas; 0 pendientes. Revisá el monitor fiscal.";
    // Copied out of the windows inside the script, because the windows do not outlive arrancar.
    QString en_la_ventana, en_la_siguiente;
    const int codigo = arrancar([&](Pantallas& p) {
        MainWindow* ventana = ingresar(p);
        ASSERT_NE(ventana, nullptr);
        // Still empty because the query is held, so the text read further down can only have
        // arrived after the release.
        EXPECT_TRUE(ventana->statusBar()->currentMessage().isEmpty());
        arca.liberar();
        // Keeps the event loop turning until the result of the pass is known, for at most 60 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.estado_fiscal().isEmpty(); }, 60000));
        en_la_ventana = ventana->statusBar()->currentMessage();
        // Every later main window shows it again.
        emit ventana->cerrar_sesion_solicitado();
        MainWindow* siguiente = ingresar(p);
        ASSERT_NE(siguiente, nullptr);
        en_la_siguiente = siguiente->statusBar()->currentMessage();
        // Posted through a timer so that it runs from the event loop; a quit() called before the
        // loop starts has no effect.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(en_la_ventana, texto);
    EXPECT_EQ(en_la_siguiente, texto);
    EXPECT_NE(pruebas::leer_archivo(carpeta / "logs/tolvek.log").find(texto.toStdString()), std::string::npos);

    // Settled by query: the request as kept, the agency's authorisation, nothing sent again.
    EXPECT_EQ(arca.llamadas("FECAESolicitar"), 1);
    con_registro([&](RegistroFiscal& registro, ArcaWsfeV1Client& cliente) {
        const auto op = registro.obtener(CLAVE);
        if (!op) {
            ADD_FAILURE() << "sin operación";
            return 0;
        }
        EXPECT_EQ(op->estado, "autorizado");
        EXPECT_EQ(op->solicitud, solicitud);
        // Fetches the invoice from the agency and compares it with the document rebuilt from the
        // register, so both sides must agree on number, date, amounts and authorisation code.
        const nlohmann::json enArca = cliente.consultar_comprobante(2, 6, 1);
        const DocumentoFiscal documento = cliente.documento_fiscal(CLAVE);
        EXPECT_EQ(documento.autorizacion,
                  (AutorizacionDocumento{.cae = enArca.at("CodAutorizacion").get<std::string>(),
                                         .vencimiento = "2026-03-15",
                                         .numero = 1}));
        const FECAEDetRequest& det = documento.solicitud.FeDetReq.at(0);
        EXPECT_EQ(enArca.at("CbteDesde").get<std::string>(), std::to_string(det.CbteDesde));
        EXPECT_EQ(enArca.at("CbteFch").get<std::string>(), det.CbteFch);
        // Amounts are compared as Decimal, so a different number of decimals in the agency's text
        // does not matter.
        EXPECT_EQ(Decimal(enArca.at("ImpTotal").get<std::string>()), det.ImpTotal);
        EXPECT_EQ(Decimal(enArca.at("ImpNeto").get<std::string>()), det.ImpNeto);
        EXPECT_EQ(Decimal(enArca.at("ImpIVA").get<std::string>()), det.ImpIVA);
        EXPECT_EQ(enArca.at("DocTipo").get<std::string>(), std::to_string(det.DocTipo));
        EXPECT_EQ(documento.instantanea.receptor.razon_social, "Consumidor Final");
        return 0;
    });
}

TEST_F(RecuperacionArranqueTest, AlSalirSeEsperaAQueTermineLaOperacionEnCurso) {
    dejar_emision_colgada();
    arca.guionar("FECompConsultar", GuionArca{GuionArca::Tipo::RETENER});
    // Atomic because the event loop's thread writes it while the releasing thread polls it.
    std::atomic<bool> salio{false};
    // Lets the query go on only after the event loop was asked to end.
    std::thread liberador([&] {
        // The wait has its own limit, so the thread releases the agency and ends even if the flag
        // is never set.
        esperar([&] { return salio.load(); });
        // Gives the event loop time to end while the query is still held, so the operation is
        // really in progress during shutdown.
        std::this_thread::sleep_for(milliseconds(200));
        arca.liberar();
    });
    const int codigo = arrancar([&](Pantallas&) {
        // Quitting is requested only after the query has reached the agency; before that there
        // might be no operation to wait for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return arca.llamadas("FECompConsultar") >= 1; }, 60000));
        QTimer::singleShot(0, qApp, [&] {
            salio = true;
            QCoreApplication::quit();
        });
    });
    // Must come before the end of the test: destroying a thread that is still joinable terminates
    // the process, and the thread uses local variables by reference.
    liberador.join();
    EXPECT_EQ(codigo, 0);
    // The pass finished its operation on a data base that was still open.
    con_registro([](RegistroFiscal& registro, ArcaWsfeV1Client&) {
        EXPECT_EQ(registro.obtener(CLAVE)->estado, "autorizado");
        return 0;
    });
    const std::string log = pruebas::leer_archivo(carpeta / "logs/tolvek.log");
    EXPECT_NE(log.find("Varnel cerrado (código 0)"), std::string::npos);
    EXPECT_EQ(log.find("ARCA: "), std::string::npos);  // reported after the loop: never shown
}

}  // namespace
}  // namespace varnel
