/*
 * Lays out and prints the till's receipts: sale tickets, stored fiscal vouchers, cash register
 * reports, payment receipts and table summaries. The printing methods pass their body as a
 * function to one common method, which reads the settings, opens the job, selects the code page,
 * prints the header, runs the body, adds the footer, cuts and closes, and logs a failure instead
 * of throwing it. Alignment, bold and size stay in the printer from one line to the next, so a
 * block that changes them puts them back for the block after it. Rows are measured in characters
 * of the selected page, which must be chosen first.
 */
#include "infrastructure/hardware/escpos_impresora.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "domain/value_objects/cantidad.h"
#include "infrastructure/arca/representacion_fiscal.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/utf8.h"
#include "log/log.h"

namespace varnel {

namespace {

// `texto` cut to max(ancho - length of `elipsis`, 1) characters and `elipsis` when longer than
// `ancho`, then padded with blanks to `ancho`.
std::string ajustar(const std::string& texto, int ancho, std::u32string_view elipsis = U"…") {
    // Lengths are counted on decoded characters, because "ñ" takes two bytes in UTF-8 but one
    // column on paper.
    std::u32string u = utf8::decodificar(texto);
    const auto columnas = static_cast<std::size_t>(std::max(ancho, 1));
    if (u.size() > columnas) {
        // The mark takes its place inside the width: "Coca Cola 500" at 8 columns becomes "Coca
        // Co…", or "Coca ..." with the three-dot mark. At least one character of the text is kept.
        u.resize(static_cast<std::size_t>(std::max(ancho - static_cast<int>(elipsis.size()), 1)));
        u += elipsis;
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
            // A "\r\n" pair counts as one break; a lone "\r" or "\n" is a break too.
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            lineas.push_back(std::move(actual));
            // A moved-from string has no defined content, so it is cleared before the next line is
            // collected.
            actual.clear();
        } else {
            actual.push_back(c);
        }
    }
    // Empty lines in the middle are kept, so "a", two breaks and "b" give three lines, the second
    // one blank on the ticket.
    if (!actual.empty()) lineas.push_back(std::move(actual));
    return lineas;
}

std::string fecha_dd_mm_aaaa(const std::chrono::year_month_day& ymd) {
    return fmt::format("{:02d}/{:02d}/{:04d}", static_cast<unsigned>(ymd.day()),
                       static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
}

// The title comes from the table; a type that is not in it prints its own name in upper case, so a
// title line is still written.
std::string titulo_comprobante(TipoComprobante tipo) {
    for (const auto& [valor, titulo] : _ETIQUETAS_TIPO_COMPROBANTE) {
        if (valor == tipo) return titulo;
    }
    return utf8::mayusculas(std::string(to_string(tipo)));
}

// These three styles set alignment and bold but leave the size alone. After enlarged text,
// `tamano_normal` is needed as well, or the following lines stay large.
const EstiloEscpos IZQUIERDA_NORMAL{.alineacion = Alineacion::IZQUIERDA, .negrita = false};
const EstiloEscpos CENTRO_NORMAL{.alineacion = Alineacion::CENTRO, .negrita = false};
const EstiloEscpos CENTRO_NEGRITA{.alineacion = Alineacion::CENTRO, .negrita = true};

void linea(ConexionEscpos& printer, const std::string& texto) { printer.text(texto + "\n"); }

// A bold line, then bold off.
void linea_negrita(ConexionEscpos& printer, const std::string& texto) {
    printer.set({.negrita = true});
    linea(printer, texto);
    printer.set({.negrita = false});
}

constexpr const char* CONSUMIDOR_FINAL = "Consumidor Final";

// Whether a customer's name is the final consumer's own ("Consumidor Final", in any case and
// with any blanks around it).
bool es_consumidor_final(const std::string& razon_social) {
    return utf8::mayusculas(recortar(razon_social)) == utf8::mayusculas(CONSUMIDOR_FINAL);
}

// A record not saved yet has no id and gives an empty text, so its line reads "Caja #" with
// nothing after it.
std::string id_texto(const std::optional<int64_t>& id) { return id ? std::to_string(*id) : ""; }

// The failure message of a layout; a formatting failure never stops the print.
template <class... A>
std::string mensaje_de(fmt::format_string<A...> formato, A&&... args) noexcept {
    // Callers build this message before the try block of _imprimir begins, and they are noexcept:
    // a formatting exception that left here would end the program, so a fixed text takes its
    // place.
    try {
        return fmt::format(formato, std::forward<A>(args)...);
    } catch (...) {
        return "No se pudo imprimir";
    }
}

std::string fecha_texto(FechaHoraLocal momento) {
    // A calendar date can be built only from whole days, hence the floor, which drops the time.
    return fecha_dd_mm_aaaa(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(momento)});
}

// "Fecha 05/03/2026  Hora 14:07:09".
std::string linea_fecha(FechaHoraLocal momento) {
    return "Fecha " + fecha_texto(momento) + "  Hora " + _hora(momento, true);
}

std::string mesa_o_mostrador(int mesa_numero) {
    return mesa_numero == 0 ? std::string("Mostrador") : "Mesa " + std::to_string(mesa_numero);
}

// The title block of a receipt that is no fiscal voucher: title, the non-fiscal notice, a rule.
void titulo_no_fiscal(ConexionEscpos& printer, const std::string& titulo, int ancho) {
    _imprimir_titulo_seccion(printer, titulo, ancho);
    printer.set(CENTRO_NORMAL);
    linea(printer, "No válido como comprobante fiscal");
    printer.set(IZQUIERDA_NORMAL);
    linea(printer, _separador(ancho));
}

// The title of a register's receipt between rules, then its number and its opening and closing
// times, the closing three blanks in so that both times line up.
void titulo_de_caja(ConexionEscpos& printer, const std::string& titulo, const Caja& caja, int ancho,
                    bool con_segundos) {
    // The section title brings the rule above it and leaves the style left and normal; the rule
    // below is added here.
    _imprimir_titulo_seccion(printer, titulo, ancho);
    linea(printer, _separador(ancho));
    linea(printer, "Caja #" + id_texto(caja.id()));
    // A time that is not set leaves its line out, so a register still open shows no "Cierre".
    if (caja.fecha_apertura()) {
        linea(printer, "Apertura " + _fecha_hora(a_local(*caja.fecha_apertura()), con_segundos));
    }
    if (caja.fecha_cierre()) {
        linea(printer, "Cierre   " + _fecha_hora(a_local(*caja.fecha_cierre()), con_segundos));
    }
}

// The highlighted subtotal, promotion and saving of a sale with a general discount.
void bloque_descuento(ConexionEscpos& printer, const Venta& venta,
                      const std::optional<std::string>& nombre_promocion) {
    // Without a discount above zero the whole block is left out, the promotion's name included.
    if (venta.descuento.monto().signo() <= 0) return;
    // The subtotal is what the items add up to before the general discount, summed over the whole
    // sale from a zero in the discount's currency.
    Dinero subtotal = Dinero::cero(venta.descuento.moneda());
    for (const VentaDetalle& item : venta.items) subtotal = subtotal + item.subtotal();
    _imprimir_linea_destacada(printer, "Subtotal", subtotal.to_string());
    if (nombre_promocion) {
        // Centres this one line and returns to the left; bold and size are already normal after
        // the highlighted line above.
        printer.set({.alineacion = Alineacion::CENTRO});
        linea(printer, "Promo " + *nombre_promocion);
        printer.set({.alineacion = Alineacion::IZQUIERDA});
    }
    // The saving is shown as a negative amount: a discount of 150.00 prints as "-150.00".
    std::string ahorro = "-";
    ahorro += venta.descuento.to_string();
    _imprimir_linea_destacada(printer, "AHORRAS", ahorro);
}

// One line of a text trimmed and wrapped at `ancho` characters on blanks (a word longer than the
// width is cut); a blank line gives none.
std::vector<std::string> envolver(const std::string& texto, int ancho) {
    std::vector<std::u32string> palabras;
    for (const std::string& palabra : separar_palabras(texto)) palabras.push_back(utf8::decodificar(palabra));
    const auto columnas = static_cast<std::size_t>(std::max(ancho, 1));
    std::vector<std::string> renglones;
    std::u32string actual;
    for (std::u32string& p : palabras) {
        // The 1 is the blank between words. At 12 columns "Gracias por su visita" gives "Gracias
        // por" (11 characters), since adding "su" would make 14, and then "su visita".
        if (!actual.empty() && actual.size() + 1 + p.size() <= columnas) {
            actual += U' ';
            actual += p;
            continue;
        }
        if (!actual.empty()) renglones.push_back(utf8::codificar(actual));
        // A word wider than the line is cut into full lines: "abcdefghij" at 4 gives "abcd",
        // "efgh" and "ij". The comparison is strict, so a word of exactly the width stays whole,
        // and the rest goes on as the current line, which further words can join.
        while (p.size() > columnas) {
            renglones.push_back(utf8::codificar(p.substr(0, columnas)));
            p.erase(0, columnas);
        }
        actual = std::move(p);
    }
    if (!actual.empty()) renglones.push_back(utf8::codificar(actual));
    return renglones;
}

}  // namespace

