/*
 * Tests the tables screen as a whole: the map of tables, the order page of one table, and the
 * focus and signals that link them. mostrar_salon and abrir_comanda switch between the two pages,
 * and each test calls them in turn to see what is reset, what gets the focus and which requests
 * are let through. The view only emits requests, which the tests catch with QSignalSpy. The window
 * is really shown and activated, because the focus checks depend on it.
 */
#include "ui/views/mesas/mesas_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "ui/resources/tema.h"
#include "ui/views/mesas/mesas_de_prueba.h"
#include "ui/views/mesas/pagina_salon.h"
#include "ui/views/mesas/tarjeta_mesa.h"

namespace varnel {
namespace {

using pruebas::mesa_ocupada;
using pruebas::salon_libre;

class MesasViewTest : public ::testing::Test {
protected:
    MesasViewTest() : vista(QStringLiteral("azul"), nullptr, TiemposMesas{&std::chrono::steady_clock::now, 2}) {
        vista.resize(1366, 768);
        vista.show();
        // hasFocus() is true only inside the active window, and the short wait lets the activation
        // events be processed.
        QApplication::setActiveWindow(&vista);
        QTest::qWait(5);
    }

    QLineEdit* numero() const { return vista.pagina_salon()->campo_numero(); }
    QLineEdit* busqueda() const { return vista.pagina_comanda()->campo_busqueda(); }

