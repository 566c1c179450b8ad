#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/caja.h"
#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "domain/hardware/lineas_impresion.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/promocion_aplicacion_repository.h"
#include "domain/repositories/promocion_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"
#include "domain/value_objects/dinero.h"

// The closing reports of a register: rows of (name, quantity, total) texts, the same for the
// screen's table and the printout. They only read, and read the register's own sales.
namespace varnel {

struct InformeCierre {
    std::string_view id;
    std::string_view titulo;
};

// The reports in the order of the report list.
inline constexpr std::array<InformeCierre, 7> INFORMES_CIERRE{{
    {"financiero", "Informe Financiero"},
    {"familia", "Ventas por Familia"},
    {"producto", "Ventas por Producto"},
    {"alicuota", "Ventas por Alícuota de IVA"},
    {"eliminadas", "Ventas Eliminadas"},
    {"descuentos", "Descuentos"},
    {"menus", "Consumos incluidos en menús"},
}};

// Where the reports read. The promotion repositories are optional: without them every general
// discount counts as manual.
struct FuentesInformesCierre {
    IVentaRepository& venta_repo;
    IFormaPagoRepository& forma_pago_repo;
    IRubroRepository* rubro_repo = nullptr;  // none: every line is "Sin familia"
    // The lines' load times, for the promotions' time windows; none: a promotion cannot be
    // judged, so its discount reaches every line of the sale.
    const IZonaHoraria* zona = nullptr;
    IAuditoriaRepository* auditoria_repo = nullptr;
    IPromocionAplicacionRepository* promocion_aplicacion_repo = nullptr;
    IPromocionRepository* promocion_repo = nullptr;
    const IReloj* reloj = nullptr;  // none: the system clock
};

struct InformeArmado {
    std::string titulo;
    std::vector<FilaInforme> filas;
};

// The report `id` for `caja` (none: no register). An id outside INFORMES_CIERRE gives its own
// id as title and no rows.
InformeArmado filas_informe_cierre(const std::string& id, const std::optional<Caja>& caja,
                                   const FuentesInformesCierre& fuentes);

// A line removed from a cart or a table order: description with its table, quantity as
// recorded (empty when missing), amount.
struct LineaEliminada {
    std::string descripcion;
    std::string cantidad;
    Dinero monto;
};

// Lines removed between the register's opening and its close (now while open); audit details
// that cannot be read or carry no amount are skipped.
std::vector<LineaEliminada> lineas_eliminadas_del_turno(const std::optional<Caja>& caja,
                                                     IAuditoriaRepository* auditoria_repo,
                                                     const IReloj& reloj);

// The lines reached by the promotion (or stacked promotions) that gave the sale's general
// discount; none when the discount was manual.
std::optional<std::vector<VentaDetalle>> items_de_promocion_aplicada(const Venta& venta,
                                                                     const FuentesInformesCierre& fuentes);

// "PSP", "FCA" or "FCB" by the sale's customer, " Nº " and the sale's number.
std::string prefijo_comprobante(const Venta& venta, const std::optional<Cliente>& cliente);

}  // namespace varnel
