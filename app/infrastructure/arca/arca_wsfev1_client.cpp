/*
 * Obtains electronic authorisations (CAE) for sales and adjustment notes over SOAP and settles the
 * requests whose outcome stayed unknown. A send asks for the last number of the series, reconciles
 * what the register has not seen, reserves the next number in the register, sends, and then
 * records the answer. Later calls for the same operation query the agency by the stored number
 * instead of sending again. Keys begin with environment and CUIT, which ties each operation to one
 * fiscal context. The register is optional for plain sales, but notes and recovery need it; the
 * set of keys in flight is shared by the whole process.
 */
#include "infrastructure/arca/arca_wsfev1_client.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "domain/arca/nota_fiscal.h"
#include "domain/exceptions/errores.h"
#include "infrastructure/arca/arca_comprobante_mapper.h"
#include "infrastructure/arca/direcciones_arca.h"
#include "infrastructure/arca/json_fiscal.h"
#include "infrastructure/arca/xml_local.h"
#include "infrastructure/fecha/fecha.h"
#include "log/log.h"

namespace varnel {

namespace {

using nlohmann::json;

constexpr const char* EMISION_INCOMPLETA =
    "No se pudo completar la emisión. Consultá el estado fiscal antes de reintentar.";
// How long past its call's time-out a sender may still be taken as waiting for the answer.
constexpr std::chrono::seconds MARGEN_ENVIO{60};
// Vouchers one reconciliation of a series queries at most; a retry goes on from there.
constexpr int64_t CONCILIACION_MAXIMA = 20;

// Keys whose FECAESolicitar is outstanding in this process.
std::mutex mutex_en_vuelo;
// Guarded by mutex_en_vuelo. It knows only the sends of this process, so resolver_rechazo also
// relies on the time limits kept in the register before it releases a request.
std::set<std::string> claves_en_vuelo;

// Holds a key in flight for the scope of one request, failures included.
class EnVuelo {
  public:
    explicit EnVuelo(std::string clave) : clave_(std::move(clave)) {
        std::lock_guard lock(mutex_en_vuelo);
        claves_en_vuelo.insert(clave_);
    }
    ~EnVuelo() {
        std::lock_guard lock(mutex_en_vuelo);
        claves_en_vuelo.erase(clave_);
    }
    // Not copyable: the destructor of a copy would erase the key while the original request is
    // still waiting for its answer.
    EnVuelo(const EnVuelo&) = delete;
    EnVuelo& operator=(const EnVuelo&) = delete;

  private:
    std::string clave_;
};

// Element order of the service's schema; names not listed go last in their stored order.
const std::vector<std::string> ORDEN = {
    "CantReg",   "PtoVta",    "CbteTipo",   "Concepto",   "DocTipo",     "DocNro",
    "CbteDesde", "CbteHasta", "CbteFch",    "ImpTotal",   "ImpTotConc",  "ImpNeto",
    "ImpOpEx",   "ImpTrib",   "ImpIVA",     "MonId",      "MonCotiz",    "CondicionIVAReceptorId",
    "CbtesAsoc", "Tributos",  "Iva",        "Opcionales", "Compradores", "Id",
    "Tipo",      "Nro",       "Cuit",       "Desc",       "BaseImp",     "Alic",
    "Importe",   "Valor",     "Porcentaje", "FeCabReq",   "FeDetReq"};

// The rank of a name in ORDEN. An unlisted name gets ORDEN.size(), so all such names tie at the
// end and the stable sort leaves them in the order they came.
size_t posicion(const std::string& nombre) {
    auto it = std::find(ORDEN.begin(), ORDEN.end(), nombre);
    return static_cast<size_t>(it - ORDEN.begin());
}

// A string is returned bare because dump() would put quotes around it; a number becomes its
// digits. A null would come out as the word "null", which is why campo filters nulls before
// calling this.
std::string texto_json(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// A stored JSON form as request elements.
std::vector<ElementoSoap> elementos_de(const json& objeto) {
    // The pairs point into `objeto`, which must outlive them; only the pointers are sorted, not
    // the values. The sort is needed because a json object iterates its keys alphabetically:
    // "CbteDesde" would precede "Concepto", while ORDEN puts "Concepto" first.
    std::vector<std::pair<std::string, const json*>> claves;
    for (auto it = objeto.begin(); it != objeto.end(); ++it) claves.emplace_back(it.key(), &*it);
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) {
        return posicion(a.first) < posicion(b.first);
    });
    std::vector<ElementoSoap> hijos;
    auto agregar = [&](const std::string& nombre, const json& v) {
        if (v.is_object())
            hijos.push_back({nombre, {}, elementos_de(v)});
        else
            hijos.push_back({nombre, texto_json(v), {}});
    };
    for (const auto& [nombre, valor] : claves) {
        // An array has no element of its own: each item becomes a sibling with the array's name,
        // so {"AlicIva": [a, b]} gives two AlicIva elements and an empty array gives none. json_de
        // does the reverse when it reads an answer.
        if (valor->is_array())
            for (const auto& v : *valor) agregar(nombre, v);
        else
            agregar(nombre, *valor);
    }
    return hijos;
}

// An answer's elements as a nested record: texts for leaves, repeated names as lists.
json json_de(const pugi::xml_node& nodo) {
    json objeto = json::object();
    for (auto hijo = nodo.first_child(); hijo; hijo = hijo.next_sibling()) {
        if (hijo.type() != pugi::node_element) continue;
        const std::string nombre(nombre_local(hijo));
        // An element without element children is a leaf and is kept as text, so numbers in an
        // answer stay strings until a caller parses them. An empty element becomes an empty text,
        // not an empty object.
        const bool hoja =
            !hijo.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        json valor = hoja ? json(texto_de(hijo)) : json_de(hijo);
        if (!objeto.contains(nombre)) {
            objeto[nombre] = std::move(valor);
        } else {
            // The second occurrence of a name turns the stored value into a list: one AlicIva
            // stays an object, two become [first, second], and a third is appended. Values are
            // only texts or objects, so finding an array here can only mean an earlier repetition.
            // Readers must accept both shapes, as filas_de does.
            if (!objeto[nombre].is_array()) objeto[nombre] = json::array({objeto[nombre]});
            objeto[nombre].push_back(std::move(valor));
        }
    }
    return objeto;
}

// "code: message" of each item of a list, joined by "; ".
std::string items_texto(const pugi::xml_node& lista) {
    std::string texto;
    for (auto item = lista.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        if (!texto.empty()) texto += "; ";
        texto += texto_de(hijo_local(item, "Code")) + ": " + texto_de(hijo_local(item, "Msg"));
    }
    return texto;
}

// The errors text of an answer, or none when it carries no error list.
std::optional<std::string> errores(const pugi::xml_node& resultado) {
    const auto lista = hijo_local(resultado, "Errors");
    // An Errors element with no element inside counts as no error, so an answer that carries an
    // empty list is still processed.
    if (!lista ||
        !lista.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }))
        return std::nullopt;
    return items_texto(lista);
}

