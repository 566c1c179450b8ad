#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/arca/item_instantanea_fiscal.h"
#include "domain/config/app_config.h"
#include "domain/hardware/impresion_documento_fiscal.h"
#include "domain/hardware/impresora.h"
#include "domain/tiempo/tiempo.h"
#include "infrastructure/hardware/cola_impresion.h"
#include "infrastructure/hardware/conexion_escpos.h"

namespace varnel {

inline constexpr int _ANCHO_COLUMNA_CANTIDAD = 4;
inline constexpr int _PIXELES_POR_COLUMNA = 12;

inline constexpr std::array<std::pair<const char*, const char*>, 4> _ETIQUETAS_CONDICION_IVA = {{
    {"responsable_inscripto", "IVA RESPONSABLE INSCRIPTO"},
    {"monotributista", "MONOTRIBUTISTA"},
    {"exento", "IVA EXENTO"},
    {"consumidor_final", "CONSUMIDOR FINAL"},
}};

inline constexpr std::array<std::pair<TipoComprobante, const char*>, 6>
    _ETIQUETAS_TIPO_COMPROBANTE = {{
        {TipoComprobante::TICKET, "TICKET"},
        {TipoComprobante::FACTURA_A, "FACTURA A"},
        {TipoComprobante::FACTURA_B, "FACTURA B"},
        {TipoComprobante::FACTURA_C, "FACTURA C"},
        {TipoComprobante::NOTA_CREDITO, "NOTA DE CRÉDITO"},
        {TipoComprobante::NOTA_DEBITO, "NOTA DE DÉBITO"},
    }};

// An open connection to the ESC/POS printer of that name, with the generic profile and a media
// width of `ancho_caracteres` x 12 dots. Raises ImpresoraNoDisponibleError when it cannot be
// opened; the caller writes and closes it.
std::unique_ptr<ConexionEscpos> conectar_impresora_escpos(
    const std::string& nombre_impresora, int ancho_caracteres,
    const IColaImpresion& cola = cola_impresion_sistema());

// Rows: one line of text without its line break; lengths count characters, not bytes.
std::string _separador(int ancho);
std::string _fila_item(const std::string& cantidad, const std::string& producto,
                       const std::string& precio, int ancho);
std::string _fila_dos_columnas(const std::string& izquierda, const std::string& derecha, int ancho);
// The same rows as they print on `printer`: each text in its printed form (ConexionEscpos::
// imprimible) and a cut marked with "…", or with "..." where the page lacks it, so that the
// price still touches the right margin on paper.
std::string _fila_item(const ConexionEscpos& printer, const std::string& cantidad, const std::string& producto,
                       const std::string& precio, int ancho);
std::string _fila_dos_columnas(const ConexionEscpos& printer, const std::string& izquierda,
                               const std::string& derecha, int ancho);

// The label centred on its own line, then the amount centred, bold and at double size; back to
// left, not bold, normal size.
void _imprimir_linea_destacada(ConexionEscpos& printer, const std::string& izquierda,
                               const std::string& derecha);
// A rule, then the title centred and bold; back to left, not bold.
void _imprimir_titulo_seccion(ConexionEscpos& printer, const std::string& titulo, int ancho);

// Charged lines: those not included in a menu.
std::vector<VentaDetalle> _items_cobrados(const Venta& venta);

// One printed row of joined sale lines: the first line, the summed quantity and subtotal.
struct GrupoItems {
    VentaDetalle item{};
    Decimal cantidad{};
    Dinero subtotal{};
};
std::vector<GrupoItems> _agrupar_items(const std::vector<VentaDetalle>& items);
std::vector<ItemInstantaneaFiscal> _agrupar_items_fiscales(
    const std::vector<ItemInstantaneaFiscal>& items);

// A text line of width `ancho`: the text without non-printable characters, wrapped at blanks or
// after a hyphen, words longer than the width broken; nothing for an empty result.
std::vector<std::string> _lineas_texto(const std::string& texto, int ancho);

// 11 digits as "20-12345678-9"; any other text unchanged.
std::string _formatear_cuit(const std::string& cuit);

// A local time as "14:07" ("14:07:09" `con_segundos`), and with its date: "05/03/2026 14:07".
std::string _hora(FechaHoraLocal momento, bool con_segundos);
std::string _fecha_hora(FechaHoraLocal momento, bool con_segundos);

// The ESC/POS ticket printer, addressed by name through the spooler. Reads the shared
// configuration at each print, so saved settings apply to the next one. "Now" on a receipt
// comes from `reloj` (the system clock when none).
class EscposImpresora : public IImpresora, public IImpresionDocumentoFiscal {
public:
    explicit EscposImpresora(std::shared_ptr<AppConfig> config,
                             const IColaImpresion& cola = cola_impresion_sistema(),
                             const IReloj* reloj = nullptr);

