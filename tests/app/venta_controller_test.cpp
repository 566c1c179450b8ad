/*
 * Drives the sales controller through its view's signals and its own methods, against real
 * services on a migrated temporary database, and checks tabs, carts, discounts, payments and
 * stored sales. Nothing waits for a person: message boxes are answered by a script queued
 * beforehand, dialogs are replaced by hooks that fill in the fields and return accepted or
 * cancelled, and notices are collected in a list. A test therefore sets its answer or hook first,
 * then triggers the action, then reads the active tab, the shown messages or the repositories.
 */
#include "ui/controllers/ventas/venta_controller.h"

#include <gtest/gtest.h>

#include <QTableWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "base_migrada.h"
#include "con_aplicacion_qt.h"
#include "container.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/persistence/engine.h"
#include "services/caja_service.h"
#include "services/facturacion_service.h"
#include "services/forma_pago_service.h"
#include "services/cliente_service.h"
#include "services/producto_service.h"
#include "services/primer_ingreso_service.h"
#include "services/venta_service.h"
#include "support/base_promociones.h"
#include "support/carpeta_temporal.h"
#include "support/reloj_controlable.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/mensajes_guionados.h"
#include "ui/resources/sonidos.h"
#include "ui/views/ventas/cobro_dialog.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/promociones_venta_dialog.h"
#include "ui/views/ventas/venta_view.h"
#include "ui/widgets/tabla_carrito.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Starting point of each test: an open register with $ 1.000, three products with 50 units each,
// and discount caps of 100% for user, customer and products, so a discount is cut only where a
// test lowers a cap. The expected amounts below follow from the prices 100 (Agua), 300 (Pan) and
// 1000 (Queso).
class VentaControllerTest : public pruebas::ConAplicacionQt {
protected:
    // The initialiser uses carpeta, which works because carpeta is declared before container.
    VentaControllerTest() : container(pruebas::config_con_base_migrada(carpeta.ruta()), carpeta / "config.yaml") {
        admin = container.primer_ingreso_service->completar("admin@negocio.com.ar", "clave-segura");
        admin.tope_descuento = Decimal(100);
        // The stored copy replaces the local one, so the controller and the services get the user
        // with the raised cap.
        admin = container.usuario_repo->guardar(admin);
        // The seeded default customer with a cap that never binds.
        Cliente predeterminado = *container.cliente_service->obtener_predeterminado();
        predeterminado.tope_descuento = Decimal(100);
        container.cliente_repo->guardar(predeterminado);
        container.unit_of_work->commit();
        // Collections in these tests print nothing unless a test changes this mode, as the ESC/POS
        // one does.
        container.config->ticket->modo_impresion = "no_imprimir";
        caja = container.caja_service->abrir_caja(Dinero("1000"), admin);
        agua = crear("1", "Agua", "100", "7790001000019");
        pan = crear("2", "Pan", "300", "7790001000026");
        queso = crear("123", "Queso", "1000", std::nullopt, true);
        controlador = nuevo_controlador();
        controlador->set_caja(caja);
    }
    // The controller holds references to the container's services, so it goes before cerrar()
    // runs. Left to the member destructors, it would still be alive at that point.
    ~VentaControllerTest() override {
        controlador.reset();
        container.cerrar();
    }

    // Creates the product through the service with a starting stock of 50. Selling two units must
    // therefore leave 48, which later tests check. A nullopt barcode is for goods found by their
    // internal code, such as the weighed Queso.
    Producto crear(const char* codigo, const char* nombre, const char* precio, std::optional<std::string> barras,
                   bool pesable = false) {
        DatosProducto d;
        d.codigo_interno = codigo;
        d.nombre = nombre;
        d.precio_venta = Decimal(precio);
        d.alicuota_iva = Decimal(21);
        d.codigo_barras = std::move(barras);
        d.es_pesable = pesable;
        d.tope_descuento = Decimal(100);
        return container.producto_service->crear(d, Decimal(50), admin);
    }

    // Builds the controller on the shared view with the container's own services. It does not set
    // a register: the caller does that with set_caja before selling.
    std::unique_ptr<VentaController> nuevo_controlador() {
        ExtrasVentaController extras{.password_hasher = container.password_hasher.get(),
                                     .zona = container.zona_horaria.get(),
                                     .sonidos = new Sonidos(carpeta.ruta().c_str(), &vista)};
        auto c = std::make_unique<VentaController>(
            vista, *container.venta_service, *container.facturacion_service, *container.producto_repo,
            *container.cliente_service, *container.forma_pago_repo, *container.cuenta_corriente_service,
            *container.motor_promociones_service, container.config, admin, 1, nullptr, container.usuario_repo.get(),
            extras);
        // Notices end up in avisos in the order they are raised, so a test reads the latest with
        // back().
        c->mostrar_aviso = [this](const QString& t) { avisos << t; };
        return c;
    }

