/*
 * Checks the settings window as a pure view: configuration sections are loaded into its tabs,
 * buttons are clicked, and signal spies catch what the window sends out to be saved. Most tests
 * are round trips, where a section must come back equal to the one loaded, apart from stated
 * clean-ups such as trimmed text. File pickers and warnings go through scripted messages, while
 * the colour picker and the certificate guide are replaced through function members of their tabs.
 * Results that come from outside, such as device tests or detected ids, are pushed in through the
 * view's own methods and then read from the widgets.
 */
#include "ui/views/configuracion/configuracion_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "support/carpeta_temporal.h"
#include "support/mensajes_guionados.h"
#include "ui/resources/tema.h"
#include "ui/views/configuracion/formas_pago_view.h"
#include "ui/views/configuracion/guia_certificado_arca_dialog.h"
#include "ui/views/configuracion/pestana_diseno.h"
#include "ui/views/configuracion/pestana_empresa.h"
#include "ui/views/configuracion/pestana_facturacion.h"
#include "ui/views/configuracion/pestana_hardware.h"
#include "ui/views/configuracion/pestana_mercado_pago.h"
#include "ui/views/configuracion/pestana_parametros.h"
#include "ui/views/configuracion/pestana_productos.h"
#include "ui/views/configuracion/pestana_ticket.h"
#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/views/usuarios/roles_view.h"
#include "ui/views/usuarios/usuarios_view.h"
#include "ui/widgets/spin_decimal.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// Takes one argument of one recorded emission as its real type. The indexes must exist, so the
// tests check the count first where that is in doubt; a type that cannot be converted comes back
// as a default value.
template <class T>
T argumento(const QSignalSpy& spy, int llamada = 0, int posicion = 0) {
    return qvariant_cast<T>(spy.at(llamada).at(posicion));
}

class ConfiguracionViewTest : public ::testing::Test {
protected:
    // Declared before the view, so the scripted messages are in place while the view is built and
    // until after it is destroyed.
    MensajesGuionadosInstalados m;
    ConfiguracionView view;
};

TEST_F(ConfiguracionViewTest, LasDocePestanasEnOrdenConSuContenidoEnScroll) {
    QStringList titulos;
    for (int i = 0; i < view.pestanas()->count(); ++i) titulos << view.pestanas()->tabText(i);
    EXPECT_EQ(titulos, (QStringList{"Empresa", "Parámetros", "Diseño", "Productos", "Hardware", "Facturación",
                                    "Mercado Pago", "Ticket", "Mesas", "Roles", "Usuarios", "Backups"}));
    EXPECT_EQ(view.titulo_pestana_actual(), "Empresa");

    // Every tab built here scrolls in a frameless area that fits its content to the width; the
    // role and user lists are added as they are.
    for (int i = 0; i < view.pestanas()->count(); ++i) {
        // The cast gives null for a page that is not a scroll area, which is how the two list tabs
        // are told apart from the rest.
        auto* area = qobject_cast<QScrollArea*>(view.pestanas()->widget(i));
        const QString titulo = view.pestanas()->tabText(i);
        if (titulo == "Roles" || titulo == "Usuarios") {
            EXPECT_EQ(area, nullptr) << titulo.toStdString();
            continue;
        }
        ASSERT_NE(area, nullptr) << titulo.toStdString();
        EXPECT_TRUE(area->widgetResizable());
        EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
    }
    // Positions 9 and 10 are "Roles" and "Usuarios" in the title list above, so moving a tab means
    // changing these numbers too.
    EXPECT_EQ(view.pestanas()->widget(9), view.roles_view());
    EXPECT_EQ(view.pestanas()->widget(10), view.usuarios_view());
    // The payment methods have no tab of their own: they sit inside "Parámetros", at position 1.
    EXPECT_TRUE(view.pestanas()->widget(1)->isAncestorOf(view.formas_pago_view()));

    QSignalSpy cambiada(&view, &ConfiguracionView::pestana_cambiada);
    view.pestanas()->setCurrentIndex(4);
    ASSERT_EQ(cambiada.count(), 1);
    EXPECT_EQ(cambiada.at(0).at(0).toInt(), 4);
    EXPECT_EQ(view.titulo_pestana_actual(), "Hardware");
}

