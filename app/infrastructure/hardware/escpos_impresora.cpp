#include "infrastructure/hardware/escpos_impresora.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/utf8.h"
#include "log/log.h"

namespace varnel {

namespace {

// `texto` cut to max(ancho - 1, 1) characters and "…" when longer than `ancho`, then padded with
// blanks to `ancho`.
std::string ajustar(const std::string& texto, int ancho) {
    std::u32string u = utf8::decodificar(texto);
    const auto columnas = static_cast<std::size_t>(std::max(ancho, 1));
    if (u.size() > columnas) {
        u.resize(static_cast<std::size_t>(std::max(ancho - 1, 1)));
        u += U'…';
    }
    if (u.size() < columnas) u.append(columnas - u.size(), U' ');
    return utf8::codificar(u);
}

int largo(const std::string& texto) { return static_cast<int>(utf8::largo(texto)); }

// Lines of a settings text, split at line breaks like the settings screen writes them; a final
// line break adds no empty line.
std::vector<std::string> lineas_de(const std::string& texto) {
    std::vector<std::string> lineas;
    std::string actual;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            lineas.push_back(std::move(actual));
            actual.clear();
        } else {
            actual.push_back(c);
        }
    }
    if (!actual.empty()) lineas.push_back(std::move(actual));
    return lineas;
}

std::string mayusculas_ascii(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return texto;
}

std::string fecha_dd_mm_aaaa(const std::chrono::year_month_day& ymd) {
    return fmt::format("{:02d}/{:02d}/{:04d}", static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
}

std::string titulo_comprobante(TipoComprobante tipo) {
    for (const auto& [valor, titulo] : _ETIQUETAS_TIPO_COMPROBANTE) {
        if (valor == tipo) return titulo;
    }
    return mayusculas_ascii(std::string(to_string(tipo)));
}

const EstiloEscpos IZQUIERDA_NORMAL{.alineacion = Alineacion::IZQUIERDA, .negrita = false};
const EstiloEscpos CENTRO_NORMAL{.alineacion = Alineacion::CENTRO, .negrita = false};
const EstiloEscpos CENTRO_NEGRITA{.alineacion = Alineacion::CENTRO, .negrita = true};

void linea(ConexionEscpos& printer, const std::string& texto) { printer.text(texto + "\n"); }

void registrar_pendiente(std::string_view comprobante) noexcept {
    log_warning("EscposImpresora: la impresión de {} todavía no está disponible", comprobante);
}

}  // namespace

// ---- connection and rows ---------------------------------------------------------------------

std::unique_ptr<ConexionEscpos> conectar_impresora_escpos(const std::string& nombre_impresora,
                                                          int ancho_caracteres,
                                                          const IColaImpresion& cola) {
    auto conexion = std::make_unique<ConexionEscpos>(
        cola, nombre_impresora,
        PerfilEscpos{.nombre = "default", .ancho_puntos = ancho_caracteres * _PIXELES_POR_COLUMNA});
    conexion->open();
    return conexion;
}

std::string _separador(int ancho) { return std::string(static_cast<std::size_t>(std::max(ancho, 0)), '-'); }

std::string _fila_item(const std::string& cantidad, const std::string& producto,
                       const std::string& precio, int ancho) {
    const int ancho_cantidad = std::max(_ANCHO_COLUMNA_CANTIDAD, largo(cantidad) + 1);
    const int ancho_producto = std::max(ancho - ancho_cantidad - largo(precio), 1);
    return ajustar(cantidad, ancho_cantidad) + ajustar(producto, ancho_producto) + precio;
}

std::string _fila_dos_columnas(const std::string& izquierda, const std::string& derecha, int ancho) {
    return ajustar(izquierda, std::max(ancho - largo(derecha), 1)) + derecha;
}

