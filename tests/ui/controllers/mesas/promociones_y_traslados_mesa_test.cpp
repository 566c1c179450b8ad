#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "ui/controllers/mesas/mesas_controller_fixture.h"
#include "ui/views/mesas/trasladar_mesa_dialog.h"
#include "ui/views/ventas/descuento_general_dialog.h"
#include "ui/views/ventas/promociones_venta_dialog.h"

namespace varnel {
namespace {

using pruebas::MesasControllerTest;

class PromocionesMesaTest : public MesasControllerTest {
protected:
    PromocionesMesaTest() {
        // Caps that leave room: 100 % for products, users and customers unless a test lowers one.
        ctx->ejecutar_script("UPDATE productos SET tope_descuento = 100; UPDATE usuarios SET tope_descuento = 100;"
                             " UPDATE clientes SET tope_descuento = 100;");
        ctx->commit();
        cafe = *escritorio.productos.obtener_por_id(*cafe.id);
        medialuna = *escritorio.productos.obtener_por_id(*medialuna.id);
        abrir_caja();
    }
    void cargar(int mesa, std::initializer_list<const char*> busquedas) {
        emit vista.mesa_abierta(mesa);
        for (const char* b : busquedas) emit vista.buscar_producto(QString::fromUtf8(b));
    }
    std::string promocion_aplicada() const {
        return vista.pagina_comanda()->etiqueta_promocion_aplicada()->text().toStdString();
    }
    QString boton_promociones() const {
        QPushButton* b = vista.pagina_comanda()->boton_promociones();
        return b->isHidden() ? QString("oculto") : b->text();
    }
    Dinero descuento(int mesa) { return servicio.obtener(mesa)->descuento; }
    std::vector<std::string> titulos;  // of the destination dialogs
    // The promotions dialog asks for `accion` on the row of `nombre`.
    void en_promociones(const QString& accion, const QString& nombre) {
        controlador->ejecutar_promociones = [accion, nombre](PromocionesVentaDialog& d) {
            for (int r = 0; r < d.tabla()->rowCount(); ++r)
                if (d.tabla()->item(r, 0)->text() == nombre) d.tabla()->selectRow(r);
            (accion == "usar" ? d.boton_usar() : d.boton_excluir())->click();
            return d.result() == QDialog::Accepted;
        };
        emit vista.solicitar_ver_promociones();
    }
};

// Promotions bound to an active method show while loading, one bound only to an inactive
// method never does; a hand choice gives way when its line goes; an exclusion without a code
// asks Yes/No and is recorded with the sale.
TEST_F(PromocionesMesaTest, EleccionAManoExclusionYRegistroEnElCobro) {
    ctx->ejecutar_script("UPDATE formas_pago SET activa = 0 WHERE nombre = 'Tarjeta';");
    ctx->commit();
    promocion("Contado", 10, {forma("Efectivo")});
    promocion("Solo tarjeta", 30, {forma("Tarjeta")});
    Promocion medialunas = promocion("Medialunas", 20);
    medialunas.productos_incluidos_ids = {*medialuna.id};
    escritorio.promociones.guardar(medialunas);
    ctx->commit();
    con(&AppConfig::apariencia, [](AparienciaConfig& a) { a.exigir_codigo_supervisor_quitar_promo = false; });
    abrir();

    cargar(1, {"2*café", "medialuna"});
    EXPECT_EQ(promocion_aplicada(), "Promo Contado -$ 62,50");
    EXPECT_EQ(boton_promociones(), "🏷️ Promociones (2)");
    EXPECT_EQ(descuento(1), Dinero("62.50"));

    guion.responder_texto(QString("9999"));
    en_promociones("usar", "Medialunas");
    EXPECT_EQ(promocion_aplicada(), "Promo Medialunas -$ 25,00");
    EXPECT_EQ(descuento(1), Dinero("25.00"));
    EXPECT_TRUE(controlador->promos().at(1).manual);

    guion.responder_pregunta(true);
    emit vista.solicitar_quitar_item(1);  // the medialuna
    EXPECT_EQ(promocion_aplicada(), "Promo Contado -$ 50,00");
    EXPECT_FALSE(controlador->promos().at(1).manual);

    guion.responder_pregunta(true);
    en_promociones("excluir", "Contado");
    EXPECT_EQ(boton_promociones(), "oculto");
    EXPECT_TRUE(vista.pagina_comanda()->etiqueta_promocion_aplicada()->isHidden());
    EXPECT_EQ(descuento(1), Dinero("0.00"));

    controlador->ejecutar_cobro = [](CobroDialog& d) {
        pagar(d, "Efectivo", "500");
        return true;
    };
    con(&AppConfig::ticket, [](TicketConfig& t) { t.modo_impresion = "no_imprimir"; });
    controlador->confirmar_cobro();
    EXPECT_EQ(filas("SELECT nombre_promocion || '|' || excluida || '|' || IFNULL(motivo, '-') FROM venta_promociones"),
              std::vector<std::string>{"Contado|1|Quitada sin código"});
    EXPECT_EQ(ultima_venta(1), "confirmada 500.00");
    EXPECT_TRUE(guion.guion_agotado());
}

// Manual discounts on the total and on a line within the caps, with their notices; with a
// payment made neither can change; without any supervisor code the hand change is refused.
TEST_F(PromocionesMesaTest, DescuentosManualesDentroDeLosTopes) {
    promocion("General", 5);
    promocion("Otra", 3);
    admin.tope_descuento = Decimal(5);
    std::vector<std::string> avisos;
    const auto construir = [&] {
        abrir();
        controlador->mostrar_aviso = [&](const QString& t) { avisos.push_back(t.toStdString()); };
    };
    construir();
    const auto descuento_general = [this](bool monto, const char* valor) {
        controlador->ejecutar_descuento_general = [monto, valor](DescuentoGeneralDialog& d) {
            d.combo_tipo()->setCurrentIndex(monto ? 1 : 0);
            (monto ? d.campo_monto() : d.campo_porcentaje())->setText(valor);
            return true;
        };
        controlador->aplicar_descuento_manual();
    };

    cargar(2, {"2*café"});
    EXPECT_EQ(promocion_aplicada(), "Promo General -$ 25,00");
    descuento_general(false, "10");
    EXPECT_EQ(promocion_aplicada(), "Descuento manual -5% (-$ 25,00)");
    EXPECT_EQ(boton_promociones(), "oculto");
    EXPECT_EQ(avisos, std::vector<std::string>{
                          "Descuento recortado a 5% por el tope de el usuario 'Nombre de admin' (se pidió 10%)."});
    // The cut percent is applied again on the new subtotal of a new line.
    emit vista.buscar_producto("medialuna");
    EXPECT_EQ(descuento(2), Dinero("31.25"));

    // 0 ends the manual discount and the promotion comes back.
    descuento_general(false, "0");
    EXPECT_EQ(promocion_aplicada(), "Promo General -$ 31,25");

    // With a wider cap (a new session: fresh promotion states), an amount above the subtotal is
    // refused; an accepted one is cut to the subtotal when a
    // line goes.
    admin.tope_descuento = Decimal(100);
    construir();
    emit vista.mesa_abierta(2);
    guion.mostrados.clear();
    descuento_general(true, "700");
    EXPECT_EQ(cajas(), std::vector<std::string>{"Descuento inválido|El descuento no puede superar el total del comprobante"});
    descuento_general(true, "600");
    EXPECT_EQ(promocion_aplicada(), "Descuento manual -$ 600,00");
    guion.responder_pregunta(true);
    emit vista.solicitar_quitar_item(0);  // the coffees
    EXPECT_EQ(descuento(2), Dinero("125.00"));
    EXPECT_EQ(promocion_aplicada(), "Descuento manual -$ 125,00");

    // A line discount within its cap.
    controlador->pedir_descuento_linea = [](const QString& titulo, const QString& etiqueta, const Decimal&) {
        EXPECT_EQ(titulo, "Descuento de línea");
        EXPECT_EQ(etiqueta, "Descuento (%) para Medialuna — 0 lo quita:");
        return std::optional<Decimal>(Decimal(20));
    };
    ctx->preparar("UPDATE productos SET tope_descuento = 15 WHERE id = ?").vincular_todos(*medialuna.id).ejecutar();
    ctx->commit();
    avisos.clear();
    emit vista.solicitar_descuento_linea(0);
    EXPECT_EQ(servicio.obtener(2)->items[0].descuento_pct, Decimal(15));
    EXPECT_EQ(avisos, std::vector<std::string>{"Descuento recortado a 15% por el tope de el producto 'Medialuna' (se pidió 20%)."});
    guion.mostrados.clear();
    emit vista.solicitar_descuento_linea(-1);

    // With a partial payment neither discount changes.
    servicio.cobrar_parcial(2, Pago{.forma_pago_id = forma("Efectivo"), .monto = Dinero("10")}, admin);
    controlador->aplicar_descuento_manual();
    emit vista.solicitar_descuento_linea(0);
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Descuento de línea|Seleccioná primero una línea de la comanda.",
                           "Descuento|La cuenta ya tiene pagos cargados: no se le puede cambiar el descuento.",
                           "Descuento de línea|La cuenta ya tiene pagos cargados: no se le puede cambiar el descuento."}));

    // No supervisor code anywhere: the hand change is refused.
    ctx->ejecutar_script("UPDATE usuarios SET codigo_supervisor_hash = NULL;");
    ctx->commit();
    controlador->recargar();
    cargar(3, {"café"});
    guion.mostrados.clear();
    guion.responder_texto(QString("9999"));
    en_promociones("usar", "Otra");
    EXPECT_EQ(cajas(), (std::vector<std::string>{
                           "Cambiar promoción|Código de supervisor:",
                           "Sin código configurado|No hay ningún usuario con código de supervisor configurado — cargalo en "
                           "Usuarios."}));
}