    // Types the text in the search field and presses Enter.
    void escanear(const QString& texto) { emit vista.buscar_producto(texto); }

    // Needs an active tab that already has a sale: a tab has none until its first product is
    // added, and the sale is dereferenced unchecked. An index out of range makes at() throw. Take
    // the reference afresh after an action, since tabs can be closed or renewed.
    const Venta& venta_activa() const {
        return *controlador->pestanas().at(static_cast<std::size_t>(controlador->indice_activo())).venta;
    }

    // Pays the whole total with the first active method (cash) in the payment dialog.
    void cobrar_en_efectivo() {
        // The hook replaces any earlier one and stays installed after this call, so a later
        // confirmar_cobro() in the same test would pay in full too unless the test sets its own.
        controlador->ejecutar_cobro = [](CobroDialog& d) {
            d.campo_monto()->setText(QString::fromStdString(d.total_actual().monto().to_string()));
            d.boton_agregar()->click();
            return true;
        };
        controlador->confirmar_cobro();
    }

    pruebas::CarpetaTemporal carpeta;
    Container container;
    Usuario admin;
    // An empty value means no register; passing nullopt to set_caja is how tests drop the current
    // one.
    std::optional<Caja> caja;
    Producto agua, pan, queso;
    MensajesGuionadosInstalados instalados;
    // Bound to a member of instalados, so it has to be declared after it.
    MensajesGuionados& guion = instalados.guion;
    VentaView vista;
    // Declared after the view and the container because it refers to both and must be destroyed
    // before them.
    std::unique_ptr<VentaController> controlador;
    QStringList avisos;
};

TEST_F(VentaControllerTest, CerrarPestanasMantieneLaActivaPorIdentidad) {
    // The tab active before, the tab that is closed, the index expected to be active afterwards
    // and the number of tabs left. In {0, 2, 0, 2} a tab to the right of the active one closes, so
    // the active index does not move.
    struct Caso {
        int activa;
        int cerrada;
        int activa_despues;
        std::size_t quedan;
    };
    // Tabs A, B, C: closing A keeps C; closing the active B makes C active; closing the active
    // last one makes the new last one active.
    for (const Caso& c : {Caso{2, 0, 1, 2}, Caso{1, 1, 1, 2}, Caso{2, 2, 1, 2}, Caso{0, 2, 0, 2}}) {
        // Dropping the register and setting it again starts the round with a single empty tab.
        // Setting the same register without the nullopt step would keep the carts of the previous
        // round.
        controlador->set_caja(std::nullopt);
        controlador->set_caja(caja);
        controlador->nueva_pestana();
        controlador->nueva_pestana();
        // Each tab gets its own product, so identities can be told apart by content afterwards.
        const Producto por_pestana[] = {agua, pan, queso};
        for (int i = 0; i < 3; ++i) {
            emit vista.pestana_seleccionada(i);
            controlador->agregar_producto(por_pestana[i]);
        }
        emit vista.pestana_seleccionada(c.activa);
        // Remembered by product name, because the index of the same tab may shift: with C active
        // at 2, closing A moves it to 1.
        const std::string esperado = venta_activa().items.front().producto->nombre;
        const int activa_antes = controlador->indice_activo();
        // The tabs have items, so closing asks first. The answer has to be queued before the
        // signal, which runs the question at once.
        guion.responder_pregunta(true);
        emit vista.solicitar_cerrar_pestana(c.cerrada);
        ASSERT_EQ(controlador->pestanas().size(), c.quedan);
        EXPECT_EQ(controlador->indice_activo(), c.activa_despues) << c.activa << " " << c.cerrada;
        // When the active tab is the one closed there is no identity to preserve, and the index
        // check above is enough.
        if (c.cerrada != activa_antes) {
            EXPECT_EQ(venta_activa().items.front().producto->nombre, esperado);
        }
    }
    // Each of the four rounds asked exactly one question and used up its queued answer.
    EXPECT_TRUE(guion.guion_agotado());

    // Closing the only tab leaves one new empty tab with the default customer; an empty tab
    // closes without a question.
    controlador->set_caja(std::nullopt);
    controlador->set_caja(caja);
    emit vista.solicitar_cerrar_pestana(0);
    ASSERT_EQ(controlador->pestanas().size(), 1u);
    // The new tab has a customer but no sale yet, and its caption is the customer's name.
    EXPECT_FALSE(controlador->pestanas()[0].venta);
    ASSERT_TRUE(controlador->pestanas()[0].cliente);
    EXPECT_EQ(vista.barra_pestanas()->tabText(0).toStdString(), controlador->pestanas()[0].cliente->razon_social);
}

