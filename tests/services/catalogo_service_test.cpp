/*
 * Checks how categories, brands and kitchen printers are kept through the catalogue service.
 * Changes take the acting user and are refused without the permission, while the listings take no
 * user at all. Deactivating hides an entry from the normal list but keeps its row and its links,
 * so it can be brought back. The tests rely on exact list order and on exact messages.
 */
#include "services/catalogo_service.h"

#include <algorithm>

#include "servicios_catalogo_fixture.h"

namespace varnel::pruebas {
namespace {

class CatalogoServiceTest : public ServiciosCatalogoTest {
protected:
    // Saved through the repository rather than the service, so the commit has to be made here.
    Comandera comandera(const std::string& codigo, const std::string& nombre, bool activa = true) {
        Comandera guardada = comanderas.guardar(pruebas::comandera_nueva(codigo, nombre, activa));
        ctx->commit();
        return guardada;
    }

    // Works for any record with a nombre and keeps the list's order, so comparing the result
    // checks the order too.
    template <class T>
    static std::vector<std::string> nombres(const std::vector<T>& lista) {
        std::vector<std::string> r;
        for (const auto& x : lista) r.push_back(x.nombre);
        return r;
    }
};

// Each change touches its own field: renaming keeps the code and the printer, and changing the
// printer keeps the code.
TEST_F(CatalogoServiceTest, RubrosConservanLoQueNoCambia) {
    const Comandera parrilla = comandera("1", "Parrilla");
    const Rubro bebidas = catalogo.crear_rubro(admin, "Bebidas", std::nullopt, "10", true, parrilla.id);
    EXPECT_FALSE(ctx->en_transaccion());
    const Rubro gaseosas = catalogo.crear_rubro(admin, "Gaseosas", bebidas.id);
    EXPECT_EQ(gaseosas.padre_id, bebidas.id);
    EXPECT_EQ(gaseosas.codigo, std::nullopt);

    const Rubro renombrado = catalogo.renombrar_rubro(admin, *bebidas.id, "Bebidas frías");
    EXPECT_EQ(renombrado.codigo, "10");
    EXPECT_EQ(renombrado.comandera_id, parrilla.id);
    EXPECT_EQ(renombrado.padre_id, std::nullopt);
    // The same name passed with a parent: the category stays under it.
    const Rubro sub = catalogo.renombrar_rubro(admin, *gaseosas.id, "Gaseosas", bebidas.id);
    EXPECT_EQ(sub.padre_id, bebidas.id);

    // An empty value removes the printer; the next call puts it back.
    EXPECT_EQ(catalogo.fijar_comandera_rubro(admin, *bebidas.id, std::nullopt).comandera_id, std::nullopt);
    EXPECT_EQ(catalogo.fijar_comandera_rubro(admin, *bebidas.id, parrilla.id).codigo, "10");

    // Deactivating keeps the rubro on its products.
    Producto p = producto("1", "Coca");
    p.rubro_id = gaseosas.id;
    productos.guardar(p);
    ctx->commit();
    catalogo.dar_de_baja_rubro(admin, *gaseosas.id);
    // Without the inactive one; the next line lists both.
    EXPECT_EQ(nombres(catalogo.listar_rubros()), std::vector<std::string>{"Bebidas frías"});
    EXPECT_EQ(nombres(catalogo.listar_todos_rubros()), (std::vector<std::string>{"Bebidas frías", "Gaseosas"}));
    EXPECT_EQ(productos.obtener_por_id(*p.id)->rubro_id, gaseosas.id);
    catalogo.reactivar_rubro(admin, *gaseosas.id);
    EXPECT_EQ(catalogo.listar_rubros().size(), 2u);

    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { catalogo.dar_de_baja_rubro(admin, 99); }),
              "El rubro 99 no existe");
    // The code is still held by the category renamed above, since renaming kept it.
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { catalogo.crear_rubro(admin, "Otro", std::nullopt, "10"); }),
              "Ya existe un rubro con el código '10'");
    // Names of rubros may repeat; codes are optional.
    catalogo.crear_rubro(admin, "Gaseosas");
    catalogo.crear_rubro(admin, "Sin código");
    // Two from the start and two added just now; the refused "Otro" is not among them.
    EXPECT_EQ(catalogo.listar_todos_rubros().size(), 4u);
    // The suggestion takes a free low number instead of one past the highest: with "10" in use it
    // is still "1".
    EXPECT_EQ(catalogo.proximo_codigo_rubro(), "1");
}

