#include "infrastructure/hardware/escpos_impresora.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <cstdio>
#include <map>

#include <fmt/format.h>

#include "infrastructure/arca/representacion_fiscal.h"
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

std::vector<std::string> _lineas_texto(const std::string& texto, int ancho) {
    const auto columnas = static_cast<std::size_t>(std::max(ancho, 1));
    // Words split at blanks, then after each hyphen; each piece remembers the blanks before it,
    // which stay inside a line and go at a break.
    struct Pieza {
        std::u32string texto;
        std::size_t blancos;
    };
    std::vector<Pieza> piezas;
    std::size_t blancos = 0;
    for (const char32_t c : utf8::decodificar(utf8::quitar_no_imprimibles(texto))) {
        if (c == U' ') {
            ++blancos;
            continue;
        }
        if (piezas.empty() || blancos > 0 || piezas.back().texto.back() == U'-') {
            piezas.push_back({{}, piezas.empty() ? 0 : blancos});
        }
        piezas.back().texto.push_back(c);
        blancos = 0;
    }

    std::vector<std::string> lineas;
    std::u32string actual;
    const auto cerrar = [&] {
        if (!actual.empty()) lineas.push_back(utf8::codificar(actual));
        actual.clear();
    };
    for (const Pieza& pieza : piezas) {
        const std::size_t separacion = actual.empty() ? 0 : pieza.blancos;
        if (actual.size() + separacion + pieza.texto.size() <= columnas) {
            actual.append(separacion, U' ');
            actual += pieza.texto;
            continue;
        }
        if (pieza.texto.size() <= columnas) {
            cerrar();
            actual = pieza.texto;
            continue;
        }
        // Longer than a line: fill what is left of this one, then whole lines.
        std::u32string_view resto = pieza.texto;
        if (!actual.empty() && actual.size() + separacion < columnas) {
            const std::size_t cabe = columnas - actual.size() - separacion;
            actual.append(separacion, U' ');
            actual += resto.substr(0, cabe);
            resto.remove_prefix(cabe);
        }
        cerrar();
        while (resto.size() > columnas) {
            lineas.push_back(utf8::codificar(resto.substr(0, columnas)));
            resto.remove_prefix(columnas);
        }
        actual = resto;
    }
    cerrar();
    return lineas;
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

namespace {

// "YYYY-MM-DDTHH:MM:SS[.ffffff]" as a UTC moment; none when it does not read so.
std::optional<InstanteUtc> instante_iso(const std::string& texto) {
    using namespace std::chrono;
    int a = 0;
    unsigned m = 0, d = 0;
    int h = 0, mi = 0, se = 0;
    int leidos = 0;
    if (std::sscanf(texto.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%n", &a, &m, &d, &h, &mi, &se, &leidos) !=
            6 ||
        leidos < 19) {
        return std::nullopt;
    }
    const year_month_day dia{year(a), month(m), day(d)};
    if (!dia.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    int64_t micros = 0;
    if (static_cast<std::size_t>(leidos) < texto.size()) {
        if (texto[static_cast<std::size_t>(leidos)] != '.') return std::nullopt;
        const std::string fraccion = texto.substr(static_cast<std::size_t>(leidos) + 1);
        if (fraccion.empty() || fraccion.size() > 6 ||
            !std::all_of(fraccion.begin(), fraccion.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        micros = std::stoll((fraccion + "000000").substr(0, 6));
    }
    return sys_days{dia} + hours(h) + minutes(mi) + seconds(se) + microseconds(micros);
}

std::chrono::year_month_day leer_aaaammdd(const std::string& texto) {
    return std::chrono::year_month_day{std::chrono::year(std::stoi(texto.substr(0, 4))),
                                       std::chrono::month(static_cast<unsigned>(std::stoi(texto.substr(4, 2)))),
                                       std::chrono::day(static_cast<unsigned>(std::stoi(texto.substr(6, 2))))};
}

std::chrono::year_month_day fecha_iso(const std::string& texto) {
    return leer_aaaammdd(texto.substr(0, 4) + texto.substr(5, 2) + texto.substr(8, 2));
}

}  // namespace

void EscposImpresora::imprimir_documento_fiscal(const DocumentoFiscal& documento) noexcept {
    static constexpr const char* MENSAJE = "No se pudo imprimir el comprobante fiscal histórico";
    std::optional<DatosRepresentacion> datos;
    std::optional<EmpresaConfig> empresa;
    try {
        datos = datos_representacion(documento);
        empresa = empresa_de_emisor(documento.instantanea.emisor);
    } catch (const std::exception& e) {
        log_excepcion(e, "{}", MENSAJE);
        return;
    } catch (...) {
        log_error("{}", MENSAJE);
        return;
    }

    _imprimir(MENSAJE, {.logo = true, .pie = Pie::NINGUNO, .empresa = empresa},
              [&](ConexionEscpos& p, const TicketConfig& ticket) {
        using namespace std::chrono;
        const int ancho = ticket.ancho_caracteres;
        const InstantaneaFiscal& inst = documento.instantanea;
        const CabeceraCae& cab = documento.solicitud.FeCabReq;
        const FECAEDetRequest& det = documento.solicitud.FeDetReq.front();

        const auto dinero = [&](const std::string& valor) {
            const std::string monto = Dinero(Decimal(valor)).to_string();
            return det.MonId == "PES" ? monto : det.MonId + " " + monto;
        };
        const auto texto = [&](const std::string& valor) {
            for (const std::string& l : _lineas_texto(valor, ancho)) linea(p, l);
        };
        const auto separador = [&] {
            p.set({.alineacion = Alineacion::IZQUIERDA, .negrita = false, .tamano_normal = true});
            linea(p, _separador(ancho));
        };
        const auto fila = [&](const std::string& izquierda, const std::string& derecha) {
            linea(p, _fila_dos_columnas(izquierda, derecha, ancho));
        };

        separador();
        p.set(CENTRO_NEGRITA);
        if (documento.ambiente != "produccion") texto("HOMOLOGACIÓN - SIN VALIDEZ FISCAL");
        texto(datos->titulo);
        texto(fmt::format("Código {:03d}", cab.CbteTipo));
        separador();

        p.set(IZQUIERDA_NORMAL);
        texto(fmt::format("P.V. {:05d}-{:08d}", cab.PtoVta, det.CbteDesde));
        const year_month_day fecha = leer_aaaammdd(det.CbteFch);
        std::string linea_fecha = "Fecha " + fecha_dd_mm_aaaa(fecha);
        const bool factura = cab.CbteTipo == 1 || cab.CbteTipo == 6 || cab.CbteTipo == 11;
        if (const auto momento = inst.fecha_venta ? instante_iso(*inst.fecha_venta) : std::nullopt;
            factura && momento) {
            const FechaHoraLocal local = a_local(*momento);
            const auto dia = floor<days>(local);
            if (year_month_day{dia} == fecha) {
                const hh_mm_ss hora{floor<seconds>(local - dia)};
                linea_fecha += fmt::format("  Hora {:02d}:{:02d}:{:02d}", hora.hours().count(),
                                           hora.minutes().count(), hora.seconds().count());
            }
        }
        texto(linea_fecha);
        if (!inst.cajero_nombre.empty()) texto("Cajero/a: " + inst.cajero_nombre);
        separador();

        texto(inst.receptor.razon_social);
        texto(inst.receptor.direccion.value_or(""));
        if (!(det.DocTipo == 99 && det.DocNro == 0)) {
            const char* etiqueta = det.DocTipo == 80 ? "CUIT" : det.DocTipo == 96 ? "DNI" : "Documento";
            texto(fmt::format("{}: {}", etiqueta, det.DocNro));
        }
        for (const auto& [valor, etiqueta] : _ETIQUETAS_CONDICION_IVA) {
            if (inst.receptor.condicion_iva == valor) texto(etiqueta);
        }
        separador();

        for (const ItemInstantaneaFiscal& item : _agrupar_items_fiscales(inst.items)) {
            linea(p, _fila_item(item.cantidad + "x", utf8::quitar_no_imprimibles(item.descripcion),
                                dinero(item.total), ancho));
        }
        if (!inst.descuento.empty() && !Decimal(inst.descuento).es_cero()) {
            texto("Descuento incluido: " + dinero(inst.descuento));
        }
        for (const CbteAsoc& asociado : det.CbtesAsoc) {
            texto(fmt::format("Asociado tipo {}: {:05d}-{:08d}", asociado.Tipo, asociado.PtoVta,
                              asociado.Nro));
        }
        separador();

        if (cab.CbteTipo != 11 && cab.CbteTipo != 12 && cab.CbteTipo != 13) {
            fila("Neto", dinero(det.ImpNeto.to_string()));
            for (const AlicIva& grupo : det.Iva) {
                fila("IVA " + tasa_de_alicuota(grupo.Id) + "%", dinero(grupo.Importe.to_string()));
            }
        }
        const std::pair<const char*, const std::optional<Decimal>*> otros[] = {
            {"No gravado", &det.ImpTotConc}, {"Exento", &det.ImpOpEx}, {"Tributos", &det.ImpTrib}};
        for (const auto& [nombre, valor] : otros) {
            if (*valor && !(*valor)->es_cero()) fila(nombre, dinero((*valor)->to_string()));
        }
        _imprimir_linea_destacada(p, "TOTAL", dinero(det.ImpTotal.to_string()));

        if (!inst.pagos.empty()) {
            separador();
            for (const PagoInstantanea& pago : inst.pagos) {
                const std::string nombre = utf8::quitar_no_imprimibles(pago.nombre);
                fila(nombre.empty() ? "Pago" : nombre, dinero(pago.monto));
            }
        }
        separador();

        texto("CAE: " + documento.autorizacion.cae);
        texto("Vto CAE: " + fecha_dd_mm_aaaa(fecha_iso(documento.autorizacion.vencimiento)));

        p.set(CENTRO_NORMAL);
        p.qr_raster(datos->qr, 4, true);

        if (!ticket.pie.empty()) {
            separador();
            p.set(CENTRO_NORMAL);
            for (const std::string& l : lineas_de(ticket.pie)) texto(l);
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
