/*
 * Checks the table screen at two levels: first the functions that turn times, quantities and table
 * states into display text, then the controller, driven by emitting the view's signals. Controller
 * tests compare order lines, kitchen tickets, message boxes and sound counts as text. An order
 * line reads as product, quantity and unit price, followed by "env" with the units already sent to
 * the kitchen, "incl" when a menu covers it, or its note. Boxes and tickets accumulate during a
 * test, so some tests clear them between phases and others assert the whole sequence at the end.
 */
#include "ui/controllers/mesas/mesas_controller.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "domain/value_objects/cantidad.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "ui/controllers/mesas/mesas_controller_fixture.h"
#include "ui/views/mesas/carrito_comanda_modelo.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/pagina_salon.h"
#include "ui/views/mesas/tarjeta_mesa.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using Tipo = MensajesGuionados::Tipo;
using pruebas::MesasControllerTest;

// Both time functions take the current time as an argument, so a fixed noon makes the results
// exact.
TEST(TextosMesas, TiemposCantidadesYTitulos) {
    const InstanteUtc ahora = std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + 12h;
    struct Caso {
        std::optional<std::chrono::seconds> hace;
        const char* texto;
        int64_t minutos;
    };
    // The cases sit on both sides of each change of unit. Hours are rounded down in the text but
    // not in the minutes: 119 min reads "hace 1 h" yet counts 119. A missing time gives an empty
    // text and 0.
    for (const Caso& c : std::vector<Caso>{{std::nullopt, "", 0},
                                           {59s, "recién", 0},
                                           {60s, "hace 1 min", 1},
                                           {59min + 59s, "hace 59 min", 59},
                                           {60min, "hace 1 h", 60},
                                           {119min, "hace 1 h", 119},
                                           {120min, "hace 2 h", 120}}) {
        std::optional<InstanteUtc> momento;
        if (c.hace) momento = ahora - *c.hace;
        EXPECT_EQ(_hace_texto(momento, ahora), QString::fromUtf8(c.texto));
        EXPECT_EQ(_minutos_desde(momento, ahora), c.minutos);
    }
    // The same quantity in two notations, decimal comma and decimal point. Zeros are dropped only
    // after the decimal mark: "2.000" becomes "2", but "10" stays "10".
    for (const auto& [valor, coma, punto] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"2.000", "2", "2"}, {"1.500", "1,5", "1.5"}, {"0", "0", "0"}, {"10", "10", "10"}, {"0.125", "0,125", "0.125"}}) {
        EXPECT_EQ(_cantidad_texto(Decimal(valor)), coma) << valor;
        EXPECT_EQ(_formatear_unidades(Decimal(valor)), punto) << valor;
    }
    // Number 0 is the counter and has a title of its own.
    EXPECT_EQ(_titulo_mesa(0), "Mostrador");
    EXPECT_EQ(_titulo_mesa(7), "Mesa 7");
    EXPECT_EQ(_titulo_mesa(7, QString("Ana")), "Mesa 7 · Ana");
}

TEST(TextosMesas, TarjetaDelMapa) {
    const InstanteUtc ahora = std::chrono::sys_days{std::chrono::year{2024} / 3 / 15} + 12h;
    EstadoMesa libre{.numero = 4};
    EXPECT_EQ(mesa_vista(libre, false, 30, ahora),
              (MesaVista{.numero = 4, .etiqueta = "Mesa 4", .total_texto = "$ 0,00", .items_texto = "0 ítems", .hace_texto = ""}));
    EstadoMesa ocupada{.numero = 0,
                       .ocupada = true,
                       .total = Dinero("1234.5"),
                       .cantidad_items = 1,
                       .abierta_en = ahora - 2h,
                       .ultima_actividad_en = ahora - 30min,
                       .total_pagado = Dinero("100"),
                       .mozo = "Ana",
                       .productos = {{.nombre = "Queso", .cantidad = Decimal("1.500"), .codigos = {"Q1"}}}};
    // The table opened 2 h ago but was last touched 30 min ago, and both the text and the alert
    // follow the last activity. The alert limit is inclusive: 30 idle minutes reach a limit of 30.
    const MesaVista m = mesa_vista(ocupada, true, 30, ahora);
    EXPECT_EQ(m, (MesaVista{.numero = 0,
                            .etiqueta = "Mostrador",
                            .ocupada = true,
                            .total_texto = "$ 1.234,50",
                            .items_texto = "1 ítem",
                            .hace_texto = "hace 30 min",
                            .pagado_texto = "$ 100,00",
                            .alerta = true,
                            .a_pagar = true,
                            .mozo = QString("Ana"),
                            .tiene_items_sin_enviar = true,
                            .productos = {{.nombre = "Queso", .cantidad_texto = "1,5", .codigos = {"Q1"}}}}));
    // The same 30 idle minutes fall short of a limit of 31.
    EXPECT_FALSE(mesa_vista(ocupada, true, 31, ahora).alerta);
    // Any count but one takes the plural; the free table above already shows "0 ítems".
    ocupada.cantidad_items = 3;
    EXPECT_EQ(mesa_vista(ocupada, true, 31, ahora).items_texto, "3 ítems");
}