void _imprimir_linea_destacada(ConexionEscpos& printer, const std::string& izquierda,
                               const std::string& derecha) {
    printer.set(CENTRO_NORMAL);
    linea(printer, izquierda);
    printer.set({.negrita = true, .doble_ancho = true, .doble_alto = true});
    linea(printer, derecha);
    printer.set({.alineacion = Alineacion::IZQUIERDA, .negrita = false, .tamano_normal = true});
}

void _imprimir_titulo_seccion(ConexionEscpos& printer, const std::string& titulo, int ancho) {
    printer.set(IZQUIERDA_NORMAL);
    linea(printer, _separador(ancho));
    printer.set(CENTRO_NEGRITA);
    linea(printer, titulo);
    printer.set(IZQUIERDA_NORMAL);
}

std::vector<VentaDetalle> _items_cobrados(const Venta& venta) {
    std::vector<VentaDetalle> cobrados;
    std::copy_if(venta.items.begin(), venta.items.end(), std::back_inserter(cobrados),
                 [](const VentaDetalle& item) { return !item.incluido_en_menu; });
    return cobrados;
}

std::vector<GrupoItems> _agrupar_items(const std::vector<VentaDetalle>& items) {
    const auto se_unen = [](const VentaDetalle& a, const VentaDetalle& b) {
        return a.producto.id && !a.producto.es_pesable && b.producto.id &&
               !b.producto.es_pesable && a.producto.id == b.producto.id &&
               a.precio_unitario.monto() == b.precio_unitario.monto() &&
               a.descuento_pct == b.descuento_pct && a.nota.value_or("") == b.nota.value_or("") &&
               a.incluido_en_menu == b.incluido_en_menu;
    };
    std::vector<GrupoItems> grupos;
    for (const VentaDetalle& item : items) {
        const auto grupo = std::find_if(grupos.begin(), grupos.end(), [&](const GrupoItems& g) {
            return se_unen(g.item, item);
        });
        if (grupo == grupos.end()) {
            grupos.push_back({item, item.cantidad, item.subtotal()});
        } else {
            grupo->cantidad += item.cantidad;
            grupo->subtotal = grupo->subtotal + item.subtotal();
        }
    }
    return grupos;
}

std::vector<ItemInstantaneaFiscal> _agrupar_items_fiscales(
    const std::vector<ItemInstantaneaFiscal>& items) {
    const auto se_unen = [](const ItemInstantaneaFiscal& a, const ItemInstantaneaFiscal& b) {
        return a.producto_id && a.producto_id == b.producto_id && a.descripcion == b.descripcion &&
               a.precio_unitario == b.precio_unitario && a.descuento_pct == b.descuento_pct &&
               a.tasa_iva == b.tasa_iva;
    };
    std::vector<ItemInstantaneaFiscal> grupos;
    for (const ItemInstantaneaFiscal& item : items) {
        const auto grupo = std::find_if(grupos.begin(), grupos.end(),
                                        [&](const ItemInstantaneaFiscal& g) { return se_unen(g, item); });
        if (grupo == grupos.end()) {
            grupos.push_back(item);
        } else {
            grupo->cantidad = (Decimal(grupo->cantidad) + Decimal(item.cantidad)).to_string();
            grupo->total = (Decimal(grupo->total) + Decimal(item.total)).to_string();
        }
    }
    return grupos;
}

std::string _formatear_cuit(const std::string& cuit) {
    std::string digitos;
    std::copy_if(cuit.begin(), cuit.end(), std::back_inserter(digitos),
                 [](unsigned char c) { return c >= '0' && c <= '9'; });
    if (digitos.size() != 11) return cuit;
    return digitos.substr(0, 2) + "-" + digitos.substr(2, 8) + "-" + digitos.substr(10);
}

// ---- the printer -----------------------------------------------------------------------------

EscposImpresora::EscposImpresora(std::shared_ptr<AppConfig> config, const IColaImpresion& cola)
    : config_(std::move(config)), cola_(cola) {}