// ---- connection and rows ---------------------------------------------------------------------

std::unique_ptr<ConexionEscpos> conectar_impresora_escpos(const std::string& nombre_impresora,
                                                          int ancho_caracteres,
                                                          const IColaImpresion& cola) {
    // The media width in dots is derived from the text width in columns, so a centred logo or QR
    // code lines up with the text. The connection is returned with its job already open; when the
    // printer cannot be opened, open() throws and the caller gets no connection.
    auto conexion = std::make_unique<ConexionEscpos>(
        cola, nombre_impresora,
        PerfilEscpos{.nombre = "default", .ancho_puntos = ancho_caracteres * _PIXELES_POR_COLUMNA});
    conexion->open();
    return conexion;
}

// A negative width gives an empty rule; converted directly to an unsigned size it would ask for an
// enormous string.
std::string _separador(int ancho) { return std::string(static_cast<std::size_t>(std::max(ancho, 0)), '-'); }

namespace {

std::string fila_item(const std::string& cantidad, const std::string& producto, const std::string& precio,
                      int ancho, std::u32string_view elipsis) {
    // The quantity column grows when the quantity plus one blank needs more than the minimum, so a
    // long weight such as "12.500x" is not cut and does not touch the product.
    const int ancho_cantidad = std::max(_ANCHO_COLUMNA_CANTIDAD, largo(cantidad) + 1);
    // The product gets what the other two columns leave and is the part that is shortened; the
    // price is added whole. At 32 columns, with 8 for the quantity and a 7-character price, the
    // product has 17.
    const int ancho_producto = std::max(ancho - ancho_cantidad - largo(precio), 1);
    return ajustar(cantidad, ancho_cantidad, elipsis) + ajustar(producto, ancho_producto, elipsis) + precio;
}

std::string fila_dos_columnas(const std::string& izquierda, const std::string& derecha, int ancho,
                              std::u32string_view elipsis) {
    // The right text is kept whole and the left one is cut or padded to fill the rest: "TOTAL"
    // beside "100.00" at 20 columns is padded to 14, so the amount ends at the right edge.
    return ajustar(izquierda, std::max(ancho - largo(derecha), 1), elipsis) + derecha;
}

// The mark of a cut text on the printer's page: "…", or "..." where the page lacks it.
std::u32string_view elipsis_de(const ConexionEscpos& printer) { return printer.tiene(U'…') ? U"…" : U"..."; }

}  // namespace

std::string _fila_item(const std::string& cantidad, const std::string& producto,
                       const std::string& precio, int ancho) {
    // This form knows no printer: it measures the text as given and marks a cut with the
    // one-column "…". Rows meant for a printer use the overload that takes the connection.
    return fila_item(cantidad, producto, precio, ancho, U"…");
}

std::string _fila_dos_columnas(const std::string& izquierda, const std::string& derecha, int ancho) {
    return fila_dos_columnas(izquierda, derecha, ancho, U"…");
}

std::string _fila_item(const ConexionEscpos& printer, const std::string& cantidad, const std::string& producto,
                       const std::string& precio, int ancho) {
    // The texts are converted to the page before they are measured. A "…" that the page lacks
    // prints as three characters, and measuring it as one would push the price two columns past
    // the edge.
    return fila_item(printer.imprimible(cantidad), printer.imprimible(producto), printer.imprimible(precio), ancho,
                     elipsis_de(printer));
}

std::string _fila_dos_columnas(const ConexionEscpos& printer, const std::string& izquierda,
                               const std::string& derecha, int ancho) {
    // Same order as in the item row: convert first, then measure. The page must be selected before
    // this call, since both the conversion and the choice of the mark depend on it.
    return fila_dos_columnas(printer.imprimible(izquierda), printer.imprimible(derecha), ancho, elipsis_de(printer));
}

// The label goes on a normal centred line and the amount on its own line below, bold and double in
// both directions. A doubled character takes two columns, so the amount has half the usual
// characters per line.
void _imprimir_linea_destacada(ConexionEscpos& printer, const std::string& izquierda,
                               const std::string& derecha) {
    printer.set(CENTRO_NORMAL);
    linea(printer, izquierda);
    printer.set({.negrita = true, .doble_ancho = true, .doble_alto = true});
    linea(printer, derecha);
    // Size, bold and alignment all go back here, so callers can go on with ordinary rows without
    // setting a style.
    printer.set({.alineacion = Alineacion::IZQUIERDA, .negrita = false, .tamano_normal = true});
}

