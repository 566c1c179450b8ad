#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/entities/compra.h"
#include "domain/entities/usuario.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/compra_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/value_objects/condicion_iva.h"
#include "domain/value_objects/decimal.h"
#include "services/autorizacion.h"
#include "services/stock_service.h"

namespace varnel {

// VAT suggested on the receipts that show it apart, in percent.
inline constexpr int ALICUOTA_IVA_DEFECTO = 21;

// The receipt types a supplier may issue by its VAT condition (stored value) and kind
// ("servicios" or goods), in the order offered.
std::vector<std::string> tipos_comprobante(std::string_view condicion_iva, std::string_view tipo_proveedor);
std::vector<std::string> tipos_comprobante(CondicionIva condicion_iva, std::string_view tipo_proveedor);
// "Factura A", "Nota de crédito A" and "Nota de débito A", exactly as written.
bool discrimina_iva(std::string_view tipo_comprobante);
// 21 % of `neto` to cents half up for a type that shows VAT apart, else 0.
Decimal iva_sugerido(std::string_view tipo_comprobante, const Decimal& neto);

// One line as the form hands it over: a product, or a service concept without product.
struct ItemCompra {
    std::optional<int64_t> producto_id;
    Decimal cantidad;
    Decimal precio_unitario;
    std::optional<std::string> concepto;
};

// The whole purchase as the form hands it over.
struct DatosCompra {
    int64_t proveedor_id = 0;
    std::string nro_comprobante;
    std::string tipo_comprobante;
    std::chrono::year_month_day fecha{};
    std::vector<ItemCompra> items;
    bool afecta_stock = true;
    Decimal descuento{0};
    Decimal impuestos{0};
};

// Purchases from "borrador" to "confirmada" to "anulada". Each operation checks its permission
// first and is one transaction; confirming takes stock in, annulling takes it back out.
class CompraService {
public:
    CompraService(ICompraRepository& compra_repo, IProductoRepository& producto_repo, StockService& stock_service,
                  Autorizador& autorizador, IUnitOfWork& unit_of_work, IAuditoriaRepository& auditoria_repo);

    // Newest first (date, then id), with their lines.
    std::vector<Compra> listar_recientes(const Usuario& usuario, int limite = 100);
    std::optional<Compra> obtener_por_id(const Usuario& usuario, int64_t compra_id);

    Compra crear(const Usuario& usuario, const DatosCompra& datos);
    Compra actualizar(int64_t compra_id, const Usuario& usuario, const DatosCompra& datos);
    void eliminar_borrador(int64_t compra_id, const Usuario& usuario);
    Compra confirmar(int64_t compra_id, const Usuario& usuario);
    // Takes out exactly what the confirmation took in, even below zero.
    Compra anular(int64_t compra_id, const std::string& motivo, const Usuario& usuario);

private:
    Compra cargar(int64_t compra_id);
    std::vector<CompraDetalle> resolver_lineas(const std::vector<ItemCompra>& items);
    void aplicar_datos(Compra& compra, const DatosCompra& datos);

    ICompraRepository& compras_;
    IProductoRepository& productos_;
    StockService& stock_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    IAuditoriaRepository& auditoria_;
};

}  // namespace varnel