// Answering no must leave both tabs in place, the one with the product included.
TEST_F(VentaControllerTest, UnaPestanaConItemsSoloSeCierraConLaAutorizacion) {
    controlador->agregar_producto(agua);
    controlador->nueva_pestana();
    // The tab opened last is empty and would close without asking, so the first one is selected
    // and closed instead.
    emit vista.pestana_seleccionada(0);
    guion.responder_pregunta(false);
    emit vista.solicitar_cerrar_pestana(0);
    EXPECT_EQ(controlador->pestanas().size(), 2u);
    ASSERT_FALSE(guion.mostrados.empty());
    EXPECT_EQ(guion.mostrados.back().titulo, "Cerrar venta");
    EXPECT_EQ(guion.mostrados.back().texto, "Se van a descartar los 1 ítems cargados. ¿Continuar?");
}

// Runs search texts through both ways of adding a product, Enter in the search field and the quick
// panel, and checks the quantity added or the warning shown.
TEST_F(VentaControllerTest, PrefijosDeCantidadEtiquetasDeBalanzaYPanelRapido) {
    // Changed after the controller was built: it takes effect because both work on the same config
    // object.
    container.config->hardware->lector_codigo_barras.pesable_habilitado = true;
    // 20 + PLU 00123 + 01250 g + the EAN-13 check digit.
    const std::string sin_digito = "200012301250";
    // Weights alternate 1 and 3 from the left. For 200012301250 the digits at even positions add
    // up to 12 and those at odd positions to 4, so the sum is 12 + 3 * 4 = 24 and the check digit
    // is 10 - 4 = 6.
    int suma = 0;
    for (std::size_t i = 0; i < sin_digito.size(); ++i) suma += (sin_digito[i] - '0') * (i % 2 ? 3 : 1);
    // The outer modulo covers a sum that is a multiple of ten, where 10 - 0 must give 0 and not
    // two digits.
    const std::string etiqueta = sin_digito + std::to_string((10 - suma % 10) % 10);
    // One more than the right digit, here 7, again kept to a single digit by the modulo.
    const std::string mala = sin_digito + std::to_string((10 - suma % 10 + 1) % 10);

    struct Caso {
        const char* como;
        std::string texto;
        std::string cantidad;  // empty: nothing added
        QString aviso;         // title of the warning, if any
    };
    // The label's PLU 00123 is Queso, whose internal code is 123, and 01250 g becomes 1.250. A
    // fraction of Pan is refused because it is not a weighed product. In the quick panel, 5* gives
    // the quantity, while abc is no quantity and counts as 1.
    const Caso casos[] = {
        {"enter", "3*7790001000019", "3", {}},
        {"enter", "2,5*Pan", "", "Cantidad inválida"},
        {"enter", etiqueta, "1.250", {}},
        {"enter", mala, "", "No encontrado"},
        {"rapido", "5*", "5", {}},
        {"rapido", "abc", "1", {}},
    };
    for (const Caso& c : casos) {
        controlador->set_caja(std::nullopt);
        controlador->set_caja(caja);
        // The checks below count the messages of this case alone, so those of the previous one are
        // dropped.
        guion.mostrados.clear();
        if (std::string(c.como) == "enter") {
            escanear(QString::fromStdString(c.texto));
        } else {
            // Here the product comes with the signal, and the search field only supplies the
            // quantity.
            vista.busqueda_input->setText(QString::fromStdString(c.texto));
            emit vista.producto_rapido_seleccionado(agua);
        }
        const auto& p = controlador->pestanas()[0];
        if (c.cantidad.empty()) {
            // A refused entry may leave the tab with no sale or with an empty one; both count as
            // nothing added.
            EXPECT_TRUE(!p.venta || p.venta->items.empty()) << c.texto;
        } else {
            ASSERT_TRUE(p.venta) << c.texto;
            ASSERT_EQ(p.venta->items.size(), 1u) << c.texto;
            // Compared as text, so the number of decimals matters as well: 1.250 would not match
            // 1.25.
            EXPECT_EQ(p.venta->items[0].cantidad.to_string(), c.cantidad) << c.texto;
        }
        if (c.aviso.isEmpty()) {
            EXPECT_TRUE(guion.mostrados.empty()) << c.texto;
        } else {
            ASSERT_EQ(guion.mostrados.size(), 1u) << c.texto;
            EXPECT_EQ(guion.mostrados[0].titulo, c.aviso);
            // A label with a wrong check digit is not read as a weight. It is looked up as a plain
            // code, and the message quotes it whole.
            if (c.texto == mala) {
                EXPECT_EQ(guion.mostrados[0].texto, QString::fromStdString("No se encontró un producto para '" + mala + "'"));
            }
        }
    }
}

