/*
 * Drives the screen that manages kitchen and bar printing stations by clicking its buttons or
 * emitting its signals, and checks the table, the boxes and the stored stations. Stations are
 * created through the service before the controller, which fills the table when it is built. Each
 * form that opens is handled by the next step queued in formulario.pasos, so the steps must be
 * queued before the click. Boxes and test prints are recorded and do not reach a user or a
 * printer.
 */
#include "ui/controllers/mesas/comandera_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "support/base_comanderas.h"
#include "support/comandera_grabadora.h"
#include "support/formulario_guionado.h"
#include "support/mensajes_guionados.h"
#include "ui/views/mesas/comandera_form_dialog.h"
#include "ui/views/mesas/comanderas_view.h"

namespace varnel {
namespace {

using pruebas::reescribir;

// The stations' screen over the real service on a migrated data base; the installed printers
// are "Cocina 1" and "Barra" of a file spooler, the test prints go to a recording printer.
class ComanderaControllerTest : public ::testing::Test, public pruebas::BaseComanderas {
protected:
    // The caller has to keep the returned pointer for the whole test, since the controller dies
    // with it, while the view and the service belong to the fixture. The form hook is set after
    // construction, before any button can be used.
    std::unique_ptr<ComanderaController> controlador(const Usuario& usuario) {
        auto c = std::make_unique<ComanderaController>(vista, servicio, usuario);
        c->ejecutar_formulario = formulario.ejecutor();
        return c;
    }

    Comandera crear(std::string codigo, std::string nombre, std::string impresora, bool general = false) {
        return servicio.crear(admin, {.codigo = std::move(codigo), .nombre = std::move(nombre),
                                      .impresora = std::move(impresora), .es_general = general});
    }

    // Reads the five text columns only; the sixth holds the action buttons. The row must exist,
    // because item() gives null for a cell without an item.
    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < 5; ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }
    // An empty cell shows as two bars together, so "Barra|2|Barra||Inactiva" is a station that is
    // not the general one.
    QStringList filas() const {
        QStringList r;
        for (int f = 0; f < vista.tabla()->rowCount(); ++f) r << fila(f).join('|');
        return r;
    }
    std::vector<QString> avisos() const { return pruebas::avisos(guion); }
    Comandera guardada(const std::string& codigo) {
        for (const Comandera& c : servicio.listar(admin)) {
            if (c.codigo == codigo) return c;
        }
        // An unknown code gives an empty station, so a missing one shows up as failed comparisons
        // in the test.
        return {};
    }