TEST_F(MesasControllerTest, ElMapaMuestraElMostradorYLasMesasAlConstruirse) {
    // No signal is emitted: the constructor alone must fill the map, and it leaves no table
    // selected.
    abrir();
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(vista.pagina_salon()->tarjetas_visibles().size(), 13u);
    EXPECT_FALSE(controlador->mesa_actual());
}

// Opening a table under the waiter rules: the inputs asked, the boxes shown, the waiter the
// order gets and whether the editor opened.
TEST_F(MesasControllerTest, AbrirMesaSegunLasReglasDelMozo) {
    // Each case starts from a free table or from one already opened by a waiter, and states
    // everything the user should see afterwards.
    struct Caso {
        const char* nombre;
        bool exigir;
        bool seleccion;
        int mesa;
        std::optional<std::string> mozo_previo;  // the table's order exists with this waiter
        // Answers to the code prompts, in order; an inner nullopt is a prompt the user cancels.
        std::vector<std::optional<QString>> codigos;
        bool elegir_beto = false;
        std::vector<std::string> esperado_cajas;
        // Three outcomes: nullopt is an order without a waiter, "" is no order at all, and a name
        // is an order held by that waiter.
        std::optional<std::string> esperado_mozo;  // of the order; "" free table
        bool abre;
        int errores = 0;
    };
    // A waiter's code settles both access and ownership. The supervisor's code only grants access,
    // so on a free table the chooser still has to name the waiter, while an occupied table keeps
    // the one it has. With selection enabled no code is asked, and an occupied table opens without
    // choosing again.
    const std::vector<Caso> casos = {
        {"mostrador sin código", true, false, 0, {}, {}, false, {}, std::nullopt, true},
        {"sin exigir", false, false, 5, {}, {}, false, {}, std::nullopt, true},
        {"código de mozo", true, false, 5, {}, {QString("11")}, false, {"Abrir la mesa|Código de mozo:"}, "Ana", true},
        {"código cancelado", true, false, 5, {}, {std::nullopt}, false, {"Abrir la mesa|Código de mozo:"}, "", false},
        {"código errado", true, false, 5, {}, {QString("77")}, false,
         {"Abrir la mesa|Código de mozo:", "Código inválido|Código de mozo o de supervisor incorrecto"}, "", false, 1},
        {"supervisor en mesa libre", true, false, 5, {}, {QString("9999")}, true,
         {"Abrir la mesa|Código de mozo:"}, "Beto", true},
        {"supervisor en mesa ocupada", true, false, 5, "Ana", {QString("9999")}, false,
         {"Ingresar a la mesa|Código de mozo:"}, "Ana", true},
        {"mozo ajeno", true, false, 5, "Ana", {QString("22")}, false,
         {"Ingresar a la mesa|Código de mozo:",
          "Código inválido|Esta mesa la abrió Ana — reingresá con su código o con el de supervisor."},
         "Ana", false, 1},
        {"selección en mesa libre", true, true, 5, {}, {}, true, {}, "Beto", true},
        {"selección cancelada", true, true, 5, {}, {}, false, {}, "", false},
        {"selección en mesa ocupada", true, true, 5, "Ana", {}, false, {}, "Ana", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        con_mesas([&](MesasConfig& m) {
            m.exigir_codigo_mozo = c.exigir;
            m.vincular_mozo_por_seleccion_app = c.seleccion;
        });
        // Created through the service, not the controller, so that no prompt of this setup reaches
        // the recorded boxes.
        if (c.mozo_previo) servicio.abrir_o_traer(c.mesa, admin, *c.mozo_previo == "Ana" ? ana.id : beto.id);
        guion.mostrados.clear();
        for (const auto& codigo : c.codigos) guion.responder_texto(codigo);
        mozo_elegido = c.elegir_beto ? beto.id : std::nullopt;
        sonidos.errores = 0;
        abrir();
        emit vista.mesa_abierta(c.mesa);
        EXPECT_EQ(cajas(), c.esperado_cajas);
        EXPECT_EQ(sonidos.errores, c.errores);
        EXPECT_EQ(controlador->mesa_actual().has_value(), c.abre);
        // The salon and the editor exclude each other, so a refused opening must leave the salon
        // on screen.
        EXPECT_EQ(vista.esta_en_salon(), !c.abre);
        const std::optional<Venta> v = servicio.obtener(c.mesa);
        // Checks the stored order too, because a refused opening must not leave an order behind on
        // a free table.
        if (!c.esperado_mozo) {
            ASSERT_TRUE(v);
            EXPECT_FALSE(v->mozo_id);
        } else if (c.esperado_mozo->empty()) {
            EXPECT_FALSE(v);
        } else {
            ASSERT_TRUE(v);
            EXPECT_EQ(servicio.nombre_mozo(v->mozo_id), *c.esperado_mozo);
            if (c.abre) { EXPECT_EQ(titulo(), _titulo_mesa(c.mesa, QString::fromStdString(*c.esperado_mozo))); }
        }
        // A typed code must never be echoed as the text of a box.
        for (const auto& t : guion.mostrados)
            for (const char* codigo : {"11", "22", "77", "9999"}) EXPECT_NE(t.texto, codigo);
        // Destroyed before the next abrir(), so that two controllers never listen to the same
        // view. Annulling the order then frees the table, since most cases use table 5.
        controlador.reset();
        if (servicio.obtener(c.mesa)) servicio.anular_comanda(c.mesa, "9999", admin);
    }
    // A leftover answer would mean that some case asked for fewer codes than expected.
    EXPECT_TRUE(guion.guion_agotado());
}

TEST_F(MesasControllerTest, SinMozosActivosLaEleccionAvisaYNoAbre) {
    // With the three waiters inactive there is nobody to offer, so the controller must warn before
    // calling the chooser; the empty listados proves that it was not called.
    dar_de_baja(ana);
    dar_de_baja(beto);
    dar_de_baja(carla);
    con_mesas([](MesasConfig& m) {
        m.exigir_codigo_mozo = true;
        m.vincular_mozo_por_seleccion_app = true;
    });
    abrir();
    emit vista.mesa_abierta(2);
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Sin mozos|No hay mozos activos — cargalos en Configuración > Mesas."}));
    EXPECT_FALSE(servicio.obtener(2));
    EXPECT_TRUE(listados.empty());
}

TEST_F(MesasControllerTest, CambiarMozoSinCodigo) {
    abrir();
    emit vista.mesa_abierta(3);
    // Set after the table was opened, so this choice can only affect the change of waiter.
    mozo_elegido = beto.id;
    emit vista.solicitar_cambiar_mozo();
    EXPECT_EQ(listados, (std::vector<std::string>{"Ana", "Beto", "Carla"}));
    EXPECT_EQ(servicio.nombre_mozo(servicio.obtener(3)->mozo_id), "Beto");
    EXPECT_EQ(titulo(), "Mesa 3 · Beto");
    // Codes are not required in this configuration, so the change goes through without a prompt.
    EXPECT_TRUE(guion.mostrados.empty());
}

// Leaving a table has three outcomes, taken in turn here: an empty order is released, one with
// just a note is kept, and one with unsent lines is sent to the kitchen.
TEST_F(MesasControllerTest, VolverAlSalonLiberaLaMesaVaciaYEnviaLoPendiente) {
    con_mesas([](MesasConfig& m) { m.impresion_comanda_automatica = true; });
    abrir();
    emit vista.mesa_abierta(1);
    emit vista.solicitar_volver_al_salon();
    EXPECT_FALSE(servicio.obtener(1));
    EXPECT_TRUE(vista.esta_en_salon());

    emit vista.mesa_abierta(2);
    // The note alone makes the order worth keeping, but it gives the kitchen nothing to print.
    emit vista.solicitar_guardar_nota_mesa("Cumpleaños");
    emit vista.solicitar_volver_al_salon();
    EXPECT_TRUE(servicio.obtener(2));
    EXPECT_TRUE(impresas().empty());

    emit vista.mesa_abierta(3);
    emit vista.buscar_producto("2*café");
    controlador->volver_al_salon();
    EXPECT_EQ(impresas(), (std::vector<std::string>{"pedido: Café 2"}));
    EXPECT_EQ(lineas_de(3), (std::vector<std::string>{"Café x2.000 @250.00 env 2.000"}));
    EXPECT_TRUE(guion.mostrados.empty());
    // The card counts lines, not units: two coffees on one line are "1 ítem".
    EXPECT_EQ(detalle(3).contains("1 ítem"), true);

    // The coffee was already sent, so just the medialuna is pending. A failed printer does not
    // hold the user in the editor: the salon appears anyway, with one box that names the table and
    // the station.
    impresora.fallan = {"Cocina"};
    emit vista.mesa_abierta(3);
    emit vista.buscar_producto("medialuna");
    controlador->volver_al_salon();
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Error de impresión de comanda|No se pudo imprimir la comanda de la mesa 3 en: Cocina. "
                           "Entrá a la mesa y reintentá desde «Enviar comanda»."}));
    EXPECT_EQ(sonidos.errores, 1);
    EXPECT_TRUE(vista.esta_en_salon());
}

