/*
 * Drives the waiter screen from the outside: real button clicks or view signals go in, and the
 * table text, the stored waiters and the recorded notices are checked. The controller fills the
 * table while it is being built, so tests store their waiters first, unless they want to prove a
 * later reload. Dialogs never wait for a person: each showing of the form takes the next queued
 * step, and message boxes are recorded in a script. Data is prepared and checked as the
 * administrator even when the controller acts for another user.
 */
#include "ui/controllers/mesas/mozo_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "support/formulario_guionado.h"
#include "support/mensajes_guionados.h"
#include "support/mozos_fixture.h"
#include "ui/views/mesas/mozo_form_dialog.h"
#include "ui/views/mesas/mozos_view.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

using pruebas::reescribir;

class MozoControllerTest : public pruebas::MozosFixture {
protected:
    // The form runner is replaced before the controller is returned, so no click can open a dialog
    // that waits for input. The caller owns the result as a local, so it is destroyed before the
    // fixture's view and service.
    std::unique_ptr<MozoController> controlador(const Usuario& usuario) {
        auto c = std::make_unique<MozoController>(vista, servicio, usuario);
        c->ejecutar_formulario = formulario.ejecutor();
        return c;
    }

    // Reads the three text columns, name, code and state. The fourth holds the action buttons and
    // is left out.
    QStringList fila(int f) const {
        QStringList r;
        for (int c = 0; c < 3; ++c) r << vista.tabla()->item(f, c)->text();
        return r;
    }

    // Looks the waiter up through the service, not the table, so a check proves what was saved and
    // not just what is painted. An id that is not listed gives a default Mozo, without an id.
    Mozo guardado(int64_t id) {
        for (const Mozo& m : servicio.listar(admin)) {
            if (m.id == id) return m;
        }
        return {};
    }

    std::vector<QString> avisos() const { return pruebas::avisos(guion); }

    // Must stay above the reference that follows: members are built in declaration order, and
    // guion binds to an object inside this one.
    MensajesGuionadosInstalados instalados;
    MensajesGuionados& guion = instalados.guion;
    MozosView vista;
    pruebas::FormularioGuionado<MozoFormDialog> formulario;
};

TEST_F(MozoControllerTest, LaListaMuestraCadaCodigoEnmascaradoYLasAccionesSegunElEstado) {
    const Mozo ana = servicio.crear(admin, "Ana", "1234");
    const Mozo beto = servicio.crear(admin, "Beto", "7");
    servicio.dar_de_baja(admin, *beto.id);
    auto c = controlador(admin);

    QStringList textos;
    for (auto* l : vista.findChildren<QLabel*>()) textos << l->objectName() + ": " + l->text();
    EXPECT_EQ(textos, (QStringList{"Etiqueta: Mozos",
                                   "DescripcionModulo: Nombre y código de cada mozo/moza — se usan cuando \"Exigir "
                                   "código de mozo\" está activo, para identificar quién abre o reingresa a cada mesa."}));
    EXPECT_EQ(vista.boton_nuevo()->text(), "Nuevo mozo");
    EXPECT_EQ(vista.boton_nuevo()->objectName(), "BotonPrimario");
    QTableWidget* t = vista.tabla();
    QStringList columnas;
    for (int i = 0; i < t->columnCount(); ++i) columnas << t->horizontalHeaderItem(i)->text();
    EXPECT_EQ(columnas, (QStringList{"Nombre", "Código", "Estado", "Acciones"}));
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(3), QHeaderView::ResizeToContents);
    EXPECT_GE(t->minimumHeight(), 180);
    EXPECT_EQ(t->editTriggers(), QAbstractItemView::NoEditTriggers);

    ASSERT_EQ(t->rowCount(), 2);
    // The codes are \"1234\" and \"7\", yet both rows show four dots, so the mask does not give
    // away the length.
    EXPECT_EQ(fila(0), (QStringList{"Ana", "••••", "Activo"}));
    EXPECT_EQ(fila(1), (QStringList{"Beto", "••••", "Inactivo"}));
    EXPECT_EQ(t->rowHeight(0), 38);
    // The first cell carries the waiter's id under UserRole, which lets a test go from a row to
    // its stored record.
    EXPECT_EQ(t->item(0, 0)->data(Qt::UserRole).toLongLong(), *ana.id);
    EXPECT_EQ(t->item(1, 2)->foreground().color(), QColor("#94a3b8"));
    EXPECT_NE(t->item(0, 2)->foreground().color(), QColor("#94a3b8"));
    struct Boton {
        QPushButton* boton;
        QString nombre;
    };
    // The state button depends on the row: active Ana gets \"Dar de baja\", inactive Beto gets
    // \"Reactivar\". The null check is an ASSERT because the lines after it dereference the
    // button.
    for (const Boton& b : {Boton{vista.boton_editar(0), "Editar: Ana"}, Boton{vista.boton_estado(0), "Dar de baja: Ana"},
                           Boton{vista.boton_editar(1), "Editar: Beto"}, Boton{vista.boton_estado(1), "Reactivar: Beto"}}) {
        ASSERT_NE(b.boton, nullptr) << b.nombre.toStdString();
        EXPECT_EQ(b.boton->toolTip(), b.nombre);
        EXPECT_EQ(b.boton->accessibleName(), b.nombre);
        EXPECT_EQ(b.boton->size(), QSize(30, 30));
    }

    // Deactivation is at once; reactivation too.
    QTest::mouseClick(vista.boton_estado(0), Qt::LeftButton);
    // The row is read again after the click, so this also proves that the table was refreshed.
    EXPECT_EQ(fila(0)[2], "Inactivo");
    QTest::mouseClick(vista.boton_estado(1), Qt::LeftButton);
    EXPECT_EQ(fila(1)[2], "Activo");
    EXPECT_FALSE(guardado(*ana.id).activo);
    EXPECT_TRUE(guardado(*beto.id).activo);
    EXPECT_TRUE(guion.mostrados.empty());
}

