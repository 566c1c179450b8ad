#pragma once

#include <QString>

#include "domain/entities/cliente.h"
#include "domain/tiempo/tiempo.h"
#include "domain/value_objects/dinero.h"

namespace varnel {

// Texts shared by the current-account and collection screens.

// "$ 1.234,56"; a credit "$ -1.234,56".
QString texto_dinero(const Dinero& monto);
// "{tipo_doc} {nro_doc}", or "-" without a number.
QString texto_documento(const Cliente& cliente);
// Local "dd/mm/yyyy", with " hh:mm" when asked.
QString texto_fecha_local(InstanteUtc momento, bool con_hora);

}  // namespace varnel
