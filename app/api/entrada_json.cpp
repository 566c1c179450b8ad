/*
 * Reads JSON request bodies and checks their fields, with numbers kept exact on the way. leer_json
 * feeds the parser's events to a builder that stores fractional numbers as their original text,
 * and the entrada functions later turn that text into a Decimal. A value that does not fit raises
 * EntradaInvalidaError, naming the field where one is known.
 */
#include "api/entrada_json.h"

#include <charconv>
#include <limits>
#include <utility>
#include <vector>

namespace varnel {

using nlohmann::json;

// The message reads campo before it is moved into campo_, because the base class is initialized
// before the members.
EntradaInvalidaError::EntradaInvalidaError(std::optional<std::string> campo)
    : std::runtime_error(campo ? "Datos inválidos en la solicitud: " + *campo : std::string("Entrada inválida")),
      campo_(std::move(campo)) {}

namespace {

// Builds the value from the parser's events; numbers with a fraction or an exponent keep their
// text as a binary value.
class ConstructorJson {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return agregar(json(nullptr)); }
    bool boolean(bool v) { return agregar(json(v)); }
    bool number_integer(number_integer_t v) { return agregar(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return agregar(json(v)); }
    // The parser's double is ignored: 0.1 would already be rounded there, while the text "0.1" is
    // exact. Integers too large for 64 bits arrive here as well.
    bool number_float(number_float_t, const string_t& texto) {
        return agregar(json::binary(std::vector<std::uint8_t>(texto.begin(), texto.end())));
    }
    bool string(string_t& v) { return agregar(json(std::move(v))); }
    bool binary(binary_t& v) { return agregar(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return abrir(json::object()); }
    bool key(string_t& k) {
        // One pending key is enough, since its value is placed before another key can arrive.
        clave_ = std::move(k);
        return true;
    }
    bool end_object() { return cerrar(); }
    bool start_array(std::size_t) { return abrir(json::array()); }
    bool end_array() { return cerrar(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    json raiz;

private:
    // Puts a value where the parser now stands and returns its address: the root if nothing is
    // open, the end of an open array, or the pending key of an open object. For a repeated key the
    // last value wins.
    json* colocar(json valor) {
        if (pila_.empty()) {
            raiz = std::move(valor);
            return &raiz;
        }
        json& arriba = *pila_.back();
        if (arriba.is_array()) {
            arriba.push_back(std::move(valor));
            return &arriba.back();
        }
        json& hueco = arriba[clave_];
        hueco = std::move(valor);
        return &hueco;
    }
    bool agregar(json valor) {
        colocar(std::move(valor));
        return true;
    }
    bool abrir(json valor) {
        // The stack holds the placed value's address and not a copy. It stays valid because an
        // array grows only while it is on top, when none of its elements is open.
        pila_.push_back(colocar(std::move(valor)));
        return true;
    }
    bool cerrar() {
        pila_.pop_back();
        return true;
    }

    std::vector<json*> pila_;
    std::string clave_;
};

// The exact value of a JSON number or of a number's text, when it is one.
std::optional<Decimal> decimal_de(const json& valor) {
    if (valor.is_number_integer()) {
        // Unsigned numbers also count as integers, so they are told apart first; above the signed
        // maximum the other reading would change the value.
        if (valor.is_number_unsigned()) return Decimal(valor.get<json::number_unsigned_t>());
        return Decimal(valor.get<json::number_integer_t>());
    }
    // JSON text has no binary values of its own, so in a parsed body this is the text kept by
    // number_float.
    if (valor.is_binary()) {
        const auto& bytes = valor.get_binary();
        return Decimal::try_parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return std::nullopt;
}

}  // namespace

json leer_json(std::string_view texto) {
    ConstructorJson constructor;
    bool ok = false;
    try {
        // Text left over after the value is an error too, and so is an empty body.
        ok = json::sax_parse(texto.begin(), texto.end(), &constructor);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) throw EntradaInvalidaError(std::nullopt);
    return std::move(constructor.raiz);
}

json leer_objeto_json(std::string_view texto) {
    json valor = leer_json(texto);
    if (!valor.is_object()) throw EntradaInvalidaError(std::nullopt);
    return valor;
}

std::size_t caracteres_utf8(std::string_view texto) {
    std::size_t n = 0;
    // Counts the bytes that do not continue a character: "ñ" is C3 B1, and only C3 is counted.
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace entrada {

// True for a field sent as null, whereas nulo is also true for one left out. Using both tells the
// two cases apart.
bool presente(const json& objeto, std::string_view clave) { return objeto.contains(clave); }

bool nulo(const json& objeto, std::string_view clave) {
    auto it = objeto.find(clave);
    return it == objeto.end() || it->is_null();
}

// The result refers into objeto and must not outlive it.
const json& requerido(const json& objeto, std::string_view clave, const std::string& campo) {
    auto it = objeto.find(clave);
    if (it == objeto.end()) throw EntradaInvalidaError(campo);
    return *it;
}

int64_t entero(const json& valor, const std::string& campo, int64_t minimo, int64_t maximo) {
    const std::optional<Decimal> d = decimal_de(valor);
    // Looks at the value's scale, so 1.5 is refused. A quoted number is refused as well, because
    // decimal_de gives none for a string.
    if (!d || d->normalizado().escala() != 0) throw EntradaInvalidaError(campo);
    // Both limits are allowed, and they are checked before the conversion to an integer.
    if (*d < Decimal(minimo) || *d > Decimal(maximo)) throw EntradaInvalidaError(campo);
    return d->a_entero();
}

bool booleano(const json& valor, const std::string& campo) {
    if (!valor.is_boolean()) throw EntradaInvalidaError(campo);
    return valor.get<bool>();
}

std::string texto(const json& valor, const std::string& campo, std::size_t minimo, std::size_t maximo) {
    if (!valor.is_string()) throw EntradaInvalidaError(campo);
    const std::string& t = valor.get_ref<const std::string&>();
    // The limits count characters and not bytes, so accented letters do not shorten the text
    // allowed.
    const std::size_t n = caracteres_utf8(t);
    if (n < minimo || n > maximo) throw EntradaInvalidaError(campo);
    return t;
}

// Unlike entero, this also takes the number as a string.
Decimal cantidad(const json& valor, const std::string& campo) {
    std::optional<Decimal> d;
    if (valor.is_string()) {
        d = Decimal::try_parse(valor.get_ref<const std::string&>());
    } else {
        d = decimal_de(valor);
    }
    static const Decimal TOPE("999999999.999");
    if (!d || d->signo() <= 0 || *d > TOPE) throw EntradaInvalidaError(campo);
    const Decimal n = d->normalizado();
    // Refused and not rounded: 1.2345 is an error, while 1.5 passes and leaves with three
    // decimals, as 1.500.
    if (n.escala() > 3) throw EntradaInvalidaError(campo);
    return n.cuantizar(3);
}

}  // namespace entrada

int entero_de_texto(std::string_view texto, const std::string& campo) {
    int valor = 0;
    const char* inicio = texto.data();
    const char* fin = texto.data() + texto.size();
    // std::from_chars does not take a "+", so it is skipped: "+5" gives 5. It stays in "+" and
    // "+-5", which then fail.
    if (fin - inicio > 1 && *inicio == '+' && inicio[1] != '-') ++inicio;
    if (inicio == fin) throw EntradaInvalidaError(campo);
    const auto [resto, error] = std::from_chars(inicio, fin, valor);
    // The whole text must be used, so "12a" fails, as does a number too large for int.
    if (error != std::errc() || resto != fin) throw EntradaInvalidaError(campo);
    return valor;
}

}  // namespace varnel