TEST_F(VentaControllerTest, LasSugerenciasSiguenALaUltimaTeclaDeUnaRafaga) {
    // The keys of a burst queue one search, run once the event loop turns or before a key that
    // acts on the list: Enter after a scanned code adds the product the list would show.
    QTest::keyClicks(vista.busqueda_input, QStringLiteral("7790001000019"));
    // No event has been processed since the last key, so the queued search has not run yet.
    EXPECT_TRUE(vista.sugeridos().empty());
    QTest::keyClick(vista.busqueda_input, Qt::Key_Return);
    ASSERT_EQ(venta_activa().items.size(), 1u);
    EXPECT_EQ(venta_activa().items[0].producto->nombre, "Agua");
    EXPECT_TRUE(vista.busqueda_input->text().isEmpty());

    // The prefix is taken off before searching: the list is filtered by Pa, and the 2 becomes the
    // quantity when Enter adds the line.
    QTest::keyClicks(vista.busqueda_input, QStringLiteral("2*Pa"));
    QCoreApplication::processEvents();
    ASSERT_EQ(vista.sugeridos().size(), 1u);
    EXPECT_EQ(vista.sugeridos()[0].nombre, "Pan");
    QTest::keyClick(vista.busqueda_input, Qt::Key_Return);
    ASSERT_EQ(venta_activa().items.size(), 2u);
    EXPECT_EQ(venta_activa().items[1].cantidad, Decimal(2));

    // A text the program cleared before the search ran shows nothing.
    QTest::keyClicks(vista.busqueda_input, QStringLiteral("Pa"));
    // Clears the field while the search for Pa is still queued; the event loop then runs it with
    // nothing to show.
    vista.limpiar_busqueda();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vista.sugeridos().empty());
    EXPECT_FALSE(vista.lista_sugerencias()->isVisible());
}

TEST_F(VentaControllerTest, AgruparYEditarLineasDesdeLasCeldas) {
    // With grouping on, adding Pan twice raises the quantity of one line to 2. The edits below can
    // therefore all address row 0.
    container.config->apariencia->agrupar_items_iguales = true;
    controlador->agregar_producto(pan);
    controlador->agregar_producto(pan);
    EXPECT_EQ(venta_activa().items.size(), 1u);
    EXPECT_EQ(venta_activa().items[0].cantidad, Decimal(2));

    // The price cell as shown reads back the same price; "13,50" is $ 13,50.
    emit vista.precio_editado(0, QStringLiteral("$ 300,00"));
    EXPECT_EQ(venta_activa().items[0].precio_unitario, Dinero("300.00"));
    emit vista.precio_editado(0, QStringLiteral("13,50"));
    EXPECT_EQ(venta_activa().items[0].precio_unitario, Dinero("13.50"));
    // Text that is not a number leaves the last valid price, 13.50, in place.
    emit vista.precio_editado(0, QStringLiteral("abc"));
    EXPECT_EQ(venta_activa().items[0].precio_unitario, Dinero("13.50"));
    // A price past the price column is refused with its message before anything rounds it.
    for (const char* texto : {"10.000.000.000,00", "99999999999999999999999999999999999999",
                              "$ 1234567890123456789012345678901234567890123456789,99"}) {
        guion.mostrados.clear();
        emit vista.precio_editado(0, QString::fromUtf8(texto));
        EXPECT_EQ(venta_activa().items[0].precio_unitario, Dinero("13.50")) << texto;
        ASSERT_EQ(guion.mostrados.size(), 1u) << texto;
        EXPECT_EQ(guion.mostrados[0].titulo, "Precio inválido");
        EXPECT_EQ(guion.mostrados[0].texto, "El precio supera el máximo de $ 9.999.999.999,99");
    }

    // Pan is sold by whole units, so 1,5 is refused with a message and the line keeps its quantity
    // of 2.
    emit vista.cantidad_editada(0, QStringLiteral("1,5"));
    EXPECT_EQ(venta_activa().items.size(), 1u);
    EXPECT_EQ(venta_activa().items[0].cantidad, Decimal(2));
    ASSERT_FALSE(guion.mostrados.empty());
    EXPECT_EQ(guion.mostrados.back().texto, "'Pan' no es fraccionado: la cantidad debe ser un número entero.");
    emit vista.cantidad_editada(0, QStringLiteral("4"));
    EXPECT_EQ(venta_activa().items[0].cantidad, Decimal(4));
    EXPECT_EQ(vista.carrito_tabla->filas(), 1);
}

