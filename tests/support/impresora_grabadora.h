/*
 * Replaces a printer in tests by copying the arguments of each print call into a record and
 * appending it to the public vector for that kind of receipt. Tests run the code under test and
 * then read those vectors directly. Closings and cash movements also leave their kind in orden,
 * the one place where the order between two kinds is kept. Nothing is locked, so calls and reads
 * need to come from one thread or be synchronised outside.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/hardware/impresora.h"

namespace varnel::pruebas {

// A ticket printer that prints nothing and keeps the arguments of every call, in order.
class ImpresoraGrabadora final : public IImpresora {
public:
    // The records are filled by position from a braced list, so the field order here has to follow
    // the order in the matching push_back. The fields are values, not references, so a record does
    // not depend on the caller's arguments staying alive.
    struct Ticket {
        Venta venta;
        std::optional<Factura> factura;
        std::optional<Cliente> cliente;
        std::string cajero_nombre;
        std::optional<std::map<int64_t, std::string>> nombres_formas_pago;
        std::optional<std::string> nombre_promocion;
    };
    // retiro_automatico and total_descuentos share a type, so swapping them here or in the
    // push_back would compile and file each amount under the other's name.
    struct CierreCaja {
        Caja caja;
        std::vector<std::pair<std::string, Dinero>> totales_por_medio_pago;
        std::vector<LineaArqueo> arqueo;
        std::string operador_nombre;
        std::optional<Dinero> retiro_automatico;
        std::optional<Decimal> productos_eliminados;
        std::optional<Dinero> total_descuentos;
        std::optional<std::vector<ConsumoIncluido>> consumos_incluidos;
    };
    // Needs a name other than MovimientoCaja, which would hide the domain type held here.
    struct MovimientoCajaImpreso {
        Caja caja;
        MovimientoCaja movimiento;
        std::string operador_nombre;
    };
    struct InformeCierre {
        Caja caja;
        std::string titulo;
        std::vector<FilaInforme> filas;
        std::string operador_nombre;
    };
    // monto and saldo_pendiente are both Dinero, so only their position in the braced list keeps
    // them apart.
    struct PagoParcial {
        int mesa_numero;
        Dinero monto;
        Dinero saldo_pendiente;
        std::string forma_pago_nombre;
    };
    struct ReciboCobranza {
        int64_t numero;
        std::string cliente_nombre;
        std::vector<LineaPagoRecibo> lineas_pago;
        std::vector<AplicacionRecibo> aplicaciones;
        Dinero total;
        Dinero excedente;
    };
    // The optional strings keep nullopt apart from an empty name, so a test can tell an omitted
    // value from a blank one.
    struct ResumenMesa {
        Venta venta;
        int mesa_numero;
        std::optional<std::string> nombre_promocion;
        std::optional<std::string> mozo_nombre;
    };

    // Declares no default arguments, so a call through this type has to pass all six. An exception
    // while copying would end the program, since the override is noexcept.
    void imprimir_ticket(const Venta& venta, const std::optional<Factura>& factura,
                         const std::optional<Cliente>& cliente, const std::string& cajero_nombre,
                         const std::optional<std::map<int64_t, std::string>>& nombres_formas_pago,
                         const std::optional<std::string>& nombre_promocion) noexcept override {
        tickets.push_back({venta, factura, cliente, cajero_nombre, nombres_formas_pago, nombre_promocion});
    }
    void imprimir_cierre_caja(const Caja& caja,
                              const std::vector<std::pair<std::string, Dinero>>& totales_por_medio_pago,
                              const std::vector<LineaArqueo>& arqueo, const std::string& operador_nombre,
                              const std::optional<Dinero>& retiro_automatico,
                              const std::optional<Decimal>& productos_eliminados,
                              const std::optional<Dinero>& total_descuentos,
                              const std::optional<std::vector<ConsumoIncluido>>& consumos_incluidos)
        noexcept override {
        // After a closing, a movement and another closing, orden reads cierre, movimiento, cierre,
        // and its third entry corresponds to cierres[1].
        orden.push_back("cierre");
        cierres.push_back({caja, totales_por_medio_pago, arqueo, operador_nombre, retiro_automatico,
                           productos_eliminados, total_descuentos, consumos_incluidos});
    }
    void imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                  const std::string& operador_nombre) noexcept override {
        orden.push_back("movimiento");
        movimientos.push_back({caja, movimiento, operador_nombre});
    }
    void imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                 const std::vector<FilaInforme>& filas,
                                 const std::string& operador_nombre) noexcept override {
        informes.push_back({caja, titulo, filas, operador_nombre});
    }
    void imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto, const Dinero& saldo_pendiente,
                                      const std::string& forma_pago_nombre) noexcept override {
        pagos_parciales.push_back({mesa_numero, monto, saldo_pendiente, forma_pago_nombre});
    }
    void imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                  const std::vector<LineaPagoRecibo>& lineas_pago,
                                  const std::vector<AplicacionRecibo>& aplicaciones, const Dinero& total,
                                  const Dinero& excedente) noexcept override {
        cobranzas.push_back({numero, cliente_nombre, lineas_pago, aplicaciones, total, excedente});
    }
    void imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                               const std::optional<std::string>& nombre_promocion,
                               const std::optional<std::string>& mozo_nombre) noexcept override {
        resumenes_mesa.push_back({venta, mesa_numero, nombre_promocion, mozo_nombre});
    }
    // Only counted: a drawer opening leaves no entry in orden, so its place among the receipts
    // cannot be checked.
    void abrir_cajon() noexcept override { ++aperturas_cajon; }
    bool probar_conexion() noexcept override { return conexion_ok; }

    // The kinds of the cash receipts in the order they were printed ("cierre", "movimiento").
    std::vector<std::string> orden;
    std::vector<Ticket> tickets;
    std::vector<CierreCaja> cierres;
    std::vector<MovimientoCajaImpreso> movimientos;
    std::vector<InformeCierre> informes;
    std::vector<PagoParcial> pagos_parciales;
    std::vector<ReciboCobranza> cobranzas;
    std::vector<ResumenMesa> resumenes_mesa;
    int aperturas_cajon = 0;
    // Set by the test before the call; false changes only the answer of probar_conexion, and
    // receipts are still recorded.
    bool conexion_ok = true;
};

}  // namespace varnel::pruebas