// Writes a rule and a bold centred title and leaves the style left and normal. There is no rule
// below the title; callers that want one add it.
void _imprimir_titulo_seccion(ConexionEscpos& printer, const std::string& titulo, int ancho) {
    printer.set(IZQUIERDA_NORMAL);
    linea(printer, _separador(ancho));
    printer.set(CENTRO_NEGRITA);
    linea(printer, titulo);
    printer.set(IZQUIERDA_NORMAL);
}

// Items included in a menu are left out, so they do not appear among the charged rows.
// imprimir_resumen_mesa lists them in a block of their own, without a price.
std::vector<VentaDetalle> _items_cobrados(const Venta& venta) {
    std::vector<VentaDetalle> cobrados;
    std::copy_if(venta.items.begin(), venta.items.end(), std::back_inserter(cobrados),
                 [](const VentaDetalle& item) { return !item.incluido_en_menu; });
    return cobrados;
}

// Joins repeated items into one row, in order of first appearance: 1 and then 2 units of the same
// product on the same terms print as 3. The items must carry their product, which is read without
// a check.
std::vector<GrupoItems> _agrupar_items(const std::vector<VentaDetalle>& items) {
    // Two items join when product, price, discount, note and menu flag are equal, with a missing
    // note counting as an empty one. Products sold by weight stay on separate rows, as do products
    // without an id, which cannot be shown to be the same.
    const auto se_unen = [](const VentaDetalle& a, const VentaDetalle& b) {
        return a.producto->id && !a.producto->es_pesable && b.producto->id &&
               !b.producto->es_pesable && a.producto->id == b.producto->id &&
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
            // The first item stands for the group. That is enough for the name, barcode, price and
            // note, because later items must match it to join.
            grupos.push_back({item, item.cantidad, item.subtotal()});
        } else {
            grupo->cantidad += item.cantidad;
            // Subtotals are added, not recalculated from the joined quantity, so the row equals
            // the sum of its items even where they were rounded one by one.
            grupo->subtotal = grupo->subtotal + item.subtotal();
        }
    }
    return grupos;
}

// The counterpart of _agrupar_items for a stored voucher. It compares what the snapshot holds,
// description and tax rate included, and works on copies, so the stored document is not changed.
std::vector<ItemInstantaneaFiscal> _agrupar_items_fiscales(
    const std::vector<ItemInstantaneaFiscal>& items) {
    const auto se_unen = [](const ItemInstantaneaFiscal& a, const ItemInstantaneaFiscal& b) {
        // An item without a product id fails this first test even against itself, so it starts a
        // row of its own.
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
            // Quantities and totals are decimal texts in the snapshot. They are added as Decimal
            // and written back as text, which keeps binary floating point out of the amounts.
            grupo->cantidad = (Decimal(grupo->cantidad) + Decimal(item.cantidad)).to_string();
            grupo->total = (Decimal(grupo->total) + Decimal(item.total)).to_string();
        }
    }
    return grupos;
}

// Wraps fiscal text in two passes: the first splits it into pieces, the second places them on
// lines. Unlike envolver, it keeps runs of blanks inside a line and can break after a hyphen.
std::vector<std::string> _lineas_texto(const std::string& texto, int ancho) {
    const auto columnas = static_cast<std::size_t>(std::max(ancho, 1));
    // Words split at blanks, then after each hyphen; each piece remembers the blanks before it,
    // which stay inside a line and go at a break.
    struct Pieza {
        std::u32string texto;
        std::size_t blancos;
    };
    std::vector<Pieza> piezas;
    // Blanks seen since the last character; they are handed to the next piece and then counted
    // again from zero.
    std::size_t blancos = 0;
    for (const char32_t c : utf8::decodificar(utf8::quitar_no_imprimibles(texto))) {
        if (c == U' ') {
            ++blancos;
            continue;
        }
        // A piece starts at the first character, after blanks and after a hyphen: "lava-ropa 3 kg"
        // gives "lava-", "ropa", "3" and "kg", with 0, 0, 1 and 1 blanks before them. Reading the
        // last character is valid because a new piece receives its first one at once.
        if (piezas.empty() || blancos > 0 || piezas.back().texto.back() == U'-') {
            // Blanks at the very start of the text are dropped.
            piezas.push_back({{}, piezas.empty() ? 0 : blancos});
        }
        piezas.back().texto.push_back(c);
        blancos = 0;
    }

    std::vector<std::string> lineas;
    std::u32string actual;
    // Ends the current line. An empty line is not written, so a text of blanks alone gives no
    // lines.
    const auto cerrar = [&] {
        if (!actual.empty()) lineas.push_back(utf8::codificar(actual));
        actual.clear();
    };
    for (const Pieza& pieza : piezas) {
        // At the start of a line the blanks before the piece are dropped, so a wrapped line is not
        // indented.
        const std::size_t separacion = actual.empty() ? 0 : pieza.blancos;
        if (actual.size() + separacion + pieza.texto.size() <= columnas) {
            actual.append(separacion, U' ');
            actual += pieza.texto;
            continue;
        }
        // A piece that would fit on a line of its own moves whole to the next one; cutting is kept
        // for pieces wider than a line.
        if (pieza.texto.size() <= columnas) {
            cerrar();
            actual = pieza.texto;
            continue;
        }
        // Longer than a line: fill what is left of this one, then whole lines.
        std::u32string_view resto = pieza.texto;
        // At 10 columns, "Ref" followed by "ABCDEFGHIJKL" has 10 - 3 - 1 = 6 places left, so the
        // line becomes "Ref ABCDEF" and "GHIJKL" goes on. The test guarantees at least one place
        // and keeps the unsigned subtraction below from wrapping around.
        if (!actual.empty() && actual.size() + separacion < columnas) {
            const std::size_t cabe = columnas - actual.size() - separacion;
            actual.append(separacion, U' ');
            actual += resto.substr(0, cabe);
            resto.remove_prefix(cabe);
        }
        cerrar();
        // The strict comparison leaves the last part, even a full line, as the current line, so
        // the next piece can follow it or the final call writes it.
        while (resto.size() > columnas) {
            lineas.push_back(utf8::codificar(resto.substr(0, columnas)));
            resto.remove_prefix(columnas);
        }
        actual = resto;
    }
    cerrar();
    return lineas;
}

std::string _hora(FechaHoraLocal momento, bool con_segundos) {
    using namespace std::chrono;
    // The time of day is the moment less its own midnight. Fractions of a second are dropped, not
    // rounded, so 14:07:09.8 prints as 14:07:09.
    const hh_mm_ss hora{floor<seconds>(momento - floor<days>(momento))};
    std::string texto = fmt::format("{:02d}:{:02d}", hora.hours().count(), hora.minutes().count());
    if (con_segundos) texto += fmt::format(":{:02d}", hora.seconds().count());
    return texto;
}

std::string _fecha_hora(FechaHoraLocal momento, bool con_segundos) {
    return fecha_texto(momento) + " " + _hora(momento, con_segundos);
}