TEST_F(MesasControllerTest, EscYF8VacianPrimeroLaBusquedaYF5NoDescarta) {
    abrir();
    emit vista.mesa_abierta(4);
    vista.pagina_comanda()->campo_busqueda()->setText("caf");
    // The first call uses up the typed text and stays in the editor; another call would be needed
    // to leave.
    controlador->volver_al_salon();
    EXPECT_FALSE(vista.esta_en_salon());
    EXPECT_TRUE(vista.texto_busqueda_comanda().isEmpty());
    // Reloading goes to the salon but keeps the empty order, whereas volver_al_salon() would have
    // released it.
    controlador->recargar();
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_TRUE(servicio.obtener(4));
}

// A phone's change reaches the desktop at the next tick; never while a modal dialog is open,
// then at the first tick after it closed; without a change nothing is read again.
TEST_F(MesasControllerTest, LosCambiosDelMozoSeVenEnElTickSiguiente) {
    abrir();
    // A second set of services on the same database plays the part of the phone.
    auto telefono = pila();
    telefono.service.agregar_item(6, cafe, Decimal(1), admin);
    // The tick is called by hand here, so the result does not depend on the timer.
    controlador->_actualizar_desde_web();
    EXPECT_EQ(detalle(6), "libre") << "sin aviso, el mapa no se relee";

    // Raises the revision that the tick compares with the last one it saw.
    cambios_mesas::notificar(base.ruta());
    // A tick skipped because of a dialog must not mark the revision as seen, or the next tick
    // would find nothing new and the change would stay hidden.
    modal = true;
    controlador->_actualizar_desde_web();
    EXPECT_EQ(detalle(6), "libre");
    modal = false;
    controlador->_actualizar_desde_web();
    EXPECT_TRUE(detalle(6).contains("1 ítem")) << detalle(6).toStdString();
    EXPECT_EQ(controlador->revision_web(), cambios_mesas::revision(base.ruta()));

    emit vista.mesa_abierta(6);
    telefono.service.agregar_item(6, medialuna, Decimal(2), admin);
    cambios_mesas::notificar(base.ruta());
    // qWait() keeps the event loop running so that the real timer fires; the extra 100 ms allow
    // for a late tick.
    QTest::qWait(MesasController::PERIODO_MS + 100);
    // An open editor is refreshed in place: the new line appears and the user stays at the table.
    EXPECT_EQ(vista.pagina_comanda()->modelo()->lineas(), 2);
    EXPECT_FALSE(vista.esta_en_salon());
}

