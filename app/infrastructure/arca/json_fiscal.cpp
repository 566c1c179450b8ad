/*
 * Converts a fiscal request and its snapshot to JSON and back. Writers put decimal amounts down as
 * text and leave out or null what is absent. Readers accept a little more than the writers
 * produce, such as amounts written as numbers, but they check presence, kind and integer range
 * through the small helpers at the top. Those helpers throw the same ComprobanteInvalidoError for
 * every mismatch, so a caller gets a complete object or an exception, never a half-filled one.
 */
#include "infrastructure/arca/json_fiscal.h"

#include <limits>

#include "domain/exceptions/errores.h"

namespace varnel {

namespace {

using json = nlohmann::json;

// Being noreturn lets the value readers below end in this call without a return statement.
[[noreturn]] void inconsistente() {
    throw ComprobanteInvalidoError("La instantánea fiscal está incompleta o es inconsistente");
}

// Returns a reference into `objeto`, valid only while that lives. A key holding null counts as
// present here; the typed reader that receives it then rejects the null.
const json& clave(const json& objeto, const char* nombre) {
    if (!objeto.is_object()) inconsistente();
    const auto it = objeto.find(nombre);
    if (it == objeto.end()) inconsistente();
    return *it;
}

// Treats a missing key and an explicit null alike, as nullptr. A parent that is not an object is
// still an error, not an absence.
const json* opcional(const json& objeto, const char* nombre) {
    if (!objeto.is_object()) inconsistente();
    const auto it = objeto.find(nombre);
    return it == objeto.end() || it->is_null() ? nullptr : &*it;
}

// Accepts JSON integers only: 5.0 and "5" are refused. The library holds large positive numbers as
// uint64, so 9223372036854775808, one above the int64 maximum, is caught here instead of turning
// negative in the conversion.
int64_t entero(const json& valor) {
    if (valor.is_number_integer()) {
        if (valor.is_number_unsigned() &&
            valor.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            inconsistente();
        }
        return valor.get<int64_t>();
    }
    inconsistente();
}

// Refuses what does not fit instead of cutting it: 2147483648 is an error, not a negative number.
int entero32(const json& valor) {
    const int64_t n = entero(valor);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) inconsistente();
    return static_cast<int>(n);
}

std::string texto(const json& valor) {
    if (!valor.is_string()) inconsistente();
    return valor.get<std::string>();
}

// Takes text, an integer or a floating-point number. Text is the form importe writes; the other
// two let amounts stored as plain JSON numbers be read as well.
Decimal decimal(const json& valor) {
    if (valor.is_string()) {
        const auto d = Decimal::try_parse(valor.get<std::string>());
        if (!d) inconsistente();
        return *d;
    }
    if (valor.is_number_integer()) return Decimal(entero(valor));
    if (valor.is_number_float()) {
        // Goes through the number's printed form, because dump() writes a short text that reads
        // back to the same double: 0.1 becomes the decimal 0.1, not its long binary expansion.
        const auto d = Decimal::try_parse(valor.dump());
        if (!d) inconsistente();
        return *d;
    }
    inconsistente();
}

// Only absence or null gives nullopt; a value of another kind still throws, so bad data is not
// mistaken for a missing field.
std::optional<std::string> texto_o_nulo(const json& objeto, const char* nombre) {
    const json* v = opcional(objeto, nombre);
    return v ? std::optional<std::string>(texto(*v)) : std::nullopt;
}

std::optional<int64_t> entero_o_nulo(const json& objeto, const char* nombre) {
    const json* v = opcional(objeto, nombre);
    return v ? std::optional<int64_t>(entero(*v)) : std::nullopt;
}

// Text keeps the exact decimal digits, which a JSON number could lose when read as a double.
json importe(const Decimal& d) { return d.to_string(); }

// A list kept inside its wrapper element: {"AlicIva": [...]}.
template <class T, class F>
void escribir_lista(json& destino, const char* envoltorio, const char* elemento,
                    const std::vector<T>& lista, F&& convertir) {
    // An empty list writes no key at all, and leer_lista reads a missing key as an empty list, so
    // the round trip holds.
    if (lista.empty()) return;
    json arreglo = json::array();
    for (const T& x : lista) arreglo.push_back(convertir(x));
    destino[envoltorio] = json{{elemento, std::move(arreglo)}};
}

// Reverse of escribir_lista. A missing or null wrapper gives an empty list, but a wrapper without
// its inner element throws. One bad entry makes the whole read fail, as `convertir` throws through
// the loop.
template <class T, class F>
std::vector<T> leer_lista(const json& origen, const char* envoltorio, const char* elemento,
                          F&& convertir) {
    std::vector<T> lista;
    const json* envuelto = opcional(origen, envoltorio);
    if (!envuelto) return lista;
    const json& arreglo = clave(*envuelto, elemento);
    if (arreglo.is_object()) {  // a single element written without its list
        lista.push_back(convertir(arreglo));
        return lista;
    }
    if (!arreglo.is_array()) inconsistente();
    for (const json& x : arreglo) lista.push_back(convertir(x));
    return lista;
}

}  // namespace