EscposImpresora::Ajustes EscposImpresora::_leer_ajustes() const {
    const auto lock = AppConfig::bloquear();
    return Ajustes{config_->hardware->impresora, *config_->ticket, *config_->empresa};
}

std::unique_ptr<ConexionEscpos> EscposImpresora::_conectar(const Ajustes& ajustes) const {
    return conectar_impresora_escpos(ajustes.impresora.puerto, ajustes.ticket.ancho_caracteres,
                                     cola_);
}

void EscposImpresora::_cortar(ConexionEscpos& printer, const TicketConfig& ticket_cfg) const {
    if (ticket_cfg.lineas_avance_corte > 0) {
        printer.text(std::string(static_cast<std::size_t>(ticket_cfg.lineas_avance_corte), '\n'));
    }
    printer.cut();
}

void EscposImpresora::_imprimir_encabezado_empresa(ConexionEscpos& printer,
                                                   const TicketConfig& ticket_cfg,
                                                   const EmpresaConfig& empresa) const {
    printer.set(CENTRO_NEGRITA);
    linea(printer, empresa.razon_social);
    printer.set(CENTRO_NORMAL);
    if (!empresa.nombre_fantasia.empty()) linea(printer, empresa.nombre_fantasia);
    if (!empresa.domicilio.empty()) linea(printer, empresa.domicilio);
    if (!empresa.cuit.empty()) linea(printer, "CUIT: " + _formatear_cuit(empresa.cuit));
    if (!empresa.ingresos_brutos.empty()) linea(printer, "IIBB: " + empresa.ingresos_brutos);
    if (!empresa.inicio_actividades.empty()) {
        linea(printer, "Inicio de actividades: " + empresa.inicio_actividades);
    }
    for (const auto& [valor, etiqueta] : _ETIQUETAS_CONDICION_IVA) {
        if (empresa.condicion_iva == valor) linea(printer, etiqueta);
    }
    for (const std::string& texto : lineas_de(ticket_cfg.encabezado)) linea(printer, texto);
}

void EscposImpresora::_imprimir_logo(ConexionEscpos& printer, const std::string& logo_path) const {
    std::error_code error;
    if (!std::filesystem::exists(logo_path, error)) return;
    try {
        printer.image(logo_path, true);
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo imprimir el logo del ticket ({})", logo_path);
    }
}

void EscposImpresora::_imprimir(const std::string& mensaje_error, const Marco& marco,
                                const Cuerpo& cuerpo) const noexcept {
    std::unique_ptr<ConexionEscpos> printer;
    try {
        const Ajustes ajustes = _leer_ajustes();
        printer = _conectar(ajustes);
        printer->charcode(mayusculas_ascii(ajustes.impresora.codepage));
        const TicketConfig& ticket = ajustes.ticket;
        if (marco.logo && ticket.imprimir_logo && !ticket.logo_path.empty()) {
            _imprimir_logo(*printer, ticket.logo_path);
        }
        _imprimir_encabezado_empresa(*printer, ticket, marco.empresa.value_or(ajustes.empresa));
        cuerpo(*printer, ticket);
        if (marco.pie != Pie::NINGUNO && !ticket.pie.empty()) {
            if (marco.pie == Pie::REGLA_Y_LINEAS) {
                printer->set(IZQUIERDA_NORMAL);
                linea(*printer, _separador(ticket.ancho_caracteres));
            }
            printer->set(CENTRO_NORMAL);
            for (const std::string& texto : lineas_de(ticket.pie)) linea(*printer, texto);
        }
        _cortar(*printer, ticket);
        printer->close();
    } catch (const std::exception& e) {
        log_excepcion(e, "{}", mensaje_error);
        if (printer) {
            try {
                printer->close();
            } catch (const std::exception& cierre) {
                log_warning("EscposImpresora: no se pudo cerrar el trabajo — {}", cierre.what());
            }
        }
    } catch (...) {
        log_error("{}", mensaje_error);
    }
}