TEST_F(MozoControllerTest, AltaConElCodigoSugeridoYSusValidaciones) {
    // Codes 1, 2 and 4 are taken, so the suggestion expected below is 3, the first gap, and not 5,
    // the number after the highest.
    for (const char* codigo : {"1", "2", "4"}) servicio.crear(admin, std::string("M") + codigo, codigo);
    auto c = controlador(admin);
    QString sugerido;
    // One click consumes three steps: a refused entry warns and shows the form again, which runs
    // the next step. Here the suggested code is left in place, so the blank name is the sole
    // reason for the refusal.
    formulario.pasos.push_back([&](MozoFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Nuevo mozo");
        EXPECT_GE(f.minimumWidth(), 340);
        EXPECT_EQ(f.codigo_input()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.codigo_input()->property("monto").toString(), "true");
        EXPECT_EQ(f.focusWidget(), f.nombre_input());
        sugerido = f.codigo();
        reescribir(f.nombre_input(), "   ");
    });
    formulario.pasos.push_back([](MozoFormDialog& f) {
        // The spaces around the name are dropped on saving; the table below shows \"Carla\".
        reescribir(f.nombre_input(), " Carla ");
        reescribir(f.codigo_input(), "");
    });
    // This step types just the code, and Carla is still the name saved, so what was entered before
    // a refusal survives into the next showing.
    formulario.pasos.push_back([](MozoFormDialog& f) {
        reescribir(f.codigo_input(), "9a8-b");
        // Characters other than digits are dropped and the rest keep their order: \"9a8-b\" leaves
        // \"98\".
        EXPECT_EQ(f.codigo_input()->text(), "98");
    });
    QTest::mouseClick(vista.boton_nuevo(), Qt::LeftButton);
    EXPECT_EQ(sugerido, "3");
    EXPECT_EQ(avisos(), (std::vector<QString>{"Datos incompletos | El nombre es obligatorio",
                                              "Datos incompletos | El código es obligatorio"}));
    ASSERT_EQ(vista.tabla()->rowCount(), 4);
    // Carla was created last but comes first, ahead of M1, M2 and M4.
    EXPECT_EQ(fila(0), (QStringList{"Carla", "••••", "Activo"}));
    const Mozo carla = guardado(vista.tabla()->item(0, 0)->data(Qt::UserRole).toLongLong());
    // The code is stored as a hash, so it is checked by verifying \"98\" against it rather than by
    // comparing text.
    EXPECT_TRUE(hasher.verificar("98", carla.codigo_hash));

    // A code another waiter holds: refused by the service, the form not shown again.
    guion.mostrados.clear();
    formulario.pasos.push_back([](MozoFormDialog& f) {
        reescribir(f.nombre_input(), "Dora");
        reescribir(f.codigo_input(), "2");
    });
    // The counter still holds the showings of the first part, so it restarts to count this click
    // alone.
    formulario.mostrados = 0;
    QTest::mouseClick(vista.boton_nuevo(), Qt::LeftButton);
    EXPECT_EQ(formulario.mostrados, 1);
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo agregar | No se pudo agregar el mozo: Ya existe un mozo con "
                                              "el código '2'"}));
    EXPECT_EQ(vista.tabla()->rowCount(), 4);
}

