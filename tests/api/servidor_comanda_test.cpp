/*
 * Drives the waiters' order server over HTTP and checks its answers, its log lines and the data
 * base. A test prepares its files or settings, calls arrancar() and sends requests through the
 * fixture's helpers. Where requests alone can't bring about a condition, the test changes the
 * surroundings: it moves the clock, reuses a taken port or drops a table.
 */
#include <fstream>
#include <thread>

#include "api_comanda_fixture.h"
#include "support/log_capturado.h"

namespace varnel::pruebas {
namespace {

// Creates the parent folders first, because an ofstream doesn't. The stream is a temporary, so the
// file is closed by the end of the statement.
void escribir(const std::filesystem::path& ruta, const std::string& texto) {
    std::filesystem::create_directories(ruta.parent_path());
    std::ofstream(ruta, std::ios::binary) << texto;
}

class ServidorComandaTest : public ApiComandaTest {
protected:
    // Empty in place of the base fixture's SetUp, so that each test calls arrancar() itself once
    // its files and options are ready.
    void SetUp() override {}
};

TEST_F(ServidorComandaTest, ServidorDeLaCarpetaWebSinSalirDeElla) {
    const std::filesystem::path raiz = base.carpeta().ruta() / "programa";
    escribir(raiz / "web" / "index.html", "<html>app</html>");
    escribir(raiz / "web" / "js" / "app.js", "let a = 1;");
    escribir(raiz / "web" / ".oculto", "no");
    escribir(raiz / "secreto.txt", "clave");
    // The link's own path lies within web, so only following it shows that the target is outside.
    std::filesystem::create_symlink(raiz / "secreto.txt", raiz / "web" / "enlace.txt");
    arrancar(OpcionesServidorComanda{.carpeta_web = raiz / "web"});
    crudo_ = true;
    struct Caso {
        std::string ruta;
        int estado;
        std::string cuerpo;
    };
    // %2e is a dot and %2f a slash: /js/..%2f..%2fsecreto.txt decodes to /js/../../secreto.txt,
    // which climbs from web/js to programa/secreto.txt. In /%2Fetc%2Fpasswd the rest is an
    // absolute path once decoded, and std::filesystem drops the left side when it joins one.
    const std::vector<Caso> casos = {
        {"/", 200, "<html>app</html>"},
        {"/index.html", 200, "<html>app</html>"},
        {"/js/app.js", 200, "let a = 1;"},
        {"/js/", 404, ""},
        {"/../secreto.txt", 404, ""},
        {"/%2e%2e/secreto.txt", 404, ""},
        {"/%2E%2E%2Fsecreto.txt", 404, ""},
        {"/js/..%2f..%2fsecreto.txt", 404, ""},
        {"//etc/passwd", 404, ""},
        {"/%2Fetc%2Fpasswd", 404, ""},
        {"/enlace.txt", 404, ""},
        {"/.oculto", 404, ""},
        {"/nada.html", 404, ""},
    };
    for (const Caso& c : casos) {
        const RespuestaPrueba r = pedir("GET", c.ruta);
        EXPECT_EQ(r.estado, c.estado) << c.ruta;
        // The empty bodies of the 404 rows are fillers, not expected text.
        if (c.estado == 200) { EXPECT_EQ(r.cuerpo, c.cuerpo) << c.ruta; }
        EXPECT_EQ(r.cuerpo.find("clave"), std::string::npos) << c.ruta;
    }
    EXPECT_EQ(pedir("GET", "/js/app.js").tipo, "text/javascript; charset=utf-8");
    // The API and the documentation are never hidden by the files.
    EXPECT_EQ(pedir("GET", "/api/comanda/salud").estado, 200);
    EXPECT_NE(pedir("GET", "/api/openapi.json").json()["paths"].count("/api/comanda/mesas/{numero}/items"), 0u);
    EXPECT_EQ(pedir("GET", "/api/docs").estado, 200);
}

// The folder holds app.js but no index.html, and then even the file that exists answers 404, while
// the API keeps working.
TEST_F(ServidorComandaTest, SinIndexNoSeSirveNadaEnLaRaiz) {
    escribir(base.carpeta().ruta() / "web2" / "app.js", "x");
    arrancar(OpcionesServidorComanda{.carpeta_web = base.carpeta().ruta() / "web2"});
    EXPECT_EQ(pedir("GET", "/api/app.js").estado, 404);
    crudo_ = true;
    EXPECT_EQ(pedir("GET", "/").estado, 404);
    EXPECT_EQ(pedir("GET", "/app.js").estado, 404);
    EXPECT_EQ(pedir("GET", "/api/comanda/salud").estado, 200);
}

TEST_F(ServidorComandaTest, LosIngresosFallidosSeFrenanPorDireccionSinRegistrarElCodigo) {
    LogCapturado log;
    arrancar();
    // Pastes the code into the JSON without escaping, so it must hold no quotes or backslashes.
    const auto ingreso = [&](const char* codigo) {
        return pedir("POST", "/ingreso", std::string(R"({"codigo_mozo":")") + codigo + R"(","dispositivo":"T"})");
    };
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ingreso("secreto-98").estado, 401) << i;
    // Blocked: even the right code is not verified.
    EXPECT_EQ(ingreso("11").error(), "demasiados_intentos|Demasiados intentos fallidos. Esperá 30 segundos.");
    EXPECT_EQ(ingreso("11").estado, 429);
    // One second past the 30 of the block, on the test's own clock, so nothing waits.
    reloj.avanzar(std::chrono::seconds(31));
    EXPECT_EQ(ingreso("11").estado, 200);
    // A success forgets the earlier failures.
    for (int i = 0; i < 4; ++i) ingreso("secreto-98");
    // Four failures are one short of a block, so the right code still gets in.
    EXPECT_EQ(ingreso("11").estado, 200);
    EXPECT_EQ(ingreso("secreto-98").estado, 401);
    bool con_direccion = false;
    for (const std::string& linea : log.lineas()) {
        EXPECT_EQ(linea.find("secreto-98"), std::string::npos) << linea;
        if (linea.find("Ingreso de mozo fallido desde 127.0.0.1") != std::string::npos) con_direccion = true;
    }
    EXPECT_TRUE(con_direccion);
}

TEST_F(ServidorComandaTest, UnPuertoOcupadoSeRegistraYDetenerSinIniciarVuelveEnseguida) {
    ServidorComanda nunca(base.factory(), config);
    const auto inicio = std::chrono::steady_clock::now();
    nunca.detener();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(500));