// The destination dialog: every table but the origin and those waiting for payment, the
// number search, and an empty list that cannot be accepted.
TEST_F(PromocionesMesaTest, DialogoDeDestino) {
    std::vector<EstadoMesa> estados;
    for (int n = 0; n <= 21; ++n) estados.push_back(EstadoMesa{.numero = n, .ocupada = n == 4 || n == 5});
    estados[5].cerrada = true;
    estados[6].total_pagado = Dinero("10");
    TrasladarMesaDialog d(3, estados);
    EXPECT_EQ(d.windowTitle(), "Trasladar Mesa 3 a…");
    EXPECT_EQ(d.etiqueta_ayuda()->text(), "Elegí la mesa destino. Si está ocupada, los ítems trasladados se unifican con "
                                          "los que ya tiene (quedan marcados como «de Mesa 3»).");
    EXPECT_EQ(d.busqueda()->placeholderText(), "Nº de mesa…");
    ASSERT_EQ(d.lista()->count(), 19);
    EXPECT_EQ(d.lista()->item(0)->text(), "Mostrador — Libre");
    EXPECT_EQ(d.lista()->item(3)->text(), "Mesa 4 — Ocupada — se unifica");
    EXPECT_EQ(d.lista()->item(4)->text(), "Mesa 7 — Libre");
    EXPECT_EQ(d.lista()->currentRow(), 0);

    d.busqueda()->setText("1");
    QStringList vistas;
    for (int i = 0; i < d.lista()->count(); ++i) vistas << d.lista()->item(i)->text().section(' ', 0, 1);
    EXPECT_EQ(vistas.join(","), "Mesa 1,Mesa 10,Mesa 11,Mesa 12,Mesa 13,Mesa 14,Mesa 15,Mesa 16,Mesa 17,Mesa 18,"
                                "Mesa 19,Mesa 21");
    d.busqueda()->setText("0");
    EXPECT_EQ(d.lista()->count(), 3);  // the counter, 10 and 20
    d.busqueda()->setText("99");
    d.boton_trasladar()->click();
    EXPECT_FALSE(d.mesa_destino());
    EXPECT_EQ(d.result(), 0);
    d.busqueda()->clear();
    EXPECT_EQ(d.lista()->count(), 19);
    d.lista()->setCurrentRow(3);
    d.boton_trasladar()->click();
    EXPECT_EQ(d.mesa_destino(), 4);
    EXPECT_TRUE(d.es_unificacion());

    TrasladarMesaDialog de_linea(0, estados, QString("2 × Café"));
    EXPECT_EQ(de_linea.windowTitle(), "Trasladar 2 × Café a…");
    EXPECT_TRUE(de_linea.etiqueta_ayuda()->text().contains("el ítem se suma a los que ya tiene (quedan marcados como "
                                                           "«de Mostrador»)"));
}

