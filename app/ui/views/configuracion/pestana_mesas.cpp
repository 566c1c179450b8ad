#include "ui/views/configuracion/pestana_mesas.h"

#include <QFrame>
#include <QVBoxLayout>

#include "ui/views/configuracion/piezas_configuracion.h"
#include "ui/views/mesas/comanderas_view.h"
#include "ui/views/mesas/mozos_view.h"

namespace varnel {

PestanaMesas::PestanaMesas(QWidget* parent) : QWidget(parent) {
    auto* tarjetas = new QVBoxLayout(this);
    tarjetas->setContentsMargins(0, 0, 0, 0);
    tarjetas->setSpacing(16);
    mozos_ = new MozosView();
    comanderas_ = new ComanderasView();
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("Mozos"), mozos_));
    tarjetas->addWidget(_tarjeta_colapsable(QStringLiteral("Comanderas"), comanderas_));
    tarjetas->addStretch(1);
}

}  // namespace varnel