// The quantity prefix of the product search: Enter adds the first match, a bare "3*" does
// nothing, a prefix that is not a quantity searches the whole text.
TEST_F(MesasControllerTest, PrefijoDeCantidadEnLaBusqueda) {
    abrir();
    emit vista.mesa_abierta(2);
    struct Caso {
        const char* texto;
        std::vector<std::string> lineas;
        std::vector<std::string> cajas;
    };
    // The cases run in sequence on one order, so each expected list includes what earlier cases
    // added. Zero is not accepted as a quantity, so "0*medialuna" is searched as a whole and not
    // found. The decimal comma works: "1,5*queso" adds 1.500.
    const std::vector<Caso> casos = {
        {"3*café", {"Café x3.000 @250.00"}, {}},
        {"3*", {"Café x3.000 @250.00"}, {}},
        {"x*café", {"Café x3.000 @250.00"}, {"No encontrado|No se encontró un producto para 'x*café'"}},
        {"0*medialuna", {"Café x3.000 @250.00"}, {"No encontrado|No se encontró un producto para '0*medialuna'"}},
        {"1,5*queso", {"Café x3.000 @250.00", "Queso x1.500 @8000.00"}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        guion.mostrados.clear();
        emit vista.buscar_producto(c.texto);
        EXPECT_EQ(lineas_de(2), c.lineas);
        EXPECT_EQ(cajas(), c.cajas);
    }
    // Two searches added something and two found nothing; the bare "3*" makes no sound of either
    // kind.
    EXPECT_EQ(sonidos.cargas, 2);
    EXPECT_EQ(sonidos.errores, 2);

    // Picking a product from the list also honours the prefix still in the field, so "2*med" adds
    // two units although the name is incomplete.
    vista.pagina_comanda()->campo_busqueda()->setText("2*med");
    emit vista.producto_elegido(medialuna);
    EXPECT_EQ(lineas_de(2).back(), "Medialuna x2.000 @125.00");
}

TEST_F(MesasControllerTest, StockInsuficienteAvisaYNoAgrega) {
    // Opened as the cashier instead of the fixture's default administrator.
    abrir(cajero);
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("2*alfajor");
    EXPECT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "Stock insuficiente");
    EXPECT_EQ(sonidos.errores, 1);
    // The refusal must leave the order without a line, not with a reduced quantity.
    EXPECT_TRUE(lineas_de(2).empty());
}

