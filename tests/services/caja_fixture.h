/*
 * Gives the cash tests a complete service stack over a temporary data base, with two users: an
 * administrator and a cashier. Tests act through the services on one context, while the helpers
 * that check results open another, so they see committed rows and miss whatever is still pending.
 * Refusals go through a helper that compares those committed rows around the failed call. The
 * supervisor's answer is a flag the test sets, and each request made to him is recorded.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "domain/entities/usuario.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_arqueo_detalle_repository.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_denominacion_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "services/arqueo_service.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "support/base_temporal.h"
#include "support/mensaje_de.h"
#include "support/rechazo_sin_cambios.h"

namespace varnel::pruebas {

// A migrated data base seeded as at start-up (roles, payment methods, denominations), the
// desktop's repositories on one context, the real Autorizador with a scripted supervisor, and
// the cash services on the controllable clock.
class CajaTest : public ::testing::Test {
protected:
    // Roles must be seeded before the users, since each user looks up its role by name.
    CajaTest() {
        sembrar_roles_y_permisos_por_defecto(*ctx);
        sembrar_formas_pago_por_defecto(*ctx);
        sembrar_denominaciones_por_defecto(*ctx);
        admin = usuario("admin", "Administrador");
        cajero = usuario("caja", "Cajero");
        // Captures the fixture itself, so the flag is read when permission is asked and a test can
        // change the answer halfway through.
        autorizador.elevador = [this](const Usuario&, const std::string& permiso) {
            pedidos_supervisor.push_back(permiso);
            return supervisor_autoriza;
        };
    }

    // Stores and commits a user, so that a later rollback in a test does not remove it and the
    // second connection can see it.
    Usuario usuario(const std::string& username, const std::string& rol) {
        int64_t rol_id = 0;
        {
            // The inner block destroys the statement before the user is saved and the transaction
            // committed.
            auto s = ctx->preparar("SELECT id FROM roles WHERE nombre = ?");
            s.vincular(1, rol);
            EXPECT_TRUE(s.siguiente());
            rol_id = s.entero(0);
        }
        Usuario u;
        u.username = username;
        u.password_hash = "sin-hash";
        // Receipt tests expect this form: user "caja" is printed as "Nombre de caja".
        u.nombre_completo = "Nombre de " + username;
        u.rol_id = rol_id;
        Usuario guardado = usuarios.guardar(u);
        ctx->commit();
        return guardado;
    }

    // Runs a query with a single number as its result on a fresh connection. A row written but not
    // yet committed on ctx is not counted.
    int64_t contar(const std::string& sql) const {
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        s.siguiente();
        return s.entero(0);
    }

    // Registers, movements, count rows and audit records as committed, read on a second
    // connection.
    std::string confirmado() const {
        auto otro = base.contexto();
        std::string r;
        // Each query joins a row into one text, ordered by id so that two readings compare equal
        // when nothing changed. IFNULL is needed because joining with NULL in SQL makes the whole
        // text NULL, which would hide the other columns of an open register.
        const char* consultas[] = {
            "SELECT id || '|' || estado || '|' || IFNULL(monto_final_declarado, '-') || '|' || "
            "IFNULL(usuario_cierre_id, '-') FROM cajas ORDER BY id",
            "SELECT id || '|' || caja_id || '|' || tipo || '|' || monto || '|' || concepto FROM "
            "movimientos_caja ORDER BY id",
            "SELECT id || '|' || caja_id || '|' || denominacion_id || '|' || cantidad FROM "
            "arqueo_detalle ORDER BY id",
            "SELECT id || '|' || accion FROM auditoria ORDER BY id",
        };
        for (const char* sql : consultas) {
            auto s = otro->preparar(sql);
            while (s.siguiente()) r += s.texto(0) + "\n";
        }
        return r;
    }

    // The message of a refused operation, after checking that nothing was stored and that no
    // transaction was left open.
    template <class Error>
    std::string rechazo(const std::function<void()>& operacion) {
        // Passes the reading of the stored rows as a callable, so the helper can take it again
        // after the operation has failed.
        return rechazo_sin_cambios<Error>([this] { return confirmado(); }, *ctx, operacion);
    }

    // Declaration order matters from here on: the data base comes before its context, the context
    // before the repositories, and those before the services. Destruction runs the other way, so
    // the context is gone before the data base.
    BaseTemporal base;
    std::unique_ptr<Contexto> ctx = base.contexto();
    SqlUsuarioRepository usuarios{*ctx};
    SqlCajaRepository cajas{*ctx};
    SqlAuditoriaRepository auditoria{*ctx};
    SqlAutorizacionRepository autorizacion{*ctx};
    SqlDenominacionRepository denominaciones{*ctx};
    SqlArqueoDetalleRepository arqueos{*ctx};
    SqlFormaPagoRepository formas_pago{*ctx};
    SqlProductoRepository productos{*ctx};
    SqlVentaRepository ventas{*ctx, productos};
    SqlUnitOfWork uow{*ctx};
    Autorizador autorizador{autorizacion};
    // Shares the data base's clock, so moving it forward in a test also moves the opening and
    // closing times.
    CajaService caja_service{cajas, autorizador, uow, auditoria, &base.reloj()};
    ArqueoService arqueo_service{denominaciones, arqueos, autorizador, uow};

    // Permission codes in the order they were asked for. Empty means the user's own role was
    // enough.
    std::vector<std::string> pedidos_supervisor;
    // The supervisor declines unless a test says otherwise.
    bool supervisor_autoriza = false;
    Usuario admin;
    Usuario cajero;
};

}  // namespace varnel::pruebas
