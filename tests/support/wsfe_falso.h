#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "domain/entities/cliente.h"
#include "domain/entities/venta.h"
#include "infrastructure/persistence/session_factory.h"
#include "support/arca_falsa.h"

namespace varnel::pruebas {

// The event types of the register's operation `clave`, in the order written.
std::vector<std::string> eventos_fiscales(const SessionFactory& sesiones, const std::string& clave);

// A stored invoice-B sale of point of sale 2 for 1210.00 (one line at 21 % VAT).
Venta venta_wsfe(int64_t id);
Cliente consumidor_wsfe();

// The invoicing service WSFEv1 on the fake agency: a voucher book per point of sale and type.
// Register it with `instalar` before the agency starts.
class WsfeFalso {
  public:
    static constexpr const char* RUTA = "/wsfev1/service.asmx";
    static constexpr const char* ESPACIO = "http://ar.gov.afip.dif.FEV1/";

    // How the next FECAESolicitar answers. RETENER_TRAS_AUTORIZAR books the voucher and holds
    // the granted answer until `soltar()`; AUTORIZAR_TARDE holds the request itself and books
    // it only then, as an agency that grants after the client gave up waiting. The altered
    // answers approve a voucher booked with its proper CAE and expiry but carry other ones.
    enum class Falla {
        NINGUNA,
        PERDER_TRAS_AUTORIZAR,
        RETENER_TRAS_AUTORIZAR,
        AUTORIZAR_TARDE,
        ERRORES,
        RECHAZO,
        RECHAZO_SIN_OBSERVACIONES,
        SIN_DETALLE,
        CAE_CORTO,                // a CAE of 13 digits
        CAE_CON_LETRAS,           // 14 characters, not all digits
        VENCIMIENTO_INEXISTENTE,  // "20260231"
        VENCIMIENTO_OTRA_FORMA    // "2026-03-15"
    };

    WsfeFalso() = default;
    // Lets a held answer go and waits until no request is inside the book.
    ~WsfeFalso();
    WsfeFalso(const WsfeFalso&) = delete;
    WsfeFalso& operator=(const WsfeFalso&) = delete;

    void instalar(ArcaFalsa& arca);
    std::string wsdl(const ArcaFalsa& arca) const { return arca.url_base() + RUTA + "?WSDL"; }

    void fallar(Falla falla) {
        std::lock_guard l(mutex_);
        falla_ = falla;
    }
    // Lets the requests and answers held by RETENER_TRAS_AUTORIZAR or AUTORIZAR_TARDE go.
    void soltar();
    // Whether a request or a granted answer is being held.
    bool reteniendo() const {
        std::lock_guard l(mutex_);
        return retenidas_ > 0;
    }
    // Waits (bounded) until the book of the point of sale and type reaches `numero`.
    bool esperar_ultimo(int punto_venta, int tipo, int64_t numero);

    // The book's copy of a voucher changes (a review case).
    void alterar(int punto_venta, int tipo, int64_t numero, const std::string& campo,
                 const std::string& valor);
    // Replaces the groups (`Iva`, `Tributos`, `CbtesAsoc`) of the book's copy, as XML.
    void alterar_grupos(int punto_venta, int tipo, int64_t numero, const std::string& grupos);
    std::string grupos(int punto_venta, int tipo, int64_t numero) const;
    // A booked voucher's leaf field, "" when absent.
    std::string campo(int punto_venta, int tipo, int64_t numero, const std::string& nombre) const;
    std::string cae(int punto_venta, int tipo, int64_t numero) const;
    // A voucher issued elsewhere: the book takes `numero` without a request of ours.
    void emitir_fuera(int punto_venta, int tipo, int64_t numero);
    // Every Auth.Cuit received.
    std::vector<std::string> cuits() const {
        std::lock_guard l(mutex_);
        return cuits_;
    }
    int64_t ultimo(int punto_venta, int tipo) const;

    // FEDummy's three server states ("OK" each by default).
    void responder_dummy(const std::string& app, const std::string& db, const std::string& auth);
    // The content of FEParamGetPtosVentaResult (XML; by default point 2, "CAE").
    void responder_puntos_venta(const std::string& contenido);
    // The Auth of every FEParamGetPtosVenta call.
    struct AuthRecibida {
        std::string token;
        std::string sign;
        std::string cuit;
    };
    std::vector<AuthRecibida> auth_puntos_venta() const {
        std::lock_guard l(mutex_);
        return auth_puntos_venta_;
    }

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
    std::condition_variable cv_;
    bool soltado_ = false;
    int retenidas_ = 0;
    int dentro_ = 0;  // FECAESolicitar calls inside `solicitar`
    Falla falla_ = Falla::NINGUNA;
    std::map<std::pair<int, int>, std::map<int64_t, Comprobante>> libro_;
    std::vector<std::string> cuits_;
    std::string dummy_ = "<AppServer>OK</AppServer><DbServer>OK</DbServer><AuthServer>OK</AuthServer>";
    std::string puntos_venta_ = "<ResultGet><PtoVenta><Nro>2</Nro><EmisionTipo>CAE</EmisionTipo></PtoVenta></ResultGet>";
    std::vector<AuthRecibida> auth_puntos_venta_;
    int64_t siguiente_cae_ = 71000000000001;
};

}  // namespace varnel::pruebas
