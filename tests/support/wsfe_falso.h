#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/arca_falsa.h"

namespace varnel::pruebas {

// The invoicing service WSFEv1 on the fake agency: a voucher book per point of sale and type.
// Register it with `instalar` before the agency starts.
class WsfeFalso {
  public:
    static constexpr const char* RUTA = "/wsfev1/service.asmx";
    static constexpr const char* ESPACIO = "http://ar.gov.afip.dif.FEV1/";

    // How the next FECAESolicitar answers.
    enum class Falla { NINGUNA, PERDER_TRAS_AUTORIZAR, ERRORES, RECHAZO, SIN_DETALLE };

    void instalar(ArcaFalsa& arca);
    std::string wsdl(const ArcaFalsa& arca) const { return arca.url_base() + RUTA + "?WSDL"; }

    void fallar(Falla falla) {
        std::lock_guard l(mutex_);
        falla_ = falla;
    }
    // The book's copy of a voucher changes (a review case).
    void alterar(int punto_venta, int tipo, int64_t numero, const std::string& campo,
                 const std::string& valor);
    // Every Auth.Cuit received.
    std::vector<std::string> cuits() const {
        std::lock_guard l(mutex_);
        return cuits_;
    }
    int64_t ultimo(int punto_venta, int tipo) const;

  private:
    struct Comprobante {
        std::map<std::string, std::string> campos;  // leaf elements of the detail
        std::string grupos;                         // the detail's groups, as XML
        std::string cae;
    };
    std::string solicitar(const pugi::xml_node& pedido);
    std::string consultar(const pugi::xml_node& pedido);
    std::string ultimo_autorizado(const pugi::xml_node& pedido);
    void anotar_cuit(const pugi::xml_node& pedido);

    mutable std::mutex mutex_;
    Falla falla_ = Falla::NINGUNA;
    std::map<std::pair<int, int>, std::map<int64_t, Comprobante>> libro_;
    std::vector<std::string> cuits_;
    int64_t siguiente_cae_ = 71000000000001;
};

}  // namespace varnel::pruebas