TEST_F(ConfiguracionViewTest, EmpresaVaYVuelveConElLogoDeDisenoYElPuntoDeVentaBloqueado) {
    EmpresaConfig e;
    e.razon_social = "Almacén Sur SA";
    e.nombre_fantasia = "El Sur";
    e.cuit = "20-12345678-9";
    e.punto_venta_default = 7;
    e.condicion_iva = "monotributista";
    e.domicilio = "Av. Siempre Viva 742";
    e.inicio_actividades = "2020-01-02";
    e.ingresos_brutos = "901-123456-7";
    e.pais = "Argentina";
    e.provincia = "Córdoba";
    e.localidad = "Río Cuarto";
    e.cantidad_listas_precios = 3;
    e.logo_path = "./config/logo_empresa.png";
    e.exigir_codigo_admin_eliminar_item = true;
    view.cargar_empresa(e);
    // The section stores a key and the combo shows a label for it; the key is kept as the item's
    // data.
    EXPECT_EQ(view.pestana_empresa()->condicion_iva()->currentText(), "Monotributista");
    // One load feeds two tabs: the logo path belongs to the company section but is held by the
    // design tab. It must still be part of what the company tab saves.
    EXPECT_EQ(view.pestana_diseno()->ruta_logo_empresa(), "./config/logo_empresa.png");

    QSignalSpy guardar(&view, &ConfiguracionView::guardar_empresa);
    // The added blanks must be gone in the saved section, which is compared as a whole with the
    // one loaded.
    view.pestana_empresa()->razon_social()->setText("  Almacén Sur SA  ");
    view.pestana_empresa()->boton_guardar()->click();
    ASSERT_EQ(guardar.count(), 1);
    EXPECT_EQ(argumento<EmpresaConfig>(guardar), e);

    // An unknown VAT condition keeps the selection.
    EmpresaConfig otra = e;
    otra.condicion_iva = "desconocida";
    view.cargar_empresa(otra);
    EXPECT_EQ(view.pestana_empresa()->condicion_iva()->currentData().toString(), "monotributista");

    EXPECT_TRUE(view.pestana_empresa()->punto_venta()->isEnabled());
    view.bloquear_punto_venta();
    EXPECT_FALSE(view.pestana_empresa()->punto_venta()->isEnabled());
    EXPECT_EQ(view.pestana_empresa()->punto_venta()->toolTip(), "Asignado desde el portal web");
    // Locking again is allowed and updates the tooltip, which now also names the warehouse. The
    // first call, without a name, gives the short text.
    view.bloquear_punto_venta("Depósito Centro");
    EXPECT_EQ(view.pestana_empresa()->punto_venta()->toolTip(),
              "Asignado desde el portal web · Depósito: Depósito Centro");
}

// The bands as typed, and the warning that refuses them (none: saved).
struct CasoBandas {
    // From and to of "Stock bajo", "Stock a revisar" and "Stock óptimo", in that order. Both ends
    // belong to the band.
    std::array<std::pair<int, int>, 3> bandas;
    const char* titulo;
    const char* texto;
};

TEST_F(ConfiguracionViewTest, LasBandasDeStockSeRevisanAntesDeEmitir) {
    // A gap is accepted, as with 0-9 and 11-49, where 10 falls in no band. So are bands out of
    // numeric order and bands of a single value. Sharing one value is an overlap: 0-10 and 10-49
    // both hold 10.
    const CasoBandas casos[] = {
        {{{{0, 9}, {10, 49}, {50, 999999}}}, nullptr, nullptr},
        {{{{0, 9}, {11, 49}, {50, 999999}}}, nullptr, nullptr},
        {{{{5, 5}, {0, 4}, {6, 6}}}, nullptr, nullptr},
        {{{{0, 10}, {10, 49}, {50, 999999}}}, "Rangos superpuestos",
         "Los rangos de \"Stock bajo\" y \"Stock a revisar\" se superponen — ajustalos para que no compartan ningún valor."},
        {{{{0, 9}, {10, 49}, {5, 999999}}}, "Rangos superpuestos",
         "Los rangos de \"Stock bajo\" y \"Stock óptimo\" se superponen — ajustalos para que no compartan ningún valor."},
        {{{{0, 9}, {10, 60}, {50, 999999}}}, "Rangos superpuestos",
         "Los rangos de \"Stock a revisar\" y \"Stock óptimo\" se superponen — ajustalos para que no compartan ningún "
         "valor."},
        {{{{10, 0}, {10, 49}, {50, 999999}}}, "Valores inválidos",
         "\"Stock bajo\": el valor \"Desde\" no puede ser mayor que \"Hasta\"."},
        // The start after the end wins over the overlap of the other two bands.
        {{{{0, 10}, {10, 49}, {20, 10}}}, "Valores inválidos",
         "\"Stock óptimo\": el valor \"Desde\" no puede ser mayor que \"Hasta\"."},
    };
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_stock);
    PestanaProductos& p = *view.pestana_productos();
    for (const CasoBandas& caso : casos) {
        SCOPED_TRACE(::testing::Message() << caso.bandas[0].first << "-" << caso.bandas[0].second << " "
                                          << caso.bandas[1].first << "-" << caso.bandas[1].second << " "
                                          << caso.bandas[2].first << "-" << caso.bandas[2].second);
        for (int i = 0; i < 3; ++i) {
            p.desde(i)->setValue(caso.bandas[i].first);
            p.hasta(i)->setValue(caso.bandas[i].second);
        }
        // The view, the spy and the message list serve all the cases, so what the previous case
        // recorded is cleared before the click.
        guardar.clear();
        m.guion.mostrados.clear();
        p.boton_guardar_stock()->click();
        if (!caso.titulo) {
            EXPECT_TRUE(m.guion.mostrados.empty());
            ASSERT_EQ(guardar.count(), 1);
            const auto d = argumento<StockConfig>(guardar);
            // All six limits are compared at once, so two swapped fields would show up.
            EXPECT_EQ((std::array<int, 6>{d.bajo_desde, d.bajo_hasta, d.revisar_desde, d.revisar_hasta,
                                          d.optimo_desde, d.optimo_hasta}),
                      (std::array<int, 6>{caso.bandas[0].first, caso.bandas[0].second, caso.bandas[1].first,
                                          caso.bandas[1].second, caso.bandas[2].first, caso.bandas[2].second}));
            continue;
        }
        // A refused set of bands must not reach the signal at all, and one warning is shown even
        // when two rules are broken, as in the last case.
        EXPECT_EQ(guardar.count(), 0);
        ASSERT_EQ(m.guion.mostrados.size(), 1u);
        EXPECT_EQ(m.guion.mostrados[0].tipo, Tipo::ADVERTENCIA);
        EXPECT_EQ(m.guion.mostrados[0].titulo, QString::fromUtf8(caso.titulo));
        EXPECT_EQ(m.guion.mostrados[0].texto, QString::fromUtf8(caso.texto));
        // What was typed stays.
        EXPECT_EQ(p.desde(2)->value(), caso.bandas[2].first);
    }

    StockConfig s;
    // The other limits keep the defaults of the section, among them 999999 as the end of the last
    // band, so the spin box must be able to hold that value.
    s.revisar_hasta = 40;
    view.cargar_stock(s);
    EXPECT_EQ(p.hasta(1)->value(), 40);
    EXPECT_EQ(p.hasta(2)->value(), 999999);
}