// A manual discount by amount is remembered as requested and limited to the current subtotal, so
// it shrinks and grows with the cart.
TEST_F(VentaControllerTest, DescuentoManualPorMontoSigueAlSubtotalYSeQuitaConCero) {
    controlador->agregar_producto(pan);
    controlador->agregar_producto(pan);
    controlador->agregar_producto(agua);
    controlador->agregar_producto(agua);  // $ 800,00
    struct Pedido {
        bool monto;
        const char* valor;
    };
    // One entry per time the dialog opens. The hook below takes them from the front, so the list
    // must hold an entry for each coming call to aplicar_descuento_general().
    std::vector<Pedido> pedidos{{true, "500"}};
    controlador->ejecutar_descuento_general = [&](DescuentoGeneralDialog& d) {
        const Pedido p = pedidos.front();
        pedidos.erase(pedidos.begin());
        // The type chosen decides which field counts: index 1 for an amount, index 0 for a
        // percentage.
        d.combo_tipo()->setCurrentIndex(p.monto ? 1 : 0);
        (p.monto ? d.campo_monto() : d.campo_porcentaje())->setText(p.valor);
        return true;
    };
    controlador->aplicar_descuento_general();
    EXPECT_EQ(venta_activa().descuento, Dinero("500.00"));
    EXPECT_EQ(vista.etiqueta_promo_aplicada()->text(), "Descuento manual -$ 500,00");

    // Down to $ 300,00 the discount follows; back up to $ 800,00 it is $ 500,00 again.
    for (int linea : {3, 2, 1}) {
        // The lines go from last to first so that the remaining indexes stay valid. Removing both
        // Agua and the second Pan leaves one Pan at $ 300,00, less than the $ 500,00 asked for.
        guion.responder_pregunta(true);
        emit vista.solicitar_eliminar_item(linea);
    }
    EXPECT_EQ(venta_activa().descuento, Dinero("300.00"));
    // Adds 300 + 100 + 100 to reach 800 again. Had the reduced 300 been stored as the request, the
    // discount would stay there.
    controlador->agregar_producto(pan);
    controlador->agregar_producto(agua);
    controlador->agregar_producto(agua);
    EXPECT_EQ(venta_activa().descuento, Dinero("500.00"));

    // First 10% of 800, which is 80 and replaces the fixed amount; then 0, which means no manual
    // discount at all.
    pedidos = {{false, "10"}, {false, "0"}};
    controlador->aplicar_descuento_general();
    EXPECT_EQ(venta_activa().descuento, Dinero("80.00"));
    EXPECT_EQ(avisos.back(), "Descuento aplicado: -10% (-$ 80,00).");
    controlador->aplicar_descuento_general();
    EXPECT_EQ(venta_activa().descuento, Dinero::cero());
    EXPECT_EQ(avisos.back(), "Descuento manual quitado.");
    // The percentage is cleared as well as the amount, so products added later are not discounted.
    EXPECT_FALSE(controlador->pestanas()[0].descuento_manual_pct);
}

TEST_F(VentaControllerTest, ElTopeDelUsuarioSeLeeDeNuevoEnCadaDescuento) {
    controlador->agregar_producto(pan);
    // A changed copy: the fixture's admin, which the controller was built with, still has a cap of
    // 100. The new cap of 5 can reach the controller only through the user repository.
    Usuario recortado = admin;
    recortado.tope_descuento = Decimal(5);
    container.usuario_repo->guardar(recortado);
    container.unit_of_work->commit();
    controlador->ejecutar_descuento_general = [](DescuentoGeneralDialog& d) {
        d.campo_porcentaje()->setText("10");
        return true;
    };
    controlador->aplicar_descuento_general();
    // The 10% asked for is cut to 5%, and 5% of 300 is 15.
    EXPECT_EQ(venta_activa().descuento, Dinero("15.00"));
    ASSERT_FALSE(avisos.isEmpty());
    EXPECT_TRUE(avisos.back().startsWith("Descuento recortado a 5% por el tope de el usuario")) << avisos.back().toStdString();
    EXPECT_TRUE(avisos.back().endsWith("(se pidió 10%).")) << avisos.back().toStdString();
}

TEST_F(VentaControllerTest, CobroEnEfectivoRenuevaLaPestanaYLasOtrasConservanSuCarrito) {
    // Tab 1: a cart with a customer and a manual discount that must survive tab 2's collection.
    controlador->agregar_producto(pan);
    controlador->ejecutar_descuento_general = [](DescuentoGeneralDialog& d) {
        d.campo_porcentaje()->setText("10");
        return true;
    };
    // 10% of Pan's 300 gives this tab a discount of 30, looked for again after the other tab is
    // collected.
    controlador->aplicar_descuento_general();
    controlador->nueva_pestana();
    escanear("2*7790001000019");
    // The spy has to be connected before the collection, or it would miss the first signal.
    QSignalSpy confirmadas(controlador.get(), &VentaController::venta_confirmada);

    // Collects the second tab, 2 x 100 = 200. As another tab is open, the collected one closes and
    // the first becomes active.
    cobrar_en_efectivo();

    ASSERT_EQ(confirmadas.count(), 1);
    ASSERT_TRUE(controlador->ultima_venta());
    // Read back from the repository, so the checks are on what was stored and not on the object
    // the controller keeps.
    const auto guardada = container.venta_repo->obtener_por_id(*controlador->ultima_venta()->id);
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->estado, EstadoVenta::CONFIRMADA);
    EXPECT_EQ(guardada->calcular_total(), Dinero("200.00"));
    EXPECT_EQ(container.producto_repo->obtener_por_id(*agua.id)->stock_actual, Decimal(48));
    // The cash screen announces the same register again: the other cart stays as it was.
    controlador->set_caja(caja);
    ASSERT_EQ(controlador->pestanas().size(), 1u);
    EXPECT_EQ(controlador->indice_activo(), 0);
    ASSERT_EQ(venta_activa().items.size(), 1u);
    EXPECT_EQ(venta_activa().items[0].producto->nombre, "Pan");
    EXPECT_EQ(venta_activa().descuento, Dinero("30.00"));
    // No id: collecting one tab did not store the sale of the other.
    EXPECT_FALSE(venta_activa().id);

    // The only tab collected is renewed in place; F7 reprints the last sale.
    cobrar_en_efectivo();
    ASSERT_EQ(controlador->pestanas().size(), 1u);
    EXPECT_FALSE(controlador->pestanas()[0].venta);
    EXPECT_EQ(confirmadas.count(), 2);
    guion.mostrados.clear();
    // The last sale outlives the tab it was made in, so a reprint finds it after the renewal and
    // gives no warning.
    controlador->reimprimir_ultimo_ticket();
    EXPECT_TRUE(guion.mostrados.empty());
}

