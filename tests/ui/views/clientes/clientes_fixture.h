/*
 * Lets customer form tests type into fields as a user would, with services ready to be passed to
 * the dialogs.
 */
#pragma once

#include <memory>

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "infrastructure/repositories/sql_caja_repository.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"
#include "support/base_clientes.h"
#include "support/mensajes_guionados.h"
#include "support/padron_falso.h"

namespace varnel::pruebas {

// The seeded customers with the real service, Autorizador and cash service, a registry fake and
// the scripted message layer.
class ClientesUiTest : public ::testing::Test, public BaseClientes {
protected:
    // Ctrl+A selects the old text so the new keys replace it. Going through key events keeps
    // validators and edit signals in play, unlike setText. An empty text needs Delete, as no key
    // would overwrite the selection.
    static void escribir(QLineEdit* campo, const QString& texto) {
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
        if (texto.isEmpty()) {
            QTest::keyClick(campo, Qt::Key_Delete);
        } else {
            QTest::keyClicks(campo, texto);
        }
    }

    MensajesGuionadosInstalados m;
    Autorizador autorizador{autorizacion};
    std::shared_ptr<PadronFalso> padron = std::make_shared<PadronFalso>();
    // Members are built in declaration order, so padron and autorizador must stay above.
    ClienteService servicio{clientes, uow, padron, autorizador};
    SqlCajaRepository cajas{*ctx};
    CajaService caja_service{cajas, autorizador, uow, auditoria};
};

}  // namespace varnel::pruebas