void EscposImpresora::imprimir_ticket(
    const Venta& venta, const std::optional<Factura>& factura, const std::optional<Cliente>& cliente,
    const std::string& cajero_nombre,
    const std::optional<std::map<int64_t, std::string>>& nombres_formas_pago,
    const std::optional<std::string>& nombre_promocion) noexcept {
    std::string mensaje;
    try {
        mensaje = fmt::format("No se pudo imprimir el ticket de la venta {}",
                              venta.id ? std::to_string(*venta.id) : std::string("sin id"));
    } catch (...) {
    }
    _imprimir(mensaje, {.logo = true, .pie = Pie::REGLA_Y_LINEAS}, [&](ConexionEscpos& p,
                                                                      const TicketConfig& ticket) {
        const int ancho = ticket.ancho_caracteres;
        const std::string regla = _separador(ancho);
        const auto fila = [&](const std::string& izquierda, const std::string& derecha) {
            linea(p, _fila_dos_columnas(izquierda, derecha, ancho));
        };

        p.set(IZQUIERDA_NORMAL);
        linea(p, regla);
        p.set(CENTRO_NEGRITA);
        linea(p, titulo_comprobante(venta.tipo_comprobante));
        p.set(IZQUIERDA_NORMAL);
        linea(p, regla);

        const int64_t numero = factura ? factura->numero : venta.numero;
        linea(p, fmt::format("P.V. {:05d}-{:08d}", venta.punto_venta, numero));
        if (venta.fecha) {
            using namespace std::chrono;
            const FechaHoraLocal local = a_local(*venta.fecha);
            const auto dia = floor<days>(local);
            const hh_mm_ss hora{floor<seconds>(local - dia)};
            linea(p, fmt::format("Fecha {}  Hora {:02d}:{:02d}:{:02d}",
                                 fecha_dd_mm_aaaa(year_month_day{dia}), hora.hours().count(),
                                 hora.minutes().count(), hora.seconds().count()));
        }
        if (!cajero_nombre.empty()) linea(p, "Cajero/a: " + cajero_nombre);
        if (cliente) {
            linea(p, regla);
            linea(p, cliente->razon_social);
            if (cliente->direccion && !cliente->direccion->empty()) linea(p, *cliente->direccion);
            if (cliente->nro_doc && !cliente->nro_doc->empty()) {
                linea(p, cliente->tipo_doc + ": " + *cliente->nro_doc);
            } else {
                linea(p, "Consumidor Final");
            }
        }
        linea(p, regla);

        for (const GrupoItems& grupo : _agrupar_items(_items_cobrados(venta))) {
            linea(p, _fila_item(grupo.cantidad.to_string() + "x", grupo.item.producto.nombre,
                                grupo.subtotal.to_string(), ancho));
            const auto& codigo = grupo.item.producto.codigo_barras;
            if (codigo && !codigo->empty()) linea(p, *codigo);
            if (grupo.item.nota && !grupo.item.nota->empty()) linea(p, "  * " + *grupo.item.nota);
        }
        linea(p, regla);

        if (venta.descuento.monto().signo() > 0) {
            Dinero subtotal = Dinero::cero(venta.descuento.moneda());
            for (const VentaDetalle& item : venta.items) subtotal = subtotal + item.subtotal();
            _imprimir_linea_destacada(p, "Subtotal", subtotal.to_string());
            if (nombre_promocion) {
                p.set({.alineacion = Alineacion::CENTRO});
                linea(p, "Promo " + *nombre_promocion);
                p.set({.alineacion = Alineacion::IZQUIERDA});
            }
            _imprimir_linea_destacada(p, "AHORRAS", "-" + venta.descuento.to_string());
        }

        if (venta.tipo_comprobante != TipoComprobante::FACTURA_C) {
            const NetoIva neto_iva = venta.calcular_neto_y_iva();
            std::map<Decimal, Dinero> iva_por_tasa;
            for (const LineaDesgloseIva& parte : venta.desglose_impuestos()) {
                auto [it, nueva] = iva_por_tasa.try_emplace(parte.alicuota, parte.iva);
                if (!nueva) it->second = it->second + parte.iva;
            }
            fila("Neto", neto_iva.neto.to_string());
            for (const auto& [tasa, iva] : iva_por_tasa) {
                fila("IVA " + tasa.normalizado().to_string() + "%", iva.to_string());
            }
        }

        _imprimir_linea_destacada(p, "TOTAL", venta.calcular_total().to_string());

        if (!venta.pagos.empty()) {
            linea(p, regla);
            for (const Pago& pago : venta.pagos) {
                std::string nombre = "Pago";
                if (nombres_formas_pago) {
                    if (const auto it = nombres_formas_pago->find(pago.forma_pago_id);
                        it != nombres_formas_pago->end()) {
                        nombre = it->second;
                    }
                }
                fila(nombre, pago.monto.to_string());
            }
        }

        if (factura && factura->cae && !factura->cae->empty()) {
            linea(p, regla);
            linea(p, "CAE: " + *factura->cae);
            if (factura->cae_vencimiento) {
                linea(p, "Vto CAE: " + fecha_dd_mm_aaaa(*factura->cae_vencimiento));
            }
        }
    });
}

