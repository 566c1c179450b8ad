/*
 * Turns a SQLite uniqueness failure into RegistroDuplicadoError. The constraint named in the error
 * text is compared with the key of each rule in order, and the first match supplies the message.
 * The SQLite error is passed along inside the new exception.
 */
#include "infrastructure/repositories/guardado.h"

namespace varnel {

namespace {

// What follows "UNIQUE constraint failed: " in SQLite's message.
std::string_view nombrado(std::string_view mensaje) {
    constexpr std::string_view prefijo = "constraint failed: ";
    auto p = mensaje.find(prefijo);
    return p == std::string_view::npos ? std::string_view{} : mensaje.substr(p + prefijo.size());
}

}  // namespace

bool unicidad_nombra(std::string_view mensaje_sqlite, std::string_view clave) {
    std::string_view lista = nombrado(mensaje_sqlite);
    if (lista.empty() || clave.empty()) return false;
    if (lista == clave) return true;
    if (lista.starts_with("index '")) {
        // Dropping these 7 characters turns "index 'ix_a'" into "ix_a'", which is then cut at the
        // closing quote.
        lista.remove_prefix(7);
        return lista.substr(0, lista.find('\'')) == clave;
    }
    // "t.a, t.b": any single column, qualified or bare.
    while (!lista.empty()) {
        auto fin = lista.find(", ");
        // With "t.a, t.b" the keys "t.a", "a", "t.b" and "b" all match; on the last column fin is
        // npos and substr takes the rest.
        std::string_view col = lista.substr(0, fin);
        if (col == clave) return true;
        auto punto = col.find('.');
        if (punto != std::string_view::npos && col.substr(punto + 1) == clave) return true;
        lista = fin == std::string_view::npos ? std::string_view{} : lista.substr(fin + 2);
    }
    return false;
}

void lanzar_duplicado(Contexto& ctx, const ErrorUnicidad& error, const std::vector<ReglaUnicidad>& reglas) {
    // Done before the rules are compared, so the context is rolled back whichever throw follows.
    ctx.deshacer_fallo();
    for (const auto& r : reglas)
        if (unicidad_nombra(error.what(), r.clave))
            throw RegistroDuplicadoError(r.mensaje, std::make_exception_ptr(error));
    throw RegistroDuplicadoError(MENSAJE_DUPLICADO_GENERICO, std::make_exception_ptr(error));
}

}  // namespace varnel
