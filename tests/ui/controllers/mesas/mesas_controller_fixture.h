/*
 * Builds the whole table screen for a test: the real controller, view and services run on a
 * temporary database, while printers, message boxes, sounds and the agency client are recorders or
 * scripted fakes. A test sets the configuration, calls abrir(), emits view signals as a user
 * would, and then reads the outcome through helpers that flatten it into strings. Repositories and
 * services share one database context and one unit of work, so they see each other's pending
 * writes. filas() reads through a separate context instead, so that it shows what was committed.
 * Scripted answers must be queued before the action that asks for them.
 */
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "domain/arca/arca_client.h"
#include "domain/exceptions/errores.h"
#include "domain/value_objects/cantidad.h"
#include "infrastructure/cambios_mesas/cambios_mesas.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "services/cliente_service.h"
#include "services/comanda_service_fixture.h"
#include "services/facturacion_service.h"
#include "services/motor_comandas_service.h"
#include "support/comandera_grabadora.h"
#include "support/impresora_grabadora.h"
#include "support/mensajes_guionados.h"
#include "ui/controllers/mesas/mesas_controller.h"
#include "ui/resources/sonidos.h"
#include "ui/views/mesas/mesas_view.h"
#include "ui/views/mesas/pagina_comanda.h"
#include "ui/views/mesas/pagina_salon.h"
#include "ui/views/mesas/tarjeta_mesa.h"
#include "ui/views/ventas/cobro_dialog.h"

namespace varnel::pruebas {

// Counts the sounds instead of playing them.
class SonidosContados final : public Sonidos {
public:
    void reproducir_carga() override { ++cargas; }
    void reproducir_error() override { ++errores; }
    // Deliberately uncounted: a removal leaves both counters alone, so tests can compare cargas
    // and errores exactly.
    void reproducir_eliminacion() override {}
    int cargas = 0;
    int errores = 0;
};

// The tax agency's invoicing: authorises, or fails as an agency that does not answer.
class ArcaQueFalla final : public IArcaClient {
public:
    ResultadoAutorizacion solicitar_cae(const Venta&, const Cliente&) override {
        // Counted before the failure check, so failed attempts count too: one failure followed by
        // one success returns numero_comprobante 2.
        ++pedidos;
        if (falla) throw ArcaNoDisponibleError("ARCA no respondió");
        return {.cae = "70000000000001", .cae_vencimiento = std::chrono::year{2030} / 1 / 1, .numero_comprobante = pedidos};
    }
    bool probar_conexion() noexcept override { return !falla; }
    // Read at each call, so a test can make the agency fail and recover without rebuilding the
    // controller.
    bool falla = false;
    int pedidos = 0;
};

// The salon screen on the real table services of a temporary data base, with the real view, a
// recording kitchen printer ("Cocina", the general station), the real invoicing service on a fake
// agency client, a recording ticket printer, scripted boxes and counted sounds.
class MesasControllerTest : public ComandaServiceTest {
protected:
    // Runs after all members are constructed, which is why the comanderas repository declared
    // further down can already be used here.
    MesasControllerTest() {
        Comandera c = comandera_nueva("1", "Cocina");
        c.impresora = "Impresora cocina";
        c.es_general = true;
        cocina = comanderas.guardar(c);
        // Without the commit, the station would stay invisible to other database contexts, such as
        // the one filas() opens.
        ctx->commit();
        con_mesas([](MesasConfig& m) { m.habilitado = true; });
    }

    // Builds the controller (after the test set the configuration).
    MesasController& abrir(std::optional<Usuario> usuario = std::nullopt) {
        // The configuration goes in as a shared_ptr with an empty owner: it points at the
        // fixture's config but never deletes it. On a second call the new controller is built
        // before the assignment destroys the old one, so for a moment both use the same view;
        // reset controlador first to avoid that.
        controlador = std::make_unique<MesasController>(
            vista, servicio, escritorio.productos, escritorio.formas, &facturacion, &ticketera,
            std::shared_ptr<AppConfig>(std::shared_ptr<AppConfig>(), &config), usuario.value_or(admin), escritorio.motor, motor,
            clientes,
            ExtrasMesasController{.revision = [this] { return cambios_mesas::revision(base.ruta()); },
                                  .hay_dialogo_modal = [this] { return modal; },
                                  .sonidos = &sonidos,
                                  .reloj = &reloj,
                                  .zona = &zona});
        // Connected after construction, so a signal emitted inside the constructor would not be
        // counted. The connection ends with the controller.
        QObject::connect(controlador.get(), &MesasController::comanda_cobrada, [this] { ++cobradas; });
        // Covers a register opened before the controller exists; abrir_caja() covers the opposite
        // order.
        if (caja) controlador->set_caja(caja);
        // Stands in for the waiter chooser. It appends the offered names to listados and answers
        // with mozo_elegido as it is at the time of the call, so a test may change the answer
        // after abrir().
        controlador->elegir_mozo = [this](const std::vector<Mozo>& mozos) -> std::optional<int64_t> {
            for (const Mozo& m : mozos) listados.push_back(m.nombre);
            return mozo_elegido;
        };
        return *controlador;
    }