// Lowering a quantity: to exactly what was sent asks nothing; below it asks the supervisor code
// for the difference and prints its annulment; bad texts only sound.
TEST_F(MesasControllerTest, EditarCantidadConAnulacionDeLoEnviado) {
    abrir();
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("2*café");
    emit vista.solicitar_enviar_comanda();
    // Raising the line to 3 leaves 2 sent and 1 pending, the starting point for the steps below.
    emit vista.cantidad_editada(0, "3");
    ASSERT_EQ(lineas_de(2), (std::vector<std::string>{"Café x3.000 @250.00 env 2.000"}));

    // Zero, letters, a negative, an empty text and a 38-digit number are each refused with one
    // error sound, which makes five, and the line does not change.
    for (const char* malo : {"0", "abc", "-1", "", "12345678901234567890123456789012345678"})
        emit vista.cantidad_editada(0, malo);
    EXPECT_EQ(sonidos.errores, 5);
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x3.000 @250.00 env 2.000"}));

    // Going from 3 to 2 removes just the pending unit, so no code is needed.
    emit vista.cantidad_editada(0, "2");
    EXPECT_TRUE(guion.mostrados.empty());
    emit vista.cantidad_editada(0, "3");

    // A cancelled prompt leaves the line as it was. The spaces around the 1 do not matter, since
    // the text still gets as far as the prompt.
    guion.responder_texto(std::nullopt);
    emit vista.cantidad_editada(0, " 1 ");
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x3.000 @250.00 env 2.000"}));

    // A wrong code shows an error box and changes nothing. The next attempt, with the right code,
    // also shows that "1,0" is read as 1.
    guion.responder_texto(QString("1234"));
    emit vista.cantidad_editada(0, "1");
    guion.responder_texto(QString("9999"));
    emit vista.cantidad_editada(0, "1,0");
    // Going from 3 to 1 removes two units, but just one of them had been sent (2 - 1), so the
    // prompt speaks of 1. Three attempts give three prompts, plus one error box after the wrong
    // code.
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Anular unidades enviadas|Vas a quitar 1 de Café que ya se mandaron a la comandera. Código de supervisor:",
                           "Anular unidades enviadas|Vas a quitar 1 de Café que ya se mandaron a la comandera. Código de supervisor:",
                           "Código inválido|Código de supervisor incorrecto",
                           "Anular unidades enviadas|Vas a quitar 1 de Café que ya se mandaron a la comandera. Código de supervisor:"}));
    // The sent amount falls together with the quantity, so nothing is left pending and nothing
    // would be printed again.
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x1.000 @250.00 env 1.000"}));
    EXPECT_EQ(impresas(), (std::vector<std::string>{"pedido: Café 2", "anulacion: Café 1"}));
    for (const auto& m : guion.mostrados) EXPECT_TRUE(m.titulo != "Anular unidades enviadas" || m.tipo == Tipo::TEXTO);
}

