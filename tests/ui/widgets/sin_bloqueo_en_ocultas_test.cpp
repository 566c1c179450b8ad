/*
 * Checks that an event filter on the pages of a stacked widget keeps modal-dialog notices away
 * from hidden pages. Qt passes WindowBlocked and WindowUnblocked down from a window to its child
 * widgets, and here two leaf widgets count what reaches them.
 */
#include "ui/widgets/sin_bloqueo_en_ocultas.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace varnel {
namespace {

// Counts the blocked and unblocked notices a widget receives.
class Avisos : public QWidget {
public:
    using QWidget::QWidget;
    int bloqueos = 0;
    int desbloqueos = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) ++bloqueos;
        if (e->type() == QEvent::WindowUnblocked) ++desbloqueos;
        return QWidget::event(e);
    }
};

TEST(SinBloqueoEnOcultas, UnDialogoModalSoloLoAvisaALaPaginaEnPantalla) {
    QWidget ventana;
    auto* capa = new QVBoxLayout(&ventana);
    auto* pila = new QStackedWidget(&ventana);
    capa->addWidget(pila);
    auto* filtro = new SinBloqueoEnOcultas(pila);
    Avisos* hojas[2];
    for (Avisos*& hoja : hojas) {
        auto* pagina = new QWidget(pila);
        // The leaf sits below the page carrying the filter, so its count shows whether the notice
        // was stopped there.
        hoja = new Avisos(pagina);
        pila->addWidget(pagina);
        pagina->installEventFilter(filtro);
    }
    ventana.show();

    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        pila->setCurrentIndex(vuelta);
        QDialog dialogo;
        dialogo.setModal(true);
        dialogo.show();
        QCoreApplication::processEvents();
        dialogo.hide();
        QCoreApplication::processEvents();
        Avisos* en_pantalla = hojas[vuelta];
        Avisos* oculta = hojas[1 - vuelta];
        EXPECT_EQ(en_pantalla->bloqueos, 1) << vuelta;
        EXPECT_EQ(en_pantalla->desbloqueos, 1) << vuelta;
        // Counts are not reset: in round 1 the hidden leaf still holds the block and unblock from
        // round 0, so 2 means nothing new arrived.
        EXPECT_EQ(oculta->bloqueos + oculta->desbloqueos, vuelta == 0 ? 0 : 2) << "hidden now, shown before";
    }
}

}  // namespace
}  // namespace varnel