// The payment dialog must offer the methods as they are when it opens, whichever way they were
// changed since the last time.
TEST_F(VentaControllerTest, LasFormasDePagoCambiadasSeVenEnElCobroSiguiente) {
    // The names the payment dialog offers; the dialog is cancelled.
    const auto ofrecidas = [this] {
        QStringList nombres;
        // The hook writes to a local list by reference, which holds because confirmar_cobro() runs
        // it before returning. Each call to ofrecidas installs its own hook, so none is reused
        // with an older list.
        controlador->ejecutar_cobro = [&nombres](CobroDialog& d) {
            for (int i = 0; i < d.combo_forma()->count(); ++i) nombres << d.combo_forma()->itemText(i);
            // Cancelling keeps the cart, so the same sale can open the dialog again and again.
            return false;
        };
        controlador->confirmar_cobro();
        return nombres;
    };
    escanear("7790001000019");
    ASSERT_TRUE(ofrecidas().contains("Transferencia"));
    // Relies on listar() returning inactive methods too: further down it looks up Transferencia
    // after that method was deactivated. An unknown name throws and so ends the test.
    const auto id_de = [this](const std::string& nombre) {
        for (const FormaPago& f : container.forma_pago_repo->listar())
            if (f.nombre == nombre) return *f.id;
        throw std::runtime_error(nombre);
    };

    // Edited in the settings between two scans of the same cart, then between two collections.
    container.forma_pago_service->dar_de_baja(admin, id_de("Transferencia"));
    // Adding a product again between the change and the dialog checks that a scan does not bring
    // back the old list.
    escanear("7790001000019");
    const QStringList sin_transferencia = ofrecidas();
    EXPECT_FALSE(sin_transferencia.contains("Transferencia"));
    EXPECT_TRUE(sin_transferencia.contains("Efectivo"));
    const FormaPago cheque = container.forma_pago_service->crear(admin, "Cheque", TipoAplicacionPago::EFECTIVO, {});
    EXPECT_TRUE(ofrecidas().contains("Cheque"));
    container.forma_pago_service->reactivar(admin, id_de("Transferencia"));
    EXPECT_TRUE(ofrecidas().contains("Transferencia"));

    // Changed by another connection to the file (another process, a worker thread).
    {
        // This write goes round the service and the repository, so neither is told about it. The
        // block closes the statement and the connection before the dialog reads the methods again.
        auto otra = container.engine->abrir_conexion();
        SQLite::Statement renombrar(*otra, "UPDATE formas_pago SET nombre = 'Cheque diferido' WHERE id = ?");
        renombrar.bind(1, *cheque.id);
        renombrar.exec();
    }
    const QStringList despues = ofrecidas();
    EXPECT_TRUE(despues.contains("Cheque diferido"));
    EXPECT_FALSE(despues.contains("Cheque"));
}

TEST_F(VentaControllerTest, CobroSinItemsRechazadoYCancelarPideAutorizacion) {
    // With no products the collection stops at a warning, before any payment dialog.
    controlador->confirmar_cobro();
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Carrito vacío");
    EXPECT_EQ(guion.mostrados[0].texto, "Agregá al menos un producto antes de cobrar");

    // Nothing has been collected by this controller yet, so there is no last sale to print.
    controlador->reimprimir_ultimo_ticket();
    EXPECT_EQ(guion.mostrados.back().titulo, "Nada para reimprimir");

    // A refused collection keeps the sale in the tab: a cancelled payment dialog does.
    controlador->agregar_producto(agua);
    controlador->ejecutar_cobro = [](CobroDialog&) { return false; };
    controlador->confirmar_cobro();
    EXPECT_EQ(venta_activa().items.size(), 1u);

    // Agreeing to cancel empties the only tab instead of closing it: one tab stays, without a
    // sale.
    guion.responder_pregunta(true);
    controlador->cancelar_venta_actual();
    EXPECT_EQ(guion.mostrados.back().titulo, "Cancelar venta");
    ASSERT_EQ(controlador->pestanas().size(), 1u);
    EXPECT_FALSE(controlador->pestanas()[0].venta);
}