TEST_F(ConfiguracionViewTest, ElMargenSeCargaYSeGuardaConUnDecimal) {
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_margen);
    MargenConfig margen;
    margen.minimo_saludable = Decimal("42.5");
    view.cargar_margen(margen);
    // The field shows exactly one decimal: 42.5 is neither rounded to 43 nor padded to 42.50.
    EXPECT_EQ(view.pestana_productos()->margen()->text(), "42.5");
    view.pestana_productos()->boton_guardar_margen()->click();
    ASSERT_EQ(guardar.count(), 1);
    EXPECT_EQ(argumento<MargenConfig>(guardar).minimo_saludable, Decimal("42.5"));
}

// A stored colour and what the theme row shows: the checked button (none: no button) and the
// custom colour.
struct CasoTema {
    const char* color_principal;
    const char* boton;  // theme id, "personalizado" or none
};

TEST_F(ConfiguracionViewTest, LosTemasSeMarcanSegunElColorGuardado) {
    // The stored colour is either a theme id or a custom colour in hexadecimal. "celeste" is
    // neither of them here, so no button may end up checked.
    const CasoTema casos[] = {
        {"azul", "azul"},
        {"rosa", "rosa"},
        {"#1a2b3c", "personalizado"},
        {"celeste", nullptr},
    };
    for (const CasoTema& caso : casos) {
        SCOPED_TRACE(caso.color_principal);
        // A new view for each case, so that a button checked by the previous one cannot hide a
        // failure.
        ConfiguracionView v;
        QSignalSpy guardar(&v, &ConfiguracionView::guardar_apariencia);
        AparienciaConfig a;
        a.color_principal = caso.color_principal;
        a.modo_oscuro = true;
        a.panel_rapido_visible = false;
        a.ver_ventana_vuelto = true;
        v.cargar_apariencia(a);
        PestanaDiseno& d = *v.pestana_diseno();
        EXPECT_TRUE(d.casilla_modo_oscuro()->isChecked());
        EXPECT_FALSE(v.pestana_parametros()->panel_rapido()->isChecked());
        EXPECT_TRUE(v.pestana_parametros()->ventana_vuelto()->isChecked());
        // Collects all the checked buttons rather than looking for the expected one, so a second
        // checked button also fails the test.
        QStringList marcados;
        for (const Tema& t : TEMAS) {
            if (d.boton_tema(t.id)->isChecked()) marcados << t.id;
        }
        if (d.boton_color_personalizado()->isChecked()) marcados << "personalizado";
        EXPECT_EQ(marcados, caso.boton ? QStringList{QString::fromUtf8(caso.boton)} : QStringList{});

        // Both buttons save the whole section, or do nothing without a theme.
        d.boton_guardar_tema()->click();
        v.pestana_parametros()->boton_guardar_opciones()->click();
        if (!caso.boton) {
            EXPECT_EQ(guardar.count(), 0);
            continue;
        }
        // One emission per button. Each must equal the whole section, although its fields are
        // spread over the design and parameters tabs; saving from one tab must not lose the values
        // of the other.
        ASSERT_EQ(guardar.count(), 2);
        EXPECT_EQ(argumento<AparienciaConfig>(guardar, 0), a);
        EXPECT_EQ(argumento<AparienciaConfig>(guardar, 1), a);
    }
}

TEST_F(ConfiguracionViewTest, ElColorPersonalizadoSePintaConElPrimarioDerivadoYCancelarNoLoElige) {
    PestanaDiseno& d = *view.pestana_diseno();
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_apariencia);
    std::vector<std::pair<QString, QString>> pedidos;
    std::optional<QColor> respuesta;
    // Stands in for the colour dialog: it records the title and starting colour and returns the
    // prepared answer, where an empty one means cancelled. It holds references to locals of this
    // test, while the view lives longer, so it must not be called after the test body ends.
    d.elegir_color = [&](QWidget*, const QString& titulo, const QColor& inicial) {
        pedidos.emplace_back(titulo, inicial.name());
        return respuesta;
    };

    // Cancelled the first time: the button stays checked but no theme is selected.
    d.boton_color_personalizado()->click();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0], std::make_pair(QString("Elegir color del tema"), QString("#22c55e")));
    EXPECT_TRUE(d.boton_color_personalizado()->isChecked());
    EXPECT_FALSE(d.tema_seleccionado().has_value());
    d.boton_guardar_tema()->click();
    // A checked button alone is not a theme. Without a colour there is nothing to save, so the
    // click sends no signal.
    EXPECT_EQ(guardar.count(), 0);

    respuesta = QColor(QStringLiteral("#AB12CD"));
    // The button is already checked, and a click on it must still open the picker. The colour is
    // kept as lower-case text: "#AB12CD" becomes "#ab12cd".
    d.boton_color_personalizado()->click();
    EXPECT_EQ(d.tema_seleccionado(), QString("#ab12cd"));
    // The button is painted with the primary colour that the theme derives from the chosen one, so
    // the preview matches what the theme will use.
    EXPECT_TRUE(d.boton_color_personalizado()->styleSheet().contains(obtener_tema("#ab12cd").primario));

    // The next dialog starts at the custom colour; cancelling keeps it.
    respuesta.reset();
    d.boton_color_personalizado()->click();
    EXPECT_EQ(pedidos.back().second, "#ab12cd");
    EXPECT_EQ(d.tema_seleccionado(), QString("#ab12cd"));

    // The options tab's button saves the unsaved theme of "Diseño" too.
    view.pestana_parametros()->agrupar_items()->setChecked(true);
    view.pestana_parametros()->boton_guardar_opciones()->click();
    ASSERT_EQ(guardar.count(), 1);
    const auto a = argumento<AparienciaConfig>(guardar);
    EXPECT_EQ(a.color_principal, "#ab12cd");
    EXPECT_TRUE(a.agrupar_items_iguales);

    // A preset unchecks the custom button.
    d.boton_tema("violeta")->click();
    EXPECT_FALSE(d.boton_color_personalizado()->isChecked());
    EXPECT_EQ(d.tema_seleccionado(), QString("violeta"));
}