    arrancar();
    // segundo is given the same config and so asks for a port already taken. iniciar() isn't
    // expected to throw: the failure shows in escuchando() and in the log.
    con_mozos([&](MozosConfig& m) { m.puerto = servidor->puerto(); });
    LogCapturado log;
    ServidorComanda segundo(base.factory(), config);
    segundo.iniciar();
    EXPECT_FALSE(segundo.escuchando());
    bool registrado = false;
    for (const std::string& l : log.lineas())
        if (l.find("El servidor de comanda se cayó / no pudo escuchar") != std::string::npos) registrado = true;
    EXPECT_TRUE(registrado);
    EXPECT_EQ(pedir("GET", "/salud").estado, 200);
}

TEST_F(ServidorComandaTest, UnaFallaInesperadaEs500YLaSiguienteSolicitudAnda) {
    arrancar();
    const std::string token = ingresar("11");
    LogCapturado log;
    auto otro = base.contexto();
    otro->ejecutar_script("DROP TABLE comanderas;");
    // Without the commit the server's own connections would still see the table.
    otro->commit();
    EXPECT_EQ(con(token, "GET", "/salon").error(), "error_interno|Ocurrió un error inesperado en el servidor.");
    int registradas = 0;
    for (const std::string& l : log.lineas())
        if (l.find("Excepción no controlada en el servidor de comanda") != std::string::npos) ++registradas;
    EXPECT_EQ(registradas, 1);
    EXPECT_EQ(con(token, "GET", "/mesas/0").estado, 200);
}

// Several phones of one waiter and the desk add lines to one table at once: every line lands
// once, on one open order.
TEST_F(ServidorComandaTest, VariosTelefonosYLaCajaEnLaMismaMesa) {
    arrancar();
    constexpr int TELEFONOS = 4;
    constexpr int LINEAS = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < TELEFONOS; ++i) tokens.push_back(ingresar("11", "T" + std::to_string(i)));
    std::vector<std::thread> hilos;
    std::atomic<int> fallos{0};
    for (int i = 0; i < TELEFONOS; ++i) {
        // i is captured by value because the loop changes it while the threads run; the rest can
        // go by reference since the threads are joined before those locals end.
        hilos.emplace_back([&, i] {
            httplib::Client telefono("127.0.0.1", servidor->puerto());
            for (int n = 0; n < LINEAS; ++n) {
                const std::string nota = "t" + std::to_string(i) + "-" + std::to_string(n);
                const auto r = telefono.Post("/api/comanda/mesas/3/items", cabeceras(tokens[static_cast<size_t>(i)]),
                                             R"({"producto_id":)" + std::to_string(*cafe.id) +
                                                 R"(,"cantidad":"1","nota":")" + nota + "\"}",
                                             "application/json");
                // A false r means that no HTTP answer came, so there is no status to read.
                if (!r || r->status != 200) ++fallos;
            }
        });
    }
    hilos.emplace_back([&] {
        Pila caja = pila();
        for (int n = 0; n < LINEAS; ++n)
            caja.service.agregar_item(3, medialuna, Decimal(1), admin, "caja-" + std::to_string(n));
    });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(fallos.load(), 0);
    auto otro = base.contexto();
    auto abiertas = otro->preparar(
        "SELECT COUNT(*) FROM ventas WHERE mesa_numero = 3 AND estado IN ('borrador','a_pagar','parcialmente_pagada')");
    ASSERT_TRUE(abiertas.siguiente());
    EXPECT_EQ(abiertas.entero(0), 1);
    const Venta v = *servicio.obtener(3);
    std::set<std::string> notas;
    // Missing notes would collapse into one "?" entry. Four phones and the desk add 8 lines each,
    // so (4 + 1) * 8 = 40 items with 40 different notes mean that none was lost or doubled.
    for (const VentaDetalle& d : v.items) notas.insert(d.nota.value_or("?"));
    EXPECT_EQ(v.items.size(), static_cast<size_t>((TELEFONOS + 1) * LINEAS));
    EXPECT_EQ(notas.size(), v.items.size());
}

}  // namespace
}  // namespace varnel::pruebas