// Separators already present are ignored, so "30000000007" and "30-00000000-7" both print as
// "30-00000000-7". A value without exactly 11 digits is returned as it was written.
std::string _formatear_cuit(const std::string& cuit) {
    std::string digitos;
    std::copy_if(cuit.begin(), cuit.end(), std::back_inserter(digitos),
                 [](unsigned char c) { return c >= '0' && c <= '9'; });
    if (digitos.size() != 11) return cuit;
    return digitos.substr(0, 2) + "-" + digitos.substr(2, 8) + "-" + digitos.substr(10);
}

// ---- the printer -----------------------------------------------------------------------------

EscposImpresora::EscposImpresora(std::shared_ptr<AppConfig> config, const IColaImpresion& cola,
                                 const IReloj* reloj)
    : config_(std::move(config)), cola_(cola), reloj_(reloj ? *reloj : reloj_sistema_) {}

// The lock is held until the result is built, so the four settings belong together as long as
// writers take the same lock. It is released on return, and the slow work with the printer is done
// without it.
EscposImpresora::Ajustes EscposImpresora::_leer_ajustes() const {
    const auto lock = AppConfig::bloquear();
    return Ajustes{config_->hardware->impresora, *config_->ticket, *config_->empresa,
                   config_->mesas->texto_cierre_mesa};
}

FechaHoraLocal EscposImpresora::_ahora() const { return a_local(reloj_.ahora_utc()); }

std::unique_ptr<ConexionEscpos> EscposImpresora::_conectar(const Ajustes& ajustes) const {
    // The `puerto` setting is what the spooler is given as the printer's name.
    return conectar_impresora_escpos(ajustes.impresora.puerto, ajustes.ticket.ancho_caracteres,
                                     cola_);
}

// Adds the configured blank lines before the cut, on top of the feed that cut() makes itself. Zero
// or a negative setting adds none.
void EscposImpresora::_cortar(ConexionEscpos& printer, const TicketConfig& ticket_cfg) const {
    if (ticket_cfg.lineas_avance_corte > 0) {
        printer.text(std::string(static_cast<std::size_t>(ticket_cfg.lineas_avance_corte), '\n'));
    }
    printer.cut();
}

void EscposImpresora::_imprimir_encabezado_empresa(ConexionEscpos& printer,
                                                   const TicketConfig& ticket_cfg,
                                                   const EmpresaConfig& empresa) const {
    // The company name is written even when empty; the other company fields are skipped when they
    // have no value, so they leave no blank lines.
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
    // The tax condition is printed through its label in the table; a value the table lacks prints
    // nothing.
    for (const auto& [valor, etiqueta] : _ETIQUETAS_CONDICION_IVA) {
        if (empresa.condicion_iva == valor) linea(printer, etiqueta);
    }
    // The free header lines are centred, and the style stays centred after them. A body therefore
    // has to set its own alignment before its first line.
    for (const std::string& texto : lineas_de(ticket_cfg.encabezado)) linea(printer, texto);
}

void EscposImpresora::_imprimir_logo(ConexionEscpos& printer, const std::string& logo_path) const {
    std::error_code error;
    // A missing file is no error: the ticket goes out without a logo and nothing is logged. With
    // the error code argument, a path that cannot be examined gives false instead of an exception.
    if (!std::filesystem::exists(logo_path, error)) return;
    try {
        printer.image(logo_path, true);
    } catch (const std::exception& e) {
        // A logo that fails is logged and the ticket goes on, so a bad picture does not cost the
        // customer the receipt.
        log_excepcion(e, "No se pudo imprimir el logo del ticket ({})", logo_path);
    }
}

// The frame shared by the receipts. `marco` chooses the logo, the footer and, when given, the
// company for the header; `cuerpo` writes what lies between. Nothing is returned, so the log is
// the one place where a failed print shows.
void EscposImpresora::_imprimir(const std::string& mensaje_error, const Marco& marco,
                                const Cuerpo& cuerpo) const noexcept {
    // Declared outside the try so that the handler below can still reach the job and close it.
    std::unique_ptr<ConexionEscpos> printer;
    try {
        const Ajustes ajustes = _leer_ajustes();
        printer = _conectar(ajustes);
        // Selected before the first text and before the body measures its columns. An unknown page
        // throws here, which ends the print before the header.
        printer->charcode(utf8::mayusculas(ajustes.impresora.codepage));
        const TicketConfig& ticket = ajustes.ticket;
        if (marco.logo && ticket.imprimir_logo && !ticket.logo_path.empty()) {
            _imprimir_logo(*printer, ticket.logo_path);
        }
        // A stored voucher brings its own issuer, which replaces the company now in the settings.
        _imprimir_encabezado_empresa(*printer, ticket, marco.empresa.value_or(ajustes.empresa));
        cuerpo(*printer, ajustes);
        // An empty footer setting leaves out the rule too. The rule is written at the left, the
        // lines centred.
        if (marco.pie != Pie::NINGUNO && !ticket.pie.empty()) {
            if (marco.pie == Pie::REGLA_Y_LINEAS) {
                printer->set(IZQUIERDA_NORMAL);
                linea(*printer, _separador(ticket.ancho_caracteres));
            }
            printer->set(CENTRO_NORMAL);
            for (const std::string& texto : lineas_de(ticket.pie)) linea(*printer, texto);
        }
        _cortar(*printer, ticket);
        // Closed here and not left to the destructor, which swallows a failure: this way an error
        // while ending the job is logged.
        printer->close();
    } catch (const std::exception& e) {
        log_excepcion(e, "{}", mensaje_error);
        // There is no connection when reading the settings or opening the printer failed. An error
        // of this close is logged as a warning and goes no further.
        if (printer) {
            try {
                printer->close();
            } catch (const std::exception& cierre) {
                log_warning("EscposImpresora: no se pudo cerrar el trabajo — {}", cierre.what());
            }
        }
    } catch (...) {
        // On this path the job is closed by the connection's destructor when the function ends.
        log_error("{}", mensaje_error);
    }
}

