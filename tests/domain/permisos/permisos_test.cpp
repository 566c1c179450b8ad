#include "domain/permisos/permisos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace varnel::permisos {
namespace {

TEST(Permisos, CatalogoCompletoYCoherente) {
    const std::set<std::string_view> distintos(TODOS.begin(), TODOS.end());
    EXPECT_EQ(distintos.size(), 48u);
    ASSERT_EQ(DESCRIPCIONES.size(), 48u);
    for (auto codigo : TODOS) {
        EXPECT_TRUE(DESCRIPCIONES.contains(codigo)) << codigo;
        EXPECT_LE(codigo.size(), 50u) << codigo;
        EXPECT_EQ(std::count(codigo.begin(), codigo.end(), '.'), 1) << codigo;
        EXPECT_TRUE(std::all_of(codigo.begin(), codigo.end(),
                                [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || c == '.'; }))
            << codigo;
    }
    for (auto codigo : PERMISOS_CAJERO) EXPECT_TRUE(distintos.contains(codigo)) << codigo;
    for (auto codigo : PERMISOS_INVENTARIO) EXPECT_TRUE(distintos.contains(codigo)) << codigo;
    EXPECT_NE(std::find(PERMISOS_CAJERO.begin(), PERMISOS_CAJERO.end(), PRODUCTOS_VER), PERMISOS_CAJERO.end());
    EXPECT_NE(std::find(PERMISOS_INVENTARIO.begin(), PERMISOS_INVENTARIO.end(), PRODUCTOS_VER),
              PERMISOS_INVENTARIO.end());
}

TEST(Permisos, ConstantesYOrden) {
    EXPECT_STREQ(VENTAS_COBRAR, "ventas.cobrar");
    EXPECT_STREQ(PRODUCTOS_MODIFICAR_PRECIOS_MASIVO, "productos.modificar_precios_masivo");
    EXPECT_EQ(TODOS.front(), "fiscal.resolver_rechazo");
    EXPECT_EQ(TODOS.back(), "promociones.autorizar_excepcion");
    EXPECT_EQ(PERMISOS_CAJERO.back(), "clientes.editar");
    EXPECT_EQ(PERMISOS_INVENTARIO[2], "productos.editar_precio");
}

TEST(Permisos, AreasSiguenElOrdenDeTodosConSuCantidad) {
    std::vector<std::string_view> orden;
    // Only neighbours are merged: an area whose codes were split into two blocks would appear
    // twice here and no longer match AREAS.
    for (auto codigo : TODOS)
        if (orden.empty() || orden.back() != area_de(codigo)) orden.push_back(area_de(codigo));
    // Has to be an ASSERT, because the loop below indexes orden with positions taken from AREAS.
    ASSERT_EQ(orden.size(), AREAS.size());
    for (std::size_t i = 0; i < AREAS.size(); ++i) {
        EXPECT_EQ(AREAS[i].area, orden[i]);
        EXPECT_EQ(static_cast<std::size_t>(std::count_if(TODOS.begin(), TODOS.end(),
                                                         [&](auto c) { return area_de(c) == orden[i]; })),
                  AREAS[i].cantidad)
            << orden[i];
    }
}

TEST(Permisos, DescripcionAreaYTitulo) {
    EXPECT_EQ(descripcion(VENTAS_COBRAR), "Cobrar y confirmar ventas");
    EXPECT_EQ(descripcion(CONFIGURACION_MESAS), "Configurar el modo salón (mesas) y administrar mozos");
    // Unknown codes come back as they are, so a caller gets a text instead of an error.
    EXPECT_EQ(descripcion("ventas.inexistente"), "ventas.inexistente");
    EXPECT_EQ(descripcion(""), "");
    EXPECT_EQ(area_de(CUENTAS_CORRIENTES_REGISTRAR_PAGO), "cuentas_corrientes");
    EXPECT_EQ(area_de("sinpunto"), "sinpunto");
    EXPECT_EQ(titulo_area("fiscal"), "Fiscal (notas de crédito/débito)");
    EXPECT_EQ(titulo_area("configuracion"), "Configuración");
    // An area without a title of its own gets one built from its name: underscores become spaces
    // and each word is capitalised.
    EXPECT_EQ(titulo_area("mesas_y_salon"), "Mesas Y Salon");
}

}  // namespace
}  // namespace varnel::permisos
