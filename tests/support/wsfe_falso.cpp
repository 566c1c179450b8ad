/*
 * Plays an invoice authorization service from a book kept in memory, with faults that a test can
 * set for a single request. `instalar` registers the handlers, which find the request's elements
 * by local name and answer with XML text. `solicitar` enters invoices in the book, the last-number
 * and query handlers read it, and other methods let a test alter it or add to it directly. One
 * mutex guards the state, and one condition variable serves held requests, waits for a number, and
 * the destructor.
 */
#include "support/wsfe_falso.h"

#include "infrastructure/arca/xml_local.h"
#include "infrastructure/persistence/contexto.h"

namespace varnel::pruebas {

namespace {

// Only child elements count, so an element with just text, or with nothing, is a leaf.
bool es_hoja(const pugi::xml_node& n) {
    return !n.find_child([](pugi::xml_node h) { return h.type() == pugi::node_element; });
}

// An element and its children by local name, without prefixes.
std::string sin_prefijo(const pugi::xml_node& n) {
    const std::string nombre(nombre_local(n));
    std::string texto = "<" + nombre + ">";
    // A leaf's text is escaped again because parsing undid its entities. Otherwise only child
    // elements are kept: <a:X><a:Id>5</a:Id></a:X> becomes <X><Id>5</Id></X>, without attributes
    // or loose text.
    if (es_hoja(n)) {
        texto += escapar_xml(texto_de(n));
    } else {
        for (auto h = n.first_child(); h; h = h.next_sibling())
            if (h.type() == pugi::node_element) texto += sin_prefijo(h);
    }
    return texto + "</" + nombre + ">";
}

// std::stoi throws when the text does not begin with a number, so such a request fails instead of
// reading as 0.
int entero_de(const pugi::xml_node& padre, const char* nombre) {
    return std::stoi(texto_de(buscar_local(padre, nombre)));
}

}  // namespace

// Returns the event types of the operation with this key in rowid order; an unknown key gives an
// empty list.
std::vector<std::string> eventos_fiscales(const SessionFactory& sesiones,
                                          const std::string& clave) {
    auto ctx = sesiones.crear();
    auto s = ctx->preparar(
        "SELECT e.tipo FROM fiscal_eventos e JOIN fiscal_operaciones o ON o.id = e.operacion_id"
        " WHERE o.clave = ? ORDER BY e.rowid");
    s.vincular(1, clave);
    std::vector<std::string> tipos;
    while (s.siguiente()) tipos.push_back(s.texto(0));
    return tipos;
}

// The amounts come out even: 1210.00 with 21 % included is 1000.00 plus 210.00. `id` also serves
// as the invoice number.
Venta venta_wsfe(int64_t id) {
    using namespace std::chrono;
    Producto p;
    p.id = 1;
    p.nombre = "Yerba";
    Venta v;
    v.id = id;
    v.numero = id;
    v.punto_venta = 2;
    v.tipo_comprobante = TipoComprobante::FACTURA_B;
    v.items = {VentaDetalle{.producto = p,
                            .cantidad = Decimal("1.000"),
                            .precio_unitario = Dinero("1210.00"),
                            .alicuota_iva = Decimal("21")}};
    // A fixed instant, 15:00 UTC, so the sale does not depend on the day the test runs.
    v.fecha = sys_days{2026y / March / 6} + 15h;
    return v;
}

Cliente consumidor_wsfe() {
    Cliente c;
    c.razon_social = "Consumidor Final";
    c.tipo_doc = "DNI";
    c.condicion_iva = CondicionIva::CONSUMIDOR_FINAL;
    return c;
}

// The handlers capture `this`, so this object must stay alive while `arca` can still call them.
void WsfeFalso::instalar(ArcaFalsa& arca) {
    arca.servicio(
        RUTA, ESPACIO, true, true,
        {{"FECompUltimoAutorizado", [this](const auto& p) { return ultimo_autorizado(p); }},
         {"FECAESolicitar", [this](const auto& p) { return solicitar(p); }},
         {"FECompConsultar", [this](const auto& p) { return consultar(p); }},
         {"FEDummy",
          [this](const auto&) {
              std::lock_guard l(mutex_);
              return "<FEDummyResult>" + dummy_ + "</FEDummyResult>";
          }},
         {"FEParamGetPtosVenta", [this](const auto& p) {
              std::lock_guard l(mutex_);
              // Keeps the credentials of each such request, in order of arrival, apart from the
              // list that anotar_cuit fills.
              const auto auth = hijo_local(p, "Auth");
              auth_puntos_venta_.push_back({texto_de(hijo_local(auth, "Token")), texto_de(hijo_local(auth, "Sign")),
                                            texto_de(hijo_local(auth, "Cuit"))});
              return "<FEParamGetPtosVentaResult>" + puntos_venta_ + "</FEParamGetPtosVentaResult>";
          }}});
}

void WsfeFalso::responder_dummy(const std::string& app, const std::string& db, const std::string& auth) {
    std::lock_guard l(mutex_);
    dummy_ = "<AppServer>" + app + "</AppServer><DbServer>" + db + "</DbServer><AuthServer>" + auth + "</AuthServer>";
}

// The text goes into the answer as it is, without escaping, so it must be well-formed XML.
void WsfeFalso::responder_puntos_venta(const std::string& contenido) {
    std::lock_guard l(mutex_);
    puntos_venta_ = contenido;
}

// Takes no lock: the caller must already hold mutex_, and locking it again here would hang or
// worse, as it is not recursive.
void WsfeFalso::anotar_cuit(const pugi::xml_node& pedido) {
    cuits_.push_back(texto_de(hijo_local(hijo_local(pedido, "Auth"), "Cuit")));
}

// The book is ordered by number, so its last entry is the highest. 0 stands for no invoices, which
// makes 1 the first number accepted.
int64_t WsfeFalso::ultimo(int punto_venta, int tipo) const {
    std::lock_guard l(mutex_);
    auto it = libro_.find({punto_venta, tipo});
    return it == libro_.end() || it->second.empty() ? 0 : it->second.rbegin()->first;
}

std::string WsfeFalso::ultimo_autorizado(const pugi::xml_node& pedido) {
    const int pv = entero_de(pedido, "PtoVta");
    const int tipo = entero_de(pedido, "CbteTipo");
    // Called before the lock below because ultimo() takes the same mutex itself.
    const int64_t nro = ultimo(pv, tipo);
    std::lock_guard l(mutex_);
    anotar_cuit(pedido);
    return "<FECompUltimoAutorizadoResult><PtoVta>" + std::to_string(pv) + "</PtoVta><CbteTipo>" +
           std::to_string(tipo) + "</CbteTipo><CbteNro>" + std::to_string(nro) +
           "</CbteNro></FECompUltimoAutorizadoResult>";
}

// Frees any held request and waits until none is inside `solicitar`, so no server thread comes
// back to a destroyed object. The wait gives up the mutex, which those threads need in order to
// leave.
WsfeFalso::~WsfeFalso() {
    std::unique_lock l(mutex_);
    soltado_ = true;
    cv_.notify_all();
    cv_.wait(l, [this] { return dentro_ == 0; });
}

// Acts on requests held at this moment. A hold that starts later clears the flag first, so calling
// this in advance does not let it through.
void WsfeFalso::soltar() {
    std::lock_guard l(mutex_);
    soltado_ = true;
    cv_.notify_all();
}

// Gives up after 30 seconds and returns false. A number above the one asked for also counts, so it
// does not matter if more invoices have been added since.
bool WsfeFalso::esperar_ultimo(int punto_venta, int tipo, int64_t numero) {
    std::unique_lock l(mutex_);
    return cv_.wait_for(l, std::chrono::seconds(30), [&] {
        auto it = libro_.find({punto_venta, tipo});
        return it != libro_.end() && !it->second.empty() && it->second.rbegin()->first >= numero;
    });
}

// Checks the pending fault, then the number, then enters the invoice and builds the answer. The
// mutex is held throughout except while a request is held, when other operations can run.
std::string WsfeFalso::solicitar(const pugi::xml_node& pedido) {
    std::unique_lock l(mutex_);
    // Leaves the count before the lock is released, after the answer is built.
    struct Dentro {
        WsfeFalso& f;
        explicit Dentro(WsfeFalso& w) : f(w) { ++f.dentro_; }
        // Runs on an exception as well, so the fault that throws after authorizing does not leave
        // the destructor waiting for ever.
        ~Dentro() {
            --f.dentro_;
            f.cv_.notify_all();
        }
    } dentro(*this);
    anotar_cuit(pedido);
    const auto cab = buscar_local(pedido, "FeCabReq");
    const int pv = entero_de(cab, "PtoVta");
    const int tipo = entero_de(cab, "CbteTipo");
    const auto det = buscar_local(pedido, "FECAEDetRequest");
    // Only the first number of the range is read, and the answer repeats it as the last: one
    // invoice per request.
    const int64_t numero = std::stoll(texto_de(hijo_local(det, "CbteDesde")));
    const std::string desde = std::to_string(numero);
    const std::string cuerpo_detalle = "<Concepto>1</Concepto><CbteDesde>" + desde +
                                       "</CbteDesde><CbteHasta>" + desde + "</CbteHasta>";
    // Takes the fault and clears it in one step, so it affects this request and not the next.
    const Falla falla = std::exchange(falla_, Falla::NINGUNA);
    // Holds the request while the answer is owed, until `soltar()`.
    const auto retener = [&] {
        // Clears the flag left by an earlier soltar(), without which the wait would end at once.
        soltado_ = false;
        ++retenidas_;
        cv_.wait(l, [this] { return soltado_; });
        --retenidas_;
    };
    // Held before the book is touched, so meanwhile the number does not show as authorized;
    // RETENER_TRAS_AUTORIZAR holds after the entry is made.
    if (falla == Falla::AUTORIZAR_TARDE) retener();
    // This and the next three faults return before the book is changed, so the same number can be
    // asked for again.
    if (falla == Falla::ERRORES)
        return "<FECAESolicitarResult><Errors><Err><Code>10016</Code><Msg>Número incorrecto</Msg>"
               "</Err></Errors></FECAESolicitarResult>";
    if (falla == Falla::SIN_DETALLE)
        return "<FECAESolicitarResult><FeDetResp/></FECAESolicitarResult>";
    if (falla == Falla::RECHAZO_SIN_OBSERVACIONES)
        return "<FECAESolicitarResult><FeDetResp><FECAEDetResponse><Concepto>1</Concepto>"
               "<Resultado>R</Resultado></FECAEDetResponse></FeDetResp></FECAESolicitarResult>";
    if (falla == Falla::RECHAZO)
        return "<FECAESolicitarResult><FeDetResp><FECAEDetResponse>" + cuerpo_detalle +
               "<Resultado>R</Resultado><Observaciones><Obs><Code>10015</Code><Msg>Documento "
               "inválido</Msg></Obs></Observaciones><CAE></CAE></FECAEDetResponse></FeDetResp>"
               "</FECAESolicitarResult>";
    auto& libro = libro_[{pv, tipo}];
    // Read after any hold, so a late request sees what others entered meanwhile. With 7 as the
    // last number only 8 is accepted; if another request already took 8, this one is refused.
    const int64_t ultimo = libro.empty() ? 0 : libro.rbegin()->first;
    if (numero != ultimo + 1)
        return "<FECAESolicitarResult><Errors><Err><Code>10016</Code><Msg>No correlativo</Msg>"
               "</Err></Errors></FECAESolicitarResult>";
    Comprobante c;
    for (auto h = det.first_child(); h; h = h.next_sibling()) {
        if (h.type() != pugi::node_element) continue;
        // Simple elements become fields by name, and nested ones are joined as XML text, so that a
        // query can give back what was sent.
        if (es_hoja(h))
            c.campos[std::string(nombre_local(h))] = texto_de(h);
        else
            c.grupos += sin_prefijo(h);
    }
    c.cae = std::to_string(siguiente_cae_++);
    libro[numero] = c;
    // Wakes esperar_ultimo now, since the next lines may throw or hold the request.
    cv_.notify_all();
    // The invoice stays in the book although the caller sees a failure, so a later query finds it.
    if (falla == Falla::PERDER_TRAS_AUTORIZAR)
        throw FallaArcaFalsa("soap:Server", "Conexión perdida");
    if (falla == Falla::RETENER_TRAS_AUTORIZAR) retener();
    std::string cae = c.cae;
    std::string vencimiento = "20260315";
    // These faults spoil only the copy sent in the answer; the book keeps the good code.
    // "20260231" has the right form but names 31 February, while "2026-03-15" is a real date in
    // another form.
    if (falla == Falla::CAE_CORTO) cae.pop_back();
    if (falla == Falla::CAE_CON_LETRAS) cae.replace(0, 2, "AB");
    if (falla == Falla::VENCIMIENTO_INEXISTENTE) vencimiento = "20260231";
    if (falla == Falla::VENCIMIENTO_OTRA_FORMA) vencimiento = "2026-03-15";
    return "<FECAESolicitarResult><FeDetResp><FECAEDetResponse>" + cuerpo_detalle +
           "<Resultado>A</Resultado><Observaciones><Obs><Code>1</Code><Msg>Aviso</Msg></Obs>"
           "</Observaciones><CAE>" +
           cae + "</CAE><CAEFchVto>" + vencimiento +
           "</CAEFchVto></FECAEDetResponse></FeDetResp></FECAESolicitarResult>";
}

// The invoice must exist, or at() throws std::out_of_range; a field it lacks is added.
void WsfeFalso::alterar(int punto_venta, int tipo, int64_t numero, const std::string& campo,
                        const std::string& valor) {
    std::lock_guard l(mutex_);
    libro_.at({punto_venta, tipo}).at(numero).campos[campo] = valor;
}

// Skips the check on consecutive numbers and replaces any entry with the same number. Adding 5 to
// an empty book makes 6 the next number that `solicitar` accepts.
void WsfeFalso::emitir_fuera(int punto_venta, int tipo, int64_t numero) {
    std::lock_guard l(mutex_);
    Comprobante c;
    c.campos = {{"CbteDesde", std::to_string(numero)}, {"CbteHasta", std::to_string(numero)}};
    c.cae = std::to_string(siguiente_cae_++);
    libro_[{punto_venta, tipo}][numero] = c;
}

// Replaces all nested groups with this text, which a query returns unescaped, so it must be
// well-formed XML.
void WsfeFalso::alterar_grupos(int punto_venta, int tipo, int64_t numero,
                               const std::string& grupos) {
    std::lock_guard l(mutex_);
    libro_.at({punto_venta, tipo}).at(numero).grupos = grupos;
}

std::string WsfeFalso::grupos(int punto_venta, int tipo, int64_t numero) const {
    std::lock_guard l(mutex_);
    return libro_.at({punto_venta, tipo}).at(numero).grupos;
}

// A field that the invoice lacks gives an empty string, but an unknown invoice throws.
std::string WsfeFalso::campo(int punto_venta, int tipo, int64_t numero,
                             const std::string& nombre) const {
    std::lock_guard l(mutex_);
    const auto& campos = libro_.at({punto_venta, tipo}).at(numero).campos;
    auto it = campos.find(nombre);
    return it == campos.end() ? std::string() : it->second;
}

// Gives the code held in the book, which differs from the one sent when a fault spoiled the
// answer.
std::string WsfeFalso::cae(int punto_venta, int tipo, int64_t numero) const {
    std::lock_guard l(mutex_);
    return libro_.at({punto_venta, tipo}).at(numero).cae;
}

std::string WsfeFalso::consultar(const pugi::xml_node& pedido) {
    std::lock_guard l(mutex_);
    anotar_cuit(pedido);
    const auto req = buscar_local(pedido, "FeCompConsReq");
    const int pv = entero_de(req, "PtoVta");
    const int tipo = entero_de(req, "CbteTipo");
    const int64_t nro = std::stoll(texto_de(hijo_local(req, "CbteNro")));
    auto libro = libro_.find({pv, tipo});
    // Looks up with find, since indexing would create an empty book for a pair that was merely
    // asked about.
    if (libro == libro_.end() || !libro->second.contains(nro))
        return "<FECompConsultarResult><Errors><Err><Code>602</Code><Msg>Sin Resultados"
               "</Msg></Err></Errors></FECompConsultarResult>";
    const Comprobante& c = libro->second.at(nro);
    std::string xml = "<FECompConsultarResult><ResultGet>";
    // Groups first: the reader takes any element order.
    xml += c.grupos;
    // Starting values, for what the request did not carry. Altering "Resultado" to "R", for
    // example, makes the query report a rejection.
    std::map<std::string, std::string> campos = {{"Resultado", "A"},
                                                 {"EmisionTipo", "CAE"},
                                                 {"CodAutorizacion", c.cae},
                                                 {"FchVto", "20260315"},
                                                 {"PtoVta", std::to_string(pv)},
                                                 {"CbteTipo", std::to_string(tipo)}};
    // A field altered by the test stands in for the book's own.
    for (const auto& [k, v] : c.campos) campos[k] = v;
    // Field values were stored unescaped and are escaped here, unlike the groups, which are
    // already XML.
    for (const auto& [k, v] : campos) xml += "<" + k + ">" + escapar_xml(v) + "</" + k + ">";
    xml += "</ResultGet></FECompConsultarResult>";
    return xml;
}

}  // namespace varnel::pruebas