    // The order of these members matters, as they are initialised from top to bottom: guion refers
    // to a part of instalados, and servicio is built with the recording printer.
    MensajesGuionadosInstalados instalados;
    MensajesGuionados& guion = instalados.guion;
    pruebas::ComanderaGrabadora impresora;
    ComanderaService servicio{dependencias(impresora)};
    ComanderasView vista;
    pruebas::FormularioGuionado<ComanderaFormDialog> formulario;
};

TEST_F(ComanderaControllerTest, LaTablaMuestraCadaEstacionConSusAcciones) {
    crear("1", "Cocina", "Cocina 1", true);
    const Comandera barra = crear("2", "Barra", "Barra");
    servicio.dar_de_baja(admin, *barra.id);
    auto c = controlador(admin);

    // Comparing the complete list of labels also catches one too many.
    QStringList textos;
    for (auto* l : vista.findChildren<QLabel*>()) textos << l->text();
    EXPECT_EQ(textos, (QStringList{"Comanderas",
                                   "Destinos de preparación (Cocina, Parrilla, Barra, Postres…), cada uno con su "
                                   "impresora. Los productos se rutean automáticamente según su familia o su "
                                   "configuración específica. La comandera «general» es el destino por defecto."}));
    EXPECT_EQ(vista.boton_nueva()->text(), "Nueva comandera");
    QTableWidget* t = vista.tabla();
    QStringList columnas;
    for (int i = 0; i < t->columnCount(); ++i) columnas << t->horizontalHeaderItem(i)->text();
    EXPECT_EQ(columnas, (QStringList{"Nombre", "Código", "Impresora", "General", "Estado", "Acciones"}));
    for (int i : {0, 2}) EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(i), QHeaderView::Stretch) << i;
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(5), QHeaderView::ResizeToContents);
    EXPECT_GE(t->minimumHeight(), 160);
    EXPECT_EQ(t->verticalHeader()->defaultSectionSize(), 38);

    // Barra comes first although it was created second, so row 0 is Barra and row 1 is Cocina in
    // the checks below.
    EXPECT_EQ(filas(), (QStringList{"Barra|2|Barra||Inactiva", "Cocina|1|Cocina 1|★|Activa"}));
    EXPECT_EQ(t->item(0, 1)->foreground().color(), QColor("#94a3b8"));
    // The state button offers the opposite of the current state: reactivate for the inactive
    // Barra, deactivate for the active Cocina.
    const QStringList botones{vista.boton_editar(0)->toolTip(), vista.boton_probar(0)->toolTip(),
                              vista.boton_estado(0)->toolTip(), vista.boton_estado(1)->accessibleName()};
    EXPECT_EQ(botones, (QStringList{"Editar: Barra", "Imprimir prueba: Barra", "Reactivar: Barra", "Dar de baja: Cocina"}));

    // Deactivating the general station leaves none general; reactivating does not give it back.
    QTest::mouseClick(vista.boton_estado(1), Qt::LeftButton);
    // The button is fetched again for the second click, as the same row now offers the opposite
    // action. Neither click asks for confirmation.
    QTest::mouseClick(vista.boton_estado(1), Qt::LeftButton);
    EXPECT_EQ(filas(), (QStringList{"Barra|2|Barra||Inactiva", "Cocina|1|Cocina 1||Activa"}));
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(ComanderaControllerTest, AltaConCodigoSugeridoImpresorasYValidaciones) {
    // With 1, 2 and 5 taken the form must propose 3, the first gap and not the number after the
    // highest. The code "A7" must not disturb that search.
    for (const char* codigo : {"1", "2", "5"}) crear(codigo, std::string("E") + codigo, "Barra");
    crear("A7", "Letra", "Barra");
    auto c = controlador(admin);
    // The four steps are four showings of one form. Each of the first three leaves one mistake,
    // the controller warns and shows the form again, and what was typed before is still there.
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Nueva comandera");
        EXPECT_GE(f.minimumWidth(), 380);
        EXPECT_EQ(f.focusWidget(), f.nombre_input());
        EXPECT_EQ(f.codigo_input()->text(), "3");
        QStringList impresoras, paginas;
        for (int i = 0; i < f.impresora_combo()->count(); ++i) impresoras << f.impresora_combo()->itemText(i);
        for (int i = 0; i < f.codepage_combo()->count(); ++i) paginas << f.codepage_combo()->itemText(i);
        EXPECT_EQ(impresoras, (QStringList{"Barra", "Cocina 1"}));
        EXPECT_EQ(paginas, (QStringList{"cp850", "cp437", "cp1252", "cp858", "utf-8"}));
        EXPECT_EQ(f.codepage_combo()->currentText(), "cp850");
        EXPECT_TRUE(f.impresora_combo()->isEditable());
        EXPECT_FALSE(f.general_check()->isChecked());
        EXPECT_EQ(f.general_check()->text(), "Es la comandera general (destino por defecto)");
        // A name made of blanks counts as missing.
        reescribir(f.nombre_input(), "  ");
    });
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        reescribir(f.nombre_input(), " Parrilla ");
        reescribir(f.codigo_input(), "");
    });
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        // The code field keeps only the digits typed, so "x4y" becomes "4".
        reescribir(f.codigo_input(), "x4y");
        EXPECT_EQ(f.codigo_input()->text(), "4");
        f.impresora_combo()->setCurrentText(" ");
    });
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        // A printer that is not in the list can be typed in, and the blanks around it are dropped
        // before saving.
        f.impresora_combo()->setCurrentText(" Parrilla USB ");
        // A blank code page falls back to cp850, and a blank description is stored as no value.
        f.codepage_combo()->setCurrentText(" ");
        reescribir(f.descripcion_input(), "  ");
        f.general_check()->setChecked(true);
    });
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    EXPECT_EQ(avisos(), (std::vector<QString>{"Datos incompletos | El nombre es obligatorio",
                                              "Datos incompletos | El código es obligatorio",
                                              "Datos incompletos | Elegí la impresora de la comandera"}));
    const Comandera parrilla = guardada("4");
    EXPECT_EQ(parrilla.nombre, "Parrilla");
    EXPECT_EQ(parrilla.impresora, "Parrilla USB");
    EXPECT_EQ(parrilla.codepage, "cp850");
    EXPECT_EQ(parrilla.descripcion, std::nullopt);
    EXPECT_TRUE(parrilla.es_general);
    // The four stations made at the start and the new one.
    EXPECT_EQ(vista.tabla()->rowCount(), 5);

    // A repeated code: the service's message, the form not shown again.
    guion.mostrados.clear();
    // Counting from zero shows that a refusal by the service, unlike missing data, does not bring
    // the form back.
    formulario.mostrados = 0;
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        reescribir(f.nombre_input(), "Postres");
        reescribir(f.codigo_input(), "2");
    });
    QTest::mouseClick(vista.boton_nueva(), Qt::LeftButton);
    EXPECT_EQ(formulario.mostrados, 1);
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo agregar | Ya existe una comandera con el código '2'"}));
}

