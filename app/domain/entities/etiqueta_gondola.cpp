/*
 * Builds shelf labels from products and formats the pack and unit-price texts. Labels hold copies
 * of the product's fields, so later changes to the product do not reach them.
 */
#include "domain/entities/etiqueta_gondola.h"

#include "domain/entities/producto.h"

namespace varnel {

std::string EtiquetaGondola::codigo_para_barras() const {
    return codigo_barras && !codigo_barras->empty() ? *codigo_barras : codigo_interno;
}

bool EtiquetaGondola::es_bulto() const { return es_unidad_bulto(unidad_medida, unidades_por_bulto); }

std::optional<Dinero> EtiquetaGondola::precio_por_unidad() const {
    if (!es_bulto()) return std::nullopt;
    // The es_bulto check guarantees a pack size that is set and not zero, which the dereference
    // and the division need. A pack of 30 at 100.00 gives 3.33.
    return Dinero(precio_venta.monto().dividir(*unidades_por_bulto, 2, Redondeo::MitadArriba),
                  precio_venta.moneda());
}

std::vector<EtiquetaGondola> construir_etiquetas(const std::vector<Producto>& productos) {
    std::vector<EtiquetaGondola> etiquetas;
    etiquetas.reserve(productos.size());
    for (const Producto& p : productos) {
        if (!p.id) continue;
        // Values are matched by position, so their order must follow the field order of
        // EtiquetaGondola.
        etiquetas.push_back(EtiquetaGondola{*p.id, p.codigo_interno, p.nombre, p.precio_venta, p.codigo_barras,
                                            p.unidad_medida, p.unidades_por_bulto});
    }
    return etiquetas;
}

std::string texto_unidades_bulto(const Decimal& unidades) {
    // Rounding comes before zeros are dropped: 12.345 becomes 12.34, and 12.50 becomes 12.5.
    std::string texto = unidades.cuantizar(2, Redondeo::MitadPar).normalizado().to_string();
    if (const auto punto = texto.find('.'); punto != std::string::npos) texto[punto] = ',';
    return texto;
}

std::string linea_bulto(const Decimal& unidades) { return "x " + texto_unidades_bulto(unidades) + " unidad"; }

std::string texto_precio_unidad(const Dinero& precio) {
    std::string texto = precio.to_string();
    // Only a leading "$ " is cut; any other text is returned whole.
    return texto.rfind("$ ", 0) == 0 ? texto.substr(2) : texto;
}

std::string linea_precio_unidad(const Dinero& precio) { return texto_precio_unidad(precio) + " x und"; }

}  // namespace varnel
