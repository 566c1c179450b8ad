#pragma once

#include "domain/arca/documento_fiscal.h"
#include "domain/hardware/impresora.h"

namespace varnel {

// A printer that lays out an authorised voucher from its fiscal document. Found with
// `IImpresora::capacidad<IImpresionDocumentoFiscal>()`.
class IImpresionDocumentoFiscal : public virtual ICapacidadImpresora {
public:
    // Prints the voucher; a document that does not validate prints nothing. Never raises.
    virtual void imprimir_documento_fiscal(const DocumentoFiscal& documento) noexcept = 0;
};

}  // namespace varnel