    // A card's detail line of the map; "libre" for a free table.
    QString detalle(int numero) const {
        // A table whose card is not visible gives "sin tarjeta", which keeps it distinct from a
        // free table, whose card has no detail label.
        for (_TarjetaMesa* t : vista.pagina_salon()->tarjetas_visibles())
            if (t->numero() == numero) return t->etiqueta_detalle() ? t->etiqueta_detalle()->text() : "libre";
        return "sin tarjeta";
    }
    QString titulo() const { return vista.pagina_comanda()->etiqueta_titulo()->text(); }

    // One string per printed ticket, oldest first, as in "pedido: Café 2" or "anulacion: Café 1".
    // Tickets pile up until the test tells the printer to forget them.
    std::vector<std::string> impresas() const {
        std::vector<std::string> r;
        for (const auto& i : impresora.impresiones()) {
            std::string t = std::string(to_string(i.comanda.tipo)) + ":";
            for (const ComandaDetalle& d : i.comanda.items) t += " " + d.producto_nombre + " " + texto_cantidad(d.cantidad);
            r.push_back(t);
        }
        return r;
    }

    // The boxes shown, "titulo|texto" each.
    std::vector<std::string> cajas() const {
        std::vector<std::string> r;
        for (const auto& m : guion.mostrados) r.push_back((m.titulo + "|" + m.texto).toStdString());
        return r;
    }

    // ---- charging

    // Opens a register with $ 1000 and announces it to the controller.
    Caja abrir_caja() {
        // Kept in the fixture as well, so that a controller built later by abrir() receives the
        // same register.
        caja = escritorio.caja.abrir_caja(Dinero("1000"), admin);
        if (controlador) controlador->set_caja(caja);
        return *caja;
    }
    int64_t forma(const std::string& nombre) const {
        auto s = ctx->preparar("SELECT id FROM formas_pago WHERE nombre = ?");
        s.vincular(1, nombre);
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. An unknown name is reported with its text.
        EXPECT_TRUE(s.siguiente()) << nombre;
        return s.entero(0);
    }
    // Changes one configuration section, chosen by member pointer. The edit is made on a local
    // copy that then replaces the section whole, so the live one is never half changed.
    template <class Seccion, class F>
    void con(std::shared_ptr<Seccion> AppConfig::* seccion, F&& cambiar) {
        Seccion copia = config.copia(seccion);
        cambiar(copia);
        config.reemplazar(seccion, copia);
    }
    // A promotion of a percentage off everything, optionally only for the given payment methods.
    Promocion promocion(const char* nombre, int porcentaje, std::vector<int64_t> formas = {}, int prioridad = 0) {
        // The kind of discount and its scope are not set here, so they come from Promocion's
        // defaults; changing those defaults changes what this helper creates.
        Promocion p;
        p.nombre = nombre;
        p.valor_descuento = Decimal(porcentaje);
        p.prioridad = prioridad;
        p.fecha_desde = std::chrono::year{2020} / 1 / 1;
        p.fecha_hasta = std::chrono::year{2030} / 12 / 31;
        p.formas_pago_ids = std::move(formas);
        Promocion guardada = escritorio.promociones.guardar(p);
        ctx->commit();
        return guardada;
    }
    // Adds one line of the dialog: the method by name, the amount as typed.
    static void pagar(CobroDialog& d, const QString& forma, const QString& monto) {
        // findText() gives -1 for an unknown name, which clears the combo's selection instead of
        // failing here.
        d.combo_forma()->setCurrentIndex(d.combo_forma()->findText(forma));
        // setText() emits textChanged but not textEdited, so handlers tied to real typing do not
        // run.
        d.campo_monto()->setText(monto);
        d.agregar_linea();
    }
    // The sales, their lines and payments, stock, cash and account moves, promotion records and
    // audit, as committed.
    std::string registros() const {
        // Taken before and after an action, two of these texts can be compared to prove that it
        // stored nothing.
        return tablas_confirmadas(base, {"ventas", "venta_detalle", "venta_pagos", "productos", "stock_movimientos",
                                         "cajas", "movimientos_caja", "movimientos_cuenta_corriente",
                                         "venta_promociones", "facturas", "auditoria"});
    }
    std::vector<std::string> filas(const std::string& sql) const {
        // A fresh context, so writes still uncommitted in ctx do not appear.
        auto otro = base.contexto();
        auto s = otro->preparar(sql);
        // Only the first column of each row is kept, so a query that needs several must join them
        // into one, as ultima_venta() does.
        std::vector<std::string> r;
        while (s.siguiente()) r.push_back(s.texto(0));
        return r;
    }
    // The state of the table's latest order: "estado total".
    std::string ultima_venta(int mesa) const {
        // A table number is reused by successive orders, so the highest id picks the current or
        // last one. The total has two decimals: 250 reads as "250.00".
        const auto r = filas("SELECT estado || ' ' || printf('%.2f', total) FROM ventas WHERE mesa_numero = " +
                             std::to_string(mesa) + " ORDER BY id DESC LIMIT 1");
        return r.empty() ? std::string("ninguna") : r.front();
    }