    MesasView vista;
};

TEST_F(MesasViewTest, ElMapaPrimeroConElColorDelTemaYElFocoEnElNumero) {
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(vista.color_primario(), obtener_tema(QStringLiteral("azul")).primario);
    auto mesas = salon_libre(12);
    // The counter takes index 0, so index 3 is table 3.
    mesas[3] = mesa_ocupada(3);
    numero()->setText(QStringLiteral("3"));
    vista.mostrar_salon(mesas);
    EXPECT_TRUE(numero()->hasFocus());
    // The typed number survives the load and ends up selected, so the next key replaces it.
    EXPECT_EQ(numero()->selectedText(), QStringLiteral("3"));

    // A reload while a card has the focus gives it back to the number field.
    numero()->clear();
    vista.pagina_salon()->tarjeta(5)->setFocus();
    // Confirms that the focus really left the number field, otherwise the check after the reload
    // would prove nothing.
    ASSERT_TRUE(vista.pagina_salon()->tarjeta(5)->hasFocus());
    vista.mostrar_salon(mesas);
    EXPECT_TRUE(numero()->hasFocus());
    EXPECT_TRUE(vista.pagina_salon()->tarjeta(0)->styleSheet().contains(vista.color_primario()));

    QSignalSpy abierta(&vista, &MesasView::mesa_abierta);
    // Enter on a card and a click on it do the same, for the occupied table 3 and the free table 7
    // alike. The signal carries the table number.
    QTest::keyClick(vista.pagina_salon()->tarjeta(3), Qt::Key_Return);
    QTest::mouseClick(vista.pagina_salon()->tarjeta(7), Qt::LeftButton);
    ASSERT_EQ(abierta.count(), 2);
    EXPECT_EQ(abierta.at(0).at(0).toInt(), 3);
    EXPECT_EQ(abierta.at(1).at(0).toInt(), 7);
}

TEST_F(MesasViewTest, AbrirComandaYVolver) {
    vista.mostrar_salon(salon_libre(12));
    // Leaves traces of an earlier order everywhere: a number, pending items, a counter, a lock and
    // a search text. abrir_comanda must clear them all, or the next table would open with the
    // state of the last one.
    numero()->setText(QStringLiteral("1"));
    vista.actualizar_pendientes_comanda(3);
    vista.establecer_contador_items(QStringLiteral("4"));
    vista.set_bloqueo(QStringLiteral("cerrada"));
    busqueda()->setText(QStringLiteral("resto"));

    vista.abrir_comanda(QStringLiteral("Mesa 1 · Ana"));
    EXPECT_FALSE(vista.esta_en_salon());
    EXPECT_TRUE(numero()->text().isEmpty());
    _PaginaComanda* c = vista.pagina_comanda();
    EXPECT_EQ(c->etiqueta_titulo()->text(), QStringLiteral("Mesa 1 · Ana"));
    EXPECT_TRUE(c->etiqueta_pendientes()->isHidden());
    EXPECT_TRUE(c->contador_items()->isHidden());
    EXPECT_FALSE(c->bloqueada());
    EXPECT_TRUE(busqueda()->text().isEmpty());
    EXPECT_TRUE(busqueda()->hasFocus());
    vista.establecer_titulo_comanda(QStringLiteral("Mesa 2"));
    EXPECT_EQ(c->etiqueta_titulo()->text(), QStringLiteral("Mesa 2"));

    // F2 on each page.
    vista.pagina_comanda()->boton_cobrar()->setFocus();
    vista.enfocar_busqueda();
    EXPECT_TRUE(busqueda()->hasFocus());

    QSignalSpy volver(&vista, &MesasView::solicitar_volver_al_salon);
    QTest::mouseClick(c->boton_volver(), Qt::LeftButton);
    EXPECT_EQ(volver.count(), 1);

    vista.actualizar_pendientes_comanda(2);
    // The blinking must be running here for its stop after mostrar_salon to mean anything.
    ASSERT_TRUE(c->parpadeo_pendientes()->activo());
    vista.mostrar_salon(salon_libre(12));
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_FALSE(c->parpadeo_pendientes()->activo());
    EXPECT_TRUE(numero()->hasFocus());
    vista.pagina_salon()->tarjeta(2)->setFocus();
    // The same call now goes to the number field, because the map is the page on show.
    vista.enfocar_busqueda();
    EXPECT_TRUE(numero()->hasFocus());
}

TEST_F(MesasViewTest, LasOperacionesDeLineaSoloObranEnLaComanda) {
    QSignalSpy quitar(&vista, &MesasView::solicitar_quitar_item);
    QSignalSpy nota(&vista, &MesasView::solicitar_editar_nota);
    QSignalSpy descuento(&vista, &MesasView::solicitar_descuento_linea);
    vista.abrir_comanda(QStringLiteral("Mesa 1"));
    vista.refrescar_carrito({{QStringLiteral("1"), QStringLiteral("A")}, {QStringLiteral("1"), QStringLiteral("B")}},
                            QStringLiteral("$ 0,00"));
    vista.pagina_comanda()->tabla()->selectRow(1);
    busqueda()->setText(QStringLiteral("agua"));
    EXPECT_TRUE(vista.buscador_comanda_tiene_contenido());
    EXPECT_EQ(vista.texto_busqueda_comanda(), QStringLiteral("agua"));

    vista.mostrar_salon(salon_libre(2));
    // Selects a row on the hidden order page, so the absence of signals comes from the page on
    // show and not from a missing selection.
    vista.pagina_comanda()->tabla()->selectRow(1);
    vista.quitar_item_seleccionado();
    vista.editar_nota_seleccionada();
    vista.descuento_linea_seleccionada();
    EXPECT_EQ(quitar.count() + nota.count() + descuento.count(), 0);
    // The text typed above no longer counts once the map is shown.
    EXPECT_FALSE(vista.buscador_comanda_tiene_contenido());

    vista.abrir_comanda(QStringLiteral("Mesa 1"));
    vista.pagina_comanda()->tabla()->selectRow(1);
    vista.quitar_item_seleccionado();
    vista.editar_nota_seleccionada();
    vista.descuento_linea_seleccionada();
    // Stops the test before at(0) would read from an empty spy.
    ASSERT_EQ(quitar.count(), 1);
    EXPECT_EQ(quitar.at(0).at(0).toInt(), 0);
    EXPECT_EQ(nota.at(0).at(0).toInt(), 0);
    EXPECT_EQ(descuento.at(0).at(0).toInt(), 0);
}

TEST_F(MesasViewTest, SenalesDeLosBotonesDeLaComanda) {
    vista.abrir_comanda(QStringLiteral("Mesa 1"));
    // A click on a disabled or hidden button may emit nothing, so the page first receives a line,
    // a summary, a promotion and a printing error to bring its buttons into play.
    vista.refrescar_carrito({{QStringLiteral("1"), QStringLiteral("A")}}, QStringLiteral("$ 10,00"));
    vista.establecer_resumen_menu(ResumenMenuMesa{"1", "$ 10,00", "$ 10,00", "$ 0,00", false});
    vista.establecer_promociones(1, std::nullopt);
    vista.mostrar_error_comanda({QStringLiteral("Cocina")});
    _PaginaComanda* c = vista.pagina_comanda();
    // These signals take no arguments, so one member pointer type fits them all. The one that
    // carries an int is checked on its own after the loop.
    const std::pair<QPushButton*, void (MesasView::*)()> botones[] = {
        {c->boton_cobrar(), &MesasView::solicitar_cobrar},
        {c->boton_dividir(), &MesasView::solicitar_dividir},
        {c->boton_anular(), &MesasView::solicitar_anular},
        {c->boton_cerrar(), &MesasView::solicitar_cerrar_mesa},
        {c->boton_promociones(), &MesasView::solicitar_ver_promociones},
        {c->boton_descuento(), &MesasView::solicitar_descuento},
        {c->boton_enviar(), &MesasView::solicitar_enviar_comanda},
        {c->boton_reintentar(), &MesasView::solicitar_reintentar_comandas},
        {c->boton_reimprimir(), &MesasView::solicitar_reimprimir_comandas},
        {c->boton_cambiar_cliente(), &MesasView::solicitar_cambiar_cliente},
        {c->boton_cambiar_mozo(), &MesasView::solicitar_cambiar_mozo},
        {c->boton_trasladar(), &MesasView::solicitar_trasladar_mesa},
    };
    for (const auto& [boton, senal] : botones) {
        SCOPED_TRACE(boton->text().toStdString());
        // A new spy for each button starts its count at 0.
        QSignalSpy espia(&vista, senal);
        QTest::mouseClick(boton, Qt::LeftButton);
        EXPECT_EQ(espia.count(), 1);
    }
    QSignalSpy incluido(&vista, &MesasView::solicitar_alternar_incluido);
    QTest::mouseClick(c->boton_incluido(), Qt::LeftButton);
    ASSERT_EQ(incluido.count(), 1);
    // The test has selected no row, and the signal carries -1.
    EXPECT_EQ(incluido.at(0).at(0).toInt(), -1);
    // The reopen button is tried with the table locked, and the lock is lifted again before the
    // Enter keys below.
    vista.set_bloqueo(QStringLiteral("cerrada"));
    QSignalSpy reabrir(&vista, &MesasView::solicitar_reabrir_mesa);
    QTest::mouseClick(c->boton_reabrir(), Qt::LeftButton);
    EXPECT_EQ(reabrir.count(), 1);

    // A double Enter on the page.
    vista.set_bloqueo(QString());
    QSignalSpy doble(&vista, &MesasView::solicitar_enviar_y_volver);
    QTest::keyClick(busqueda(), Qt::Key_Return);
    // The two presses together give one request, not one each.
    QTest::keyClick(busqueda(), Qt::Key_Return);
    EXPECT_EQ(doble.count(), 1);
}

TEST_F(MesasViewTest, AlVolverALaPantallaElFocoVaALaPaginaMostrada) {
    vista.mostrar_salon(salon_libre(3));
    // Hiding and showing stands for leaving the screen and coming back. The window has to be
    // activated again before the focus can be checked.
    vista.hide();
    vista.show();
    QApplication::setActiveWindow(&vista);
    QTest::qWait(5);
    EXPECT_TRUE(numero()->hasFocus());
    vista.abrir_comanda(QStringLiteral("Mesa 1"));
    // Puts the focus on another widget, so finding it in the search field afterwards shows that
    // the return moved it there.
    vista.pagina_comanda()->boton_cobrar()->setFocus();
    vista.hide();
    vista.show();
    QApplication::setActiveWindow(&vista);
    QTest::qWait(5);
    EXPECT_FALSE(vista.esta_en_salon());
    EXPECT_TRUE(busqueda()->hasFocus());
}

}  // namespace
}  // namespace varnel