TEST_F(ConfiguracionViewTest, LaSincronizacionHabilitaElIntervaloSoloConLaCasilla) {
    PestanaParametros& p = *view.pestana_parametros();
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_sync);
    // With synchronisation off the interval is greyed out but still shows the stored 15, so the
    // value is not lost.
    view.cargar_sync(false, 15);
    EXPECT_FALSE(p.sync_habilitado()->isChecked());
    EXPECT_EQ(p.sync_intervalo()->value(), 15);
    EXPECT_FALSE(p.sync_intervalo()->isEnabled());
    EXPECT_EQ(p.sync_intervalo()->suffix(), " min");
    EXPECT_EQ(p.sync_intervalo()->minimum(), 1);
    EXPECT_EQ(p.sync_intervalo()->maximum(), 60);
    p.sync_habilitado()->setChecked(true);
    EXPECT_TRUE(p.sync_intervalo()->isEnabled());
    p.sync_intervalo()->setValue(10);
    p.boton_guardar_sync()->click();
    ASSERT_EQ(guardar.count(), 1);
    // The signal carries two values in this order: whether it is enabled, and the minutes.
    EXPECT_TRUE(guardar.at(0).at(0).toBool());
    EXPECT_EQ(guardar.at(0).at(1).toInt(), 10);
}

TEST_F(ConfiguracionViewTest, ElLogoDelNegocioSeMuestraOSeVuelveAlDeVarnel) {
    pruebas::CarpetaTemporal carpeta;
    const QString ruta = QString::fromStdString((carpeta / "logo.png").string());
    QImage imagen(320, 80, QImage::Format_ARGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(ruta));
    PestanaDiseno& d = *view.pestana_diseno();

    EXPECT_FALSE(d.boton_quitar_logo()->isEnabled());
    view.mostrar_logo_empresa(ruta);
    EXPECT_TRUE(d.boton_quitar_logo()->isEnabled());
    // The image is 320 wide, so the preview has been scaled down to half that width.
    EXPECT_EQ(d.vista_logo()->pixmap().width(), 160);
    view.mostrar_logo_empresa(QString::fromStdString((carpeta / "no_existe.png").string()));
    // When the file is missing there is no logo to remove, so the button goes off, yet the path is
    // kept as given.
    EXPECT_FALSE(d.boton_quitar_logo()->isEnabled());
    EXPECT_EQ(d.ruta_logo_empresa().endsWith("no_existe.png"), true);

    QSignalSpy cargar(&view, &ConfiguracionView::cargar_logo_empresa);
    QSignalSpy quitar(&view, &ConfiguracionView::quitar_logo_empresa);
    // The answers are used in order: the first click is cancelled and must send nothing, the
    // second gets the path. Two clicks therefore give one signal.
    m.guion.responder_archivo(std::nullopt);
    m.guion.responder_archivo(ruta);
    d.boton_cargar_logo()->click();
    d.boton_cargar_logo()->click();
    ASSERT_EQ(cargar.count(), 1);
    EXPECT_EQ(cargar.at(0).at(0).toString(), ruta);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Elegir logo del negocio");
    EXPECT_EQ(m.guion.mostrados[0].texto, "Imágenes (*.png *.jpg *.jpeg *.bmp *.gif)");
    // Shows an existing logo again first: the missing file left the remove button disabled, and a
    // click on a disabled button does nothing.
    view.mostrar_logo_empresa(ruta);
    d.boton_quitar_logo()->click();
    EXPECT_EQ(quitar.count(), 1);
}

// A hardware section as the file holds it and as the tab sends it back.
struct CasoHardware {
    const char* nombre;
    HardwareConfig cargado;
    HardwareConfig guardado;
    const char* texto_impresora;  // what the printer field shows after the load
};

// Builds a section with the printer type fixed to "escpos". The inner structures are filled by
// position, so a change in the order of their fields has to be followed here.
HardwareConfig hardware(bool impresora, std::string puerto, std::string codepage, bool balanza, std::string puerto_balanza,
                        std::string protocolo, bool lector, std::string modo, bool pesable, std::string inicio,
                        bool cajon, std::string via) {
    HardwareConfig h;
    h.impresora = {impresora, "escpos", std::move(puerto), std::move(codepage)};
    h.balanza = {balanza, std::move(puerto_balanza), std::move(protocolo)};
    h.lector_codigo_barras = {lector, std::move(modo), pesable, std::move(inicio)};
    h.cajon_monedero = {cajon, std::move(via)};
    return h;
}

