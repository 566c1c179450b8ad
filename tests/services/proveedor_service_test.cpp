/*
 * Checks ProveedorService on top of a real repository: how it cleans and numbers new suppliers,
 * what it refuses, and how editing, retiring and listing behave. The service works through the
 * context ctx, while proveedores_confirmados reads the table through a second one, so that only
 * committed rows are seen. Refusals go through rechazo, which hands that reading to
 * rechazo_sin_cambios together with the operation.
 */
#include "services/proveedor_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/permisos/permisos.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "support/base_usuarios.h"
#include "support/mensaje_de.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel::pruebas {
namespace {

// Keeps the order of the list, so a comparison checks the sorting as well as the content.
std::vector<std::string> nombres(const std::vector<Proveedor>& lista) {
    std::vector<std::string> r;
    for (const auto& p : lista) r.push_back(p.razon_social);
    return r;
}

class ProveedorServiceTest : public ::testing::Test, public BaseUsuarios {
protected:
    ProveedorServiceTest() {
        // The admin can view and create, the cashier only view. PRODUCTOS_CREAR is also what
        // editing, retiring and reactivating a supplier ask for.
        admin = agregar_usuario("admin", agregar_rol("Administrador", {permisos::PRODUCTOS_VER,
                                                                       permisos::PRODUCTOS_CREAR})
                                             .id);
        cajero = agregar_usuario("caja", agregar_rol("Cajero", {permisos::PRODUCTOS_VER}).id);
    }

    static DatosProveedor datos(std::string nombre) {
        DatosProveedor d;
        d.razon_social = std::move(nombre);
        return d;
    }

    // Every supplier row as committed, read through another context.
    std::string proveedores_confirmados() const {
        auto otro = base.contexto();
        std::string r;
        for (const auto& p : SqlProveedorRepository(*otro).listar_todos()) {
            // A missing code or CUIT is written as a dash, which tells null apart from an empty
            // string. Phone, address and type are not part of this text.
            r += std::to_string(*p.id) + "|" + p.razon_social + "|" + p.codigo.value_or("-") + "|" +
                 p.cuit.value_or("-") + "|" + (p.activo ? "1" : "0") + "\n";
        }
        return r;
    }

    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        return rechazo_sin_cambios<Error>([this] { return proveedores_confirmados(); }, *ctx, operacion);
    }

    // Members are built in order of declaration, so autorizador and repo must stand before
    // servicio, which receives them at construction.
    Autorizador autorizador{autorizacion};
    SqlProveedorRepository repo{*ctx};
    ProveedorService servicio{repo, autorizador, uow};
    Usuario admin;
    Usuario cajero;
};

TEST_F(ProveedorServiceTest, CreaNormalizandoYAsignaElPrimerCodigoLibre) {
    // The codes 1, 2 and 4 leave a gap at 3, and A7 is no number, so it takes no place in the
    // sequence. Once 3 is assigned below, the next free code is 5.
    for (const char* codigo : {"1", "2", "4", "A7"}) {
        DatosProveedor d = datos(std::string("Prov ") + codigo);
        d.codigo = codigo;
        servicio.crear(admin, d);
    }
    DatosProveedor d = datos("  Distribuidora Sur  ");
    // A code of spaces counts as not given, so one is assigned. The phone of spaces likewise ends
    // up null, and the CUIT loses its spaces and hyphens.
    d.codigo = "  ";
    d.cuit = " 20-12345678-6 ";
    d.telefono = "   ";
    d.direccion = " Av. Siempre Viva 1 ";
    d.condicion_iva = CondicionIva::MONOTRIBUTISTA;
    d.tipo = "servicios";
    const Proveedor p = servicio.crear(admin, d);
    EXPECT_FALSE(ctx->en_transaccion());
    auto otro = base.contexto();
    // Reading through another context shows that the supplier was committed, and comparing it
    // whole shows that the returned value is the stored one.
    EXPECT_EQ(SqlProveedorRepository(*otro).obtener_por_id(*p.id), p);
    EXPECT_EQ(p.razon_social, "Distribuidora Sur");
    EXPECT_EQ(p.codigo, "3");
    EXPECT_EQ(p.cuit, "20123456786");
    EXPECT_EQ(p.telefono, std::nullopt);
    EXPECT_EQ(p.direccion, "Av. Siempre Viva 1");
    EXPECT_EQ(p.condicion_iva, CondicionIva::MONOTRIBUTISTA);
    EXPECT_EQ(p.tipo, "servicios");
    EXPECT_TRUE(p.activo);
    EXPECT_EQ(servicio.proximo_codigo(), "5");
}

