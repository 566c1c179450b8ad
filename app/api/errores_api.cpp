/*
 * Maps a domain error to a status and code by its runtime class, and builds the JSON answer that
 * carries a code and a detail under a given status.
 */
#include "api/errores_api.h"

#include <nlohmann/json.hpp>
#include <typeindex>
#include <unordered_map>

namespace varnel {

ErrorApi mapear_error(const DomainError& error) {
    // Built on the first call and only read afterwards, so concurrent requests need no lock.
    static const std::unordered_map<std::type_index, ErrorApi> MAPA = {
        {typeid(CredencialesInvalidasError), {401, "mozo_invalido"}},
        {typeid(PermisoDenegadoError), {403, "no_autorizado"}},
        {typeid(ComandaNoEncontradaError), {404, "comanda_no_encontrada"}},
        {typeid(RegistroNoEncontradoError), {404, "no_encontrado"}},
        {typeid(ComprobanteInvalidoError), {409, "mesa_bloqueada"}},
        {typeid(MesaDeOtroMozoError), {409, "mesa_de_otro_mozo"}},
        {typeid(StockInsuficienteError), {409, "sin_stock"}},
        {typeid(MesaFueraDeRangoError), {422, "mesa_fuera_de_rango"}},
        {typeid(ProductoNoDisponibleError), {422, "producto_no_disponible"}},
        {typeid(DatosInvalidosError), {422, "datos_invalidos"}},
    };
    // typeid of the reference gives the class of the object itself, not DomainError, which is what
    // the keys are compared with.
    const auto it = MAPA.find(typeid(error));
    return it == MAPA.end() ? ErrorApi{422, "datos_invalidos"} : it->second;
}

RespuestaApi respuesta_error(int estado, std::string_view code, std::string_view detail) {
    nlohmann::ordered_json cuerpo;
    cuerpo["code"] = code;
    cuerpo["detail"] = detail;
    // The replace handler matters here: dump would otherwise throw on invalid UTF-8 in the detail.
    return RespuestaApi{.estado = estado,
                        .tipo_contenido = "application/json",
                        .cuerpo = cuerpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        .cabeceras = {}};
}

}  // namespace varnel