TEST_F(VentaControllerTest, ClienteACuentaCorrienteQueRespondeSiNoPasaPorElDialogo) {
    // No credit limit is set on this customer, which the question shows as Sin límite.
    Cliente ana;
    ana.razon_social = "Ana";
    ana.vende_a_cuenta_corriente = true;
    ana = container.cliente_repo->guardar(ana);
    container.unit_of_work->commit();
    controlador->asignar_cliente(ana);
    EXPECT_EQ(vista.etiqueta_cliente()->text(), "Ana");
    controlador->agregar_producto(agua);
    guion.responder_pregunta(true);
    bool abierto = false;
    // Only records whether the dialog was opened. It returns cancelled, so if the dialog were used
    // there would be no sale to read back below.
    controlador->ejecutar_cobro = [&](CobroDialog&) {
        abierto = true;
        return false;
    };
    controlador->confirmar_cobro();
    ASSERT_FALSE(guion.mostrados.empty());
    EXPECT_EQ(guion.mostrados[0].titulo, "Vender a cuenta corriente");
    EXPECT_EQ(guion.mostrados[0].texto,
              "¿Desea guardar esta venta como Cta. Cte.?\n\nCliente: Ana\nMonto disponible: Sin límite\n"
              "Total de la venta: $ 100,00");
    // The seeded "Cuenta Corriente" method answers the whole total: no dialog.
    EXPECT_FALSE(abierto);
    const auto guardada = container.venta_repo->obtener_por_id(*controlador->ultima_venta()->id);
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->condicion_venta, CondicionVenta::CUENTA_CORRIENTE);
}

// Follows a sale paid by two methods into the stored payments, the stock, the register and the
// printed bytes.
TEST_F(VentaControllerTest, DosFormasDePagoYElTicketImpresoEnBytesEscpos) {
    // The same invoicing service as the container's, printing to a file printer.
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Ticket"}};
    // The port names the queue that the file printer offers, so the ticket lands in its last job.
    container.config->hardware->impresora.puerto = "Ticket";
    container.config->ticket->modo_impresion = "siempre";
    EscposImpresora escpos(container.config, cola);
    FacturacionService facturacion(DependenciasFacturacionService{
        .factura_repo = *container.factura_repo,
        .arca_client = *container.arca_client,
        .impresora = escpos,
        .unit_of_work = *container.unit_of_work,
        .cliente_repo = *container.cliente_repo,
        .forma_pago_repo = *container.forma_pago_repo,
        .usuario_repo = *container.usuario_repo,
        .autorizador = *container.autorizador,
    });
    // Released before the next one is built. With a plain assignment the new controller would be
    // created first, and for a moment both would be connected to the same view.
    controlador.reset();
    controlador = std::make_unique<VentaController>(
        vista, *container.venta_service, facturacion, *container.producto_repo, *container.cliente_service,
        *container.forma_pago_repo, *container.cuenta_corriente_service, *container.motor_promociones_service,
        container.config, admin, 1, nullptr, container.usuario_repo.get(),
        ExtrasVentaController{.sonidos = new Sonidos(carpeta.ruta().c_str(), &vista)});
    controlador->mostrar_aviso = [this](const QString& t) { avisos << t; };
    controlador->set_caja(caja);

    escanear("2*7790001000026");  // 2 x $ 300,00
    // Pays 250 by card and 400 in cash for a total of 600, which is 50 too much and comes back as
    // change.
    controlador->ejecutar_cobro = [](CobroDialog& d) {
        d.combo_forma()->setCurrentIndex(d.combo_forma()->findText("Tarjeta"));
        d.campo_monto()->setText("250");
        d.boton_agregar()->click();
        d.combo_forma()->setCurrentIndex(d.combo_forma()->findText("Efectivo"));
        d.campo_monto()->setText("400");
        d.boton_agregar()->click();
        return true;
    };
    controlador->confirmar_cobro();

    ASSERT_TRUE(controlador->ultima_venta());
    const auto guardada = container.venta_repo->obtener_por_id(*controlador->ultima_venta()->id);
    ASSERT_TRUE(guardada);
    ASSERT_EQ(guardada->pagos.size(), 2u);
    EXPECT_EQ(container.producto_repo->obtener_por_id(*pan.id)->stock_actual, Decimal(48));
    // The register is loaded again by id, since the fixture's own copy dates from when it was
    // opened.
    const auto movimientos = container.caja_service->obtener_por_id(*caja->id())->movimientos();
    // The movement is 400 received less 50 change, 350. The card's 250 is not part of it.
    EXPECT_TRUE(std::any_of(movimientos.begin(), movimientos.end(), [&](const MovimientoCaja& m) {
        return m.venta_id == guardada->id && m.monto == Dinero("350.00");
    })) << "the cash part net of the change";
    EXPECT_TRUE(avisos.isEmpty()) << "cash involved and no change window: no confirmation";

    // Turns the printer's byte stream back into pieces of text, joined below so that a failure
    // shows the whole ticket.
    const pruebas::Impreso impreso = pruebas::decodificar_escpos(cola.ultimo_trabajo());
    std::string texto;
    for (const std::string& t : impreso.textos()) texto += t + "\n";
    // The product, both payment methods and the total of 2 x 300 must be on the ticket.
    for (const char* esperado : {"Pan", "Tarjeta", "Efectivo", "600,00"}) {
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << " in\n" << texto;
    }
}

