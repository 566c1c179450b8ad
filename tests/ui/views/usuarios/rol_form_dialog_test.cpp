/*
 * Tests the role form, which turns a list of permissions into groups of check boxes and gives back
 * two sets of codes, those granted and those hidden. Each permission has a second box, "Visible",
 * tied to the first: granting forces visibility, and only a permission that is not granted can be
 * hidden. The cases cover grouping and captions, that link, and the refusal of a blank name.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "domain/permisos/permisos.h"
#include "support/mensajes_guionados.h"
#include "ui/views/usuarios/rol_form_dialog.h"

namespace varnel {
namespace {

// Starts from the real catalogue, so a change of modules there also changes the titles expected
// below. The entries are sorted by code, and one of an unknown module, without a description, is
// added after the sort because its code belongs last.
std::vector<PermisoInfo> catalogo() {
    std::vector<PermisoInfo> r;
    for (const auto& e : permisos::CATALOGO) r.push_back({std::string(e.codigo), std::string(e.descripcion)});
    std::sort(r.begin(), r.end(), [](const PermisoInfo& a, const PermisoInfo& b) { return a.codigo < b.codigo; });
    r.push_back({"zona_nueva.algo", std::nullopt});
    return r;
}

TEST(RolFormDialog, AgrupaPorModuloEnOrdenDeCodigo) {
    RolFormDialog form(catalogo());
    EXPECT_EQ(form.windowTitle(), "Nuevo rol");
    EXPECT_GE(form.minimumWidth(), 720);
    EXPECT_GE(form.minimumHeight(), 560);
    QStringList titulos;
    for (auto* g : form.findChildren<QGroupBox*>()) titulos << g->title();
    // Groups follow the order of the codes and not of the titles. The unknown module gets its
    // title from its prefix: "zona_nueva" becomes "Zona Nueva".
    EXPECT_EQ(titulos, (QStringList{"Caja", "Clientes", "Cobranzas", "Compras", "Configuración",
                                    "Cuentas corrientes", "Fiscal (notas de crédito/débito)", "Productos",
                                    "Promociones", "Reportes", "Stock", "Usuarios y roles", "Ventas", "Zona Nueva"}));
    // Found by its object name, so renaming the label in the dialog breaks this lookup.
    auto* ayuda = form.findChild<QLabel*>("DescripcionModulo");
    ASSERT_NE(ayuda, nullptr);
    EXPECT_TRUE(ayuda->wordWrap());
    EXPECT_TRUE(ayuda->text().contains("<b>Visible</b>"));
    auto* area = form.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    EXPECT_EQ(form.casilla_permiso("ventas.cobrar")->text(), "Cobrar y confirmar ventas");
    EXPECT_EQ(form.casilla_permiso("ventas.cobrar")->toolTip(), "Cobrar y confirmar ventas");
    // With no description to show, the code itself serves as the caption.
    EXPECT_EQ(form.casilla_permiso("zona_nueva.algo")->text(), "zona_nueva.algo");
    // A new role: nothing ticked, everything visible.
    EXPECT_TRUE(form.permisos_seleccionados().empty());
    EXPECT_TRUE(form.permisos_ocultos().empty());
}

TEST(RolFormDialog, VisibleAcompanaAlPermisoYDefineLosOcultos) {
    const Rol rol{3, "Cajero", std::string("Mostrador")};
    // The third argument holds the granted codes and the fourth the hidden ones.
    RolFormDialog form(catalogo(), rol, {"ventas.cobrar"}, {"caja.abrir"});
    EXPECT_EQ(form.windowTitle(), "Editar rol");
    EXPECT_EQ(form.nombre_input()->text(), "Cajero");
    EXPECT_EQ(form.descripcion_input()->text(), "Mostrador");

    QCheckBox* cobrar = form.casilla_permiso("ventas.cobrar");
    QCheckBox* cobrar_visible = form.casilla_visible("ventas.cobrar");
    EXPECT_TRUE(cobrar->isChecked());
    EXPECT_TRUE(cobrar_visible->isChecked());
    // Locked while the permission is granted, so that no code can end up both granted and hidden.
    EXPECT_FALSE(cobrar_visible->isEnabled());
    EXPECT_FALSE(form.casilla_visible("caja.abrir")->isChecked());
    EXPECT_EQ(form.permisos_ocultos(), (std::set<std::string>{"caja.abrir"}));

    // Unticking leaves it visible; "Visible" must be unticked too to hide it.
    cobrar->setChecked(false);
    EXPECT_TRUE(cobrar_visible->isEnabled());
    EXPECT_TRUE(cobrar_visible->isChecked());
    // Taking the permission away does not hide it, so the set still holds just the code it was
    // loaded with.
    EXPECT_EQ(form.permisos_ocultos(), (std::set<std::string>{"caja.abrir"}));
    cobrar_visible->setChecked(false);
    EXPECT_EQ(form.permisos_ocultos(), (std::set<std::string>{"caja.abrir", "ventas.cobrar"}));
    // Ticking again ticks and locks "Visible".
    cobrar->setChecked(true);
    EXPECT_TRUE(cobrar_visible->isChecked());
    EXPECT_FALSE(cobrar_visible->isEnabled());
    EXPECT_EQ(form.permisos_seleccionados(), (std::set<std::string>{"ventas.cobrar"}));
}

TEST(RolFormDialog, UnNombreEnBlancoNoCierra) {
    // Records the messages the form shows, so they can be read from guion.mostrados. It is created
    // before the form and the click that needs it.
    MensajesGuionadosInstalados m;
    RolFormDialog form(catalogo());
    form.nombre_input()->setText("   ");
    form.boton_ok()->click();
    ASSERT_EQ(m.guion.mostrados.size(), 1u);
    EXPECT_EQ(m.guion.mostrados[0].titulo, "Datos incompletos");
    EXPECT_EQ(m.guion.mostrados[0].texto, "El nombre del rol es obligatorio");
    // The result is still 0, so the form was not accepted and the same one can be corrected and
    // confirmed below.
    EXPECT_EQ(form.result(), 0);
    form.nombre_input()->setText(" Mozo ");
    form.descripcion_input()->setText("  ");
    form.boton_ok()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The name is trimmed, and a description of blanks comes back as an empty string.
    EXPECT_EQ(form.nombre(), "Mozo");
    EXPECT_EQ(form.descripcion(), "");
}

}  // namespace
}  // namespace varnel