// Accepts digits only, so a sign, a blank or a decimal point gives none. The limit of 18 digits
// keeps std::stoll from overflowing, since every 18-digit number fits in 64 bits.
std::optional<int64_t> entero(const std::string& texto) {
    if (texto.empty() || texto.size() > 18 ||
        !std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoll(texto);
}

// A value of a record: text, "" when absent.
std::string campo(const json& registro, const std::string& nombre) {
    if (!registro.is_object() || !registro.contains(nombre)) return {};
    const json& v = registro[nombre];
    if (v.is_null()) return {};
    return texto_json(v);
}

// Compares the parsed numbers rather than the texts. If either side does not parse the result is
// false, so an unreadable amount counts as a difference and never as a match.
bool mismo_decimal(const std::string& a, const std::string& b) {
    const auto x = Decimal::try_parse(a);
    const auto y = Decimal::try_parse(b);
    return x && y && *x == *y;
}

// Brings a row's field to one spelling so that rows can be compared as text. Amounts are quantised
// to six decimals, which makes "21" and "21.00" equal; an amount that does not parse stays as it
// is. In other fields "0" becomes empty, so a zero on one side matches a field left out on the
// other.
std::string normal(const std::string& nombre, const std::string& valor) {
    if (nombre == "BaseImp" || nombre == "Importe" || nombre == "Alic") {
        if (auto d = Decimal::try_parse(valor)) return d->cuantizar(6).to_string();
        return valor;
    }
    return valor == "0" ? std::string() : valor;
}

// The rows of a group (`Iva`/`AlicIva`...) of a record; none when it is absent.
json filas_de(const json& registro, const std::string& grupo, const std::string& fila) {
    if (!registro.is_object() || !registro.contains(grupo) || !registro[grupo].is_object() ||
        !registro[grupo].contains(fila))
        return json::array();
    json lista = registro[grupo][fila];
    // A group with a single row was read from XML as an object, not a list, so it is wrapped here
    // and callers can always loop over rows.
    if (!lista.is_array()) lista = json::array({lista});
    return lista;
}

// The rows of a group as sorted, normalised field lists.
std::vector<std::vector<std::string>> filas(const json& registro, const std::string& grupo,
                                            const std::string& fila,
                                            const std::vector<std::string>& campos) {
    std::vector<std::vector<std::string>> resultado;
    for (const auto& r : filas_de(registro, grupo, fila)) {
        std::vector<std::string> valores;
        for (const auto& c : campos) valores.push_back(normal(c, campo(r, c)));
        resultado.push_back(std::move(valores));
    }
    // Sorting makes the comparison independent of the order in which either side lists its rows.
    // Repeated rows are kept, so two equal rows do not match one.
    std::sort(resultado.begin(), resultado.end());
    return resultado;
}

// One nested group that diferencia compares: the group's name, the name of its rows, and the row
// fields that must agree. A field missing from these tables or from the two lists below does not
// affect the match, as with CondicionIVAReceptorId; adding one makes recovery stricter for
// requests already stored.
struct Grupo {
    const char* grupo;
    const char* fila;
    std::vector<std::string> campos;
};
const std::vector<Grupo> GRUPOS = {
    {"Iva", "AlicIva", {"Id", "BaseImp", "Importe"}},
    {"Tributos", "Tributo", {"Id", "Desc", "BaseImp", "Alic", "Importe"}},
    {"CbtesAsoc", "CbteAsoc", {"Tipo", "PtoVta", "Nro", "Cuit", "CbteFch"}},
};
// These fields must agree as exact text, whereas CAMPOS_DECIMALES are compared as numbers. A field
// absent on both sides agrees, because campo returns an empty text for each.
const std::vector<std::string> CAMPOS_TEXTO = {"Concepto",  "DocTipo", "DocNro", "CbteDesde",
                                               "CbteHasta", "CbteFch", "MonId"};
const std::vector<std::string> CAMPOS_DECIMALES = {"MonCotiz", "ImpTotal",   "ImpNeto", "ImpIVA",
                                                   "ImpTrib",  "ImpTotConc", "ImpOpEx"};

// The detail of a stored request in the stored form, as recovery compares it.
json detalle_guardado(const std::string& solicitud) {
    // The stored text goes through SolicitudCae and back, so the comparison sees the same form
    // that solicitud_a_json gives a new request. Index 0 is enough because requests here carry a
    // single voucher.
    return solicitud_a_json(
        solicitud_de_json(json::parse(solicitud)))["FeDetReq"]["FECAEDetRequest"][0];
}

// Why the agency's voucher is not the stored request's detail, or none when it is.
std::optional<std::string> diferencia(const json& esperado, const json& real) {
    bool igual = true;
    for (const auto& c : CAMPOS_TEXTO) igual = igual && campo(esperado, c) == campo(real, c);
    for (const auto& c : CAMPOS_DECIMALES) {
        std::string propio = campo(esperado, c);
        // An amount the stored request leaves out counts as 0, but the agency's value must be
        // present. A request without ImpTrib therefore matches an answer of "0.00", and does not
        // match an answer that has no ImpTrib at all.
        if (propio.empty()) propio = "0";
        igual = igual && !campo(real, c).empty() && mismo_decimal(propio, campo(real, c));
    }
    if (!igual) return "El comprobante de ARCA difiere de la solicitud. Requiere revisión fiscal.";
    // Reached only when the header fields agree, so this message tells the user that the totals
    // match and the breakdown or the associated vouchers do not.
    for (const auto& g : GRUPOS)
        if (filas(esperado, g.grupo, g.fila, g.campos) != filas(real, g.grupo, g.fila, g.campos))
            return "El desglose fiscal o los comprobantes asociados difieren. Requiere revisión.";
    return std::nullopt;
}

bool cae_valido(const std::string& cae) {
    return cae.size() == 14 &&
           std::all_of(cae.begin(), cae.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The CAE authorisation of a queried voucher, or none when it carries no readable one.
std::optional<ResultadoAutorizacion> autorizacion_consultada(const json& real, int64_t numero) {
    const std::string cae = campo(real, "CodAutorizacion");
    const auto vencimiento = leer_aaaammdd(campo(real, "FchVto"));
    // All three conditions are needed before a queried voucher may count as authorised: issued
    // under CAE, a code of exactly 14 digits, and a due date that parses. Callers treat none as
    // "not confirmed", not as a rejection.
    if (campo(real, "EmisionTipo") != "CAE" || !cae_valido(cae) || !vencimiento)
        return std::nullopt;
    return ResultadoAutorizacion{cae, *vencimiento, numero};
}

// A queried voucher in the request's form, for the register's row of a voucher that matches no
// request; a value the agency left out or wrote in another form counts as zero or empty.
SolicitudCae solicitud_de_consulta(int punto_venta, int tipo, int64_t numero, const json& real) {
    const auto ent = [](const json& r, const char* nombre) {
        return entero(campo(r, nombre)).value_or(0);
    };
    const auto dec = [](const json& r, const char* nombre) {
        return Decimal::try_parse(campo(r, nombre)).value_or(Decimal(0));
    };
    // Keeps an absent amount apart from a zero one: a missing or empty field stays empty, while a
    // field that is present but unreadable becomes 0 through dec.
    const auto opcional = [&](const char* nombre) -> std::optional<Decimal> {
        if (campo(real, nombre).empty()) return std::nullopt;
        return dec(real, nombre);
    };
    FECAEDetRequest d;
    d.Concepto = static_cast<int>(ent(real, "Concepto"));
    d.DocTipo = static_cast<int>(ent(real, "DocTipo"));
    d.DocNro = ent(real, "DocNro");
    // The number comes from the caller, who queried by it, and not from the answer, so the
    // register's row always carries the number that was reconciled.
    d.CbteDesde = d.CbteHasta = numero;
    d.CbteFch = campo(real, "CbteFch");
    d.ImpTotal = dec(real, "ImpTotal");
    d.ImpTotConc = opcional("ImpTotConc");
    d.ImpNeto = dec(real, "ImpNeto");
    d.ImpOpEx = opcional("ImpOpEx");
    d.ImpIVA = dec(real, "ImpIVA");
    d.ImpTrib = opcional("ImpTrib");
    d.MonId = campo(real, "MonId");
    // An unreadable exchange rate falls back to 1, unlike the amounts, which fall back to 0.
    d.MonCotiz = Decimal::try_parse(campo(real, "MonCotiz")).value_or(Decimal(1));
    d.CondicionIVAReceptorId = static_cast<int>(ent(real, "CondicionIVAReceptorId"));
    for (const auto& r : filas_de(real, "Iva", "AlicIva"))
        d.Iva.push_back({static_cast<int>(ent(r, "Id")), dec(r, "BaseImp"), dec(r, "Importe")});
    for (const auto& r : filas_de(real, "Tributos", "Tributo"))
        d.Tributos.push_back({static_cast<int>(ent(r, "Id")), campo(r, "Desc"), dec(r, "BaseImp"),
                              dec(r, "Alic"), dec(r, "Importe")});
    for (const auto& r : filas_de(real, "CbtesAsoc", "CbteAsoc"))
        d.CbtesAsoc.push_back({static_cast<int>(ent(r, "Tipo")), static_cast<int>(ent(r, "PtoVta")),
                               ent(r, "Nro"), campo(r, "Cuit"), campo(r, "CbteFch")});
    return {.FeCabReq = {1, punto_venta, tipo}, .FeDetReq = {std::move(d)}};
}

// False only means that no request of this process is waiting; another process may still be
// sending the same key.
bool en_vuelo(const std::string& clave) {
    std::lock_guard lock(mutex_en_vuelo);
    return claves_en_vuelo.contains(clave);
}

// The UUID in canonical lower-case form with hyphens, or none.
std::optional<std::string> uuid_canonico(std::string texto) {
    // Accepts 32 hex digits, the 36-character hyphenated form, or that form in braces. All
    // spellings of one UUID give the same text, which matters because emitir_ajuste builds the
    // note's key from it: two spellings would otherwise become two notes.
    if (texto.size() == 38 && texto.front() == '{' && texto.back() == '}')
        texto = texto.substr(1, 36);
    std::string hex;
    for (size_t i = 0; i < texto.size(); ++i) {
        const unsigned char c = texto[i];
        if (c == '-' && texto.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
        if (!std::isxdigit(c)) return std::nullopt;
        hex += static_cast<char>(std::tolower(c));
    }
    // Both lengths are checked: a 36-character text has 32 digits only if all four hyphens were in
    // place. One hyphen replaced by a digit leaves 33 digits and is refused.
    if (hex.size() != 32 || (texto.size() != 32 && texto.size() != 36)) return std::nullopt;
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace

// A null `reloj` selects the system clock. `registro` and `empresa` may be empty and are tested
// before use; `config` and `wsaa` are dereferenced without a test and must be set.
ArcaWsfeV1Client::ArcaWsfeV1Client(std::shared_ptr<const FacturacionConfig> config,
                                   std::string cuit, std::shared_ptr<const ArcaWsaaClient> wsaa,
                                   std::shared_ptr<RegistroFiscal> registro,
                                   ProveedorEmpresa empresa,
                                   std::shared_ptr<const IReloj> reloj)
    : config_(std::move(config)),
      cuit_(std::move(cuit)),
      wsaa_(std::move(wsaa)),
      registro_(std::move(registro)),
      empresa_(std::move(empresa)),
      reloj_(reloj ? std::move(reloj) : std::make_shared<RelojSistema>()) {}

// The start of every series and operation key, for example prefix + "3:6" for point of sale 3 and
// type 6, then ":venta:120" for a sale. The closing colon keeps a CUIT from matching a longer one
// that begins with it. Changing this format would cut the client off from the operations already
// registered.
std::string ArcaWsfeV1Client::prefijo() const { return config_->ambiente + ":" + cuit_ + ":"; }

// The service gets digits only, while prefijo uses cuit_ exactly as it was given. Writing the same
// CUIT with or without hyphens therefore gives the same login data but different register keys.
std::string ArcaWsfeV1Client::cuit_digitos() const {
    std::string digitos;
    for (unsigned char c : cuit_)
        if (std::isdigit(c)) digitos += static_cast<char>(c);
    return digitos;
}

// Asks for the ticket on every call; ArcaWsaaClient answers from its cache file while the ticket
// is valid, so this does not mean a new login each time.
ElementoSoap ArcaWsfeV1Client::auth() const {
    const TicketAcceso ticket = wsaa_->obtener_ticket(ArcaWsaaClient::SERVICIO_WSFE);
    return {"Auth",
            {},
            {{"Token", ticket.token, {}}, {"Sign", ticket.sign, {}}, {"Cuit", cuit_digitos(), {}}}};
}

// The time after which a reserved send can no longer be waiting for its answer. A time-out of 30
// seconds gives 90; a zero or negative setting counts as 1 and gives 61. It is handed to the
// register with each reservation.
std::chrono::seconds ArcaWsfeV1Client::plazo_envio() const {
    return std::chrono::seconds(std::max(config_->timeout_segundos, 1)) + MARGEN_ENVIO;
}

// How long resolver_rechazo must wait before it may release a request; never less than one minute,
// whatever the setting says.
std::chrono::minutes ArcaWsfeV1Client::ventana() const {
    return std::chrono::minutes(std::max(config_->ventana_procesamiento_minutos, 1));
}

std::unique_ptr<ClienteSoap> ArcaWsfeV1Client::_cliente_soap() const {
    return std::make_unique<ClienteSoap>(
        wsfe_wsdl_efectiva(*config_), wsaa_->crear_sesion_wsfe(),
        std::chrono::seconds(std::max(config_->timeout_segundos, 1)));
}

// True only for an explicit "R" that names exactly this number at both ends of the range and
// brings no CAE. A number that cannot be read compares unequal, so an odd answer is never taken as
// a confirmed rejection.
bool ArcaWsfeV1Client::_rechazo_explicitamente_confirmado(const pugi::xml_node& detalle,
                                                          int64_t numero) {
    return texto_de(hijo_local(detalle, "Resultado")) == "R" &&
           entero(texto_de(hijo_local(detalle, "CbteDesde"))) == numero &&
           entero(texto_de(hijo_local(detalle, "CbteHasta"))) == numero &&
           texto_de(hijo_local(detalle, "CAE")).empty();
}

std::string ArcaWsfeV1Client::_formatear_observaciones(const pugi::xml_node& detalle) {
    const std::string texto = items_texto(hijo_local(detalle, "Observaciones"));
    if (texto.empty()) return "ARCA rechazó el comprobante sin detalle de observaciones";
    return "ARCA rechazó el comprobante — " + texto;
}

ResultadoAutorizacion ArcaWsfeV1Client::solicitar_cae(const Venta& venta, const Cliente& cliente) {
    return solicitar_cae(venta, cliente, std::nullopt);
}

ResultadoAutorizacion ArcaWsfeV1Client::solicitar_cae_con_contexto(
    const Venta& venta, const Cliente& cliente, const ContextoInstantanea& contexto) {
    return solicitar_cae(venta, cliente, std::optional(contexto));
}

// Issues a sale's voucher, or recovers it if the sale already has an attempt. Until the
// reservation succeeds, a failure leaves no request of this sale behind; after it, the request may
// have reached the agency, so failures ask the user to check the fiscal status first.
ResultadoAutorizacion ArcaWsfeV1Client::solicitar_cae(
    const Venta& venta, const Cliente& cliente,
    const std::optional<ContextoInstantanea>& contexto) {
    SolicitudCae solicitud = ArcaComprobanteMapper::a_solicitud_cae(venta, cliente);
    const int tipo = solicitud.FeCabReq.CbteTipo;
    const std::string serie =
        prefijo() + std::to_string(venta.punto_venta) + ":" + std::to_string(tipo);
    const std::string clave_venta = serie + ":venta:" + std::to_string(venta.id.value_or(0));
    std::string clave = clave_venta;
    if (registro_) {
        if (!venta.id) throw std::invalid_argument("La venta debe estar persistida");
        // An existing attempt is never sent again: whatever its state, it goes to _recuperar,
        // which queries by its stored number. Only an attempt closed as RECHAZO_RESUELTO allows a
        // new send.
        if (auto intento = registro_->obtener_intento_venta(clave_venta)) {
            if (intento->estado != estado_fiscal::RECHAZO_RESUELTO)
                return _recuperar(*intento, venta.punto_venta, tipo);
            // The new attempt gets its own key, made from the sale's key and the closed attempt's
            // id, so the closed row stays in the register beside it.
            clave = clave_venta + ":intento:" + intento->id;
        }
    }

    bool reservada = false;
    pugi::xml_node resultado;
    // Declared outside the try block because `resultado` is only a handle into the answer's
    // document and is still read after the block ends.
    std::optional<RespuestaSoap> respuesta;
    try {
        const ElementoSoap credenciales = auth();
        const auto soap = _cliente_soap();
        const auto numeracion = soap->llamar("FECompUltimoAutorizado",
                                             {credenciales,
                                              {"PtoVta", std::to_string(venta.punto_venta), {}},
                                              {"CbteTipo", std::to_string(tipo), {}}});
        const auto ultimo = hijo_local(numeracion.resultado(), "FECompUltimoAutorizadoResult");
        if (auto e = errores(ultimo))
            throw ArcaNoDisponibleError("No se pudo consultar la numeración fiscal en ARCA: " + *e);
        const auto nro = entero(texto_de(hijo_local(ultimo, "CbteNro")));
        if (!nro) throw std::runtime_error("numeración ilegible");
        auto& detalle = solicitud.FeDetReq.front();
        // The next number of the series: if the agency's last is 41, this voucher is sent as 42 at
        // both ends of the range.
        detalle.CbteDesde = detalle.CbteHasta = *nro + 1;

        if (registro_) {
            // Must run before the reservation. It accounts for vouchers the agency authorised
            // beyond the last number known here, and throws if it cannot finish, so no new number
            // is taken on top of an unexplained gap.
            conciliar(serie, venta.punto_venta, tipo, *nro);
            // The reconciliation may have found this very sale's released request authorised.
            if (clave != clave_venta) {
                const auto intento = registro_->obtener_intento_venta(clave_venta);
                if (intento && intento->estado != estado_fiscal::RECHAZO_RESUELTO)
                    return _recuperar(*intento, venta.punto_venta, tipo);
            }
            DatosEmisor emisor = empresa_ ? datos_emisor(empresa_()) : DatosEmisor{};
            emisor["cuit"] = cuit_digitos();
            const auto instantanea =
                capturar_instantanea(venta, cliente, std::move(emisor), contexto);
            // Reserved before sending, so that if the answer is lost the register still holds the
            // number and the exact content that _recuperar needs to recognise the voucher.
            registro_->reservar(clave, serie, solicitud, instantanea, plazo_envio());
            reservada = true;
        }
        // Lives until the end of the try block. When an exception leaves the block, the key is
        // removed before the handler runs, so it is no longer in flight by the time the error is
        // recorded.
        const EnVuelo en_vuelo(clave);
        json pedido = solicitud_a_json(solicitud);
        respuesta =
            soap->llamar("FECAESolicitar", {credenciales, {"FeCAEReq", {}, elementos_de(pedido)}});
        resultado = hijo_local(respuesta->resultado(), "FECAESolicitarResult");
    } catch (const RespuestaSoapIlegible& e) {
        log_warning("WSFE falló al emitir la venta {}: {}", venta.id.value_or(0), e.what());
        // Unreadable: left "enviando", settled later by query.
        throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
    } catch (const ArcaNoDisponibleError&) {
        // After the reservation, even a specific error is replaced by the message about an
        // incomplete issue, because the agency may have granted the voucher. Before it, the
        // original error goes through unchanged, such as a failed login or numbering query.
        if (reservada) {
            registro_->registrar_error(clave);
            throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
        }
        throw;
    } catch (const ComprobanteInvalidoError&) {
        if (reservada) {
            registro_->registrar_error(clave);
            throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
        }
        throw;
    } catch (const std::exception& e) {
        log_warning("WSFE falló al emitir la venta {}: {}", venta.id.value_or(0), e.what());
        if (reservada) registro_->registrar_error(clave);
        throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
    }

    // The agency answered with errors for the request as a whole. `true` is passed to
    // registrar_error where the agency itself refused; failures with an unknown outcome leave it
    // out.
    if (auto e = errores(resultado)) {
        if (registro_) registro_->registrar_error(clave, true);
        throw ArcaComprobanteRechazadoError(*e);
    }
    const int64_t numero = solicitud.FeDetReq.front().CbteDesde;
    const auto detalle = hijo_local(hijo_local(resultado, "FeDetResp"), "FECAEDetResponse");
    // Without a detail there is neither an approval nor a refusal to record, so the row stays as
    // the reservation left it and a later query settles it.
    if (!detalle) throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
    // Anything but "A" is reported as a rejection, but the last argument tells the register
    // whether the refusal was explicit for this very number.
    if (texto_de(hijo_local(detalle, "Resultado")) != "A") {
        if (registro_)
            registro_->registrar_error(clave, true,
                                       _rechazo_explicitamente_confirmado(detalle, numero));
        throw ArcaComprobanteRechazadoError(_formatear_observaciones(detalle));
    }
    const auto vencimiento = leer_aaaammdd(texto_de(hijo_local(detalle, "CAEFchVto")));
    const std::string cae = texto_de(hijo_local(detalle, "CAE"));
    if (!vencimiento || !cae_valido(cae)) {
        // Unreadable: left "enviando", settled later by query.
        log_warning("WSFE aprobó la venta {} sin un CAE o un vencimiento legibles",
                    venta.id.value_or(0));
        throw ArcaNoDisponibleError(EMISION_INCOMPLETA);
    }
    ResultadoAutorizacion autorizacion{cae, *vencimiento, numero};
    if (registro_) registro_->autorizar(clave, autorizacion);
    return autorizacion;
}

// Settles an operation without ever sending it again. Closed and unreconciled operations are
// refused, an authorised one is answered from the stored result without any network call, and the
// rest are queried by number.
ResultadoAutorizacion ArcaWsfeV1Client::_recuperar(const OperacionFiscal& operacion,
                                                   int punto_venta, int tipo) {
    if (operacion.estado == estado_fiscal::RECHAZO_RESUELTO)
        throw ComprobanteInvalidoError(
            "Intento rechazado cerrado; no se puede recuperar ni reenviar");
    if (operacion.estado == estado_fiscal::NO_CONCILIADO)
        throw ComprobanteInvalidoError(
            "ARCA autorizó este comprobante sin una solicitud de este equipo que le corresponda. "
            "Revisalo en ARCA.");
    if (operacion.estado == estado_fiscal::AUTORIZADO) {
        const json r = json::parse(operacion.resultado.value_or("{}"));
        return {r.at("cae").get<std::string>(),
                leer_fecha_iso(r.at("vencimiento").get<std::string>()).value(),
                r.at("numero").get<int64_t>()};
    }
    const json esperado = detalle_guardado(operacion.solicitud);
    const int64_t numero = esperado.at("CbteDesde").get<int64_t>();
    const json real = consultar_comprobante(punto_venta, tipo, numero);
    // The number alone proves nothing, since another sender may have used it. Only a voucher that
    // equals the stored request in all compared fields and carries a readable CAE is recorded;
    // otherwise the operation keeps its state and can be tried again.
    if (auto motivo = diferencia(esperado, real)) throw ArcaNoDisponibleError(*motivo);
    const auto autorizacion = autorizacion_consultada(real, numero);
    if (!autorizacion) throw ArcaNoDisponibleError("La consulta no confirma una autorización CAE");
    registro_->autorizar(operacion.clave, *autorizacion);
    return *autorizacion;
}

// Walks the numbers between the last one known here and the agency's last, and assigns each
// voucher found to a stored request or registers it as unreconciled. Both kinds of issue call it
// before they reserve a number.
void ArcaWsfeV1Client::conciliar(const std::string& serie, int punto_venta, int tipo,
                                 int64_t ultimo) {
    const auto conocido = registro_->ultimo_conocido(serie);
    // With no known number in the series there is no starting point, so nothing is reconciled; nor
    // is there anything to do when the agency is not ahead.
    if (!conocido || ultimo <= *conocido) return;
    // With 100 known and 135 at the agency, this call covers 101 to 120 and then throws at the
    // end, so the issue does not go ahead until retries have covered the rest.
    const int64_t hasta = std::min(ultimo, *conocido + CONCILIACION_MAXIMA);
    const auto candidatas = registro_->por_conciliar(serie, *conocido, hasta);
    // One login and one client for the whole stretch.
    std::unique_ptr<ClienteSoap> soap;
    std::optional<ElementoSoap> credenciales;
    for (int64_t numero = *conocido + 1; numero <= hasta; ++numero) {
        const Consulta consulta = consultar(soap, credenciales, punto_venta, tipo, numero);
        if (consulta.ausente) continue;
        // An error other than a confirmed absence stops the walk before this number is recorded.
        // The numbers already handled keep their result.
        if (!consulta.comprobante)
            throw ArcaNoDisponibleError("No se pudo conciliar la numeración fiscal con ARCA: " +
                                        consulta.errores.value_or("consulta sin resultado"));
        const json& real = *consulta.comprobante;
        const auto autorizacion = autorizacion_consultada(real, numero);
        // The oldest request sent with this number and the voucher's very fields.
        const auto coincide =
            std::find_if(candidatas.begin(), candidatas.end(), [&](const auto& op) {
                return op.numero == numero && !diferencia(detalle_guardado(op.solicitud), real);
            });
        // Records how far the match got: no request fits, a request fits but the voucher has no
        // readable CAE, or the fitting request was already closed and could not be adopted. The
        // value left standing goes into the log and the register.
        std::string motivo = "sin_solicitud";
        if (coincide != candidatas.end()) {
            motivo = "sin_cae_legible";
            if (autorizacion) {
                motivo = "intento_posterior";
                bool adoptada = true;
                // A request closed as rejected may have been followed by a newer attempt, so
                // adoptar can refuse it; the voucher is then registered as unreconciled. Any other
                // state is authorised directly.
                if (coincide->estado == estado_fiscal::RECHAZO_RESUELTO)
                    adoptada = registro_->adoptar(coincide->clave, *autorizacion);
                else
                    registro_->autorizar(coincide->clave, *autorizacion);
                if (adoptada) {
                    log_info("ARCA había autorizado {} con el número {}: se registró su CAE",
                             coincide->clave, numero);
                    continue;
                }
            }
        }
        log_warning(
            "ARCA autorizó el comprobante {} de la serie {} sin una solicitud que le "
            "corresponda ({})",
            numero, serie, motivo);
        registro_->registrar_no_conciliado(
            serie, solicitud_de_consulta(punto_venta, tipo, numero, real), autorizacion, motivo);
    }
    // Thrown only after the covered stretch has been recorded, so the work done is kept although
    // the issue is refused.
    if (hasta < ultimo)
        throw ArcaNoDisponibleError(
            "ARCA tiene más comprobantes de esta serie que los que registró este equipo; se "
            "revisaron hasta el número " +
            std::to_string(hasta) +
            ". Reintentá la emisión para seguir; los que no correspondan a ninguna venta "
            "aparecen en el monitor fiscal.");
}

// The prefix check keeps an operation of another environment or CUIT from being queried with this
// client's credentials. Point of sale and type are read from the stored request, not cut out of
// the key.
ResultadoAutorizacion ArcaWsfeV1Client::recuperar_operacion(const std::string& clave) {
    if (!registro_) throw ArcaNoDisponibleError("No hay registro fiscal configurado");
    const auto operacion = registro_->obtener(clave);
    if (!operacion || !operacion->serie.starts_with(prefijo()))
        throw ArcaNoDisponibleError("La operación no pertenece al contexto fiscal activo");
    const SolicitudCae solicitud = solicitud_de_json(json::parse(operacion->solicitud));
    return _recuperar(*operacion, solicitud.FeCabReq.PtoVta, solicitud.FeCabReq.CbteTipo);
}

// Tries each pending operation by itself, so one failure does not stop the others. The second
// count includes those not reached: with 5 pending, 2 recovered and then a stop, the result is 2
// and 3.
ResultadoRecuperacion ArcaWsfeV1Client::recuperar_pendientes(const std::function<bool()>& detener) {
    if (!registro_) return {};
    const auto claves = registro_->pendientes(prefijo());
    int recuperadas = 0;
    for (const auto& clave : claves) {
        if (detener && detener()) break;
        try {
            recuperar_operacion(clave);
            ++recuperadas;
        } catch (const std::exception& e) {
            log_debug("Recuperación fiscal pendiente de {}: {}", clave, e.what());
        }
    }
    return {recuperadas, static_cast<int>(claves.size()) - recuperadas};
}

ArcaWsfeV1Client::Consulta ArcaWsfeV1Client::consultar(int punto_venta, int tipo, int64_t numero) {
    std::unique_ptr<ClienteSoap> soap;
    std::optional<ElementoSoap> credenciales;
    return consultar(soap, credenciales, punto_venta, tipo, numero);
}

// Logs in and builds the client only if the caller has not done so yet, and leaves both with the
// caller. conciliar uses this to share them over a whole stretch, while the short overload makes
// new ones for each call.
ArcaWsfeV1Client::Consulta ArcaWsfeV1Client::consultar(std::unique_ptr<ClienteSoap>& soap,
                                                       std::optional<ElementoSoap>& credenciales,
                                                       int punto_venta, int tipo, int64_t numero) {
    std::optional<RespuestaSoap> respuesta;
    try {
        if (!credenciales) credenciales = auth();
        if (!soap) soap = _cliente_soap();
        respuesta =
            soap->llamar("FECompConsultar", {*credenciales,
                                             {"FeCompConsReq",
                                              {},
                                              {{"CbteTipo", std::to_string(tipo), {}},
                                               {"CbteNro", std::to_string(numero), {}},
                                               {"PtoVta", std::to_string(punto_venta), {}}}}});
    } catch (const std::exception&) {
        throw ArcaNoDisponibleError("No se pudo consultar el comprobante en ARCA");
    }
    const auto resultado = hijo_local(respuesta->resultado(), "FECompConsultarResult");
    const auto result_get = hijo_local(resultado, "ResultGet");
    Consulta consulta;
    consulta.errores = errores(resultado);
    std::vector<std::string> codigos;
    for (auto err = hijo_local(resultado, "Errors").first_child(); err; err = err.next_sibling())
        if (err.type() == pugi::node_element) codigos.push_back(texto_de(hijo_local(err, "Code")));
    // Absence is accepted only when 602 is the sole error code and no voucher came along. A second
    // code, a different one or an empty answer leaves it false. resolver_rechazo releases numbers
    // on this flag, so it must not be loosened.
    consulta.ausente = codigos == std::vector<std::string>{"602"} && !result_get;
    // A voucher that comes together with errors is not handed on. A result may thus be neither
    // absent nor a voucher, and callers must handle that third case as a failure.
    if (result_get && !consulta.errores) consulta.comprobante = json_de(result_get);
    return consulta;
}

// Unlike consultar, this turns every outcome but a voucher into an exception. An absent voucher
// also arrives as ArcaComprobanteRechazadoError, because its code is in the error list.
json ArcaWsfeV1Client::consultar_comprobante(int punto_venta, int tipo, int64_t numero) {
    if (punto_venta <= 0 || tipo <= 0 || numero <= 0)
        throw std::invalid_argument("Punto de venta, tipo y número deben ser positivos");
    Consulta consulta = consultar(punto_venta, tipo, numero);
    if (consulta.errores) throw ArcaComprobanteRechazadoError(*consulta.errores);
    if (!consulta.comprobante)
        throw ArcaNoDisponibleError("ARCA devolvió una consulta sin resultado");
    return std::move(*consulta.comprobante);
}

// Returns the agency's last number in the series; 0 is a valid answer and makes 1 the next number.
// A transport failure, an error list and an unreadable number each raise their own message.
int64_t ArcaWsfeV1Client::ultimo_autorizado(int punto_venta, int tipo) {
    if (punto_venta <= 0 || tipo <= 0)
        throw std::invalid_argument("Punto de venta y tipo deben ser positivos");
    std::optional<RespuestaSoap> respuesta;
    try {
        const ElementoSoap credenciales = auth();
        respuesta = _cliente_soap()->llamar("FECompUltimoAutorizado",
                                            {credenciales,
                                             {"PtoVta", std::to_string(punto_venta), {}},
                                             {"CbteTipo", std::to_string(tipo), {}}});
    } catch (const std::exception&) {
        throw ArcaNoDisponibleError("No se pudo consultar la numeración en ARCA");
    }
    const auto resultado = hijo_local(respuesta->resultado(), "FECompUltimoAutorizadoResult");
    if (auto e = errores(resultado)) throw ArcaComprobanteRechazadoError(*e);
    const auto nro = entero(texto_de(hijo_local(resultado, "CbteNro")));
    if (!nro) throw ArcaNoDisponibleError("ARCA devolvió una numeración inválida");
    return *nro;
}

bool ArcaWsfeV1Client::probar_conexion() noexcept {
    try {
        // The ticket is requested for its side effect: FEDummy is called without credentials, so
        // without this line a broken certificate or login would go unnoticed. Any exception ends
        // as false.
        wsaa_->obtener_ticket(ArcaWsaaClient::SERVICIO_WSFE);
        const auto respuesta = _cliente_soap()->llamar("FEDummy", {});
        const auto r = hijo_local(respuesta.resultado(), "FEDummyResult");
        return texto_de(hijo_local(r, "AppServer")) == "OK" &&
               texto_de(hijo_local(r, "DbServer")) == "OK" &&
               texto_de(hijo_local(r, "AuthServer")) == "OK";
    } catch (...) {
        return false;
    }
}

// Builds the printable document from the register alone, with the snapshot taken at issue, so
// later changes to the customer or the business do not alter a reprint. Operations that are not
// authorised, or have no snapshot, are refused.
DocumentoFiscal ArcaWsfeV1Client::documento_fiscal(const std::string& clave) const {
    const auto operacion = registro_ ? registro_->obtener(clave) : std::nullopt;
    if (!operacion || !operacion->serie.starts_with(prefijo()))
        throw ComprobanteInvalidoError("La operación no pertenece al contexto fiscal activo");
    if (operacion->estado != estado_fiscal::AUTORIZADO || !operacion->instantanea ||
        !operacion->resultado)
        throw ComprobanteInvalidoError(
            "Se requiere autorización e instantánea histórica para imprimir este documento");
    const json r = json::parse(*operacion->resultado);
    return {.instantanea = *operacion->instantanea,
            .solicitud = solicitud_de_json(json::parse(operacion->solicitud)),
            .autorizacion = {r.at("cae").get<std::string>(), r.at("vencimiento").get<std::string>(),
                             r.at("numero").get<int64_t>()},
            .ambiente = config_->ambiente};
}

DocumentoFiscal ArcaWsfeV1Client::documento_venta(const Venta& venta) const {
    const std::string clave =
        prefijo() + std::to_string(venta.punto_venta) + ":" +
        std::to_string(ArcaComprobanteMapper::codigo_factura(venta.tipo_comprobante).value_or(0)) +
        ":venta:" + std::to_string(venta.id.value_or(0));
    const auto intento = registro_ ? registro_->obtener_intento_venta(clave) : std::nullopt;
    // The sale's authorised voucher may belong to a later attempt whose key ends in ":intento:"
    // and an id, so the key of the attempt found is used. The sale's plain key serves only when
    // there is none.
    return documento_fiscal(intento ? intento->clave : clave);
}

// Issues a credit or debit note against a registered invoice. The caller's UUID makes it
// repeatable: the same UUID leads to the same key, and a second call recovers the first note
// instead of issuing another.
ResultadoAutorizacion ArcaWsfeV1Client::emitir_ajuste(
    const std::string& original_clave, const std::string& clase, const std::string& importe,
    const std::string& motivo, const std::string& operacion_uuid, std::optional<int64_t> usuario_id,
    bool anulacion_total) {
    if (!registro_) throw ComprobanteInvalidoError("Se requiere registro fiscal para emitir notas");
    const auto uuid = uuid_canonico(operacion_uuid);
    if (!uuid)
        throw ComprobanteInvalidoError("La operación debe tener un identificador UUID válido");
    const Decimal monto = monto_decimal(importe);
    const auto factura = registro_->obtener(original_clave);
    if (!factura || !factura->serie.starts_with(prefijo()))
        throw ComprobanteInvalidoError("La factura no pertenece al contexto fiscal activo");
    const SolicitudCae original = solicitud_de_json(json::parse(factura->solicitud));
    const auto codigo = tipo_nota(clase, original.FeCabReq.CbteTipo);
    if (!codigo) throw ComprobanteInvalidoError("Solo se ajustan facturas A, B o C");
    const int punto_venta = original.FeCabReq.PtoVta;
    const std::string serie =
        prefijo() + std::to_string(punto_venta) + ":" + std::to_string(*codigo);
    const std::string clave = serie + ":ajuste:" + *uuid;

    if (auto previa = registro_->obtener(clave)) {
        const SolicitudCae nota = solicitud_de_json(json::parse(previa->solicitud));
        const auto& d = nota.FeDetReq.front();
        // The note's type is already part of the key, so amount and associated invoice number are
        // what remains to be checked. A repeated UUID with either one changed is refused rather
        // than answered with a different note.
        if (d.ImpTotal != monto || d.CbtesAsoc.empty() ||
            d.CbtesAsoc.front().Nro != original.FeDetReq.front().CbteDesde)
            throw ComprobanteInvalidoError("El identificador ya corresponde a otro ajuste");
        return _recuperar(*previa, punto_venta, *codigo);
    }

    // Login, numbering and reconciliation all come before the reservation, so a failure in any of
    // them leaves no note reserved.
    const ElementoSoap credenciales = auth();
    const int64_t ultimo = ultimo_autorizado(punto_venta, *codigo);
    conciliar(serie, punto_venta, *codigo, ultimo);
    const int64_t numero = ultimo + 1;
    // The clock is converted to local time before it is cut to a day. In a zone three hours behind
    // UTC, 01:30 UTC on the 5th must date the note on the 4th.
    const auto hoy = std::chrono::year_month_day(
        std::chrono::floor<std::chrono::days>(a_local(reloj_->ahora_utc())));
    // The register both builds and reserves the note, and exactly the request it returns is sent,
    // so the stored content and the sent content cannot differ.
    const SolicitudCae nota =
        registro_->reservar_nota(clave, serie, original_clave, clase, monto, hoy, cuit_digitos(),
                                 numero, motivo, usuario_id, anulacion_total, plazo_envio());

    pugi::xml_node resultado;
    std::optional<RespuestaSoap> respuesta;
    try {
        const EnVuelo marca(clave);
        respuesta = _cliente_soap()->llamar(
            "FECAESolicitar",
            {credenciales, {"FeCAEReq", {}, elementos_de(solicitud_a_json(nota))}});
        resultado = hijo_local(respuesta->resultado(), "FECAESolicitarResult");
    } catch (const std::exception& e) {
        log_warning("WSFE falló al emitir la nota {}: {}", clave, e.what());
        // The client is built and called after the reservation, so every failure here is recorded
        // as uncertain. The user is told to query this note, since a new UUID would create a
        // second one.
        registro_->registrar_error(clave);
        throw ArcaNoDisponibleError(
            "Resultado incierto. Consultá la nota en el monitor; no crees otro ajuste.");
    }
    if (auto e = errores(resultado)) {
        registro_->registrar_error(clave, true);
        throw ArcaComprobanteRechazadoError(*e);
    }
    const auto detalle = hijo_local(hijo_local(resultado, "FeDetResp"), "FECAEDetResponse");
    if (detalle && texto_de(hijo_local(detalle, "Resultado")) != "A") {
        registro_->registrar_error(clave, true,
                                   _rechazo_explicitamente_confirmado(detalle, numero));
        throw ArcaComprobanteRechazadoError(_formatear_observaciones(detalle));
    }
    const auto vencimiento = leer_aaaammdd(texto_de(hijo_local(detalle, "CAEFchVto")));
    const std::string cae = texto_de(hijo_local(detalle, "CAE"));
    // Also catches an answer without detail, which skipped the rejection branch above. Unlike
    // solicitar_cae, which leaves the row as reserved, this path records the error before it
    // throws.
    if (!detalle || !vencimiento || !cae_valido(cae)) {
        registro_->registrar_error(clave);
        throw ArcaNoDisponibleError("La respuesta de la nota es incompleta; requiere consulta");
    }
    ResultadoAutorizacion autorizacion{cae, *vencimiento, numero};
    registro_->autorizar(clave, autorizacion);
    return autorizacion;
}

// Releases the number held by a request that was refused or whose outcome is uncertain, once the
// agency shows that it was never used. Afterwards solicitar_cae can open a new attempt for the
// same sale.
std::string ArcaWsfeV1Client::resolver_rechazo(const std::string& clave,
                                               std::optional<int64_t> usuario_id) {
    const auto operacion = registro_ ? registro_->obtener(clave) : std::nullopt;
    // A request still marked as being sent qualifies only if no call of this process is waiting on
    // it, which covers sends cut short by a crash. Authorised, unreconciled and closed operations
    // never qualify.
    const bool liberable = operacion && operacion->serie.starts_with(prefijo()) &&
                           (operacion->estado == estado_fiscal::RECHAZADO ||
                            operacion->estado == estado_fiscal::RESULTADO_INCIERTO ||
                            (operacion->estado == estado_fiscal::ENVIANDO && !en_vuelo(clave)));
    if (!liberable) throw ComprobanteInvalidoError(RegistroFiscal::ENVIO_EN_CURSO);
    // A send that another process may still be waiting for, or that the agency may still
    // grant, is not released whatever a query answers now.
    registro_->exigir_plazo_cumplido(clave, ventana());
    const std::string estado_previo = operacion->estado;
    const SolicitudCae solicitud = solicitud_de_json(json::parse(operacion->solicitud));
    const int punto_venta = solicitud.FeCabReq.PtoVta;
    const int tipo = solicitud.FeCabReq.CbteTipo;
    const int64_t numero = solicitud.FeDetReq.front().CbteDesde;

    bool ausente = false;
    try {
        ausente = consultar(punto_venta, tipo, numero).ausente;
    } catch (const std::exception&) {
        throw ArcaNoDisponibleError("No se pudo verificar el rechazo; la serie sigue reservada");
    }
    if (!ausente)
        throw ComprobanteInvalidoError(
            "La consulta no confirma ausencia; consultá o revisá el comprobante");
    const int64_t ultimo = ultimo_autorizado(punto_venta, tipo);
    // Absence alone is not enough: the series must also stand right before this number. To release
    // 42 the agency's last must be 41; any other value means the numbering moved and needs a
    // person to look at it.
    if (ultimo != numero - 1)
        throw ComprobanteInvalidoError("La numeración remota cambió; la serie requiere revisión");
    // The waiting period is handed over again together with the number just observed, so the
    // register has both at the moment it closes the request.
    registro_->cerrar_rechazo(clave, usuario_id, ultimo, ventana());
    if (estado_previo == estado_fiscal::RECHAZADO)
        return "Rechazo resuelto. Se liberaron serie y saldo; no se emitió ningún comprobante.";
    return "ARCA confirmó que ese comprobante no se emitió. Se liberó la serie: ya podés volver "
           "a emitir.";
}

ResumenAjustes ArcaWsfeV1Client::resumen_venta(const Venta& venta) const {
    const int codigo = ArcaComprobanteMapper::codigo_factura(venta.tipo_comprobante).value_or(0);
    if (codigo == 0 || !venta.id || !registro_)
        throw ComprobanteInvalidoError("Solo se ajustan facturas A, B o C persistidas");
    const std::string clave = prefijo() + std::to_string(venta.punto_venta) + ":" +
                              std::to_string(codigo) + ":venta:" + std::to_string(*venta.id);
    const auto intento = registro_->obtener_intento_venta(clave);
    // A sale without a registered attempt cannot be adjusted, because notes are built from the
    // stored request and not from the sale's present data.
    if (!intento)
        throw ComprobanteInvalidoError(
            "Esta factura es anterior al registro fiscal o no está registrada. Requiere "
            "conciliación antes de emitir notas; no se puede reconstruir con datos actuales.");
    return registro_->resumen_ajustes(intento->clave);
}

std::vector<FilaOperacionFiscal> ArcaWsfeV1Client::listar_operaciones() const {
    if (!registro_) return {};
    return registro_->listar(100, prefijo());
}

}  // namespace varnel