// Whole-table and one-line moves: to a free table and merged into an occupied one, part of a
// line with what was sent travelling first, a weighed line whole, and the only line.
TEST_F(PromocionesMesaTest, TrasladosDeMesaYDeLinea) {
    servicio.abrir_o_traer(1, admin, ana.id);
    abrir();
    const auto elegir = [this](int destino) {
        controlador->ejecutar_traslado = [this, destino](TrasladarMesaDialog& d) {
            titulos.push_back(d.windowTitle().toStdString());
            d.busqueda()->setText(QString::number(destino));
            for (int i = 0; i < d.lista()->count(); ++i)
                if (d.visibles()[static_cast<std::size_t>(i)].numero == destino) d.lista()->setCurrentRow(i);
            d.boton_trasladar()->click();
            return d.result() == QDialog::Accepted;
        };
    };

    cargar(1, {"café"});
    elegir(7);
    emit vista.solicitar_trasladar_mesa();
    EXPECT_EQ(cajas(), std::vector<std::string>{"Mesa trasladada|Mesa 7 lista."});
    EXPECT_EQ(controlador->mesa_actual(), 7);
    EXPECT_EQ(titulo(), "Mesa 7 · Ana");
    EXPECT_FALSE(servicio.obtener(1));
    EXPECT_EQ(servicio.nombre_mozo(servicio.obtener(7)->mozo_id), "Ana");

    controlador->recargar();
    cargar(4, {"medialuna"});
    guion.mostrados.clear();
    elegir(7);
    emit vista.solicitar_trasladar_mesa();
    EXPECT_EQ(cajas(), std::vector<std::string>{"Mesa trasladada|Se unificó con lo que ya tenía Mesa 7."});
    EXPECT_EQ(lineas_de(7), (std::vector<std::string>{"Café x1.000 @250.00 de 1", "Medialuna x1.000 @125.00 de 4"}));

    // 1 of 3 units, 2 of them sent: the moved line takes 1 sent unit.
    controlador->recargar();
    cargar(2, {"3*café"});
    cambiar_comanda(2, [](Venta& v) { v.items[0].cantidad_enviada = Decimal(2); });
    guion.mostrados.clear();
    std::vector<std::string> pedidas;
    controlador->pedir_unidades = [&](const QString& titulo, const QString& etiqueta, int maximo) {
        pedidas.push_back(titulo.toStdString() + "|" + etiqueta.toStdString() + "|" + std::to_string(maximo));
        return std::optional<int>(1);
    };
    EXPECT_EQ(lineas_de(2), std::vector<std::string>{"Café x3.000 @250.00 env 2.000"});
    elegir(9);
    titulos.clear();
    emit vista.solicitar_trasladar_item(0);
    EXPECT_EQ(pedidas, std::vector<std::string>{"Trasladar ítem|¿Cuántas unidades de «Café» trasladar?|3"});
    EXPECT_EQ(titulos, std::vector<std::string>{"Trasladar 1 × Café a…"});
    EXPECT_EQ(lineas_de(2), std::vector<std::string>{"Café x2.000 @250.00 env 1.000"});
    EXPECT_EQ(lineas_de(9), std::vector<std::string>{"Café x1.000 @250.00 env 1.000 de 2"});
    EXPECT_EQ(controlador->mesa_actual(), 2);

    // A weighed line moves whole without the question; the only line frees the table.
    controlador->recargar();
    servicio.agregar_item(3, queso, Decimal("1.5"), admin);
    cargar(3, {});
    pedidas.clear();
    elegir(9);
    emit vista.solicitar_trasladar_item(0);
    EXPECT_TRUE(pedidas.empty());
    EXPECT_FALSE(servicio.obtener(3));
    EXPECT_TRUE(vista.esta_en_salon());
    EXPECT_EQ(lineas_de(9).back(), "Queso x1.500 @8000.00 de 3");

    // An empty order cannot be moved.
    emit vista.mesa_abierta(5);
    guion.mostrados.clear();
    emit vista.solicitar_trasladar_mesa();
    EXPECT_EQ(cajas(), std::vector<std::string>{"Comanda vacía|Cargá al menos un producto antes de trasladar."});
}

}  // namespace
}  // namespace varnel