// The order on paper is title, number and date, cashier, customer, items, discount, tax, total,
// payments and CAE. Parts without data are left out together with the rule that would open them.
void EscposImpresora::imprimir_ticket(
    const Venta& venta, const std::optional<Factura>& factura, const std::optional<Cliente>& cliente,
    const std::string& cajero_nombre,
    const std::optional<std::map<int64_t, std::string>>& nombres_formas_pago,
    const std::optional<std::string>& nombre_promocion) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el ticket de la venta {}",
                   venta.id ? std::to_string(*venta.id) : std::string("sin id"));
    _imprimir(mensaje, {.logo = true, .pie = Pie::REGLA_Y_LINEAS}, [&](ConexionEscpos& p,
                                                                      const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        const std::string regla = _separador(ancho);
        const auto fila = [&](const std::string& izquierda, const std::string& derecha) {
            linea(p, _fila_dos_columnas(p, izquierda, derecha, ancho));
        };

        p.set(IZQUIERDA_NORMAL);
        linea(p, regla);
        p.set(CENTRO_NEGRITA);
        linea(p, titulo_comprobante(venta.tipo_comprobante));
        p.set(IZQUIERDA_NORMAL);
        linea(p, regla);

        // The invoice's number takes the place of the sale's own when there is an invoice. Point
        // of sale 3 and number 125 print as "P.V. 00003-00000125".
        const int64_t numero = factura ? factura->numero : venta.numero;
        linea(p, fmt::format("P.V. {:05d}-{:08d}", venta.punto_venta, numero));
        // The sale's own time is printed, not the current one, so printing the ticket again later
        // shows the same date and hour.
        if (venta.fecha) linea(p, linea_fecha(a_local(*venta.fecha)));
        if (!cajero_nombre.empty()) linea(p, "Cajero/a: " + cajero_nombre);
        if (cliente) {
            linea(p, regla);
            linea(p, cliente->razon_social);
            if (cliente->direccion && !cliente->direccion->empty()) linea(p, *cliente->direccion);
            // A customer without a document number is marked as final consumer, unless the name
            // already says it.
            if (cliente->nro_doc && !cliente->nro_doc->empty()) {
                linea(p, cliente->tipo_doc + ": " + *cliente->nro_doc);
            } else if (!es_consumidor_final(cliente->razon_social)) {
                // The system's own "Consumidor Final" customer already said so on the line above.
                linea(p, CONSUMIDOR_FINAL);
            }
        }
        linea(p, regla);

        // Items included in a menu are filtered out first, then repeats are joined. The barcode
        // and the note below a row are those of the group's first item.
        for (const GrupoItems& grupo : _agrupar_items(_items_cobrados(venta))) {
            linea(p, _fila_item(p, grupo.cantidad.to_string() + "x", grupo.item.producto->nombre,
                                grupo.subtotal.to_string(), ancho));
            const auto& codigo = grupo.item.producto->codigo_barras;
            if (codigo && !codigo->empty()) linea(p, *codigo);
            if (grupo.item.nota && !grupo.item.nota->empty()) linea(p, "  * " + *grupo.item.nota);
        }
        linea(p, regla);

        bloque_descuento(p, venta, nombre_promocion);

        // A FACTURA_C goes straight to the total, without net and tax rows.
        if (venta.tipo_comprobante != TipoComprobante::FACTURA_C) {
            const NetoIva neto_iva = venta.calcular_neto_y_iva();
            std::map<Decimal, Dinero> iva_por_tasa;
            for (const LineaDesgloseIva& parte : venta.desglose_impuestos()) {
                // try_emplace stores the first part of a rate and otherwise returns the entry
                // already there, to which the tax is added: parts of 10.00 and 5.00 at the same
                // rate print as one row of 15.00. The map also puts the rates in ascending order.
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
                // "Pago" stands in when no names were passed or this payment method is not among
                // them.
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

        // An invoice without a CAE, or with an empty one, prints no authorization block; the
        // expiry line needs its date as well.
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

// The dates of a document that datos_representacion has accepted.
std::chrono::year_month_day fecha_valida(const std::optional<std::chrono::year_month_day>& fecha) {
    // Thrown while the body is running, this reaches the handler of _imprimir, which logs it and
    // closes the job.
    if (!fecha) throw ComprobanteInvalidoError("La instantánea fiscal está incompleta o es inconsistente");
    return *fecha;
}

}  // namespace

// Reprints a voucher from what was stored with it: issuer, customer, items, amounts and
// authorization come from `documento`. The current settings supply just the printer, the width,
// the logo and the footer.
void EscposImpresora::imprimir_documento_fiscal(const DocumentoFiscal& documento) noexcept {
    static constexpr const char* MENSAJE = "No se pudo imprimir el comprobante fiscal histórico";
    std::optional<DatosRepresentacion> datos;
    std::optional<EmpresaConfig> empresa;
    // The document is checked and its issuer read before a job is opened, so a document that is
    // refused here leaves nothing on paper.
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

    // The common footer is turned off because this body prints its own after the QR code, wrapped
    // to the width.
    _imprimir(MENSAJE, {.logo = true, .pie = Pie::NINGUNO, .empresa = empresa},
              [&](ConexionEscpos& p, const Ajustes& ajustes) {
        using namespace std::chrono;
        const TicketConfig& ticket = ajustes.ticket;
        const int ancho = ticket.ancho_caracteres;
        const InstantaneaFiscal& inst = documento.instantanea;
        const CabeceraCae& cab = documento.solicitud.FeCabReq;
        // Amounts, date and customer document are taken from the first detail of the request,
        // which must exist.
        const FECAEDetRequest& det = documento.solicitud.FeDetReq.front();

        // Amounts in "PES" print bare; another currency puts its code in front, as in "DOL 10.00".
        const auto dinero = [&](const std::string& valor) {
            const std::string monto = Dinero(Decimal(valor)).to_string();
            return det.MonId == "PES" ? monto : det.MonId + " " + monto;
        };
        // Characters are converted to the page before wrapping, because a replacement can be
        // longer than the original and would overflow a line that was already filled.
        const auto texto = [&](const std::string& valor) {
            for (const std::string& l : _lineas_texto(p.imprimible(utf8::quitar_no_imprimibles(valor)), ancho))
                linea(p, l);
        };
        // Besides drawing the rule, this resets alignment, bold and size, so a section starts from
        // a known style. A title style has to be set after it, not before.
        const auto separador = [&] {
            p.set({.alineacion = Alineacion::IZQUIERDA, .negrita = false, .tamano_normal = true});
            linea(p, _separador(ancho));
        };
        const auto fila = [&](const std::string& izquierda, const std::string& derecha) {
            linea(p, _fila_dos_columnas(p, izquierda, derecha, ancho));
        };

        separador();
        p.set(CENTRO_NEGRITA);
        // Outside "produccion" the voucher is marked as having no fiscal validity, above its
        // title.
        if (documento.ambiente != "produccion") texto("HOMOLOGACIÓN - SIN VALIDEZ FISCAL");
        texto(datos->titulo);
        texto(fmt::format("Código {:03d}", cab.CbteTipo));
        separador();

        p.set(IZQUIERDA_NORMAL);
        texto(fmt::format("P.V. {:05d}-{:08d}", cab.PtoVta, det.CbteDesde));
        const year_month_day fecha = fecha_valida(leer_aaaammdd(det.CbteFch));
        std::string linea_fecha = "Fecha " + fecha_dd_mm_aaaa(fecha);
        const bool factura = cab.CbteTipo == 1 || cab.CbteTipo == 6 || cab.CbteTipo == 11;
        // The hour is added for types 1, 6 and 11, and just when the sale took place on the
        // voucher's own date. For a sale of the 5th invoiced on the 6th, the hour would belong to
        // another day, so the date stands alone.
        if (const auto momento = inst.fecha_venta ? instante_de_iso(*inst.fecha_venta) : std::nullopt;
            factura && momento) {
            const FechaHoraLocal local = a_local(*momento);
            if (year_month_day{floor<days>(local)} == fecha) linea_fecha += "  Hora " + _hora(local, true);
        }
        texto(linea_fecha);
        if (!inst.cajero_nombre.empty()) texto("Cajero/a: " + inst.cajero_nombre);
        separador();

        texto(inst.receptor.razon_social);
        texto(inst.receptor.direccion.value_or(""));
        // Type 99 with number 0 carries no document to show, so the line is left out; type 99 with
        // another number prints as "Documento".
        if (!(det.DocTipo == 99 && det.DocNro == 0)) {
            const char* etiqueta = det.DocTipo == 80 ? "CUIT" : det.DocTipo == 96 ? "DNI" : "Documento";
            texto(fmt::format("{}: {}", etiqueta, det.DocNro));
        }
        for (const auto& [valor, etiqueta] : _ETIQUETAS_CONDICION_IVA) {
            if (inst.receptor.condicion_iva == valor) texto(etiqueta);
        }
        separador();

        // The total is formatted by `dinero` before the row is built, so a currency code counts in
        // the width and shortens the description, not the amount.
        for (const ItemInstantaneaFiscal& item : _agrupar_items_fiscales(inst.items)) {
            linea(p, _fila_item(p, item.cantidad + "x", utf8::quitar_no_imprimibles(item.descripcion),
                                dinero(item.total), ancho));
        }
        // The discount is a decimal text; the test for empty comes first, so an empty one is not
        // parsed as a number.
        if (!inst.descuento.empty() && !Decimal(inst.descuento).es_cero()) {
            texto("Descuento incluido: " + dinero(inst.descuento));
        }
        for (const CbteAsoc& asociado : det.CbtesAsoc) {
            texto(fmt::format("Asociado tipo {}: {:05d}-{:08d}", asociado.Tipo, asociado.PtoVta,
                              asociado.Nro));
        }
        separador();

        // Types 11, 12 and 13 print no net or tax rows.
        if (cab.CbteTipo != 11 && cab.CbteTipo != 12 && cab.CbteTipo != 13) {
            fila("Neto", dinero(det.ImpNeto.to_string()));
            for (const AlicIva& grupo : det.Iva) {
                fila("IVA " + tasa_de_alicuota(grupo.Id) + "%", dinero(grupo.Importe.to_string()));
            }
        }
        // The table points at the optional amounts of the request, so one loop serves the three
        // rows; an amount that is missing or zero gives no row.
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
                // The name is stripped before the test, so one made up of unprintable characters
                // also falls back to "Pago".
                fila(nombre.empty() ? "Pago" : nombre, dinero(pago.monto));
            }
        }
        separador();

        texto("CAE: " + documento.autorizacion.cae);
        // The expiry is stored in ISO form, unlike the voucher's date above, hence the other
        // reader; a date that cannot be read stops the print here.
        texto("Vto CAE: " + fecha_dd_mm_aaaa(fecha_valida(leer_fecha_iso(documento.autorizacion.vencimiento))));

        p.set(CENTRO_NORMAL);
        p.qr_raster(datos->qr, 4, true);

        // Footer lines are wrapped here, whereas the common footer writes them as they are. The
        // style is centred again because the rule returned it to the left.
        if (!ticket.pie.empty()) {
            separador();
            p.set(CENTRO_NORMAL);
            for (const std::string& l : lineas_de(ticket.pie)) texto(l);
        }
    });
}

// ---- cash and account receipts ---------------------------------------------------------------

void EscposImpresora::imprimir_cierre_caja(
    const Caja& caja, const std::vector<std::pair<std::string, Dinero>>& totales_por_medio_pago,
    const std::vector<LineaArqueo>& arqueo, const std::string& operador_nombre,
    const std::optional<Dinero>& retiro_automatico,
    const std::optional<Decimal>& productos_eliminados,
    const std::optional<Dinero>& total_descuentos,
    const std::optional<std::vector<ConsumoIncluido>>& consumos_incluidos) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el cierre de la caja {}", id_texto(caja.id()));
    _imprimir(mensaje, {.logo = true, .pie = Pie::REGLA_Y_LINEAS}, [&](ConexionEscpos& p,
                                                                      const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        const auto fila = [&](const std::string& izquierda, const std::string& derecha) {
            linea(p, _fila_dos_columnas(p, izquierda, derecha, ancho));
        };
        const auto fila_negrita = [&](const std::string& izquierda, const std::string& derecha) {
            linea_negrita(p, _fila_dos_columnas(p, izquierda, derecha, ancho));
        };

        titulo_de_caja(p, "CIERRE DE CAJA", caja, ancho, true);
        if (!operador_nombre.empty()) linea(p, "Cajero/a: " + operador_nombre);

        _imprimir_titulo_seccion(p, "VENTAS POR MEDIO DE PAGO", ancho);
        // Bold stays on for the whole table, its total included, because these rows set no style
        // of their own.
        p.set({.negrita = true});
        Dinero total_ventas = Dinero::cero();
        for (const auto& [etiqueta, monto] : totales_por_medio_pago) {
            fila(etiqueta, monto.to_string());
            total_ventas = total_ventas + monto;
        }
        fila("TOTAL VENTAS", total_ventas.to_string());
        p.set({.negrita = false});
        // These two rows depend on whether a figure was passed, not on its value: a zero is
        // printed, a missing one is not.
        if (productos_eliminados) {
            fila("Productos eliminados", texto_cantidad(*productos_eliminados));
        }
        if (total_descuentos) fila("Total descuentos", total_descuentos->to_string());

        // Sales add up without being listed; every other movement is listed.
        Dinero ventas_efectivo = Dinero::cero();
        Dinero ingresos = Dinero::cero();
        Dinero egresos = Dinero::cero();
        std::vector<const MovimientoCaja*> listados;
        // Filled in this first pass and used in the second, because whether a sale was given back
        // is known for certain once the whole list has been read.
        std::set<int64_t> devueltas;  // sales whose cash this register gave back at their annulment
        for (const MovimientoCaja& movimiento : caja.movimientos()) {
            // Movements fall into three sums: sales, income and, for the remaining types,
            // expenses. An expense that names a sale is taken as the refund of that sale.
            if (movimiento.tipo == TipoMovimientoCaja::VENTA) {
                ventas_efectivo = ventas_efectivo + movimiento.monto;
                continue;
            }
            listados.push_back(&movimiento);
            if (movimiento.tipo == TipoMovimientoCaja::INGRESO) {
                ingresos = ingresos + movimiento.monto;
            } else {
                egresos = egresos + movimiento.monto;
                if (movimiento.venta_id) devueltas.insert(*movimiento.venta_id);
            }
        }
        // The cash sales as taken in, those annulled later included (their refund is among the
        // expenses), while the "Efectivo" above counts the confirmed sales only: that part is
        // named under them.
        Dinero anuladas_efectivo = Dinero::cero();
        for (const MovimientoCaja& movimiento : caja.movimientos()) {
            if (movimiento.tipo == TipoMovimientoCaja::VENTA && movimiento.venta_id &&
                devueltas.count(*movimiento.venta_id)) {
                anuladas_efectivo = anuladas_efectivo + movimiento.monto;
            }
        }

        _imprimir_titulo_seccion(p, "MOVIMIENTOS DE CAJA", ancho);
        if (listados.empty()) linea(p, "Sin movimientos");
        for (const MovimientoCaja* movimiento : listados) {
            const bool ingreso = movimiento->tipo == TipoMovimientoCaja::INGRESO;
            std::string izquierda = ingreso ? "Ingreso" : "Egreso";
            // A dated movement puts its hour first, as in "14:07 Egreso"; the concept goes below
            // in bold because the row has no room for it.
            if (movimiento->fecha) izquierda = _hora(a_local(*movimiento->fecha), false) + " " + izquierda;
            fila(izquierda, (ingreso ? "+" : "-") + movimiento->monto.to_string());
            if (!movimiento->concepto.empty()) linea_negrita(p, "  " + movimiento->concepto);
        }
        fila("Total ingresos", "+" + ingresos.to_string());
        fila("Total egresos", "-" + egresos.to_string());

        _imprimir_titulo_seccion(p, "EFECTIVO EN CAJA", ancho);
        fila("Monto inicial", caja.monto_inicial().to_string());
        fila("Ventas en efectivo", "+" + ventas_efectivo.to_string());
        // Part of the row above, not a further amount, so it has no sign and is left out when
        // zero.
        if (anuladas_efectivo.monto().signo() > 0) fila("  incl. anuladas", anuladas_efectivo.to_string());
        fila("Ingresos", "+" + ingresos.to_string());
        fila("Egresos", "-" + egresos.to_string());
        // A register not closed yet has no system amount stored: its expected cash.
        fila_negrita("TOTAL SISTEMA",
                     caja.monto_final_sistema().value_or(caja.calcular_monto_esperado()).to_string());

        // Without a count of notes and coins the whole section is missing, and with it the
        // automatic withdrawal.
        if (!arqueo.empty()) {
            _imprimir_titulo_seccion(p, "ARQUEO DE EFECTIVO", ancho);
            Dinero contado = Dinero::cero();
            for (const LineaArqueo& l : arqueo) {
                linea(p, _fila_item(p, std::to_string(l.cantidad) + "x", l.etiqueta,
                                    l.subtotal.to_string(), ancho));
                contado = contado + l.subtotal;
            }
            fila_negrita("TOTAL CONTADO", contado.to_string());
            // The withdrawal comes off the counted cash, not off the system's figure: 500 counted
            // less 300 withdrawn leaves a balance of 200.
            if (retiro_automatico && retiro_automatico->monto().signo() > 0) {
                fila("RETIRO AUTOMÁTICO", "-" + retiro_automatico->to_string());
                fila_negrita("SALDO EN CAJA", (contado - *retiro_automatico).to_string());
            }
        }

        // Shown when the register has a difference stored, even one of zero.
        if (caja.diferencia()) {
            linea(p, _separador(ancho));
            fila_negrita("DIFERENCIA", caja.diferencia()->to_string());
        }

        if (consumos_incluidos && !consumos_incluidos->empty()) {
            linea(p, _separador(ancho));
            _imprimir_titulo_seccion(p, "CONSUMOS INCLUIDOS EN MENUS", ancho);
            // This sum is kept apart from the sales total above: menu items are listed at their
            // reference price while their billed amount is zero.
            Dinero referencia = Dinero::cero();
            for (const ConsumoIncluido& consumo : *consumos_incluidos) {
                linea(p, _fila_item(p, texto_cantidad(consumo.cantidad) + "x", consumo.nombre,
                                    consumo.total.to_string(), ancho));
                linea(p, "    ref. " + consumo.precio_unitario_referencia.to_string() +
                             " c/u - facturado " + Dinero::cero().to_string());
                referencia = referencia + consumo.total;
            }
            fila_negrita("TOTAL REFERENCIA", referencia.to_string());
            fila("Importe facturado", Dinero::cero().to_string());
            p.set({.alineacion = Alineacion::CENTRO});
            linea(p, "Informativo: no suma a ventas ni a caja");
            p.set({.alineacion = Alineacion::IZQUIERDA});
        }
    });
}

