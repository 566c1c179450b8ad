/*
 * Tests the main window's frame: which rows a role sees, how pages are entered and left,
 * shortcuts, the header, the status lines and closing. The fixture supplies a real database for
 * roles, products and clients, but stub pages that append "title:action" to one shared log, so a
 * test reads the log to learn what the window asked of which page and in what order. Background
 * work runs inline by default and its results arrive through the event loop. Opening a window
 * fills the log, so tests clear it before the step they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "support/base_temporal.h"
#include "support/datos_catalogo.h"
#include "support/mensajes_guionados.h"
#include "ui/atajos.h"
#include "ui/main_window/main_window.h"
#include "ui/resources/tema.h"

namespace varnel {
namespace {

using namespace std::chrono;

// A fixed local time handed to the window in place of the system clock, so its output does not
// depend on when the tests run.
const FechaHoraLocal AHORA = local_days{year{2026} / 8 / 6} + 10h + 30min;

// Turns the constant code lists, whatever their container, into the owning string sets that the
// role helpers take.
std::set<std::string> conjunto(const auto& codigos) {
    std::set<std::string> s;
    for (auto c : codigos) s.emplace(c);
    return s;
}

// Every action a test page records when called.
const char* const ACCIONES_PAGINA[] = {"recargar", "restablecer", "enfocar_busqueda", "limpiar_busqueda",
                                       "avisar_mesas_abiertas_al_entrar"};

// Builds windows from in-memory flags and repositories that share one context. The links and
// actions handed to the window capture this fixture, so a test can change caja, pestana or
// fallar_recarga after opening and the window sees the new value at its next call.
class VentanaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The catalogue is filled before a test creates a role, so that each code it grants or
        // hides has its row.
        for (auto codigo : permisos::TODOS) {
            ctx->preparar("INSERT INTO permisos (codigo) VALUES (?)").vincular_todos(std::string(codigo)).ejecutar();
        }
        ctx->commit();
    }

    // Granted and hidden codes are two separate sets. A code in neither is still visible to the
    // role, as something a supervisor code can grant.
    int64_t rol(const std::string& nombre, const std::set<std::string>& concedidos,
                const std::set<std::string>& ocultos = {}) {
        const auto r = roles.crear(nombre, std::nullopt);
        roles.asignar_permisos(r.id, concedidos);
        roles.asignar_permisos_ocultos(r.id, ocultos);
        ctx->commit();
        return r.id;
    }

    // The user is not stored in the database; the window gets it by value and its permissions come
    // from rol_id.
    Usuario usuario(int64_t rol_id) {
        Usuario u;
        u.id = 7;
        u.username = "ana";
        u.nombre_completo = "Ana María López";
        u.rol_id = rol_id;
        return u;
    }

    Usuario administrador() { return usuario(rol("Administrador", conjunto(permisos::TODOS))); }

    PaginasVentana construir(MainWindow&) {
        PaginasVentana p;
        // The page list follows the configuration at the moment the window is built, so switching
        // tables on later affects new windows and not those already open.
        for (Modulo m : modulos_de_la_ventana(config->copia(&AppConfig::mesas).habilitado)) {
            auto& pagina = p.paginas[m];
            pagina.vista = new QWidget;
            const std::string titulo = titulo_modulo(m).toStdString();
            // Makes an action that logs under its page's title. The title and the action are
            // captured by value because the closures outlive this loop.
            auto registrar = [this, titulo](std::string accion) {
                return [this, titulo, accion] {
                    // The flag is read when the action runs, so a test can open the window
                    // normally and make a later reload fail. The exception leaves before anything
                    // is logged.
                    if (fallar_recarga && accion == "recargar") throw PermisoDenegadoError("No tenés permiso para ver ventas.");
                    llamadas.push_back(titulo + ":" + accion);
                };
            };
            for (auto accion : ACCIONES_PAGINA) pagina.acciones[accion] = registrar(accion);
            // Shortcut actions come from the real shortcut table, so each page also answers to the
            // keys that the table assigns to it.
            for (const auto& atajo : ATAJOS_VENTANA) {
                if (atajo.pagina == m) pagina.acciones[std::string(atajo.accion)] = registrar(std::string(atajo.accion));
            }
            if (m == Modulo::VENTA) {
                // The sale page owns the field, so the pointer is valid while the latest window
                // lives and is replaced when another one is built.
                busqueda_venta = new QLineEdit(pagina.vista);
                limpiar_con_escape(busqueda_venta);
            }
        }
        auto& e = p.enlaces;
        e.venta_set_caja = [this](const std::optional<Caja>& c) { llamadas.push_back(c ? "set_caja:abierta" : "set_caja:ninguna"); };
        e.venta_permitir_editar_productos = [this](bool si) { permitir_editar = si; };
        e.venta_agregar_producto = [this](const Producto& pr) { llamadas.push_back("agregar_producto:" + pr.nombre); };
        e.venta_asignar_cliente = [this](const Cliente& c) { llamadas.push_back("asignar_cliente:" + c.razon_social); };
        e.venta_caja_busqueda = [this] { return busqueda_venta; };
        e.caja_actual = [this] { return caja; };
        e.hay_conteo_arqueo_sin_guardar = [this] { return conteo_sin_guardar; };
        // Clearing the count also lowers the flag, so leaving the till page again does not repeat
        // the question.
        e.limpiar_arqueo = [this] { llamadas.push_back("limpiar_arqueo"); conteo_sin_guardar = false; };
        e.titulo_pestana_actual = [this] { return pestana; };
        for (const char* t : {"Roles", "Usuarios", "Mesas", "Parámetros", "Backups"}) {
            e.recargar_pestana[t] = [this, t] { llamadas.push_back(std::string("pestana:") + t); };
        }
        return p;
    }

    DependenciasVentana dependencias() {
        DependenciasVentana d;
        d.config = config;
        d.autorizacion_repo = &autorizacion;
        d.rol_repo = &roles;
        d.producto_repo = &productos;
        d.cliente_repo = &clientes;
        // Runs the function at once and counts the call, which is enough to check that the pages
        // are built while elevation is suspended.
        d.sin_elevacion = [this](const std::function<void()>& f) {
            ++suspensiones;
            f();
        };
        d.instalar_elevacion = [this] { ++instalaciones; };
        d.construir_paginas = [this](MainWindow& v) { return construir(v); };
        d.hay_conexion = [] { return true; };
        // Runs the background job in the caller, so its probe has finished by the time the window
        // is built; its result still waits for processEvents.
        d.lanzar_en_hilo = [](std::function<void()> f) { f(); };
        d.ahora_local = [] { return AHORA; };
        return d;
    }

    std::unique_ptr<MainWindow> abrir(const Usuario& u) {
        auto v = std::make_unique<MainWindow>(dependencias(), u);
        // Delivers what the constructor left queued, so that tests start from a settled window.
        QCoreApplication::processEvents();
        return v;
    }

    std::unique_ptr<MainWindow> abrir_activa(const Usuario& u) {
        auto v = abrir(u);
        v->show();
        // Qt delivers shortcuts to the active window, so key tests must wait for activation or
        // their key presses would be lost.
        QApplication::setActiveWindow(v.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.get()));
        llamadas.clear();
        return v;
    }

    std::vector<std::string> titulos_visibles(const MainWindow& v) {
        std::vector<std::string> t;
        for (int i = 0; i < v.sidebar_nav()->count(); ++i) {
            // The title is read from the item's data and not its text, because the text is empty
            // while the sidebar is collapsed.
            if (!v.sidebar_nav()->item(i)->isHidden()) t.push_back(v.sidebar_nav()->item(i)->data(Qt::UserRole).toString().toStdString());
        }
        return t;
    }

    // Changing the current row is what a click on the sidebar does, so this goes through the
    // window's normal entry and exit steps.
    void ir_a(MainWindow& v, Modulo m) { v.sidebar_nav()->setCurrentRow(v.indice_de(m)); }

    // The order counts: the repositories refer to the context and the context to the database, so
    // they are created in this order and destroyed in reverse.
    pruebas::BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlRolRepository roles{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlProductoRepository productos{*ctx};
    SqlClienteRepository clientes{*ctx};
    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    MensajesGuionadosInstalados m;

    std::vector<std::string> llamadas;
    QLineEdit* busqueda_venta = nullptr;
    std::optional<Caja> caja;
    bool conteo_sin_guardar = false;
    bool permitir_editar = false;
    bool fallar_recarga = false;
    QString pestana = "Empresa";
    int suspensiones = 0;
    int instalaciones = 0;
};

// The rows in sidebar order with tables switched off. Settings and the mass price change are pages
// without a row, so neither appears here.
const std::vector<std::string> TODAS_LAS_FILAS = {
    "Venta", "Caja", "Ventas", "Productos", "Clientes", "Proveedores", "Compras", "Precios",
    "Cuentas corrientes", "Cobranzas", "Stock", "Promociones", "Reportes"};

// For each role the test compares the visible rows, those among them that need a supervisor code,
// the settings button and the permission to edit products. Not being granted a code keeps its row
// and marks it; having it hidden removes the row.
TEST_F(VentanaTest, MatrizDeVisibilidadDeLosRolesSembradosYDeUnRolConOcultos) {
    struct Caso {
        const char* rol;
        std::set<std::string> concedidos;
        std::set<std::string> ocultos;
        std::vector<std::string> visibles;
        std::set<std::string> con_codigo;
        bool engranaje;
        bool editar_productos;
    };
    // The counter role hides "productos.ver", so it is taken out of the granted set to keep the
    // two sets disjoint.
    auto cajero_sin_productos = conjunto(permisos::PERMISOS_CAJERO);
    cajero_sin_productos.erase("productos.ver");
    const std::vector<Caso> casos = {
        {"Administrador", conjunto(permisos::TODOS), {}, TODAS_LAS_FILAS, {}, true, true},
        // Nothing hidden: every row the role lacks is still grantable by a supervisor code.
        {"Cajero", conjunto(permisos::PERMISOS_CAJERO), {}, TODAS_LAS_FILAS,
         {"Compras", "Precios", "Promociones", "Reportes"}, true, true},
        {"Inventario", conjunto(permisos::PERMISOS_INVENTARIO), {}, TODAS_LAS_FILAS,
         {"Venta", "Caja", "Ventas", "Clientes", "Precios", "Cuentas corrientes", "Cobranzas", "Promociones", "Reportes"},
         true, true},
        // "productos.ver" hidden removes the three rows that share it; no settings code left.
        {"Mostrador", cajero_sin_productos,
         {"productos.ver", "productos.modificar_precios_masivo", "reportes.ver", "usuarios.gestionar",
          "configuracion.empresa", "configuracion.hardware", "configuracion.facturacion",
          "configuracion.mercado_pago", "configuracion.backups", "configuracion.apariencia",
          "configuracion.mesas", "productos.editar_precio", "promociones.ver", "compras.ver"},
         {"Venta", "Caja", "Ventas", "Clientes", "Cuentas corrientes", "Cobranzas"}, {}, false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.rol);
        auto v = abrir(usuario(rol(caso.rol, caso.concedidos, caso.ocultos)));
        EXPECT_EQ(titulos_visibles(*v), caso.visibles);
        std::set<std::string> con_codigo;
        for (int i : v->indices_con_codigo()) con_codigo.insert(v->sidebar_nav()->item(i)->text().toStdString());
        EXPECT_EQ(con_codigo, caso.con_codigo);
        // The window is never shown here, and isVisible would be false for all its children, so
        // the explicit hidden state is compared.
        EXPECT_EQ(!v->boton_configuracion()->isHidden(), caso.engranaje);
        EXPECT_EQ(permitir_editar, caso.editar_productos);
        // The window always opens on the sale page, whatever its row's visibility.
        EXPECT_EQ(v->modulo_mostrado(), Modulo::VENTA);
        EXPECT_EQ(v->sidebar_nav()->currentRow(), 0);
    }
}

TEST_F(VentanaTest, SinMesasNoHayFilaMesasYLosIndicesCorren) {
    auto sin = abrir(administrador());
    EXPECT_EQ(sin->indice_de(Modulo::MESAS), -1);
    EXPECT_EQ(sin->indice_de(Modulo::CAJA), 1);
    // Thirteen rows plus the two pages without one, settings and the mass price change, make
    // fifteen.
    EXPECT_EQ(sin->paginas()->count(), 15);
    EXPECT_EQ(sin->sidebar_nav()->count(), 13);

    // The configuration is shared with the fixture, so the next window finds tables enabled. Its
    // row goes in at position 1 and those behind it shift by one.
    config->mesas->habilitado = true;
    auto con = abrir(administrador());
    EXPECT_EQ(con->indice_de(Modulo::MESAS), 1);
    EXPECT_EQ(con->indice_de(Modulo::CONFIGURACION), 15);
    EXPECT_EQ(con->sidebar_nav()->item(1)->data(Qt::UserRole).toString(), "Mesas");
    // Row number equals page number for every module.
    for (int fila = 0; fila < con->sidebar_nav()->count(); ++fila) {
        EXPECT_EQ(titulo_modulo(*con->modulo_mostrado()).isEmpty(), false);
        con->sidebar_nav()->setCurrentRow(fila);
        EXPECT_EQ(con->paginas()->currentIndex(), fila);
        EXPECT_EQ(titulo_modulo(*con->modulo_mostrado()), con->sidebar_nav()->item(fila)->data(Qt::UserRole).toString());
    }
}

// Building pages may load data that the user lacks permission for. Doing it in one suspended call
// prevents supervisor prompts at startup; the elevator is then installed once for normal use.
TEST_F(VentanaTest, LasPaginasSeConstruyenSinElevacionYSeInstalaElElevador) {
    auto v = abrir(administrador());
    EXPECT_EQ(suspensiones, 1);
    EXPECT_EQ(instalaciones, 1);
}

TEST_F(VentanaTest, EntradaYSalidaDePaginas) {
    auto v = abrir(administrador());
    llamadas.clear();
    ir_a(*v, Modulo::PRODUCTOS);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Productos:enfocar_busqueda"}));
    llamadas.clear();
    ir_a(*v, Modulo::CAJA);
    // Leaving comes before entering. The notice about open tables is absent at this point because
    // it is queued, so it appears after the page change and once events are processed.
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Productos:restablecer", "Caja:recargar"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(llamadas.back(), "Caja:avisar_mesas_abiertas_al_entrar");
    llamadas.clear();
    // Visits five pages in a row: Precios resets itself on entry, the next three reload, and
    // Clientes adds nothing to the log.
    for (Modulo m : {Modulo::PRECIOS, Modulo::VENTAS, Modulo::CUENTAS_CORRIENTES, Modulo::COBRANZAS, Modulo::CLIENTES}) ir_a(*v, m);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Precios:restablecer", "Ventas:recargar",
                                                  "Cuentas corrientes:recargar", "Cobranzas:recargar"}));
}

// The application style sheet reaches the frame's widgets by their object names and types.
TEST_F(VentanaTest, LaHojaDeEstilosAlcanzaHeaderAvatarYBotonesDelHeader) {
    config->apariencia->color_principal = "azul";
    const Tema tema = obtener_tema("azul");
    // The style sheet applies to the whole application, so it is removed at the end, after the
    // inner block has destroyed the window.
    qApp->setStyleSheet(generar_stylesheet(QStringLiteral("azul")));
    {
        auto v = abrir(administrador());
        // Showing the window polishes its widgets, and that is when style sheet colours reach
        // their palettes.
        v->show();
        auto* header = v->findChild<QFrame*>("TopHeader");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->palette().color(QPalette::Window), QColor(tema.fondo));
        auto* avatar = v->findChild<QPushButton*>("Avatar");
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->palette().color(QPalette::Button), QColor(tema.primario));
        EXPECT_EQ(avatar->palette().color(QPalette::ButtonText), QColor("#ffffff"));
        EXPECT_EQ(v->boton_configuracion()->palette().color(QPalette::ButtonText), QColor(tema.texto_tenue));
        auto* pie = v->findChild<QFrame*>("PieAtajos");
        ASSERT_NE(pie, nullptr);
        EXPECT_EQ(pie->palette().color(QPalette::Window), QColor("#ffffff"));
        auto* estado = v->findChild<QFrame*>("SidebarEstadoConexion");
        ASSERT_NE(estado, nullptr);
        for (auto* texto : estado->findChildren<QLabel*>()) {
            EXPECT_EQ(texto->palette().color(QPalette::WindowText), QColor(tema.texto_secundario));
        }
    }
    qApp->setStyleSheet(QString());
}

TEST_F(VentanaTest, UnaFilaConCodigoRecargaAlEntrarYUnRechazoSeAvisa) {
    auto concedidos = conjunto(permisos::PERMISOS_CAJERO);
    auto v = abrir(usuario(rol("Cajero", concedidos)));
    llamadas.clear();
    // The cashier lacks this permission, so nothing was loaded when the page was built; entering
    // has to reload, which is where the code would be asked for.
    ir_a(*v, Modulo::REPORTES);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Reportes:recargar"}));
    // Pages reloaded on every entry are not reloaded a second time.
    llamadas.clear();
    ir_a(*v, Modulo::PRECIOS);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Precios:restablecer"}));

    // The window turns the refusal into a warning with the exception's own text and stays on the
    // new page, even though its data did not load.
    fallar_recarga = true;
    ir_a(*v, Modulo::PROMOCIONES);
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].tipo, MensajesGuionados::Tipo::ADVERTENCIA);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Sin permiso");
    EXPECT_EQ(m.guion.mostrados[0].texto, "No tenés permiso para ver ventas.");
    EXPECT_EQ(v->modulo_mostrado(), Modulo::PROMOCIONES);
}

TEST_F(VentanaTest, SalirDeCajaConConteoSinGuardarPregunta) {
    auto v = abrir(administrador());
    ir_a(*v, Modulo::CAJA);
    conteo_sin_guardar = true;
    // Answering no must undo the row change as well: the list has already moved its selection by
    // the time the question appears.
    m.guion.responder_pregunta(false);
    ir_a(*v, Modulo::CLIENTES);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CAJA);
    EXPECT_EQ(v->sidebar_nav()->currentRow(), v->indice_de(Modulo::CAJA));
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Cambiar de módulo");
    EXPECT_EQ(m.guion.mostrados[0].texto,
              "Hay billetes cargados en el arqueo de caja que todavía no se guardaron. Si salís de esta pantalla "
              "se van a perder. ¿Querés continuar?");

    m.guion.responder_pregunta(true);
    llamadas.clear();
    ir_a(*v, Modulo::CLIENTES);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CLIENTES);
    // The count is discarded before the change goes on, so no later step finds it still pending.
    EXPECT_EQ(llamadas.front(), "limpiar_arqueo");
    EXPECT_TRUE(m.guion.guion_agotado());
}

TEST_F(VentanaTest, ElEngranajeAbreConfiguracionYUnaFilaLlevaDirectoASuPagina) {
    auto v = abrir(administrador());
    ir_a(*v, Modulo::PRODUCTOS);
    llamadas.clear();
    v->boton_configuracion()->click();
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CONFIGURACION);
    // Settings has no row, so the selection is cleared. The window remembers the last row
    // separately in order to return to it.
    EXPECT_EQ(v->sidebar_nav()->currentRow(), -1);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Productos:restablecer"}));

    llamadas.clear();
    ir_a(*v, Modulo::CLIENTES);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CLIENTES);
    // Choosing a row releases the button without counting as the user releasing it, which would
    // have gone back to Productos first.
    EXPECT_FALSE(v->boton_configuracion()->isChecked());
    EXPECT_TRUE(llamadas.empty());  // the remembered products page is not entered on the way

    v->boton_configuracion()->click();
    v->boton_configuracion()->click();  // released by the user: back to the remembered row
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CLIENTES);
}

TEST_F(VentanaTest, LasPestanasDeConfiguracionRecarganSoloConPermisoOtorgable) {
    // Holds "usuarios.gestionar"; "configuracion.backups" only grantable.
    auto v = abrir(usuario(rol("Encargado", {"usuarios.gestionar", "ventas.crear"})));
    // The tab title comes from the page link and not from the index passed to the handler, so the
    // test sets it before each call.
    pestana = "Roles";
    v->boton_configuracion()->click();
    pestana = "Backups";
    v->on_pestana_configuracion_cambiada(11);
    pestana = "Usuarios";
    v->on_pestana_configuracion_cambiada(10);
    // Only the tab reachable through a supervisor code is reloaded on entry. Roles and Usuarios
    // belong to a permission the user already holds, so reloading them here would be repeated
    // work.
    EXPECT_EQ(std::count(llamadas.begin(), llamadas.end(), "pestana:Backups"), 1);
    EXPECT_EQ(std::count(llamadas.begin(), llamadas.end(), "pestana:Roles"), 0);
    EXPECT_EQ(std::count(llamadas.begin(), llamadas.end(), "pestana:Usuarios"), 0);
    // Outside the settings page the handler does nothing.
    ir_a(*v, Modulo::VENTA);
    llamadas.clear();
    pestana = "Backups";
    v->on_pestana_configuracion_cambiada(11);
    EXPECT_TRUE(llamadas.empty());
}

TEST_F(VentanaTest, LaCajaSeDifundeAVentaYAlPie) {
    caja = Caja(1, Dinero("1500"), 7);
    auto v = abrir(administrador());
    // The window passes the open till to the sale page while it is being built, so the log is not
    // cleared before this check.
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "set_caja:abierta"), llamadas.end());
    auto* estado = v->findChild<QLabel*>("LineaEstado");
    EXPECT_EQ(estado->text(), "Usuario: Ana María López   |   caja abierta ($ 1.500,00)");
    // An empty optional means that no till is open; the line changes at once, without waiting for
    // events.
    v->on_caja_cambiada(std::nullopt);
    EXPECT_EQ(estado->text(), "Usuario: Ana María López   |   sin caja abierta");
}

TEST_F(VentanaTest, LosTraspasosALaVentaMuestranLaPaginaDeVenta) {
    const auto producto = productos.guardar(pruebas::producto_nuevo("10", "Yerba"));
    Cliente cliente;
    cliente.razon_social = "Juan Pérez";
    const auto guardado = clientes.guardar(cliente);
    ctx->commit();

    auto v = abrir(administrador());
    ir_a(*v, Modulo::PRODUCTOS);
    llamadas.clear();
    // The page changes along with the hand-over, so the user sees the item in the sale. The row
    // moves with it, since the product came from another page.
    v->cargar_producto_en_venta(*producto.id);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::VENTA);
    EXPECT_EQ(v->sidebar_nav()->currentRow(), 0);
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "agregar_producto:Yerba"), llamadas.end());

    ir_a(*v, Modulo::CLIENTES);
    v->cargar_cliente_en_venta(*guardado.id);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::VENTA);
    EXPECT_NE(std::find(llamadas.begin(), llamadas.end(), "asignar_cliente:Juan Pérez"), llamadas.end());

    ir_a(*v, Modulo::CLIENTES);
    llamadas.clear();
    // An id that is not in the database is ignored before navigating: the user stays on the same
    // page and the sale receives nothing.
    v->cargar_cliente_en_venta(9999);
    v->cargar_producto_en_venta(9999);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CLIENTES);
    EXPECT_TRUE(llamadas.empty());

    // The mass price change keeps the "Precios" row.
    ir_a(*v, Modulo::PRECIOS);
    v->mostrar_cambio_masivo();
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CAMBIO_MASIVO);
    // The mass price change has a page but no row, so the selection has to stay on the row it was
    // opened from.
    EXPECT_EQ(v->sidebar_nav()->currentRow(), v->indice_de(Modulo::PRECIOS));
    v->mostrar_precios();
    EXPECT_EQ(v->modulo_mostrado(), Modulo::PRECIOS);
}

TEST_F(VentanaTest, AtajosDespachadosALaPaginaMostrada) {
    auto v = abrir_activa(administrador());
    struct Caso {
        Modulo pagina;
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        std::vector<std::string> esperado;
    };
    // The same key means different things by page: F9 removes an item in Venta and opens the till
    // in Caja. An empty list means the page must receive nothing, as with F5 in Venta, which does
    // not reload it.
    const Caso casos[] = {
        {Modulo::VENTA, Qt::Key_F2, Qt::NoModifier, {"Venta:enfocar_busqueda"}},
        {Modulo::VENTA, Qt::Key_F3, Qt::NoModifier, {"Venta:cambiar_cliente"}},
        {Modulo::VENTA, Qt::Key_F9, Qt::NoModifier, {"Venta:quitar_item_seleccionado"}},
        {Modulo::VENTA, Qt::Key_F12, Qt::NoModifier, {"Venta:confirmar_cobro"}},
        {Modulo::VENTA, Qt::Key_L, Qt::ControlModifier, {"Venta:aplicar_descuento_linea"}},
        {Modulo::VENTA, Qt::Key_F10, Qt::NoModifier, {}},
        {Modulo::VENTA, Qt::Key_D, Qt::ControlModifier, {}},
        {Modulo::VENTA, Qt::Key_E, Qt::ControlModifier, {}},
        {Modulo::CAJA, Qt::Key_F9, Qt::NoModifier, {"Caja:atajo_abrir_caja"}},
        {Modulo::CAJA, Qt::Key_F12, Qt::NoModifier, {"Caja:atajo_cerrar_caja"}},
        {Modulo::CAJA, Qt::Key_Z, Qt::ControlModifier, {"Caja:atajo_cerrar_caja"}},
        {Modulo::CAJA, Qt::Key_F2, Qt::NoModifier, {}},
        {Modulo::PRODUCTOS, Qt::Key_Escape, Qt::NoModifier, {"Productos:limpiar_busqueda"}},
        {Modulo::PRODUCTOS, Qt::Key_F, Qt::ControlModifier, {"Productos:enfocar_busqueda"}},
        {Modulo::STOCK, Qt::Key_F, Qt::ControlModifier, {"Stock:enfocar_busqueda"}},
        {Modulo::REPORTES, Qt::Key_F, Qt::ControlModifier, {}},
        {Modulo::REPORTES, Qt::Key_F5, Qt::NoModifier, {"Reportes:recargar"}},
        {Modulo::VENTA, Qt::Key_F5, Qt::NoModifier, {}},
    };
    for (const auto& caso : casos) {
        ir_a(*v, caso.pagina);
        // Entering a page also logs actions, so the log is cleared between the navigation and the
        // key.
        llamadas.clear();
        QTest::keyClick(v.get(), caso.tecla, caso.mods);
        EXPECT_EQ(llamadas, caso.esperado) << titulo_modulo(caso.pagina).toStdString() << " " << QKeySequence(caso.tecla | caso.mods).toString().toStdString();
    }
}

TEST_F(VentanaTest, AtajosDeMesasSoloConLaPaginaDeMesas) {
    config->mesas->habilitado = true;
    auto v = abrir_activa(administrador());
    ir_a(*v, Modulo::MESAS);
    llamadas.clear();
    // The modifiers are spelled out as KeyboardModifiers so that all the pairs have one type,
    // which the braced list needs in order to be deduced.
    for (auto [tecla, mods] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::NoModifier)},
                               std::pair{Qt::Key_D, Qt::KeyboardModifiers(Qt::ControlModifier)},
                               std::pair{Qt::Key_E, Qt::KeyboardModifiers(Qt::ControlModifier)},
                               std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        QTest::keyClick(v.get(), tecla, mods);
    }
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Mesas:cerrar_mesa", "Mesas:aplicar_descuento_manual",
                                                  "Mesas:cambiar_cliente", "Mesas:volver_al_salon"}));
}

// While the field has text it consumes Esc to clear it. Once empty it lets the key through to the
// window, whose shortcut cancels the sale, so one press never does both.
TEST_F(VentanaTest, EscEnLaBusquedaDeVentaPrimeroLimpiaYLuegoCancela) {
    auto v = abrir_activa(administrador());
    busqueda_venta->setFocus();
    busqueda_venta->setText("yerba");
    QTest::keyClick(busqueda_venta, Qt::Key_Escape);
    EXPECT_TRUE(busqueda_venta->text().isEmpty());
    EXPECT_TRUE(llamadas.empty());
    QTest::keyClick(busqueda_venta, Qt::Key_Escape);
    EXPECT_EQ(llamadas, (std::vector<std::string>{"Venta:cancelar_venta_actual"}));
}

TEST_F(VentanaTest, AltFlechasRecorrenLasFilasSinSalirseDelBorde) {
    auto v = abrir_activa(administrador());
    QTest::keyClick(v.get(), Qt::Key_Left, Qt::AltModifier);
    // At either end the key does nothing instead of wrapping round: from row 0 it does not jump to
    // the last row, nor from the last to the first.
    EXPECT_EQ(v->sidebar_nav()->currentRow(), 0);
    QTest::keyClick(v.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CAJA);
    const int ultima = v->sidebar_nav()->count() - 1;
    v->sidebar_nav()->setCurrentRow(ultima);
    QTest::keyClick(v.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(v->sidebar_nav()->currentRow(), ultima);
    // From the settings page (row -1) Alt+Right selects the first row, Alt+Left does nothing.
    v->boton_configuracion()->click();
    QTest::keyClick(v.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::CONFIGURACION);
    QTest::keyClick(v.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(v->modulo_mostrado(), Modulo::VENTA);
}

TEST_F(VentanaTest, F5PideUnCicloDeSincronizacionYLoDiceEnLaBarraDeEstado) {
    // One answer is used up per F5, and front() needs an element, so the list must hold as many
    // answers as the test presses the key.
    std::vector<bool> respuestas = {true, false};
    auto deps = dependencias();
    deps.sincronizar_ahora = [&] {
        const bool r = respuestas.front();
        respuestas.erase(respuestas.begin());
        return r;
    };
    MainWindow v(std::move(deps), administrador());
    v.show();
    QApplication::setActiveWindow(&v);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    // The bar takes up space only while it has a message: it appears with the first one and hides
    // when the message is cleared.
    EXPECT_TRUE(v.statusBar()->isHidden());
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.statusBar()->currentMessage(), "Sincronizando con el portal…");
    EXPECT_TRUE(v.statusBar()->isVisible());
    QTest::keyClick(&v, Qt::Key_F5);
    EXPECT_EQ(v.statusBar()->currentMessage(), "La sincronización ya está en curso o no está disponible.");
    v.statusBar()->clearMessage();
    EXPECT_TRUE(v.statusBar()->isHidden());
}

TEST_F(VentanaTest, ColapsarYExpandirConservaTitulosYTooltips) {
    // Hiding "productos.ver" leaves some rows invisible, which lets the end of the test check that
    // expanding the menu does not bring them back.
    const auto cajero = usuario(rol("Sin productos", {"ventas.crear"}, {"productos.ver"}));
    auto v = abrir(cajero);
    auto* nav = v->sidebar_nav();
    v->boton_colapsar()->click();
    EXPECT_TRUE(v->sidebar_colapsado());
    EXPECT_EQ(v->findChild<QFrame*>("Sidebar")->width(), 70);
    EXPECT_EQ(v->boton_colapsar()->text(), "›");
    EXPECT_EQ(v->boton_colapsar()->toolTip(), "Expandir menú");
    // Collapsed rows lose their text, so the tooltip must take the title from the item's data. The
    // loop includes the hidden rows.
    for (int i = 0; i < nav->count(); ++i) {
        EXPECT_TRUE(nav->item(i)->text().isEmpty());
        EXPECT_EQ(nav->item(i)->toolTip(), nav->item(i)->data(Qt::UserRole).toString());
    }
    v->boton_colapsar()->click();
    EXPECT_EQ(v->boton_colapsar()->text(), "‹ Contraer menú");
    for (int i = 0; i < nav->count(); ++i) {
        EXPECT_EQ(nav->item(i)->text().toStdString(), TODAS_LAS_FILAS[std::size_t(i)]);
        EXPECT_EQ(nav->item(i)->toolTip(), nav->item(i)->text());
    }
    EXPECT_TRUE(nav->item(v->indice_de(Modulo::STOCK))->isHidden());
}

TEST_F(VentanaTest, CierreDesdeElSistemaPreguntaYSalirPreguntaUnaSolaVez) {
    auto v = abrir(administrador());
    v->show();
    m.guion.responder_pregunta(false);
    QCloseEvent desde_sistema;
    // A spontaneous event is one that comes from the window system. The window asks before
    // accepting it, and a no must leave it ignored and the window open.
    QSpontaneKeyEvent::setSpontaneous(&desde_sistema);
    // sendEvent would clear the spontaneous flag; deliver as the window system does.
    static_cast<QObject*>(v.get())->event(&desde_sistema);
    EXPECT_FALSE(desde_sistema.isAccepted());
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Salir");
    EXPECT_EQ(m.guion.mostrados[0].texto, "¿Seguro que querés salir de Varnel?");

    m.guion.responder_pregunta(true);
    // The menu entry asks its own question and then closes the window; the close that follows must
    // not ask again. One box from the refused close plus this one make the two counted below.
    for (auto* accion : v->menu_usuario()->actions()) {
        if (accion->text() == "Salir") accion->trigger();
    }
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(m.guion.mostrados.size(), 2u);
}

TEST_F(VentanaTest, CerrarSesionConfirmadaEmiteLaSenal) {
    auto v = abrir(administrador());
    int emitidas = 0;
    QObject::connect(v.get(), &MainWindow::cerrar_sesion_solicitado, [&] { ++emitidas; });
    QAction* cerrar = nullptr;
    for (auto* accion : v->menu_usuario()->actions()) {
        if (accion->text() == "Cerrar sesión") cerrar = accion;
    }
    ASSERT_NE(cerrar, nullptr);
    // The first attempt is refused and the second accepted, so exactly one signal shows that it
    // depends on the answer.
    m.guion.responder_pregunta(false);
    cerrar->trigger();
    m.guion.responder_pregunta(true);
    cerrar->trigger();
    EXPECT_EQ(emitidas, 1);
    EXPECT_EQ(m.guion.mostrados.back().texto, "¿Seguro que querés cerrar la sesión de Ana María López?");
    // Without a support dialog the entry is disabled.
    EXPECT_FALSE(v->menu_usuario()->actions()[1]->isEnabled());
    // The initials come from the first two words of "Ana María López", so the surname does not
    // contribute.
    EXPECT_EQ(v->findChild<QPushButton*>("Avatar")->text(), "AM");
}

TEST_F(VentanaTest, ClimaSoloConLocalidadYUnFalloOcultaElBloque) {
    std::vector<std::string> pedidos;
    std::optional<ClimaActual> respuesta = ClimaActual{Decimal("21.4"), "☀", "Despejado", "Rosario"};
    auto deps = dependencias();
    deps.obtener_clima = [&](const std::string& localidad) {
        pedidos.push_back(localidad);
        return respuesta;
    };
    {
        MainWindow sin_localidad(deps, administrador());
        // Events are processed before checking, so a request made late by the window would also be
        // noticed.
        QCoreApplication::processEvents();
        EXPECT_TRUE(pedidos.empty());
        EXPECT_TRUE(sin_localidad.findChild<QWidget*>("BloqueClima")->isHidden());
    }
    // The town is trimmed before the request. The dependencies were copied for the first window,
    // but they point to the same configuration, so the second one sees this change.
    config->empresa->localidad = "  Rosario ";
    MainWindow v(deps, administrador());
    QCoreApplication::processEvents();
    EXPECT_EQ(pedidos, (std::vector<std::string>{"Rosario"}));
    auto* bloque = v.findChild<QWidget*>("BloqueClima");
    EXPECT_FALSE(bloque->isHidden());
    EXPECT_EQ(bloque->toolTip(), "Despejado");
    std::vector<QString> textos;
    for (auto* l : bloque->findChildren<QLabel*>()) textos.push_back(l->text());
    // The labels hold symbol, rounded temperature and town: 21.4 is shown as 21. The description
    // goes to the tooltip.
    EXPECT_EQ(textos, (std::vector<QString>{"☀", "21°C", "Rosario"}));
}

TEST_F(VentanaTest, EstadoDeConexion) {
    bool hay = false;
    auto deps = dependencias();
    deps.hay_conexion = [&] { return hay; };
    MainWindow v(deps, administrador());
    auto* texto = v.findChild<QLabel*>("DescripcionModulo");
    // The probe has already run inline, but its answer reaches the label through the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(texto->text(), "Sin conexión");
    EXPECT_EQ(texto->toolTip(),
              "Sin conexión a internet — ARCA, sincronización y Mercado Pago no van a estar disponibles hasta que vuelva.");
}

// Both probes are held until the window is gone and then released, so their results arrive with
// nobody to receive them and must be dropped without touching the destroyed window.
TEST_F(VentanaTest, UnResultadoQueLlegaConLaVentanaDestruidaSeDescarta) {
    std::promise<void> soltar;
    // Shared, because each of the two probes waits on its own copy of the same future.
    std::shared_future<void> liberado = soltar.get_future().share();
    std::vector<std::thread> hilos;
    std::atomic<int> llamadas_sonda{0};
    auto deps = dependencias();
    // Without a town the weather probe would not start, and the test needs both jobs in flight.
    config->empresa->localidad = "Rosario";
    deps.hay_conexion = [liberado, &llamadas_sonda] {
        liberado.wait();
        ++llamadas_sonda;
        return true;
    };
    deps.obtener_clima = [liberado](const std::string& l) -> std::optional<ClimaActual> {
        liberado.wait();
        return ClimaActual{Decimal(20), "☁", "Nublado", l};
    };
    deps.lanzar_en_hilo = [&hilos](std::function<void()> f) { hilos.emplace_back(std::move(f)); };
    auto v = std::make_unique<MainWindow>(deps, administrador());
    ASSERT_EQ(hilos.size(), 2u);
    // The order is the point of the test: destroy the window, release the probes, join the
    // threads, then process events so that anything they queued is delivered.
    v.reset();
    soltar.set_value();
    for (auto& h : hilos) h.join();
    QCoreApplication::processEvents();
    // Confirms that the connection probe did finish, so the test did not pass merely because no
    // result was produced.
    EXPECT_EQ(llamadas_sonda.load(), 1);
}

TEST_F(VentanaTest, UnSegundoAvisoDeActualizacionConElPrimeroVisibleSeIgnora) {
    auto v = abrir(administrador());
    int creados = 0;
    auto crear = [&](QWidget* padre) -> QWidget* {
        ++creados;
        auto* w = new QWidget(padre, Qt::Window);
        // The notice deletes itself when closed, so the window must not keep using a plain pointer
        // to it.
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    };
    v->on_actualizacion_disponible(crear);
    v->on_actualizacion_disponible(crear);
    EXPECT_EQ(creados, 1);
    // The notice is a top-level window with the main window as its parent, which is how it is
    // found here, since the test keeps no pointer to it.
    for (auto* w : QApplication::topLevelWidgets()) {
        if (w->parentWidget() == v.get()) w->close();
    }
    // Closing defers the deletion and no events have run, so the old notice may still exist; being
    // closed is enough for a new one to be created.
    v->on_actualizacion_disponible(crear);
    EXPECT_EQ(creados, 2);
}

TEST_F(VentanaTest, LineaDeSincronizacion) {
    auto v = abrir(administrador());
    auto* linea = v->findChild<QLabel*>("LineaSync");
    v->mostrar_estado_sync(std::nullopt, std::nullopt);
    // With no data for either half, the first says that nothing was synchronised and the second
    // stays empty after the separator.
    EXPECT_EQ(linea->text(), "Sin sincronizar   |   ");
    EXPECT_EQ(linea->toolTip(), "Última vez que los datos se enviaron al portal web. F5 sincroniza ahora.");
}

}  // namespace
}  // namespace varnel