json detalle_a_json(const FECAEDetRequest& d) {
    // nlohmann::json keeps object keys sorted, so the order of these entries does not affect the
    // text that is later written.
    json j = {
        {"Concepto", d.Concepto},
        {"DocTipo", d.DocTipo},
        {"DocNro", d.DocNro},
        {"CbteDesde", d.CbteDesde},
        {"CbteHasta", d.CbteHasta},
        {"CbteFch", d.CbteFch},
        {"ImpTotal", importe(d.ImpTotal)},
        {"ImpNeto", importe(d.ImpNeto)},
        {"ImpIVA", importe(d.ImpIVA)},
        {"MonId", d.MonId},
        {"CondicionIVAReceptorId", d.CondicionIVAReceptorId},
    };
    // Absent optional amounts get no key, which keeps "not given" apart from a given zero after
    // reading back.
    if (d.ImpTotConc) j["ImpTotConc"] = importe(*d.ImpTotConc);
    if (d.ImpOpEx) j["ImpOpEx"] = importe(*d.ImpOpEx);
    if (d.ImpTrib) j["ImpTrib"] = importe(*d.ImpTrib);
    // A rate with no decimal places that fits int64 is written as a JSON integer, anything else as
    // text: 1 with scale 0 gives 1, while 1050.5 gives "1050.5". At scale 0 the coefficient is the
    // value itself, so comparing it with the limits is enough. The reader takes both forms through
    // decimal().
    if (d.MonCotiz.escala() == 0 && d.MonCotiz.coeficiente() <= std::numeric_limits<int64_t>::max() &&
        d.MonCotiz.coeficiente() >= std::numeric_limits<int64_t>::min()) {
        j["MonCotiz"] = d.MonCotiz.a_entero();
    } else {
        j["MonCotiz"] = importe(d.MonCotiz);
    }
    escribir_lista(j, "Iva", "AlicIva", d.Iva, [](const AlicIva& g) {
        return json{{"Id", g.Id}, {"BaseImp", importe(g.BaseImp)}, {"Importe", importe(g.Importe)}};
    });
    escribir_lista(j, "CbtesAsoc", "CbteAsoc", d.CbtesAsoc, [](const CbteAsoc& a) {
        return json{{"Tipo", a.Tipo}, {"PtoVta", a.PtoVta}, {"Nro", a.Nro}, {"Cuit", a.Cuit},
                    {"CbteFch", a.CbteFch}};
    });
    escribir_lista(j, "Tributos", "Tributo", d.Tributos, [](const Tributo& t) {
        return json{{"Id", t.Id}, {"Desc", t.Desc}, {"BaseImp", importe(t.BaseImp)},
                    {"Alic", importe(t.Alic)}, {"Importe", importe(t.Importe)}};
    });
    escribir_lista(j, "Opcionales", "Opcional", d.Opcionales,
                   [](const Opcional& o) { return json{{"Id", o.Id}, {"Valor", o.Valor}}; });
    escribir_lista(j, "Compradores", "Comprador", d.Compradores, [](const Comprador& c) {
        return json{{"DocTipo", c.DocTipo}, {"DocNro", c.DocNro}, {"Porcentaje", importe(c.Porcentaje)}};
    });
    return j;
}