TEST_F(MozoControllerTest, EditarSinTocarElCodigoLoConserva) {
    const Mozo ana = servicio.crear(admin, "Ana", "11");
    servicio.crear(admin, "Beto", "22");
    auto c = controlador(admin);
    formulario.pasos.push_back([](MozoFormDialog& f) {
        EXPECT_EQ(f.windowTitle(), "Editar mozo");
        EXPECT_EQ(f.nombre_input()->text(), "Ana");
        // The current code is not filled in. An empty field means \"keep it\" when editing,
        // whereas for a new waiter it is refused.
        EXPECT_EQ(f.codigo_input()->text(), "");
        EXPECT_EQ(f.codigo_input()->placeholderText(), "Dejar vacío para conservar el código actual");
        reescribir(f.nombre_input(), "Ana Maria");
    });
    QTest::mouseClick(vista.boton_editar(0), Qt::LeftButton);
    EXPECT_TRUE(guion.mostrados.empty());
    EXPECT_EQ(fila(0)[0], "Ana Maria");
    // Entering with the old code still finds Ana, which proves that saving the blank field left
    // her code alone.
    EXPECT_EQ(sesion.ingresar("11", "Tel").mozo.id, ana.id);

    // A new code replaces the old one; another waiter's is refused.
    formulario.pasos.push_back([](MozoFormDialog& f) { reescribir(f.codigo_input(), "22"); });
    // Row 0 is still Ana: \"Ana Maria\" also comes before \"Beto\". The refused edit does not show
    // the form again, so the step queued next belongs to the second click.
    QTest::mouseClick(vista.boton_editar(0), Qt::LeftButton);
    formulario.pasos.push_back([](MozoFormDialog& f) { reescribir(f.codigo_input(), "33"); });
    QTest::mouseClick(vista.boton_editar(0), Qt::LeftButton);
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo actualizar | Ya existe un mozo con el código '22'"}));
    EXPECT_TRUE(hasher.verificar("33", guardado(*ana.id).codigo_hash));
}

TEST_F(MozoControllerTest, SinPermisoLaListaQuedaVaciaYCadaAccionLoDice) {
    const Mozo ana = servicio.crear(admin, "Ana", "1");
    auto c = controlador(cajero);
    EXPECT_EQ(vista.tabla()->rowCount(), 0);
    // The load made during construction is refused quietly; opening the screen without permission
    // shows an empty table and no notice.
    EXPECT_TRUE(guion.mostrados.empty());

    // No suggestion when the service refuses it; the save is refused too.
    formulario.pasos.push_back([](MozoFormDialog& f) {
        EXPECT_EQ(f.codigo_input()->text(), "");
        reescribir(f.nombre_input(), "Beto");
        reescribir(f.codigo_input(), "5");
    });
    QTest::mouseClick(vista.boton_nuevo(), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo agregar");
    EXPECT_TRUE(guion.mostrados[0].texto.startsWith("No se pudo agregar el mozo: Tu usuario no tiene permiso"))
        << guion.mostrados[0].texto.toStdString();
    // Counted as the administrator, because the cashier may not list. Ana alone means that Beto
    // was not stored.
    EXPECT_EQ(servicio.listar(admin).size(), 1u);

    // The view's requests still reach the service, which refuses them.
    guion.mostrados.clear();
    // The table is empty, so there are no row buttons to click; the signals are emitted directly
    // to reach the three actions.
    emit vista.solicitar_editar(*ana.id);
    emit vista.solicitar_baja(*ana.id);
    emit vista.solicitar_reactivar(*ana.id);
    ASSERT_EQ(guion.mostrados.size(), 3u);
    // The text of the first notice becomes the expected text of all three, so just the titles may
    // differ between the actions.
    const QString permiso = guion.mostrados[0].texto;
    EXPECT_TRUE(permiso.startsWith("Tu usuario no tiene permiso")) << permiso.toStdString();
    EXPECT_EQ(avisos(), (std::vector<QString>{"No se pudo actualizar | " + permiso, "No se pudo dar de baja | " + permiso,
                                              "No se pudo reactivar | " + permiso}));
}

TEST_F(MozoControllerTest, EditarUnMozoQueYaNoEstaAvisaYRecarga) {
    auto c = controlador(admin);
    // Ana is stored after the controller has loaded, so the table is still empty here. The single
    // row expected at the end can come only from the reload that follows the notice.
    servicio.crear(admin, "Ana", "1");
    emit vista.solicitar_editar(99);
    EXPECT_EQ(avisos(), (std::vector<QString>{"No encontrado | El mozo 99 no existe"}));
    EXPECT_EQ(formulario.mostrados, 0);
    EXPECT_EQ(vista.tabla()->rowCount(), 1);
}

}  // namespace
}  // namespace varnel
