/*
 * Fills an existing dialog with a search field, a list and buttons, and leaves all behaviour to
 * two callbacks. The dialog owns the widgets and is the context of every connection made here, so
 * the callbacks are not called once it is gone. The returned pointers are borrowed from it.
 */
#include "ui/widgets/selector_de_lista.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/atajos.h"
#include "ui/resources/iconos.h"

namespace varnel {

PartesSelector armar_selector_de_lista(QDialog* dialogo, const QString& placeholder,
                                       const std::function<QWidget*()>& junto_a_busqueda,
                                       std::function<void()> filtrar, std::function<void()> aceptar) {
    auto* raiz = new QVBoxLayout(dialogo);
    auto* barra = new QHBoxLayout();
    auto* busqueda = new QLineEdit(dialogo);
    busqueda->setPlaceholderText(placeholder);
    busqueda->addAction(icon("search", 18, QStringLiteral("#475569")), QLineEdit::LeadingPosition);
    barra->addWidget(busqueda, 1);
    // An empty std::function must be tested first, since calling one throws.
    if (junto_a_busqueda) barra->addWidget(junto_a_busqueda());
    raiz->addLayout(barra);

    auto* lista = new QListWidget(dialogo);
    raiz->addWidget(lista, 1);
    navegar_lista_con_flechas(busqueda, lista);

    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
    QPushButton* ok = botones->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    raiz->addWidget(botones);

    QObject::connect(busqueda, &QLineEdit::textChanged, dialogo, [filtrar = std::move(filtrar)] { filtrar(); });
    // `aceptar` is copied here and moved only at the last connection; the other way round, OK
    // would get an empty function. OK closes the dialog only if the callback does so.
    QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, aceptar);
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    QObject::connect(lista, &QListWidget::itemDoubleClicked, dialogo, [aceptar = std::move(aceptar)] { aceptar(); });
    return PartesSelector{busqueda, lista, ok};
}

}  // namespace varnel
