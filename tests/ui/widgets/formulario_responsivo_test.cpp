/*
 * Checks a form that arranges its fields in a grid whose number of columns follows the form's
 * width. addRow wraps each editor together with its label, and it is that wrapper which occupies
 * the grid cell. Resizing recomputes the columns and moves the fields already added. Some fields
 * span the full width and so push the next one to a new row.
 */
#include "ui/widgets/formulario_responsivo.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace varnel {
namespace {

// Row, column and number of columns spanned, in the order the expectations list them.
struct Celda {
    int fila, columna, ancho;
    bool operator==(const Celda&) const = default;
};

// Looks up the editor's parent because the grid holds the wrapper, not the editor. The row span is
// read but dropped.
Celda celda(FormularioResponsivo& f, QWidget* editor) {
    int fila, col, filas, cols;
    f.grilla()->getItemPosition(f.grilla()->indexOf(editor->parentWidget()), &fila, &col, &filas, &cols);
    return {fila, col, cols};
}

TEST(FormularioResponsivo, ColumnasSegunElAncho) {
    struct Caso {
        int ancho, columnas;
    };
    // The limits are inclusive: 680 already gives two columns and 1050 three, while 679 and 1049
    // still fall below.
    for (const Caso c : {Caso{679, 1}, Caso{680, 2}, Caso{1049, 2}, Caso{1050, 3}, Caso{2000, 3}}) {
        EXPECT_EQ(FormularioResponsivo::columnas_para_ancho(c.ancho), c.columnas) << c.ancho;
    }
    FormularioResponsivo f;
    EXPECT_EQ(f.columnas(), 0);
    f.show();
    EXPECT_EQ(f.property("card").toString(), "true");
    f.resize(1049, 400);
    f.addRow(QStringLiteral("A"), new QLineEdit);
    EXPECT_EQ(f.columnas(), 2);
    f.resize(1050, 400);
    EXPECT_EQ(f.columnas(), 3);
}

TEST(FormularioResponsivo, UnCampoDeAnchoCompletoOcupaSuFila) {
    FormularioResponsivo f;
    f.resize(800, 600);
    f.show();
    auto* a = new QLineEdit;
    auto* b = new QLineEdit;
    auto* c = new QLineEdit;
    auto* d = new QLineEdit;
    auto* logo = new QLineEdit;
    f.addRow(QStringLiteral("A"), a);
    f.addRow(QStringLiteral("B"), b);
    f.addRow(QString(), c);
    f.addRow(QStringLiteral("D"), d);
    f.addRow(QStringLiteral("Logo del negocio"), logo);
    ASSERT_EQ(f.columnas(), 2);
    EXPECT_EQ(celda(f, a), (Celda{0, 0, 1}));
    EXPECT_EQ(celda(f, b), (Celda{0, 1, 1}));
    // A and B fill row 0, so C takes both columns of row 1 and D starts row 2.
    EXPECT_EQ(celda(f, c), (Celda{1, 0, 2}));
    EXPECT_EQ(celda(f, d), (Celda{2, 0, 1}));
    EXPECT_EQ(celda(f, logo), (Celda{3, 0, 2}));  // closes the row D left half filled
    EXPECT_EQ(f.grilla()->columnStretch(0), 1);
    EXPECT_EQ(f.grilla()->columnStretch(1), 1);
    EXPECT_EQ(f.grilla()->columnStretch(2), 0);

    f.resize(500, 600);
    ASSERT_EQ(f.columnas(), 1);
    EXPECT_EQ(celda(f, b), (Celda{1, 0, 1}));
    EXPECT_EQ(celda(f, c), (Celda{2, 0, 1}));
    // The stretch must go back to 0, or the now unused column would keep claiming half the width.
    EXPECT_EQ(f.grilla()->columnStretch(1), 0);
}

TEST(FormularioResponsivo, EnvuelveElEditorConSuEtiqueta) {
    FormularioResponsivo f;
    auto* contenedor = new QWidget;
    auto* dentro = new QWidget(contenedor);
    auto* editor_hijo = new QLineEdit(contenedor);
    f.addRow(QStringLiteral("Nombre"), contenedor);
    QWidget* campo = contenedor->parentWidget();
    EXPECT_EQ(campo->objectName(), "CampoFormularioResponsivo");
    auto* etiqueta = campo->findChild<QLabel*>();
    ASSERT_NE(etiqueta, nullptr);
    EXPECT_EQ(etiqueta->text(), "Nombre");
    EXPECT_EQ(etiqueta->buddy(), contenedor);
    EXPECT_TRUE(etiqueta->wordWrap());
    // Plain QWidget containers get this name, the nested one included, while the line edit inside
    // does not.
    EXPECT_EQ(contenedor->objectName(), "ContenedorFormularioResponsivo");
    EXPECT_EQ(dentro->objectName(), "ContenedorFormularioResponsivo");
    EXPECT_NE(editor_hijo->objectName(), "ContenedorFormularioResponsivo");
}

}  // namespace
}  // namespace varnel
