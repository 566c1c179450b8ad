/*
 * Runs the catalogue administration dialog on real services and a real data base, in its "rubro"
 * and "familia" modes, and then the quick-add dialog alone. A test creates rows through
 * `catalogo`, opens the dialog, finds its table and buttons by type and text, and clicks. Whatever
 * opens modally has to be prepared before the click: message boxes by a scripted answer, the
 * quick-add dialog by a timer. Results are read both from the table and from the service, so that
 * a stale table and a lost change each show up.
 */
#include "ui/views/catalogo/administrar_catalogo_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/catalogo_service.h"
#include "support/base_usuarios.h"
#include "support/datos_catalogo.h"
#include "support/mensajes_guionados.h"
#include "ui/views/catalogo/alta_rapida_catalogo_dialog.h"

namespace varnel {
namespace {

using Tipo = MensajesGuionados::Tipo;

// The dialogs on a real data base: an administrator who may change the catalogue and a cashier
// who may not (no supervisor at hand).
class AdministrarCatalogoDialogTest : public ::testing::Test, public pruebas::BaseUsuarios {
protected:
    // The users are filled in here because their roles must be stored first: each user takes the
    // id of the role just created. The two roles differ in one permission, the one that creates
    // products, which also governs changes to the catalogue lists.
    AdministrarCatalogoDialogTest() {
        admin = agregar_usuario("admin", agregar_rol("Administrador", {permisos::PRODUCTOS_CREAR}).id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {permisos::PRODUCTOS_VER}).id);
    }

    // Saves through the repository, without a service that would close the transaction, so the
    // helper commits by itself. `activa` false gives a printer that may be linked to a rubro but
    // is not offered.
    Comandera comandera(const std::string& codigo, const std::string& nombre, bool activa = true) {
        Comandera guardada = comanderas.guardar(pruebas::comandera_nueva(codigo, nombre, activa));
        ctx->commit();
        return guardada;
    }

    // Reads the table row by row as shown. Each cell must hold an item, since its text is read
    // without a null check.
    static std::vector<QStringList> celdas(const QTableWidget* t) {
        std::vector<QStringList> filas;
        for (int f = 0; f < t->rowCount(); ++f) {
            QStringList fila;
            for (int c = 0; c < t->columnCount(); ++c) fila << t->item(f, c)->text();
            filas.push_back(fila);
        }
        return filas;
    }

    // Matches the whole label and returns null when there is none; tests use that null to show
    // that a mode lacks a button.
    static QPushButton* boton(QWidget& w, const QString& texto) {
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == texto) return b;
        return nullptr;
    }

    // Answers the quick-add dialog that `abrir` opens: code, description, then OK.
    static void en_alta(QWidget& dialogo, std::optional<QString> codigo, const QString& descripcion,
                        QString* titulo = nullptr, QString* sugerido = nullptr) {
        // Must be called before the click that opens the dialog. That click blocks in a nested
        // event loop, and the zero timer fires inside it, when the quick-add dialog already exists
        // as a child. No `codigo` keeps the suggested code, while an empty string erases it.
        // `titulo` and `sugerido` are written when the timer fires, so they must live until then.
        // A failed ASSERT here leaves only the lambda, not the test.
        QTimer::singleShot(0, &dialogo, [&dialogo, codigo, descripcion, titulo, sugerido] {
            auto* alta = dialogo.findChild<AltaRapidaCatalogoDialog*>();
            ASSERT_NE(alta, nullptr);
            auto campos = alta->findChildren<QLineEdit*>();
            if (titulo) *titulo = alta->windowTitle();
            if (sugerido) *sugerido = campos[0]->text();
            if (codigo) campos[0]->setText(*codigo);
            campos[1]->setText(descripcion);
            alta->accept();
        });
    }

    // Looks in column 1, the description. When no row matches, the selection stays as it was.
    void seleccionar(QTableWidget* t, const QString& descripcion) {
        for (int f = 0; f < t->rowCount(); ++f)
            if (t->item(f, 1)->text() == descripcion) t->selectRow(f);
    }