    void imprimir_ticket(const Venta& venta, const std::optional<Factura>& factura,
                         const std::optional<Cliente>& cliente, const std::string& cajero_nombre,
                         const std::optional<std::map<int64_t, std::string>>& nombres_formas_pago,
                         const std::optional<std::string>& nombre_promocion) noexcept override;
    void imprimir_cierre_caja(const Caja& caja,
                              const std::vector<std::pair<std::string, Dinero>>& totales_por_medio_pago,
                              const std::vector<LineaArqueo>& arqueo,
                              const std::string& operador_nombre,
                              const std::optional<Dinero>& retiro_automatico,
                              const std::optional<Decimal>& productos_eliminados,
                              const std::optional<Dinero>& total_descuentos,
                              const std::optional<std::vector<ConsumoIncluido>>& consumos_incluidos)
        noexcept override;
    void imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                  const std::string& operador_nombre) noexcept override;
    void imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                 const std::vector<FilaInforme>& filas,
                                 const std::string& operador_nombre) noexcept override;
    void imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto,
                                      const Dinero& saldo_pendiente,
                                      const std::string& forma_pago_nombre) noexcept override;
    void imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                  const std::vector<LineaPagoRecibo>& lineas_pago,
                                  const std::vector<AplicacionRecibo>& aplicaciones,
                                  const Dinero& total, const Dinero& excedente) noexcept override;
    void imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                               const std::optional<std::string>& nombre_promocion,
                               const std::optional<std::string>& mozo_nombre) noexcept override;
    void abrir_cajon() noexcept override;
    bool probar_conexion() noexcept override;

    // The authorised voucher, entirely from its fiscal document. A document that does not
    // validate prints nothing; any failure is logged and swallowed.
    void imprimir_documento_fiscal(const DocumentoFiscal& documento) noexcept override;

private:
    // The footer of a layout: none, the `ticket.pie` lines, or a rule and those lines.
    enum class Pie { NINGUNO, LINEAS, REGLA_Y_LINEAS };

    // What a layout takes of the shared frame.
    struct Marco {
        bool logo = false;
        Pie pie = Pie::NINGUNO;
        std::optional<EmpresaConfig> empresa{};  // the live section when absent
    };

    // The settings one print uses, copied under the configuration's lock.
    struct Ajustes {
        ImpresoraConfig impresora{};
        TicketConfig ticket{};
        EmpresaConfig empresa{};
        std::string texto_cierre_mesa{};
    };
    Ajustes _leer_ajustes() const;

    // One print: connection, code page, logo, company header, `cuerpo`, footer, cut, close.
    // Any failure is logged as `mensaje_error` and swallowed; the job is closed in any case.
    using Cuerpo = std::function<void(ConexionEscpos&, const Ajustes&)>;
    void _imprimir(const std::string& mensaje_error, const Marco& marco,
                   const Cuerpo& cuerpo) const noexcept;

    // The local time of printing.
    FechaHoraLocal _ahora() const;

    std::unique_ptr<ConexionEscpos> _conectar(const Ajustes& ajustes) const;
    void _cortar(ConexionEscpos& printer, const TicketConfig& ticket_cfg) const;
    void _imprimir_encabezado_empresa(ConexionEscpos& printer, const TicketConfig& ticket_cfg,
                                      const EmpresaConfig& empresa) const;
    void _imprimir_logo(ConexionEscpos& printer, const std::string& logo_path) const;

    std::shared_ptr<AppConfig> config_;
    const IColaImpresion& cola_;
    RelojSistema reloj_sistema_{};
    const IReloj& reloj_;
};

}  // namespace varnel