TEST_F(ConfiguracionViewTest, ElHardwareVaYVuelveDeLaPestana) {
    HardwareConfig otro_tipo = hardware(true, "Termica", "cp437", false, "", "toledo", true, "hid", false, "20", true,
                                        "impresora");
    // Any stored type is saved back as "escpos", since the tab offers no other; the expected
    // section of the last case differs from this one in that field.
    otro_tipo.impresora.tipo = "otra";
    // Outer blanks are trimmed on saving and not on loading: the field still shows " Caja 1 "
    // while "Caja 1" is saved. An empty start code for weighed products is saved as "20". The
    // default section comes back unchanged, so the prompt shown in the printer field is not saved
    // as a name.
    const CasoHardware casos[] = {
        {"por defecto", HardwareConfig{}, HardwareConfig{}, "Seleccione una impresora"},
        {"completo",
         hardware(false, "EPSON TM-T20III", "cp1252", true, "/dev/ttyUSB0", "toledo", false, "teclado", true, "21",
                  false, "serie"),
         hardware(false, "EPSON TM-T20III", "cp1252", true, "/dev/ttyUSB0", "toledo", false, "teclado", true, "21",
                  false, "serie"),
         "EPSON TM-T20III"},
        {"textos con blancos e inicio vacío",
         hardware(true, " Caja 1 ", " cp850 ", true, " COM3 ", " toledo ", true, " hid ", true, "", true, " impresora "),
         hardware(true, "Caja 1", "cp850", true, "COM3", "toledo", true, "hid", true, "20", true, "impresora"),
         " Caja 1 "},
        {"tipo siempre escpos", otro_tipo,
         hardware(true, "Termica", "cp437", false, "", "toledo", true, "hid", false, "20", true, "impresora"),
         "Termica"},
    };
    for (const CasoHardware& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ConfiguracionView v;
        QSignalSpy guardar(&v, &ConfiguracionView::guardar_hardware);
        // The printers are loaded before the section, so the stored name is set on a list that is
        // already filled.
        v.cargar_impresoras_disponibles({"EPSON TM-T20III", "Termica"});
        v.cargar_hardware(caso.cargado);
        EXPECT_EQ(v.pestana_hardware()->impresora_nombre()->currentText(), QString::fromUtf8(caso.texto_impresora));
        v.pestana_hardware()->boton_guardar()->click();
        ASSERT_EQ(guardar.count(), 1);
        EXPECT_EQ(argumento<HardwareConfig>(guardar), caso.guardado);
    }
}

TEST_F(ConfiguracionViewTest, LaListaDeImpresorasConservaElTextoYAvisaCadaCambio) {
    PestanaHardware& h = *view.pestana_hardware();
    QSignalSpy elegida(&view, &ConfiguracionView::impresora_seleccionada);
    view.cargar_impresoras_disponibles({"Caja", "Cocina"});
    QStringList entradas;
    for (int i = 0; i < h.impresora_nombre()->count(); ++i) entradas << h.impresora_nombre()->itemText(i);
    EXPECT_EQ(entradas, (QStringList{"Seleccione una impresora", "Caja", "Cocina"}));
    // Filling the list for the first time announces a selection with an empty name: the prompt in
    // the first entry stands for no printer.
    ASSERT_EQ(elegida.count(), 1);
    EXPECT_EQ(elegida.at(0).at(0).toString(), "");

    h.impresora_nombre()->setCurrentIndex(2);
    EXPECT_EQ(elegida.last().at(0).toString(), "Cocina");
    // A typed name that is not in the list stays as typed, across a refill.
    h.impresora_nombre()->lineEdit()->clear();
    QTest::keyClicks(h.impresora_nombre()->lineEdit(), "Otra");
    EXPECT_EQ(elegida.last().at(0).toString(), "Otra");
    // A refill that leaves the typed name alone must also stay silent, so the count is compared
    // before and after.
    const int antes = elegida.count();
    view.cargar_impresoras_disponibles({"Caja"});
    EXPECT_EQ(h.impresora_nombre()->currentText(), "Otra");
    EXPECT_EQ(elegida.count(), antes);
    // Choosing "Seleccione una impresora" saves no printer.
    h.impresora_nombre()->setCurrentIndex(0);
    EXPECT_EQ(elegida.last().at(0).toString(), "");
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_hardware);
    h.boton_guardar()->click();
    EXPECT_EQ(argumento<HardwareConfig>(guardar).impresora.puerto, "");

    // The status may contain marks such as these; the label is set to plain text, so they are
    // shown as written and not interpreted.
    view.mostrar_estado_impresora("<b>Lista</b>");
    EXPECT_EQ(h.impresora_estado()->textFormat(), Qt::PlainText);
    EXPECT_EQ(h.pesable_inicio()->maxLength(), 2);
    // The printer type box is checked and locked, in line with the type that is saved regardless
    // of the one loaded.
    EXPECT_TRUE(h.impresora_escpos()->isChecked());
    EXPECT_FALSE(h.impresora_escpos()->isEnabled());
}