// Unlike categories, brands may not share a name; codes may not repeat in either.
TEST_F(CatalogoServiceTest, MarcasYSusReglas) {
    const Marca serena = catalogo.crear_marca(admin, "Serena", "5");
    EXPECT_EQ(catalogo.renombrar_marca(admin, *serena.id, "Serenísima").codigo, "5");
    // Compared with the current name, the one given by the rename.
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { catalogo.crear_marca(admin, "Serenísima"); }),
              "Ya existe una marca llamada 'Serenísima'");
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { catalogo.crear_marca(admin, "Otra", "5"); }),
              "Ya existe una marca con el código '5'");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { catalogo.reactivar_marca(admin, 42); }),
              "La marca 42 no existe");
    catalogo.crear_marca(admin, "Andina");
    catalogo.dar_de_baja_marca(admin, *serena.id);
    EXPECT_EQ(nombres(catalogo.listar_marcas()), std::vector<std::string>{"Andina"});
    catalogo.reactivar_marca(admin, *serena.id);
    EXPECT_EQ(nombres(catalogo.listar_todos_marcas()), (std::vector<std::string>{"Andina", "Serenísima"}));
    // Code "5" is taken, yet the next one offered is again the free "1" and not 6.
    EXPECT_EQ(catalogo.proximo_codigo_marca(), "1");
}

// Names sort by character code, not by alphabet: B (66), Z (90), a (97), b (98), Á (193). Capitals
// come before small letters and accented letters after both.
TEST_F(CatalogoServiceTest, OrdenPorCodigoDeCaracter) {
    for (const char* n : {"b", "Á", "a", "B", "Z"}) catalogo.crear_rubro(admin, n);
    EXPECT_EQ(nombres(catalogo.listar_rubros()), (std::vector<std::string>{"B", "Z", "a", "b", "Á"}));
    comandera("1", "bar");
    comandera("2", "Cocina");
    comandera("3", "Apagada", false);
    // The inactive printer is left out, and "Cocina" comes first because of its capital.
    EXPECT_EQ(nombres(catalogo.listar_comanderas_activas()), (std::vector<std::string>{"Cocina", "bar"}));
    // The printer repository is optional; without it the list is empty rather than an error.
    CatalogoService sin_comanderas(rubros, marcas, autorizador, uow);
    EXPECT_TRUE(sin_comanderas.listar_comanderas_activas().empty());
}

// The nine changes share one permission, so they are refused with the same message, brands
// included.
TEST_F(CatalogoServiceTest, SinPermisoSoloLeeSalvoQueAutoriceUnSupervisor) {
    const Rubro r = catalogo.crear_rubro(admin, "Almacén");
    const Marca m = catalogo.crear_marca(admin, "Andina");
    EXPECT_EQ(catalogo.listar_rubros().size(), 1u);
    const std::string mensaje = "Tu usuario no tiene permiso para dar de alta productos.";
    const std::function<void()> cambios[] = {
        [&] { catalogo.crear_rubro(cajero, "X"); },
        [&] { catalogo.renombrar_rubro(cajero, *r.id, "X"); },
        [&] { catalogo.fijar_comandera_rubro(cajero, *r.id, std::nullopt); },
        [&] { catalogo.dar_de_baja_rubro(cajero, *r.id); },
        [&] { catalogo.reactivar_rubro(cajero, *r.id); },
        [&] { catalogo.crear_marca(cajero, "X"); },
        [&] { catalogo.renombrar_marca(cajero, *m.id, "X"); },
        [&] { catalogo.dar_de_baja_marca(cajero, *m.id); },
        [&] { catalogo.reactivar_marca(cajero, *m.id); },
    };
    // Besides the message, rechazo requires the stored rows to be unchanged after each attempt.
    for (const auto& cambio : cambios) EXPECT_EQ(rechazo<PermisoDenegadoError>(cambio), mensaje);
    supervisor_autoriza();
    EXPECT_FALSE(catalogo.dar_de_baja_marca(cajero, *m.id).activo);
    // Nine refusals and one approved change leave the count at one, so the refusals are not in it.
    EXPECT_EQ(elevaciones, 1);
}

}  // namespace
}  // namespace varnel::pruebas