TEST_F(ComanderaControllerTest, EditarConservaLaImpresoraDesinstaladaYUnaSolaGeneral) {
    crear("1", "Cocina", "Cocina 1", true);
    // "Vieja" is not among the installed printers, so the form must add it to the list itself.
    Comandera barra = servicio.crear(admin, {.codigo = "2", .nombre = "Barra", .impresora = "Vieja",
                                             .descripcion = "Tragos", .codepage = "cp1252"});
    auto c = controlador(admin);
    formulario.pasos.push_back([](ComanderaFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Editar comandera");
        EXPECT_EQ(f.codigo_input()->text(), "2");
        EXPECT_EQ(f.descripcion_input()->text(), "Tragos");
        // The missing printer goes to the top and is selected, so saving other changes does not
        // swap it for an installed one.
        EXPECT_EQ(f.impresora_combo()->itemText(0), "Vieja");
        EXPECT_EQ(f.impresora_combo()->currentText(), "Vieja");
        EXPECT_EQ(f.codepage_combo()->currentText(), "cp1252");
        f.general_check()->setChecked(true);
    });
    QTest::mouseClick(vista.boton_editar(0), Qt::LeftButton);
    // Making Barra general takes the mark from Cocina in the same save, so only one station holds
    // it.
    EXPECT_EQ(filas(), (QStringList{"Barra|2|Vieja|★|Activa", "Cocina|1|Cocina 1||Activa"}));

    // A code another station holds.
    formulario.pasos.push_back([](ComanderaFormDialog& f) { reescribir(f.codigo_input(), "1"); });
    QTest::mouseClick(vista.boton_editar(0), Qt::LeftButton);
    // A station that is gone.
    emit vista.solicitar_editar(99);
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo actualizar | Ya existe una comandera con el código '1'",
                                              "No encontrada | La comandera ya no existe"}));
    EXPECT_EQ(guardada("2").impresora, "Vieja");
}

TEST_F(ComanderaControllerTest, LaImpresionDePruebaAvisaSiSalioONo) {
    crear("1", "Cocina", "Cocina 1");
    crear("2", "Barra", "Barra");
    // Only the print for Barra fails; Cocina has to succeed, so both outcomes are seen in one
    // test.
    impresora.fallan = {"Barra"};
    auto c = controlador(admin);
    QTest::mouseClick(vista.boton_probar(1), Qt::LeftButton);
    QTest::mouseClick(vista.boton_probar(0), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados[0].tipo, MensajesGuionados::Tipo::INFORMACION);
    EXPECT_EQ(guion.mostrados[1].tipo, MensajesGuionados::Tipo::ADVERTENCIA);
    EXPECT_EQ(avisos(), (std::vector<QString>{"Impresión de prueba | Se envió la impresión de prueba.",
                                              "Impresión de prueba | No se pudo imprimir. Revisá que la impresora "
                                              "esté encendida y bien configurada."}));
    // The failed attempt is recorded as well, and Cocina is first because its button was pressed
    // first.
    ASSERT_EQ(impresora.pruebas().size(), 2u);
    EXPECT_EQ(impresora.pruebas()[0].nombre, "Cocina");
}

TEST_F(ComanderaControllerTest, SinPermisoLaTablaQuedaVaciaYLasAccionesSeRechazan) {
    const Comandera cocina = crear("1", "Cocina", "Cocina 1");
    // The station was created as admin, so an empty table comes from the cashier's lack of
    // permission and not from missing data. Loading it shows no box.
    auto c = controlador(cajero);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    EXPECT_TRUE(guion.mostrados.empty());
    // The signals are emitted directly because an empty table has no buttons to click.
    emit vista.solicitar_probar(*cocina.id);
    emit vista.solicitar_baja(*cocina.id);
    emit vista.solicitar_reactivar(*cocina.id);
    ASSERT_EQ(guion.mostrados.size(), 3u);
    // The wording is taken from the first box and expected in all three, so only the titles may
    // differ.
    const QString permiso = guion.mostrados[0].texto;
    EXPECT_TRUE(permiso.startsWith("Tu usuario no tiene permiso")) << permiso.toStdString();
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo probar | " + permiso, "No se pudo dar de baja | " + permiso,
                                              "No se pudo reactivar | " + permiso}));
    // The refusal comes before anything is sent to the printer.
    EXPECT_TRUE(impresora.pruebas().empty());
}

}  // namespace
}  // namespace varnel