TEST_F(ConfiguracionViewTest, LosBotonesDePruebaEmitenYLosResultadosSonTextoPlano) {
    QSignalSpy impresora(&view, &ConfiguracionView::probar_impresora);
    QSignalSpy balanza(&view, &ConfiguracionView::probar_balanza);
    QSignalSpy lector(&view, &ConfiguracionView::probar_lector);
    QSignalSpy cajon(&view, &ConfiguracionView::probar_cajon);
    QSignalSpy arca(&view, &ConfiguracionView::probar_arca);
    QSignalSpy mp(&view, &ConfiguracionView::probar_mercado_pago);
    // The same names select the test button and, further down, the result label, so a button and
    // its label are tied together by this text.
    for (const char* d : {"impresora", "balanza", "lector", "cajon"}) view.pestana_hardware()->boton_probar(d)->click();
    view.pestana_facturacion()->boton_probar()->click();
    view.pestana_mercado_pago()->boton_probar()->click();
    // Exactly one each: a button wired to the wrong signal would leave one spy at 0 and another at
    // 2.
    for (const QSignalSpy* s : {&impresora, &balanza, &lector, &cajon, &arca, &mp}) EXPECT_EQ(s->count(), 1);

    const QString con_marcas = QStringLiteral("<b>Error</b> <a href='x'>enlace</a>");
    // Pairs each device name with the label that must receive its result. The labels live in three
    // different tabs, but the view offers a single method for all of them.
    const std::pair<const char*, QLabel*> campos[] = {
        {"impresora", view.pestana_hardware()->resultado("impresora")},
        {"balanza", view.pestana_hardware()->resultado("balanza")},
        {"lector", view.pestana_hardware()->resultado("lector")},
        {"cajon", view.pestana_hardware()->resultado("cajon")},
        {"arca", view.pestana_facturacion()->resultado()},
        {"mercado_pago", view.pestana_mercado_pago()->resultado()},
    };
    for (const auto& [dispositivo, campo] : campos) {
        ASSERT_NE(campo, nullptr) << dispositivo;
        // The device name is added to the text so that each label gets a different one, and a
        // result sent to the wrong label is noticed.
        view.mostrar_diagnostico_prueba(dispositivo, con_marcas + dispositivo);
        EXPECT_EQ(campo->text(), con_marcas + dispositivo);
        EXPECT_EQ(campo->textFormat(), Qt::PlainText);
        EXPECT_TRUE(campo->wordWrap());
    }
}

// A ticket section as the file holds it and as the tab sends it back.
struct CasoTicket {
    const char* nombre;
    TicketConfig cargado;
    TicketConfig guardado;
};

// Shortens the cases below. The fields are filled by position, in the order in which the section
// declares them.
TicketConfig ticket(std::string modo, bool logo, std::string ruta, std::string encabezado, std::string pie, int ancho,
                    int lineas) {
    return TicketConfig{std::move(modo), logo, std::move(ruta), std::move(encabezado), std::move(pie), ancho, lineas};
}

TEST_F(ConfiguracionViewTest, ElTicketVaYVuelveDeLaPestana) {
    // The tab offers two widths, saved as 32 and 48, and other values move to one of them: 20 and
    // 40 give 32, 44 gives 48. An unknown mode is saved as "preguntar". Header and footer lose
    // their outer blanks, but the line break inside the header stays.
    const CasoTicket casos[] = {
        {"por defecto", TicketConfig{}, TicketConfig{}},
        {"80mm y siempre", ticket("siempre", true, "./config/ticket_logo.png", "Tel 1", "Gracias", 48, 3),
         ticket("siempre", true, "./config/ticket_logo.png", "Tel 1", "Gracias", 48, 3)},
        {"40 queda en 58mm", ticket("no_imprimir", false, "", "", "", 40, 0), ticket("no_imprimir", false, "", "", "", 32, 0)},
        {"44 pasa a 80mm", ticket("preguntar", false, "", "", "", 44, 0), ticket("preguntar", false, "", "", "", 48, 0)},
        {"modo desconocido", ticket("a_veces", false, "", "  Av. 1\nTel 2 ", " Fin ", 20, 20),
         ticket("preguntar", false, "", "Av. 1\nTel 2", "Fin", 32, 20)},
    };
    for (const CasoTicket& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        ConfiguracionView v;
        QSignalSpy guardar(&v, &ConfiguracionView::guardar_ticket);
        v.cargar_ticket(caso.cargado);
        v.pestana_ticket()->boton_guardar()->click();
        ASSERT_EQ(guardar.count(), 1);
        EXPECT_EQ(argumento<TicketConfig>(guardar), caso.guardado);
    }
    // The same choice as positions in the combo: 40 lies halfway between 32 and 48 and goes to the
    // narrower one.
    EXPECT_EQ(_indice_ancho_ticket(40), 0);
    EXPECT_EQ(_indice_ancho_ticket(44), 1);
}

TEST_F(ConfiguracionViewTest, ElLogoDelTicketSeEligeYSeGuardaConLaPestana) {
    pruebas::CarpetaTemporal carpeta;
    const QString ruta = QString::fromStdString((carpeta / "ticket.png").string());
    QImage imagen(64, 64, QImage::Format_Mono);
    // Fills the bitmap with one pixel value, as the content of a new QImage is undefined until it
    // is set.
    imagen.fill(0);
    ASSERT_TRUE(imagen.save(ruta));
    PestanaTicket& t = *view.pestana_ticket();
    EXPECT_EQ(t.vista_logo()->text(), "Sin logo");

    QSignalSpy cargar(&view, &ConfiguracionView::cargar_logo_ticket);
    m.guion.responder_archivo(ruta);
    t.boton_cargar_logo()->click();
    ASSERT_EQ(cargar.count(), 1);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Elegir logo");
    // Choosing a file sends a signal with the request; the logo is then set through this call,
    // made here by the test. What is saved afterwards is the path given to it.
    view.mostrar_logo_ticket(ruta);
    EXPECT_FALSE(t.vista_logo()->pixmap().isNull());
    QSignalSpy guardar(&view, &ConfiguracionView::guardar_ticket);
    t.boton_guardar()->click();
    EXPECT_EQ(argumento<TicketConfig>(guardar).logo_path, ruta.toStdString());
}