// Only the best promotion is applied, and excluding it lets the next best in. The sale keeps a
// record of both.
TEST_F(VentaControllerTest, ExcluirLaMejorPromocionPoneLaOtraYQuedaRegistradaConLaVenta) {
    pruebas::RelojControlable reloj;
    container.motor_promociones_service->crear(pruebas::porcentaje("Diez", "10"), admin);
    container.motor_promociones_service->crear(pruebas::porcentaje("Veinte", "20"), admin);
    // Removing a promotion then needs a yes but no supervisor code. Choosing one by hand still
    // asks for the code, as the next step shows.
    container.config->apariencia->exigir_codigo_supervisor_quitar_promo = false;
    controlador.reset();
    controlador = std::make_unique<VentaController>(
        vista, *container.venta_service, *container.facturacion_service, *container.producto_repo,
        *container.cliente_service, *container.forma_pago_repo, *container.cuenta_corriente_service,
        *container.motor_promociones_service, container.config, admin, 1, nullptr, container.usuario_repo.get(),
        ExtrasVentaController{.password_hasher = container.password_hasher.get(),
                              .zona = container.zona_horaria.get(),
                              .reloj = &reloj,
                              .sonidos = new Sonidos(carpeta.ruta().c_str(), &vista)});
    controlador->mostrar_aviso = [this](const QString& t) { avisos << t; };
    controlador->set_caja(caja);

    controlador->agregar_producto(pan);
    // Both promotions are candidates, but they do not add up: 20% of 300 gives 60, against 30 for
    // the other.
    ASSERT_EQ(controlador->pestanas()[0].candidatas_actuales.size(), 2u);
    EXPECT_EQ(venta_activa().descuento, Dinero("60.00"));
    EXPECT_EQ(vista.etiqueta_promo_aplicada()->text(), "Promo Veinte -$ 60,00");

    // Choosing by hand needs a supervisor code, and nobody has one.
    controlador->ejecutar_promociones = [](PromocionesVentaDialog& d) {
        d.tabla()->selectRow(0);  // "Diez", by ascending id
        d.boton_usar()->click();
        return true;
    };
    // Queued for the code prompt. No user has a code to compare with, so the choice is refused and
    // the discount of 60 stays.
    guion.responder_texto(QStringLiteral("1234"));
    emit vista.solicitar_ver_promociones();
    ASSERT_FALSE(guion.mostrados.empty());
    EXPECT_EQ(guion.mostrados.back().titulo, "Sin código configurado");
    EXPECT_EQ(venta_activa().descuento, Dinero("60.00"));

    // Removing "Veinte" only asks; "Diez" takes its place.
    controlador->ejecutar_promociones = [](PromocionesVentaDialog& d) {
        d.tabla()->selectRow(1);  // "Veinte"
        d.boton_excluir()->click();
        return true;
    };
    // Answers the confirmation. With Veinte out, 10% of 300 leaves a discount of 30.
    guion.responder_pregunta(true);
    emit vista.solicitar_ver_promociones();
    EXPECT_EQ(guion.mostrados.back().texto, "¿Quitar la promoción Veinte?");
    EXPECT_EQ(venta_activa().descuento, Dinero("30.00"));
    ASSERT_EQ(controlador->pestanas()[0].promociones_excluidas.size(), 1u);
    // The exclusion stays with the tab, along with a reason that tells it was made without a code.
    EXPECT_EQ(controlador->pestanas()[0].promociones_excluidas.begin()->second.motivo, "Quitada sin código");

    cobrar_en_efectivo();
    ASSERT_TRUE(controlador->ultima_venta());
    const auto registro = container.promocion_aplicacion_repo->listar_por_venta(*controlador->ultima_venta()->id);
    // One row for Diez, which was applied, and one for Veinte, which was excluded.
    ASSERT_EQ(registro.size(), 2u);
    EXPECT_EQ(std::count_if(registro.begin(), registro.end(), [](const PromocionAplicacion& a) { return a.excluida; }),
              1);
    // The renewed tab starts without the exclusion.
    EXPECT_TRUE(controlador->pestanas()[0].promociones_excluidas.empty());
}

}  // namespace
}  // namespace varnel