void EscposImpresora::imprimir_movimiento_caja(const Caja& caja, const MovimientoCaja& movimiento,
                                               const std::string& operador_nombre) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el movimiento de caja {}", id_texto(caja.id()));
    // With an empty frame, its default options apply, as in the other short receipts below.
    _imprimir(mensaje, {}, [&](ConexionEscpos& p, const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        // Movements other than an EGRESO get the income title.
        titulo_no_fiscal(p,
                         movimiento.tipo == TipoMovimientoCaja::EGRESO ? "RETIRO DE EFECTIVO"
                                                                       : "INGRESO DE EFECTIVO",
                         ancho);
        linea(p, "Caja #" + id_texto(caja.id()));
        // The time of printing, not the movement's own.
        linea(p, linea_fecha(_ahora()));
        if (!operador_nombre.empty()) linea(p, "Cajero/a: " + operador_nombre);
        linea(p, _separador(ancho));
        linea(p, movimiento.concepto);
        linea_negrita(p, _fila_dos_columnas(p, "MONTO", movimiento.monto.to_string(), ancho));
        linea(p, _separador(ancho));
    });
}

void EscposImpresora::imprimir_informe_cierre(const Caja& caja, const std::string& titulo,
                                              const std::vector<FilaInforme>& filas,
                                              const std::string& operador_nombre) noexcept {
    const std::string mensaje = mensaje_de("No se pudo imprimir el informe de cierre '{}' (caja {})",
                                           titulo, id_texto(caja.id()));
    _imprimir(mensaje, {.logo = true, .pie = Pie::LINEAS}, [&](ConexionEscpos& p,
                                                              const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        // The register's times go without seconds here, while the time of printing below has them.
        titulo_de_caja(p, utf8::mayusculas(titulo), caja, ancho, false);
        linea(p, "Fecha " + _fecha_hora(_ahora(), true));
        if (!operador_nombre.empty()) linea(p, "Cajero/a: " + operador_nombre);
        linea(p, _separador(ancho));

        for (const FilaInforme& fila : filas) {
            // A row without a quantity leaves that column blank instead of showing a lone "x", and
            // the names stay aligned.
            linea(p, _fila_item(p, fila.cantidad.empty() ? "" : fila.cantidad + "x", fila.nombre,
                                fila.total, ancho));
        }
        linea(p, _separador(ancho));
    });
}