// Each field gets a value of its own and the saved section is compared as a whole, so a setting
// that the tab drops or resets makes the test fail.
TEST_F(ConfiguracionViewTest, FacturacionConservaLoQueNoMuestraYElAliasVacioEsTolvek) {
    FacturacionConfig f;
    f.habilitada = true;
    f.ambiente = "produccion";
    f.certificado_path = "./certs/mio.crt";
    f.clave_privada_path = "./certs/mia.key";
    f.alias_certificado = "caja1";
    f.timeout_segundos = 30;
    f.contingencia_caea = false;
    f.wsaa_wsdl_url = "https://127.0.0.1:1/wsaa?wsdl";
    f.wsfe_wsdl_url = "https://127.0.0.1:1/wsfe?wsdl";
    f.padron_wsdl_url = "https://127.0.0.1:1/padron?wsdl";
    f.permitir_editar_cantidad_venta = false;
    f.permitir_editar_precio_venta = true;
    f.mostrar_impuestos_por_linea_venta = true;
    f.monto_maximo_ticket = 150000;
    f.monto_maximo_ticket_consumidor_final = 0;
    view.cargar_facturacion(f);
    PestanaFacturacion& p = *view.pestana_facturacion();
    EXPECT_EQ(p.ambiente()->currentText(), "Producción");
    // A limit of 0 means no limit and is shown in words, while the other amount appears with its
    // currency sign.
    EXPECT_EQ(p.monto_maximo_consumidor_final()->text(), "Sin límite");
    EXPECT_EQ(p.monto_maximo_ticket()->text(), "$ 150000");

    QSignalSpy guardar(&view, &ConfiguracionView::guardar_facturacion);
    QSignalSpy csr(&view, &ConfiguracionView::generar_csr_arca);
    QSignalSpy clave(&view, &ConfiguracionView::generar_clave_privada_arca);
    QSignalSpy monitor(&view, &ConfiguracionView::abrir_monitor_fiscal);
    p.boton_guardar()->click();
    ASSERT_EQ(guardar.count(), 1);
    EXPECT_EQ(argumento<FacturacionConfig>(guardar), f);

    // An alias made of blanks counts as empty and is replaced by the default one, both in the
    // certificate request and in the saved section, so the two stay in step.
    p.alias_certificado()->setText("   ");
    p.certificado()->setText("  ./certs/otro.crt ");
    p.boton_generar_csr()->click();
    p.boton_generar_clave()->click();
    p.boton_monitor()->click();
    p.boton_guardar()->click();
    ASSERT_EQ(csr.count(), 1);
    EXPECT_EQ(csr.at(0).at(0).toString(), "tolvek");
    EXPECT_EQ(clave.count(), 1);
    EXPECT_EQ(monitor.count(), 1);
    // Starts from the section first loaded and changes two fields, so the check also proves that
    // the rest was left as it was.
    FacturacionConfig esperado = f;
    esperado.alias_certificado = "tolvek";
    esperado.certificado_path = "./certs/otro.crt";
    EXPECT_EQ(argumento<FacturacionConfig>(guardar, 1), esperado);

    // An unknown environment keeps the entry; "Examinar..." fills the certificate field.
    FacturacionConfig raro = f;
    raro.ambiente = "pruebas";
    view.cargar_facturacion(raro);
    // The earlier entry, "produccion", stays selected when the stored key matches none of the
    // combo's entries.
    EXPECT_EQ(p.ambiente()->currentData().toString(), "produccion");
    m.guion.responder_archivo(QStringLiteral("/home/caja/arca.crt"));
    p.boton_examinar()->click();
    EXPECT_EQ(p.certificado()->text(), "/home/caja/arca.crt");
    EXPECT_EQ(m.guion.mostrados.back().titulo, "Elegir certificado de ARCA");
    EXPECT_EQ(m.guion.mostrados.back().texto, "Certificados (*.crt *.pem);;Todos (*)");
    view.mostrar_clave_generada("/opt/varnel/certs/clave.key");
    EXPECT_EQ(p.clave_privada()->text(), "/opt/varnel/certs/clave.key");
}

TEST_F(ConfiguracionViewTest, LaGuiaDelCertificadoListaLosPasos) {
    QString titulo;
    // Replaces the step that opens the guide, so the test gets the dialog by reference and reads
    // its title without a window waiting for the user.
    view.pestana_facturacion()->mostrar_guia = [&titulo](QDialog& guia) { titulo = guia.windowTitle(); };
    view.pestana_facturacion()->boton_guia()->click();
    EXPECT_EQ(titulo, "Cómo obtener el certificado de ARCA");
    EXPECT_EQ(view.pestana_facturacion()->boton_guia()->objectName(), "BotonGuia");

    // Built directly here because the dialog received by the lambda is no longer used once the
    // click returns.
    GuiaCertificadoArcaDialog guia;
    EXPECT_EQ(guia.width(), 720);
    EXPECT_EQ(guia.titulo_pasos()->text(), "¿No tenés certificado todavía? Seguí estos pasos:");
    const QString texto = guia.texto_pasos()->text();
    // The steps are rich text, so the tags are part of the comparison. Checking the start, the
    // break before step 7 and the end pins down the structure without repeating the whole guide.
    EXPECT_TRUE(texto.startsWith("1. Generá la clave privada (botón <b>\"Generar clave privada\"</b>)"));
    EXPECT_TRUE(texto.contains("<br><br><b>Si la prueba dice que el certificado no está autorizado:</b><br>7. "));
    EXPECT_TRUE(texto.endsWith("la asociación puede demorar unos minutos en tomar efecto."));
}

