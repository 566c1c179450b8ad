#include "services/reporte_service.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace varnel {

std::vector<std::pair<std::string, Dinero>> ReporteService::totales_por_medio_de_pago(
    const std::vector<Venta>& ventas, const std::vector<FormaPago>& formas_pago) {
    std::map<int64_t, const FormaPago*> por_id;
    for (const auto& forma : formas_pago)
        if (forma.id) por_id.emplace(*forma.id, &forma);

    std::vector<std::pair<std::string, Dinero>> totales;
    for (const auto& venta : ventas) {
        for (const auto& pago : venta.pagos) {
            const auto forma = por_id.find(pago.forma_pago_id);
            if (forma == por_id.end()) continue;
            const std::string& tipo = forma->second->tipo;
            auto total = std::find_if(totales.begin(), totales.end(),
                                      [&](const auto& entrada) { return entrada.first == tipo; });
            if (total == totales.end())
                totales.emplace_back(tipo, pago.monto);
            else
                total->second = total->second + pago.monto;
        }
    }
    return totales;
}

}  // namespace varnel