void EscposImpresora::imprimir_recibo_pago_parcial(int mesa_numero, const Dinero& monto,
                                                   const Dinero& saldo_pendiente,
                                                   const std::string& forma_pago_nombre) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el recibo de pago parcial (mesa {})", mesa_numero);
    _imprimir(mensaje, {}, [&](ConexionEscpos& p, const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        titulo_no_fiscal(p, "PAGO PARCIAL", ancho);
        // Table 0 is the counter and prints as "Mostrador".
        linea(p, mesa_o_mostrador(mesa_numero));
        linea(p, linea_fecha(_ahora()));
        linea(p, _separador(ancho));
        linea(p, _fila_dos_columnas(p, forma_pago_nombre, monto.to_string(), ancho));
        linea_negrita(p, _fila_dos_columnas(p, "SALDO PENDIENTE", saldo_pendiente.to_string(), ancho));
        linea(p, _separador(ancho));
    });
}

void EscposImpresora::imprimir_recibo_cobranza(int64_t numero, const std::string& cliente_nombre,
                                               const std::vector<LineaPagoRecibo>& lineas_pago,
                                               const std::vector<AplicacionRecibo>& aplicaciones,
                                               const Dinero& total, const Dinero& excedente) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el recibo de cobranza (Nº {})", numero);
    _imprimir(mensaje, {}, [&](ConexionEscpos& p, const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        titulo_no_fiscal(p, "COBRANZA", ancho);
        // The receipt number is padded to six digits: 42 prints as "Nº 000042".
        linea(p, fmt::format("Nº {:06d}", numero));
        linea(p, "Cliente: " + cliente_nombre);
        linea(p, linea_fecha(_ahora()));
        linea(p, _separador(ancho));

        for (const LineaPagoRecibo& pago : lineas_pago) {
            linea(p, _fila_dos_columnas(p, pago.forma_pago_nombre, pago.monto.to_string(), ancho));
            if (pago.referencia && !pago.referencia->empty()) linea(p, "  Ref: " + *pago.referencia);
        }
        linea_negrita(p, _fila_dos_columnas(p, "TOTAL", total.to_string(), ancho));

        // A payment not applied to vouchers prints no "APLICADO A" section.
        if (!aplicaciones.empty()) {
            linea(p, _separador(ancho));
            p.set(CENTRO_NEGRITA);
            linea(p, "APLICADO A");
            p.set(IZQUIERDA_NORMAL);
            for (const AplicacionRecibo& aplicacion : aplicaciones) {
                linea(p, _fila_dos_columnas(p, aplicacion.comprobante,
                                            aplicacion.monto_aplicado.to_string(), ancho));
            }
        }
        // Credit is shown when the customer paid more than was applied; at zero the row and its
        // rule are both left out.
        if (excedente.monto().signo() > 0) {
            linea(p, _separador(ancho));
            linea_negrita(p, _fila_dos_columnas(p, "CRÉDITO A FAVOR", excedente.to_string(), ancho));
        }
        linea(p, _separador(ancho));
    });
}