// The other receipts of this printer are not laid out yet: each logs that it was skipped.
void EscposImpresora::imprimir_cierre_caja(const Caja&,
                                           const std::vector<std::pair<std::string, Dinero>>&,
                                           const std::vector<LineaArqueo>&, const std::string&,
                                           const std::optional<Dinero>&,
                                           const std::optional<Decimal>&,
                                           const std::optional<Dinero>&,
                                           const std::optional<std::vector<ConsumoIncluido>>&) noexcept {
    registrar_pendiente("cierre de caja");
}

void EscposImpresora::imprimir_movimiento_caja(const Caja&, const MovimientoCaja&,
                                               const std::string&) noexcept {
    registrar_pendiente("movimiento de caja");
}

void EscposImpresora::imprimir_informe_cierre(const Caja&, const std::string&,
                                              const std::vector<FilaInforme>&,
                                              const std::string&) noexcept {
    registrar_pendiente("informe de cierre");
}

void EscposImpresora::imprimir_recibo_pago_parcial(int, const Dinero&, const Dinero&,
                                                   const std::string&) noexcept {
    registrar_pendiente("recibo de pago parcial");
}

void EscposImpresora::imprimir_recibo_cobranza(int64_t, const std::string&,
                                               const std::vector<LineaPagoRecibo>&,
                                               const std::vector<AplicacionRecibo>&, const Dinero&,
                                               const Dinero&) noexcept {
    registrar_pendiente("recibo de cobranza");
}

void EscposImpresora::imprimir_resumen_mesa(const Venta&, int, const std::optional<std::string>&,
                                            const std::optional<std::string>&) noexcept {
    registrar_pendiente("resumen de mesa");
}

void EscposImpresora::abrir_cajon() noexcept {
    try {
        const Ajustes ajustes = _leer_ajustes();
        auto printer = _conectar(ajustes);
        try {
            printer->cashdraw(2);
        } catch (...) {
            try {
                printer->close();
            } catch (...) {
            }
            throw;
        }
        printer->close();
    } catch (const std::exception& e) {
        log_excepcion(e, "No se pudo abrir el cajón monedero vía impresora");
    } catch (...) {
        log_error("No se pudo abrir el cajón monedero vía impresora");
    }
}

bool EscposImpresora::probar_conexion() noexcept {
    try {
        const Ajustes ajustes = _leer_ajustes();
        auto printer = _conectar(ajustes);
        printer->close();
        return true;
    } catch (const std::exception& e) {
        log_warning("EscposImpresora: no se pudo conectar — {}", e.what());
    } catch (...) {
        log_warning("EscposImpresora: no se pudo conectar — error desconocido");
    }
    return false;
}

}  // namespace varnel