// Mirror of detalle_a_json. Fields read with clave must exist; those read with opcional keep their
// default when missing or null. A field added to one function needs its counterpart in the other.
FECAEDetRequest detalle_de_json(const json& j) {
    FECAEDetRequest d;
    d.Concepto = entero32(clave(j, "Concepto"));
    d.DocTipo = entero32(clave(j, "DocTipo"));
    d.DocNro = entero(clave(j, "DocNro"));
    d.CbteDesde = entero(clave(j, "CbteDesde"));
    d.CbteHasta = entero(clave(j, "CbteHasta"));
    d.CbteFch = texto(clave(j, "CbteFch"));
    d.ImpTotal = decimal(clave(j, "ImpTotal"));
    d.ImpNeto = decimal(clave(j, "ImpNeto"));
    d.ImpIVA = decimal(clave(j, "ImpIVA"));
    if (const json* v = opcional(j, "ImpTotConc")) d.ImpTotConc = decimal(*v);
    if (const json* v = opcional(j, "ImpOpEx")) d.ImpOpEx = decimal(*v);
    if (const json* v = opcional(j, "ImpTrib")) d.ImpTrib = decimal(*v);
    d.MonId = texto(clave(j, "MonId"));
    d.MonCotiz = decimal(clave(j, "MonCotiz"));
    d.CondicionIVAReceptorId = entero32(clave(j, "CondicionIVAReceptorId"));
    d.Iva = leer_lista<AlicIva>(j, "Iva", "AlicIva", [](const json& g) {
        // The initialiser is positional, so these values must stay in the field order of the
        // struct.
        return AlicIva{entero32(clave(g, "Id")), decimal(clave(g, "BaseImp")), decimal(clave(g, "Importe"))};
    });
    d.CbtesAsoc = leer_lista<CbteAsoc>(j, "CbtesAsoc", "CbteAsoc", [](const json& a) {
        CbteAsoc r{entero32(clave(a, "Tipo")), entero32(clave(a, "PtoVta")), entero(clave(a, "Nro")), {}, {}};
        // Written as text, but a number is accepted too and turned into its digits.
        if (const json* v = opcional(a, "Cuit")) r.Cuit = v->is_string() ? texto(*v) : std::to_string(entero(*v));
        if (const json* v = opcional(a, "CbteFch")) r.CbteFch = texto(*v);
        return r;
    });
    d.Tributos = leer_lista<Tributo>(j, "Tributos", "Tributo", [](const json& t) {
        Tributo r;
        r.Id = entero32(clave(t, "Id"));
        // Only the id and the amount of a tax are required; the description, base and rate keep
        // the struct's defaults when missing.
        if (const json* v = opcional(t, "Desc")) r.Desc = texto(*v);
        if (const json* v = opcional(t, "BaseImp")) r.BaseImp = decimal(*v);
        if (const json* v = opcional(t, "Alic")) r.Alic = decimal(*v);
        r.Importe = decimal(clave(t, "Importe"));
        return r;
    });
    d.Opcionales = leer_lista<Opcional>(j, "Opcionales", "Opcional", [](const json& o) {
        return Opcional{texto(clave(o, "Id")), texto(clave(o, "Valor"))};
    });
    d.Compradores = leer_lista<Comprador>(j, "Compradores", "Comprador", [](const json& c) {
        return Comprador{entero32(clave(c, "DocTipo")), entero(clave(c, "DocNro")),
                         decimal(clave(c, "Porcentaje"))};
    });
    return d;
}