TEST_F(MesasControllerTest, QuitarLineas) {
    abrir();
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("café");
    emit vista.buscar_producto("medialuna");
    emit vista.solicitar_enviar_comanda();
    emit vista.buscar_producto("queso");
    // Drops the first order's ticket, so that the check below sees the annulment alone.
    impresora.olvidar();

    guion.responder_pregunta(false);
    emit vista.solicitar_quitar_item(2);
    guion.responder_pregunta(true);
    emit vista.solicitar_quitar_item(2);
    EXPECT_EQ(lineas_de(2).size(), 2u);

    guion.responder_texto(QString("1111"));
    emit vista.solicitar_quitar_item(1);
    guion.responder_texto(QString("9999"));
    emit vista.solicitar_quitar_item(1);
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x1.000 @250.00 env 1.000"}));
    EXPECT_EQ(impresas(), (std::vector<std::string>{"anulacion: Medialuna 1"}));
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Quitar línea|¿Quitar esta línea de la comanda?",
                                                 "Quitar línea|¿Quitar esta línea de la comanda?",
                                                 "Anular ítem enviado|Este ítem ya se mandó a la comandera. Código de supervisor:",
                                                 "Código inválido|Código de supervisor incorrecto.",
                                                 "Anular ítem enviado|Este ítem ya se mandó a la comandera. Código de supervisor:"}));
    // A line index beyond the order is ignored: no sixth box appears.
    emit vista.solicitar_quitar_item(9);
    EXPECT_EQ(guion.mostrados.size(), 5u);
}

TEST_F(MesasControllerTest, EnviarReimprimirYReintentar) {
    abrir();
    emit vista.mesa_abierta(2);
    // With nothing sent yet the controller says so before asking for a code, and sending an order
    // without pending lines is likewise only a notice.
    emit vista.solicitar_reimprimir_comandas();
    controlador->enviar_comanda();
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Reimprimir comandas|Esta mesa todavía no envió ninguna comanda.",
                                                 "Enviar comanda|No hay ítems pendientes de enviar."}));
    guion.mostrados.clear();

    emit vista.buscar_producto("café");
    impresora.fallan = {"Cocina"};
    // Unlike volver_al_salon(), this action stays in the editor when printing fails, so the user
    // can retry from the notice on the page.
    emit vista.solicitar_enviar_y_volver();
    EXPECT_FALSE(vista.esta_en_salon());
    EXPECT_EQ(sonidos.errores, 1);
    EXPECT_TRUE(vista.pagina_comanda()->aviso_error_comanda()->text().contains("Cocina"));

    impresora.fallan.clear();
    // The retry prints the ticket that failed: the line becomes sent and the table has no failed
    // tickets left.
    emit vista.solicitar_reintentar_comandas();
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x1.000 @250.00 env 1.000"}));
    EXPECT_TRUE(motor.comandas_en_error(2).empty());

    // Reprinting needs the supervisor's code even though the order does not change.
    guion.responder_texto(QString("9999"));
    emit vista.solicitar_reimprimir_comandas();
    EXPECT_EQ(impresas().back(), "reimpresion: Café 1");
    // The boxes were cleared before the failure, so a single prompt here also proves that neither
    // the failed print nor the retry opened a box.
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Reimprimir comandas|Código de supervisor:"}));

    emit vista.buscar_producto("medialuna");
    emit vista.solicitar_enviar_y_volver();
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(impresas().back(), "pedido: Medialuna 1");
}

