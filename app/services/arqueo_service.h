#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/denominacion.h"
#include "domain/entities/detalle_arqueo.h"
#include "domain/entities/usuario.h"
#include "domain/hardware/lineas_impresion.h"
#include "domain/repositories/arqueo_detalle_repository.h"
#include "domain/repositories/denominacion_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/decimal.h"
#include "domain/value_objects/dinero.h"
#include "services/autorizacion.h"

namespace varnel {

// One counted quantity of a denomination (number of notes).
struct ConteoDenominacion {
    int64_t denominacion_id = 0;
    int64_t cantidad = 0;

    friend bool operator==(const ConteoDenominacion&, const ConteoDenominacion&) = default;
};

// "$" and the value with no decimals and "." between thousands: "$20.000", "$500".
std::string etiqueta_denominacion(const Decimal& valor);

// The bank-note count of a close: what is counted, its total, its stored rows and the lines
// of the closing receipt.
class ArqueoService {
public:
    ArqueoService(IDenominacionRepository& denominacion_repo, IArqueoDetalleRepository& arqueo_repo,
                  Autorizador& autorizador, IUnitOfWork& unit_of_work);

    // Active notes in display order; coins are never counted.
    std::vector<Denominacion> listar_billetes_activos();
    // Sum of value x quantity; the first offending item, in count order, decides the refusal.
    Dinero calcular_total(const std::vector<ConteoDenominacion>& conteo);
    // Requires "caja.cerrar"; stores one row per quantity above zero, all or none, and commits.
    Dinero registrar_arqueo(const Caja& caja, const std::vector<ConteoDenominacion>& conteo,
                            const Usuario& usuario);
    // The rows of `registrar_arqueo` staged in the caller's transaction, without a permission
    // check or a commit: for the close, which has required "caja.cerrar" already.
    Dinero preparar_arqueo(const Caja& caja, const std::vector<ConteoDenominacion>& conteo);
    // A line for every active note, zeros included, from a count just typed.
    std::vector<LineaArqueo> lineas_arqueo_completo(const std::vector<ConteoDenominacion>& conteo);
    // The same from the register's stored rows, then the stored rows of denominations that are
    // no longer active notes ("?" when the denomination is gone), with their stored subtotals.
    std::vector<LineaArqueo> lineas_arqueo_completo_de_caja(int64_t caja_id);

private:
    struct Validado {
        Dinero total;
        std::vector<DetalleArqueo> filas;
    };
    Validado validar(const std::vector<ConteoDenominacion>& conteo, int64_t caja_id);

    IDenominacionRepository& denominaciones_;
    IArqueoDetalleRepository& arqueos_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
};

}  // namespace varnel