    std::optional<Caja> caja;
    int cobradas = 0;  // comanda_cobrada emitted

    // Declaration order matters from here on: members are built top to bottom, and the services
    // below keep references to the repositories and fakes above them.
    SqlComanderaRepository comanderas{*ctx};
    SqlRubroRepository rubros{*ctx};
    SqlAuditoriaRepository auditoria_motor{*ctx};
    SqlComandaRepository comandas_motor{*ctx};
    ComanderaGrabadora impresora;
    // Shares the unit of work, table lock and clock with the rest of the fixture, so kitchen
    // orders and table changes join the same transactions.
    MotorComandasService motor{DependenciasMotorComandas{.comanda_repo = comandas_motor,
                                                         .comandera_repo = comanderas,
                                                         .venta_repo = escritorio.ventas,
                                                         .rubro_repo = rubros,
                                                         .mozo_repo = escritorio.mozos,
                                                         .impresora_comandera = impresora,
                                                         .auditoria_repo = auditoria_motor,
                                                         .unit_of_work = escritorio.uow,
                                                         .bloqueo_mesas = escritorio.bloqueo,
                                                         .reloj = &reloj}};
    ClienteService clientes{escritorio.clientes, escritorio.uow, nullptr, escritorio.autorizador};
    SqlFacturaRepository facturas{*ctx};
    ArcaQueFalla arca;
    ImpresoraGrabadora ticketera;
    // Uses the same ticketera that abrir() hands to the controller, so invoices and tickets end up
    // in one recording.
    FacturacionService facturacion{DependenciasFacturacionService{.factura_repo = facturas,
                                                                  .arca_client = arca,
                                                                  .impresora = ticketera,
                                                                  .unit_of_work = escritorio.uow,
                                                                  .cliente_repo = escritorio.clientes,
                                                                  .forma_pago_repo = escritorio.formas,
                                                                  .usuario_repo = escritorio.usuarios,
                                                                  .autorizador = escritorio.autorizador}};
    Comandera cocina;
    MensajesGuionadosInstalados instalados;
    // A reference into instalados, which therefore has to be declared first.
    MensajesGuionados& guion = instalados.guion;
    SonidosContados sonidos;
    MesasView vista;
    // Returned by the hay_dialogo_modal callback at each call; set it to true to imitate an open
    // dialog.
    bool modal = false;
    // Empty means that the user cancels the chooser.
    std::optional<int64_t> mozo_elegido;
    std::vector<std::string> listados;
    // Declared last so that it is destroyed first, while the view and the services it uses are
    // still alive.
    std::unique_ptr<MesasController> controlador;
};

}  // namespace varnel::pruebas
