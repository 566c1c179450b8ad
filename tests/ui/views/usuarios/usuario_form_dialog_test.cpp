/*
 * Tests the user form in its two modes. For a new user, OK checks the name, user name, password
 * and discount limit in that order, and the first failure shows one message and keeps the form
 * open. For an existing user, the user name and password are locked and left unchecked, and an
 * existing supervisor code can be removed. The form gives back cleaned values through its getters,
 * which work whether or not it was accepted.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "support/mensajes_guionados.h"
#include "ui/views/usuarios/usuario_form_dialog.h"

namespace varnel {
namespace {

// The position in this list is also the index in the combo: index 1 is the cashier, whose id is 2.
const std::vector<Rol> ROLES{{1, "Administrador", std::nullopt}, {2, "Cajero", std::nullopt}};

// For these tests it matters only whether a hash is present, not what it contains: its presence
// makes the box for removing the code appear.
Usuario existente(bool con_codigo) {
    Usuario u;
    u.id = 7;
    u.username = "mara";
    u.nombre_completo = "Mara López";
    u.rol_id = 2;
    u.tope_descuento = Decimal("12.5");
    if (con_codigo) u.codigo_supervisor_hash = "$argon2id$...";
    return u;
}

TEST(UsuarioFormDialog, AltaValidaEnOrdenYSeQuedaAbiertaAnteUnError) {
    struct Caso {
        const char* username;
        const char* password;
        const char* nombre;
        const char* tope;
        const char* titulo;  // nullptr: accepted
        const char* texto;
    };
    // The first row has several faults and shows which is reported first; in the second, the short
    // password waits behind the blank user name. "ñ" with four blanks is 5 characters but 6 bytes
    // in UTF-8, so the length is counted in characters. Six blanks pass as a password. The limit
    // includes 100 but not 100,01, accepts a comma and outer blanks, and may be left empty.
    const Caso casos[] = {
        {"", "123", "  ", "0", "Datos incompletos", "Nombre completo y rol son obligatorios"},
        {"  ", "123", "Ana", "0", "Datos incompletos", "El usuario es obligatorio"},
        {"ana", "12345", "Ana", "0", "Contraseña muy corta", "La contraseña debe tener al menos 6 caracteres"},
        {"ana", "ñ    ", "Ana", "0", "Contraseña muy corta", "La contraseña debe tener al menos 6 caracteres"},
        {"ana", "      ", "Ana", "100,01", "Datos inválidos", "El tope de descuento debe estar entre 0 y 100"},
        {"ana", "      ", "Ana", "-1", "Datos inválidos", "El tope de descuento debe estar entre 0 y 100"},
        {"ana", "secreto", "Ana", "", nullptr, nullptr},
        {"ana", "secreto", "Ana", " 100 ", nullptr, nullptr},
        {"ana", "secreto", "Ana", "12,5", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        // New for each case, so the count of messages starts at zero.
        MensajesGuionadosInstalados m;
        UsuarioFormDialog form(ROLES);
        form.username_input()->setText(c.username);
        form.password_input()->setText(QString::fromUtf8(c.password));
        form.nombre_input()->setText(c.nombre);
        form.tope_input()->setText(c.tope);
        form.boton_ok()->click();
        if (c.titulo) {
            // Stops the test here if no message came, because the next lines read the first
            // element.
            ASSERT_EQ(m.guion.mostrados.size(), 1u) << c.texto;
            EXPECT_EQ(m.guion.mostrados[0].titulo, QString::fromUtf8(c.titulo));
            EXPECT_EQ(m.guion.mostrados[0].texto, QString::fromUtf8(c.texto));
            EXPECT_EQ(form.result(), 0);
        } else {
            EXPECT_TRUE(m.guion.mostrados.empty()) << c.tope;
            EXPECT_EQ(form.result(), QDialog::Accepted) << c.tope;
        }
    }
}

TEST(UsuarioFormDialog, AltaEntregaLosDatosLimpios) {
    MensajesGuionadosInstalados m;
    UsuarioFormDialog form(ROLES);
    EXPECT_EQ(form.windowTitle(), "Nuevo usuario");
    EXPECT_GE(form.minimumWidth(), 360);
    EXPECT_EQ(form.tope_input()->text(), "0.00");
    EXPECT_EQ(form.password_input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.codigo_input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.password_input()->placeholderText(), "Contraseña inicial");
    EXPECT_EQ(form.codigo_input()->placeholderText(), "Para reabrir mesas, anular comandas y cambiar promociones");
    // A new user has no code to remove, so the box does not exist and the getter returns null.
    EXPECT_EQ(form.quitar_codigo_check(), nullptr);
    form.username_input()->setText(" ana ");
    form.password_input()->setText(" clave ");
    form.nombre_input()->setText("  Ana Pérez ");
    form.rol_combo()->setCurrentIndex(1);
    form.tope_input()->setText("");
    form.codigo_input()->setText("   ");
    EXPECT_EQ(form.username(), "ana");
    // The password keeps its blanks, since they may be part of it; the user name and the full name
    // are trimmed.
    EXPECT_EQ(form.password(), " clave ");
    EXPECT_EQ(form.nombre_completo(), "Ana Pérez");
    EXPECT_EQ(form.rol_id(), 2);
    // An empty limit means no discount, not an unlimited one.
    EXPECT_EQ(form.tope_descuento(), Decimal(0));
    EXPECT_EQ(form.codigo_supervisor(), "");
    form.tope_input()->setText("150");
    // A value out of range reads as 0 and is not cut down to 100. OK would have refused it, but
    // the getter can be called without that check.
    EXPECT_EQ(form.tope_descuento(), Decimal(0));
}

TEST(UsuarioFormDialog, EdicionMuestraElUsuarioYPermiteQuitarElCodigo) {
    MensajesGuionadosInstalados m;
    // The last argument says whether the role may be changed; false locks the combo and explains
    // why in its tooltip.
    UsuarioFormDialog form(ROLES, existente(true), nullptr, false);
    EXPECT_EQ(form.windowTitle(), "Editar usuario");
    EXPECT_EQ(form.username_input()->text(), "mara");
    EXPECT_FALSE(form.username_input()->isEnabled());
    EXPECT_FALSE(form.password_input()->isEnabled());
    EXPECT_EQ(form.password_input()->placeholderText(), "No se puede cambiar acá");
    EXPECT_EQ(form.nombre_input()->text(), "Mara López");
    EXPECT_EQ(form.rol_combo()->currentText(), "Cajero");
    EXPECT_FALSE(form.rol_combo()->isEnabled());
    EXPECT_EQ(form.rol_combo()->toolTip(), "No podés cambiar tu propio rol");
    // The stored 12.5 is shown with two decimals.
    EXPECT_EQ(form.tope_input()->text(), "12.50");
    // The user holds only a hash, from which the code can't be shown, so the field starts empty.
    EXPECT_EQ(form.codigo_input()->text(), "");

    ASSERT_NE(form.quitar_codigo_check(), nullptr);
    EXPECT_FALSE(form.quitar_codigo_supervisor());
    // Removing the code and typing a new one exclude each other, so the field is locked while the
    // box is ticked and freed when it is not.
    form.quitar_codigo_check()->setChecked(true);
    EXPECT_TRUE(form.quitar_codigo_supervisor());
    EXPECT_FALSE(form.codigo_input()->isEnabled());
    form.quitar_codigo_check()->setChecked(false);
    EXPECT_TRUE(form.codigo_input()->isEnabled());

    // On edit neither the user name nor the password is checked.
    form.boton_ok()->click();
    EXPECT_TRUE(m.guion.mostrados.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Without a stored code there is no box, and with the last argument left out the role can be
    // changed.
    UsuarioFormDialog sin_codigo(ROLES, existente(false));
    EXPECT_EQ(sin_codigo.quitar_codigo_check(), nullptr);
    EXPECT_TRUE(sin_codigo.rol_combo()->isEnabled());
}

}  // namespace
}  // namespace varnel