TEST_F(ConfiguracionViewTest, MercadoPagoConservaLoQueNoMuestraYPideConElTokenEscrito) {
    MercadoPagoConfig mp;
    mp.habilitada = true;
    mp.access_token = "APP_USR-123";
    mp.user_id = "123";
    mp.external_pos_id = "CAJA1";
    mp.qr_imagen_path = "/home/caja/qr.png";
    mp.alias_cvu = "mi.alias";
    mp.tolerancia_transferencia_pct = Decimal("1.5");
    mp.margen_transferencia_segundos = 120;
    mp.timeout_segundos = 11;
    mp.intervalo_polling_segundos = 5;
    mp.vencimiento_segundos = 600;
    view.cargar_mercado_pago(mp);
    PestanaMercadoPago& p = *view.pestana_mercado_pago();
    // The token is masked on screen, but the field holds the full text, which is what gets saved.
    EXPECT_EQ(p.access_token()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(p.access_token()->text(), "APP_USR-123");

    QSignalSpy guardar(&view, &ConfiguracionView::guardar_mercado_pago);
    p.boton_guardar()->click();
    ASSERT_EQ(guardar.count(), 1);
    // Equality covers the timings and tolerances too, so those must survive a save made from this
    // tab.
    EXPECT_EQ(argumento<MercadoPagoConfig>(guardar), mp);

    QSignalSpy detectar(&view, &ConfiguracionView::detectar_mercado_pago_user_id);
    QSignalSpy buscar(&view, &ConfiguracionView::buscar_puntos_venta_mercado_pago);
    // Detection and search use the token as typed at that moment, without its blanks, so it can be
    // tried before it is saved.
    p.access_token()->setText("  APP_USR-nuevo ");
    p.boton_detectar()->click();
    p.boton_buscar()->click();
    EXPECT_EQ(detectar.at(0).at(0).toString(), "APP_USR-nuevo");
    EXPECT_EQ(buscar.at(0).at(0).toString(), "APP_USR-nuevo");
    // The replies come back through the view and fill the fields; from then on they are treated
    // like typed values.
    view.mostrar_user_id_detectado("456");
    view.mostrar_pos_id_detectado("SUC2");
    EXPECT_EQ(p.user_id()->text(), "456");
    EXPECT_EQ(p.pos_id()->text(), "SUC2");

    m.guion.responder_archivo(QStringLiteral("/home/caja/qr2.png"));
    p.boton_elegir_qr()->click();
    EXPECT_EQ(p.qr_imagen()->text(), "/home/caja/qr2.png");
    EXPECT_EQ(m.guion.mostrados.back().titulo, "Elegir imagen del QR");

    EXPECT_EQ(p.ayuda()->objectName(), "AyudaMercadoPago");
    // Without this property a click on a link in the label would just emit a signal instead of
    // opening the browser.
    EXPECT_TRUE(p.ayuda()->openExternalLinks());
    EXPECT_TRUE(p.ayuda()->text().contains("/developers/panel\""));
    EXPECT_TRUE(p.ayuda()->text().contains("/qr\""));
}

TEST_F(ConfiguracionViewTest, LaTarjetaPlegableOcultaSuContenidoYElTituloRepetido) {
    auto* contenido = new QWidget();
    auto* caja = new QVBoxLayout(contenido);
    // Two labels repeat the card's title. The card hides the first, which would duplicate its
    // header, and must leave the second, as that one may be real content.
    auto* repetido = new QLabel("Servidor", contenido);
    auto* otro = new QLabel("Servidor", contenido);
    caja->addWidget(repetido);
    caja->addWidget(otro);
    // The pointer owns the card and so everything inside it, including the content handed over to
    // it.
    std::unique_ptr<QFrame> tarjeta(_tarjeta_colapsable("Servidor", contenido));
    // Needed for the visibility checks below: a widget counts as visible when its window is shown,
    // whereas being hidden can be asked at any time.
    tarjeta->show();
    // The content adds no buttons, so the one found is the card's header.
    auto* cabecera = tarjeta->findChild<QPushButton*>();
    ASSERT_NE(cabecera, nullptr);
    EXPECT_EQ(cabecera->text(), "▾  Servidor");
    EXPECT_EQ(cabecera->toolTip(), "Plegar o desplegar esta sección");
    EXPECT_TRUE(cabecera->isChecked());
    EXPECT_TRUE(repetido->isHidden());
    EXPECT_FALSE(otro->isHidden());
    // The header is a toggle that starts checked, which means unfolded. Each click flips the arrow
    // and shows or hides the content as a whole.
    cabecera->click();
    EXPECT_EQ(cabecera->text(), "▸  Servidor");
    EXPECT_FALSE(contenido->isVisible());
    cabecera->click();
    EXPECT_TRUE(contenido->isVisible());
}

}  // namespace
}  // namespace varnel