// Prints the bill a table sees before paying, marked as no fiscal voucher. Charged items come
// first, items included in a menu follow without a price, and the total closes it.
void EscposImpresora::imprimir_resumen_mesa(const Venta& venta, int mesa_numero,
                                            const std::optional<std::string>& nombre_promocion,
                                            const std::optional<std::string>& mozo_nombre) noexcept {
    const std::string mensaje =
        mensaje_de("No se pudo imprimir el resumen de la mesa {}", mesa_numero);
    _imprimir(mensaje, {}, [&](ConexionEscpos& p, const Ajustes& ajustes) {
        const int ancho = ajustes.ticket.ancho_caracteres;
        p.set(IZQUIERDA_NORMAL);
        linea(p, _separador(ancho));
        p.set(CENTRO_NEGRITA);
        linea(p, "RESUMEN DE CUENTA");

        // The closing text is tall but of normal width, so wrapping at the full number of columns
        // is right; with double width half of them would fit. Bold is still on from the title.
        p.set({.doble_ancho = false, .doble_alto = true});
        for (const std::string& parrafo : lineas_de(ajustes.texto_cierre_mesa)) {
            // A blank line of the setting gives no line here, so blank lines do not separate its
            // paragraphs.
            for (const std::string& renglon : envolver(parrafo, ancho)) linea(p, renglon);
        }
        // The size goes back to normal before the notice; the style set after it does not touch
        // the size.
        p.set({.alineacion = Alineacion::CENTRO, .negrita = false, .tamano_normal = true});
        linea(p, "No válido como comprobante fiscal");
        p.set(IZQUIERDA_NORMAL);
        linea(p, _separador(ancho));

        linea(p, mesa_o_mostrador(mesa_numero));
        if (mozo_nombre && !mozo_nombre->empty()) linea(p, "Mozo: " + *mozo_nombre);
        linea(p, linea_fecha(_ahora()));
        linea(p, _separador(ancho));

        for (const GrupoItems& grupo : _agrupar_items(_items_cobrados(venta))) {
            linea(p, _fila_item(p, grupo.cantidad.to_string() + "x", grupo.item.producto->nombre,
                                grupo.subtotal.to_string(), ancho));
            if (grupo.item.nota && !grupo.item.nota->empty()) linea(p, "  * " + *grupo.item.nota);
        }

        // The complement of _items_cobrados: between the two lists, each item of the sale appears
        // once.
        std::vector<VentaDetalle> incluidos;
        std::copy_if(venta.items.begin(), venta.items.end(), std::back_inserter(incluidos),
                     [](const VentaDetalle& item) { return item.incluido_en_menu; });
        if (!incluidos.empty()) {
            linea(p, _separador(ancho));
            p.set(CENTRO_NEGRITA);
            linea(p, "INCLUIDO EN MENU");
            p.set(IZQUIERDA_NORMAL);
            // With an empty price, the product name can use the columns up to the right edge.
            for (const GrupoItems& grupo : _agrupar_items(incluidos)) {
                linea(p, _fila_item(p, grupo.cantidad.to_string() + "x", grupo.item.producto->nombre,
                                    "", ancho));
            }
        }

        linea(p, _separador(ancho));
        bloque_descuento(p, venta, nombre_promocion);
        _imprimir_linea_destacada(p, "TOTAL", venta.calcular_total().to_string());
        linea(p, _separador(ancho));
    });
}

// The pulse travels in a print job of its own, with no code page, header or cut, so the drawer
// opens without using paper.
void EscposImpresora::abrir_cajon() noexcept {
    try {
        const Ajustes ajustes = _leer_ajustes();
        auto printer = _conectar(ajustes);
        try {
            printer->cashdraw(2);
        } catch (...) {
            // The job is closed before the error goes on to the outer handler, and a failure of
            // this close is swallowed so that the log shows the original cause.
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

// Opens a job and closes it without writing to it. True means that the printer could be opened
// with the current settings; it tells nothing about paper or about the print itself.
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