// Unlike the lists inside a detail, the detail list is written even when empty. solicitud_de_json
// refuses such a request, so an empty one does not survive the round trip.
json solicitud_a_json(const SolicitudCae& s) {
    json detalles = json::array();
    for (const FECAEDetRequest& d : s.FeDetReq) detalles.push_back(detalle_a_json(d));
    return json{
        {"FeCabReq",
         {{"CantReg", s.FeCabReq.CantReg}, {"PtoVta", s.FeCabReq.PtoVta}, {"CbteTipo", s.FeCabReq.CbteTipo}}},
        {"FeDetReq", {{"FECAEDetRequest", std::move(detalles)}}},
    };
}

SolicitudCae solicitud_de_json(const json& j) {
    SolicitudCae s;
    const json& cab = clave(j, "FeCabReq");
    s.FeCabReq.CantReg = entero32(clave(cab, "CantReg"));
    s.FeCabReq.PtoVta = entero32(clave(cab, "PtoVta"));
    s.FeCabReq.CbteTipo = entero32(clave(cab, "CbteTipo"));
    s.FeDetReq = leer_lista<FECAEDetRequest>(j, "FeDetReq", "FECAEDetRequest",
                                             [](const json& d) { return detalle_de_json(d); });
    // Covers a missing or null FeDetReq as well as an empty array, since leer_lista returns an
    // empty list for all three.
    if (s.FeDetReq.empty()) inconsistente();
    return s;
}

json instantanea_a_json(const InstantaneaFiscal& i) {
    json emisor = json::object();
    for (const auto& [k, v] : i.emisor) {
        // The variant's held type chooses the JSON kind, so a bool stays a bool and a number a
        // number. instantanea_de_json relies on that kind to rebuild the variant.
        std::visit([&](const auto& x) { emisor[k] = x; }, v);
    }
    // Writes an explicit null for an empty optional, so these keys are present in the output
    // whether or not they have a value.
    const auto nulo = [](const auto& opcional) -> json { return opcional ? json(*opcional) : json(nullptr); };
    json pagos = json::array();
    for (const PagoInstantanea& p : i.pagos) pagos.push_back({{"nombre", p.nombre}, {"monto", p.monto}});
    json items = json::array();
    for (const ItemInstantaneaFiscal& it : i.items) {
        json x = {
            {"renglon", it.renglon},
            {"detalle_id", nulo(it.detalle_id)},
            {"producto_id", nulo(it.producto_id)},
            {"descripcion", it.descripcion},
            {"cantidad", it.cantidad},
            {"precio_unitario", it.precio_unitario},
            {"total", it.total},
        };
        // Empty in a note's item, which carries only its reason and amount.
        const std::pair<const char*, const std::string*> resto[] = {
            {"codigo", &it.codigo}, {"descuento_pct", &it.descuento_pct}, {"tasa_iva", &it.tasa_iva},
            {"neto", &it.neto},     {"iva", &it.iva}};
        for (const auto& [k, v] : resto) {
            // Leaving the key out lets the reader keep its default; an empty string stored here
            // would be handed to decimal() for four of these five fields.
            if (!v->empty()) x[k] = *v;
        }
        items.push_back(std::move(x));
    }
    json j = {
        {"version", i.version},
        {"emisor", std::move(emisor)},
        {"receptor",
         {{"razon_social", i.receptor.razon_social},
          {"direccion", nulo(i.receptor.direccion)},
          {"condicion_iva", i.receptor.condicion_iva},
          {"tipo_doc", i.receptor.tipo_doc},
          {"nro_doc", nulo(i.receptor.nro_doc)}}},
        {"venta_id", nulo(i.venta_id)},
        {"usuario_id", i.usuario_id},
        {"fecha_venta", nulo(i.fecha_venta)},
        {"cajero_nombre", i.cajero_nombre},
        {"pagos", std::move(pagos)},
        {"condicion_venta", i.condicion_venta},
        {"descuento", i.descuento},
        {"items", std::move(items)},
    };
    // These two are left out when absent instead of written as null; the reader treats both forms
    // alike.
    if (i.motivo) j["motivo"] = *i.motivo;
    if (i.original_clave) j["original_clave"] = *i.original_clave;
    return j;
}