TEST_F(ProveedorServiceTest, DatosRechazadosNoGuardanNada) {
    DatosProveedor existente = datos("Primero");
    existente.codigo = "10";
    existente.cuit = "20123456786";
    servicio.crear(admin, existente);

    struct Caso {
        const char* nombre;
        const char* razon_social;
        const char* codigo;
        const char* cuit;
        const char* mensaje;
    };
    // The CUIT check digit comes from the weights 5, 4, 3, 2, 7, 6, 5, 4, 3, 2: for 2012345678
    // they add up to 148, 148 mod 11 is 5, and 11 - 5 is 6, so a final 5 is refused. Dots are not
    // accepted as separators even around the right digits. The messages quote the CUIT as typed.
    const Caso casos[] = {
        {"nombre en blanco", "   ", nullptr, nullptr, "La razón social es obligatoria"},
        {"digito verificador", "Otro", nullptr, "20-12345678-5",
         "CUIT inválido: CUIT con dígito verificador inválido: '20-12345678-5'"},
        {"formato", "Otro", nullptr, "20.12345678.6", "CUIT inválido: CUIT con formato inválido: '20.12345678.6'"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosProveedor d = datos(c.razon_social);
        if (c.codigo) d.codigo = c.codigo;
        if (c.cuit) d.cuit = c.cuit;
        EXPECT_EQ(rechazo<DatosInvalidosError>([&] { servicio.crear(admin, d); }), c.mensaje);
    }
    DatosProveedor mismo_codigo = datos("Otro");
    mismo_codigo.codigo = "10";
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(admin, mismo_codigo); }),
              "Ya existe un proveedor con el código '10'");
    DatosProveedor mismo_cuit = datos("Otro");
    // Written with hyphens while the stored one has none: the duplicate check compares the cleaned
    // form, and the message quotes that form.
    mismo_cuit.cuit = "20-12345678-6";
    EXPECT_EQ(rechazo<RegistroDuplicadoError>([&] { servicio.crear(admin, mismo_cuit); }),
              "Ya existe un proveedor con el CUIT '20123456786'");
}

TEST_F(ProveedorServiceTest, PermisosSeCompruebanPrimero) {
    const Proveedor p = servicio.crear(admin, datos("Uno"));
    const std::string denegado = Autorizador::mensaje_rechazo(permisos::PRODUCTOS_CREAR);
    // The blank name here and the unknown id 999 in the next call would each fail for their own
    // reason, but the missing permission is reported first.
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.crear(cajero, datos("  ")); }), denegado);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.actualizar(cajero, 999, datos("X")); }), denegado);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.dar_de_baja(cajero, *p.id); }), denegado);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.reactivar(cajero, *p.id); }), denegado);
    const Usuario nadie = agregar_usuario("nadie", agregar_rol("Sin permisos").id);
    EXPECT_EQ(rechazo<PermisoDenegadoError>([&] { servicio.listar(nadie); }),
              Autorizador::mensaje_rechazo(permisos::PRODUCTOS_VER));
    EXPECT_EQ(nombres(servicio.listar(cajero)), std::vector<std::string>{"Uno"});
}

TEST_F(ProveedorServiceTest, EditarConservaCodigoVacioYBorraCuitVacio) {
    DatosProveedor d = datos("Uno");
    d.codigo = "7";
    d.cuit = "20123456786";
    d.telefono = "555";
    const Proveedor p = servicio.crear(admin, d);
    servicio.dar_de_baja(admin, *p.id);

    DatosProveedor cambio = datos(" Uno SA ");
    // An empty code keeps the old 7, while an empty CUIT clears the stored one. The phone is not
    // set in cambio and is cleared too, so a caller must send back each optional field it wants to
    // keep, except the code.
    cambio.codigo = "";
    cambio.cuit = "";
    cambio.tipo = "servicios";
    const Proveedor editado = servicio.actualizar(admin, *p.id, cambio);
    EXPECT_EQ(editado.razon_social, "Uno SA");
    EXPECT_EQ(editado.codigo, "7");
    EXPECT_EQ(editado.cuit, std::nullopt);
    EXPECT_EQ(editado.telefono, std::nullopt);
    EXPECT_EQ(editado.tipo, "servicios");
    EXPECT_FALSE(editado.activo);  // the flag stays

    cambio.codigo = "8";
    EXPECT_EQ(servicio.actualizar(admin, *p.id, cambio).codigo, "8");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.actualizar(admin, 999, cambio); }),
              "El proveedor 999 no existe");
    EXPECT_EQ(rechazo<RegistroNoEncontradoError>([&] { servicio.dar_de_baja(admin, 999); }),
              "El proveedor 999 no existe");
}

TEST_F(ProveedorServiceTest, BajaYReactivacionRepetiblesYListarIncluyeInactivos) {
    const Proveedor a = servicio.crear(admin, datos("Lácteos del Sur"));
    servicio.crear(admin, datos("Panadería Norte"));
    EXPECT_FALSE(servicio.dar_de_baja(admin, *a.id).activo);
    EXPECT_FALSE(servicio.dar_de_baja(admin, *a.id).activo);
    EXPECT_EQ(nombres(servicio.listar(admin)), (std::vector<std::string>{"Lácteos del Sur", "Panadería Norte"}));
    // Words match in any order, ignoring case and outer spaces. All of them must be found in the
    // same supplier, so the next search, with one word from each, gives nothing.
    EXPECT_EQ(nombres(servicio.listar(admin, "  SUR del ")), std::vector<std::string>{"Lácteos del Sur"});
    EXPECT_EQ(nombres(servicio.listar(admin, "sur norte")), std::vector<std::string>{});
    EXPECT_TRUE(servicio.reactivar(admin, *a.id).activo);
    EXPECT_FALSE(ctx->en_transaccion());
}

}  // namespace
}  // namespace varnel::pruebas