TEST_F(MesasControllerTest, NotasDeMesaYDeLinea) {
    abrir();
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("café");
    // One character over the limit of 500; the note is rejected with a box.
    emit vista.solicitar_guardar_nota_mesa(QString(501, 'x'));
    EXPECT_EQ(cajas(), (std::vector<std::string>{"Nota de la mesa|La nota de la mesa puede tener hasta 500 caracteres"}));
    // Surrounding spaces are trimmed before storing, and an empty text removes the note instead of
    // storing a blank one.
    emit vista.solicitar_guardar_nota_mesa("  Ventana  ");
    EXPECT_EQ(servicio.obtener(2)->nota_mesa, "Ventana");
    emit vista.solicitar_guardar_nota_mesa("");
    EXPECT_FALSE(servicio.obtener(2)->nota_mesa);

    guion.mostrados.clear();
    guion.responder_texto(QString(" sin azúcar "));
    emit vista.solicitar_editar_nota(0);
    // Cancelling must keep the existing note, unlike confirming an empty text for the table's
    // note.
    guion.responder_texto(std::nullopt);
    emit vista.solicitar_editar_nota(0);
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Café x1.000 @250.00 nota:sin azúcar"}));
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[1].texto, "Nota para «Café» (ej. sin sal, bien cocida):");
    // The second prompt starts from the stored note, already trimmed, so the user edits it instead
    // of retyping it.
    EXPECT_EQ(guion.mostrados[1].extra, "sin azúcar");
}

TEST_F(MesasControllerTest, InclusionEnMenuYResumen) {
    abrir();
    emit vista.mesa_abierta(2);
    // -1 means that no line is selected, and it gets a hint instead of a change.
    emit vista.solicitar_alternar_incluido(-1);
    emit vista.buscar_producto("menú ejecutivo");
    // With a menu already in the order, the coffee comes in as included; the toggle below then
    // turns it into a normally charged line.
    emit vista.buscar_producto("café");
    EXPECT_EQ(lineas_de(2), (std::vector<std::string>{"Menú ejecutivo x1.000 @5000.00", "Café x1.000 @250.00 incl"}));
    emit vista.solicitar_alternar_incluido(1);
    EXPECT_EQ(lineas_de(2).back(), "Café x1.000 @250.00");
    // The menu line itself cannot be included in a menu, so this ends in a warning.
    emit vista.solicitar_alternar_incluido(0);
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(cajas()[0], "Menú por persona|Seleccioná primero una línea de la comanda.");
    EXPECT_EQ(guion.mostrados[1].titulo, "Menú por persona");
    EXPECT_EQ(guion.mostrados[1].tipo, Tipo::ADVERTENCIA);
}

TEST_F(MesasControllerTest, ElEditorMuestraClienteTotalYContador) {
    abrir();
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("2*café");
    emit vista.buscar_producto("1,5*queso");
    auto* pagina = vista.pagina_comanda();
    // The counter adds units across lines, 2 + 1.5 = 3.5, and shows them with a decimal point.
    EXPECT_EQ(pagina->contador_items()->text().contains("3.5"), true) << pagina->contador_items()->text().toStdString();
    // 2 x 250 + 1.5 x 8000 = 500 + 12000 = 12500, in the local format with a decimal comma.
    EXPECT_TRUE(pagina->etiqueta_total()->text().contains("$ 12.500,00")) << pagina->etiqueta_total()->text().toStdString();
    EXPECT_EQ(pagina->etiqueta_cliente()->text(), "Consumidor Final");
    EXPECT_EQ(pagina->modelo()->lineas(), 2);
}

TEST_F(MesasControllerTest, LaCantidadDeUnaLineaSinCerosDeMasSalvoEnUnPesable) {
    abrir();
    emit vista.mesa_abierta(2);
    emit vista.buscar_producto("café");
    emit vista.buscar_producto("2*medialuna");
    emit vista.buscar_producto("1,25*queso");
    const CarritoComandaModelo* modelo = vista.pagina_comanda()->modelo();
    // Items sold by the unit lose their decimals, while the cheese, sold by weight, keeps all
    // three: 1,25 is shown as "1.250".
    const char* const esperadas[] = {"1", "2", "1.250"};  // in the order's order
    ASSERT_EQ(modelo->lineas(), 3);
    for (int linea = 0; linea < 3; ++linea) {
        SCOPED_TRACE(linea);
        // The row is asked of the model, because a line's position in the order need not equal its
        // row in the table.
        const QModelIndex celda = modelo->index(modelo->fila_de_linea(linea), CarritoComandaModelo::COL_CANTIDAD);
        EXPECT_EQ(modelo->data(celda).toString(), QString::fromLatin1(esperadas[linea]));
    }
}

}  // namespace
}  // namespace varnel