InstantaneaFiscal instantanea_de_json(const json& j) {
    InstantaneaFiscal i;
    i.version = entero32(clave(j, "version"));
    // Checked before the other fields, so a snapshot with another version number is refused
    // without being interpreted under this layout.
    if (i.version != 1) inconsistente();
    const json& emisor = clave(j, "emisor");
    if (!emisor.is_object()) inconsistente();
    for (const auto& [k, v] : emisor.items()) {
        // The JSON kind picks the variant's alternative: "x" is stored as a string, true as a bool
        // and 3 as an int64.
        if (v.is_string()) {
            i.emisor[k] = v.get<std::string>();
        } else if (v.is_boolean()) {
            i.emisor[k] = v.get<bool>();
        } else if (v.is_number_integer()) {
            i.emisor[k] = entero(v);
        }  // other kinds are no key of the section: left out
    }
    const json& receptor = clave(j, "receptor");
    i.receptor.razon_social = texto(clave(receptor, "razon_social"));
    i.receptor.direccion = texto_o_nulo(receptor, "direccion");
    // This and the document type may be missing and then keep the struct's default; the name above
    // is required.
    if (const json* v = opcional(receptor, "condicion_iva")) i.receptor.condicion_iva = texto(*v);
    if (const json* v = opcional(receptor, "tipo_doc")) i.receptor.tipo_doc = texto(*v);
    i.receptor.nro_doc = texto_o_nulo(receptor, "nro_doc");
    i.venta_id = entero_o_nulo(j, "venta_id");
    if (const json* v = opcional(j, "usuario_id")) i.usuario_id = entero(*v);
    i.fecha_venta = texto_o_nulo(j, "fecha_venta");
    if (const json* v = opcional(j, "cajero_nombre")) i.cajero_nombre = texto(*v);
    if (const json* pagos = opcional(j, "pagos")) {
        if (!pagos->is_array()) inconsistente();
        for (const json& p : *pagos) {
            // The amount passes through Decimal and back to text, so 10 and "10" end up in the
            // same form and text that is no number is refused. A missing name becomes an empty
            // string.
            i.pagos.push_back({texto_o_nulo(p, "nombre").value_or(""), decimal(clave(p, "monto")).to_string()});
        }
    }
    if (const json* v = opcional(j, "condicion_venta")) i.condicion_venta = texto(*v);
    // A missing or null discount becomes "0", so the field holds a number's text either way.
    i.descuento = opcional(j, "descuento") ? decimal(clave(j, "descuento")).to_string() : "0";
    const json& items = clave(j, "items");
    if (!items.is_array()) inconsistente();
    for (const json& x : items) {
        ItemInstantaneaFiscal it;
        if (const json* v = opcional(x, "renglon")) it.renglon = entero32(*v);
        it.detalle_id = entero_o_nulo(x, "detalle_id");
        it.producto_id = entero_o_nulo(x, "producto_id");
        it.descripcion = texto(clave(x, "descripcion"));
        // Quantity, unit price and total are required in each item and normalised through Decimal,
        // as the payments are.
        it.cantidad = decimal(clave(x, "cantidad")).to_string();
        it.precio_unitario = decimal(clave(x, "precio_unitario")).to_string();
        it.total = decimal(clave(x, "total")).to_string();
        if (const json* v = opcional(x, "codigo")) it.codigo = texto(*v);
        // These four are numbers kept as text, so they are checked as decimals; the code above is
        // free text and is read without that check. A missing one leaves its field unchanged.
        for (const auto& [k, destino] : {std::pair<const char*, std::string*>{"descuento_pct", &it.descuento_pct},
                                         {"tasa_iva", &it.tasa_iva}, {"neto", &it.neto}, {"iva", &it.iva}}) {
            if (const json* v = opcional(x, k)) *destino = decimal(*v).to_string();
        }
        i.items.push_back(std::move(it));
    }
    i.motivo = texto_o_nulo(j, "motivo");
    i.original_clave = texto_o_nulo(j, "original_clave");
    return i;
}

}  // namespace varnel