    // Declaration order matters from here on: `guion` refers into this object, and `catalogo`
    // takes the repositories and the authorizer declared above it. The base class supplies `ctx`,
    // `uow` and `autorizacion`, which are therefore ready before these members.
    MensajesGuionadosInstalados mensajes_de_prueba;
    MensajesGuionados& guion = mensajes_de_prueba.guion;
    SqlRubroRepository rubros{*ctx};
    SqlMarcaRepository marcas{*ctx};
    SqlComanderaRepository comanderas{*ctx};
    Autorizador autorizador{autorizacion};
    CatalogoService catalogo{rubros, marcas, autorizador, uow, &comanderas};
    Usuario admin;
    Usuario cajero;
};

TEST_F(AdministrarCatalogoDialogTest, RubrosEnUnaListaPlanaConSuComandera) {
    const Comandera cocina = comandera("1", "Cocina");
    const Comandera apagada = comandera("2", "Vieja", false);
    // "bebidas" in lower case must come before "Gaseosas"; a plain byte order would put it after.
    // "Gaseosas" is its child and yet appears as an ordinary row, without indentation.
    const Rubro bebidas = catalogo.crear_rubro(admin, "bebidas", std::nullopt, "7", true, cocina.id);
    catalogo.crear_rubro(admin, "Gaseosas", bebidas.id, std::nullopt, false);
    catalogo.crear_rubro(admin, "Almacén", std::nullopt, std::nullopt, true, apagada.id);

    AdministrarCatalogoDialog d(QStringLiteral("rubro"), catalogo, admin);
    EXPECT_EQ(d.windowTitle(), "Administrar rubros");
    auto* tabla = d.findChild<QTableWidget*>();
    QStringList cabecera;
    for (int c = 0; c < tabla->columnCount(); ++c) cabecera << tabla->horizontalHeaderItem(c)->text();
    EXPECT_EQ(cabecera, (QStringList{"Código", "Descripción", "Comandera", "Estado"}));
    // "Almacén" does have a printer, but an inactive one, and its cell is shown empty just like
    // that of a rubro with none.
    EXPECT_EQ(celdas(tabla), (std::vector<QStringList>{{"", "Almacén", "", "Activo"},
                                                      {"7", "bebidas", "Cocina", "Activo"},
                                                      {"", "Gaseosas", "", "Inactivo"}}));
    EXPECT_EQ(tabla->item(2, 1)->foreground().color(), QColor("#94a3b8"));
    EXPECT_EQ(tabla->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(boton(d, "Agregar rubro")->objectName(), "BotonPrimario");
    EXPECT_EQ(boton(d, "Dar de baja")->objectName(), "BotonPeligro");
    EXPECT_NE(boton(d, "Reactivar"), nullptr);
    EXPECT_NE(boton(d, "Comandera predeterminada"), nullptr);
}

TEST_F(AdministrarCatalogoDialogTest, AgregarRubroYFamilia) {
    AdministrarCatalogoDialog d(QStringLiteral("rubro"), catalogo, admin);
    QString titulo, sugerido;
    // The empty string wipes the suggested "1", so the rubro is stored without a code rather than
    // with an empty one. The description loses its outer blanks.
    en_alta(d, QString(), QStringLiteral("  Lácteos "), &titulo, &sugerido);
    QTest::mouseClick(boton(d, "Agregar rubro"), Qt::LeftButton);
    EXPECT_EQ(titulo, "Agregar rubro");
    EXPECT_EQ(sugerido, "1");
    const auto guardados = catalogo.listar_todos_rubros();
    ASSERT_EQ(guardados.size(), 1u);
    EXPECT_EQ(guardados[0].nombre, "Lácteos");
    EXPECT_EQ(guardados[0].codigo, std::nullopt);
    EXPECT_EQ(guardados[0].padre_id, std::nullopt);
    EXPECT_EQ(d.findChild<QTableWidget*>()->rowCount(), 1);

    // Created behind the open dialog, so two rubros are stored while the table still shows one.
    // The refused add that follows must leave it at one row.
    catalogo.crear_rubro(admin, "Con código", std::nullopt, "5");
    en_alta(d, QStringLiteral("5"), QStringLiteral("Repetido"));
    QTest::mouseClick(boton(d, "Agregar rubro"), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo agregar");
    EXPECT_EQ(guion.mostrados[0].texto, "No se pudo agregar el rubro: Ya existe un rubro con el código '5'");
    EXPECT_EQ(d.findChild<QTableWidget*>()->rowCount(), 1);  // reloaded only after success

    AdministrarCatalogoDialog familias(QStringLiteral("familia"), catalogo, admin);
    EXPECT_EQ(familias.windowTitle(), "Administrar familias");
    EXPECT_EQ(boton(familias, "Comandera predeterminada"), nullptr);
    EXPECT_EQ(familias.findChild<QTableWidget*>()->columnCount(), 3);
    en_alta(familias, QStringLiteral("12"), QStringLiteral("Serena"), &titulo);
    QTest::mouseClick(boton(familias, "Agregar familia"), Qt::LeftButton);
    EXPECT_EQ(titulo, "Agregar familia");
    EXPECT_EQ(celdas(familias.findChild<QTableWidget*>()), (std::vector<QStringList>{{"12", "Serena", "Activo"}}));
    // The code is left empty this time, so the clash can only come from the name.
    en_alta(familias, QString(), QStringLiteral("Serena"));
    QTest::mouseClick(boton(familias, "Agregar familia"), Qt::LeftButton);
    EXPECT_EQ(guion.mostrados.back().texto, "No se pudo agregar la familia: Ya existe una marca llamada 'Serena'");
}

TEST_F(AdministrarCatalogoDialogTest, DarDeBajaYReactivarLaFilaElegida) {
    catalogo.crear_marca(admin, "Andina");
    AdministrarCatalogoDialog d(QStringLiteral("familia"), catalogo, admin);
    auto* tabla = d.findChild<QTableWidget*>();
    QTest::mouseClick(boton(d, "Dar de baja"), Qt::LeftButton);  // no selection: nothing
    EXPECT_TRUE(catalogo.listar_todos_marcas()[0].activo);
    seleccionar(tabla, "Andina");
    QTest::mouseClick(boton(d, "Dar de baja"), Qt::LeftButton);
    EXPECT_FALSE(catalogo.listar_todos_marcas()[0].activo);
    EXPECT_EQ(tabla->item(0, 2)->text(), "Inactivo");
    // The row is chosen again before the next action, so the test does not rely on the selection
    // outliving the change of state.
    seleccionar(tabla, "Andina");
    QTest::mouseClick(boton(d, "Reactivar"), Qt::LeftButton);
    EXPECT_EQ(tabla->item(0, 2)->text(), "Activo");
    EXPECT_TRUE(guion.mostrados.empty());

    // Without the permission the lists show, every change is refused with its message.
    AdministrarCatalogoDialog ajeno(QStringLiteral("familia"), catalogo, cajero);
    auto* t2 = ajeno.findChild<QTableWidget*>();
    // The cashier can open the dialog and select a row; the refusal comes on the action. The
    // status cell must still say "Activo" afterwards.
    seleccionar(t2, "Andina");
    QTest::mouseClick(boton(ajeno, "Dar de baja"), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    EXPECT_EQ(guion.mostrados[0].titulo, "No se pudo dar de baja");
    EXPECT_EQ(guion.mostrados[0].texto, "Tu usuario no tiene permiso para dar de alta productos.");
    EXPECT_EQ(t2->item(0, 2)->text(), "Activo");
}

TEST_F(AdministrarCatalogoDialogTest, ComanderaPredeterminada) {
    // Two printers share the name "Cocina" and a third is inactive. The list offers both
    // namesakes, leaves "Horno" out and puts the unassigned entry first.
    comandera("1", "Barra");
    const Comandera cocina1 = comandera("2", "Cocina");
    comandera("3", "Cocina");
    const Comandera apagada = comandera("4", "Horno", false);
    catalogo.crear_rubro(admin, "Pizzas", std::nullopt, std::nullopt, true, apagada.id);
    AdministrarCatalogoDialog d(QStringLiteral("rubro"), catalogo, admin);
    auto* tabla = d.findChild<QTableWidget*>();
    seleccionar(tabla, "Pizzas");

    guion.responder_opcion(QStringLiteral("Cocina"));
    QTest::mouseClick(boton(d, "Comandera predeterminada"), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 1u);
    // A reference into the list of recorded boxes: read it before the next click adds another
    // entry.
    const auto& eleccion = guion.mostrados[0];
    EXPECT_EQ(eleccion.tipo, Tipo::OPCION);
    EXPECT_EQ(eleccion.titulo, "Comandera predeterminada");
    EXPECT_EQ(eleccion.texto, "Familia: Pizzas");
    EXPECT_EQ(eleccion.opciones, (QStringList{"— (sin asignar) —", "Barra", "Cocina", "Cocina"}));
    EXPECT_EQ(eleccion.extra, "— (sin asignar) —");  // its printer is inactive
    // The scripted answer is a text, and two options carry it; the first one wins, so the printer
    // with code 2 is stored.
    EXPECT_EQ(catalogo.listar_todos_rubros()[0].comandera_id, cocina1.id);
    EXPECT_EQ(tabla->item(0, 2)->text(), "Cocina");

    seleccionar(tabla, "Pizzas");
    // Cancelling is not the same as choosing the unassigned entry: it keeps the printer, while
    // that entry, chosen further down, clears it. The box now starts on "Cocina", the current
    // printer.
    guion.responder_opcion(std::nullopt);  // cancel
    QTest::mouseClick(boton(d, "Comandera predeterminada"), Qt::LeftButton);
    ASSERT_EQ(guion.mostrados.size(), 2u);
    EXPECT_EQ(guion.mostrados.back().extra, "Cocina");
    EXPECT_EQ(catalogo.listar_todos_rubros()[0].comandera_id, cocina1.id);

    seleccionar(tabla, "Pizzas");
    guion.responder_opcion(QStringLiteral("— (sin asignar) —"));
    QTest::mouseClick(boton(d, "Comandera predeterminada"), Qt::LeftButton);
    EXPECT_EQ(catalogo.listar_todos_rubros()[0].comandera_id, std::nullopt);
    EXPECT_TRUE(guion.guion_agotado());
}

TEST(AltaRapidaCatalogoDialogTest, CamposYDescripcionObligatoria) {
    MensajesGuionadosInstalados mensajes_de_prueba;
    AltaRapidaCatalogoDialog d(QStringLiteral("Agregar rubro"), QStringLiteral("4"));
    d.show();
    // Keyboard focus exists only in an active window, so without this wait the focus check below
    // could fail for reasons outside the dialog.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    auto campos = d.findChildren<QLineEdit*>();
    ASSERT_EQ(campos.size(), 2);
    EXPECT_EQ(d.windowTitle(), "Agregar rubro");
    EXPECT_EQ(campos[0]->text(), "4");
    EXPECT_EQ(campos[0]->property("monto").toBool(), true);
    EXPECT_EQ(QApplication::focusWidget(), campos[1]);
    EXPECT_TRUE(d.findChild<QCheckBox*>()->isChecked());
    campos[0]->clear();
    // Typed as keys, not set as text, because a line edit filters what is typed but takes whatever
    // a program sets. The letter is dropped and "12" remains.
    QTest::keyClicks(campos[0], "1a2");
    EXPECT_EQ(campos[0]->text(), "12");

    // Three blanks are not a description. Return reaches OK, which shows the message and leaves
    // the dialog open with the blanks still in the field.
    QTest::keyClicks(campos[1], "   ");
    QTest::keyClick(campos[1], Qt::Key_Return);  // OK is the default button
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(mensajes_de_prueba.guion.mostrados.size(), 1u);
    EXPECT_EQ(mensajes_de_prueba.guion.mostrados[0].titulo, "Datos incompletos");
    EXPECT_EQ(mensajes_de_prueba.guion.mostrados[0].texto, "La descripción es obligatoria");

    // This goes in after the three blanks typed before, so the field holds blanks on both sides
    // and `descripcion()` must trim both ends.
    QTest::keyClicks(campos[1], "Fiambres ");
    campos[0]->clear();
    d.findChild<QCheckBox*>()->setChecked(false);
    QTest::keyClick(campos[1], Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.descripcion(), "Fiambres");
    EXPECT_EQ(d.codigo(), std::nullopt);
    EXPECT_FALSE(d.activo());
}

}  // namespace
}  // namespace varnel
