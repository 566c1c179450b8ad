/*
 * Keeps this terminal's stock in step with a depot balance shared through the cloud. A cycle of
 * sincronizar joins the depot if needed, uploads local movements, downloads those of other
 * terminals and, when due, reconciles against the full balance. Progress is kept as numeric
 * checkpoints in the store, committed together with the stock changes they describe, so a broken
 * cycle resumes from the last commit. leer_estado reads the same checkpoints to report the status.
 */
#include "services/stock_compartido_sync.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "domain/exceptions/errores.h"
#include "domain/sync/miembros_json.h"
#include "domain/value_objects/cantidad.h"

namespace varnel {

namespace {

using Json = ISyncClient::Json;
namespace mj = miembros_json;
using namespace std::chrono;

// Checkpoint keys in the store. MOV holds the last local movement id uploaded and REMOTO the last
// cloud sequence applied. DEPOSITO and BASE together record which depot and which starting balance
// were joined, with 0 for none. A nonzero RESTAURADA makes even the base terminal adopt the
// cloud's balance.
constexpr const char* MOV = "stock_mov";
constexpr const char* REMOTO = "stock_remoto";
constexpr const char* DEPOSITO = "stock_deposito";
constexpr const char* BASE = "stock_base";
constexpr const char* OK_EN = "stock_ok_en";
constexpr const char* CONCILIADO_EN = "stock_conciliado_en";
constexpr const char* CORREGIDOS = "stock_corregidos";
constexpr const char* RESTAURADA = "stock_restaurada";

constexpr int64_t CONCILIAR_CADA = 3600;      // seconds between reconciliations
constexpr int64_t HUECO_QUE_CONCILIA = 1800;  // a longer gap since the last exchange reconciles
constexpr int64_t ATRASO = 600;               // the status is late past this many seconds

const std::string SALDO = "el saldo del depósito";
const std::string PAGINA = "una página de movimientos de stock";

std::string nombre_deposito(const TerminalConfig& t) {
    return t.deposito_nombre.empty() ? std::to_string(t.deposito_id.value_or(0)) : t.deposito_nombre;
}

// The depot's balance as the cloud answered it.
struct SaldoDeposito {
    int64_t secuencia = 0;
    std::vector<std::pair<std::string, Decimal>> productos;
};

// The sequence tells up to which movement the quantities count, so downloads can continue right
// after it.
SaldoDeposito leer_saldo(const Json& respuesta) {
    SaldoDeposito saldo;
    saldo.secuencia = mj::entero(respuesta, "secuencia", SALDO);
    for (const Json& p : mj::lista(respuesta, "productos", SALDO))
        saldo.productos.emplace_back(mj::texto(p, "codigo_interno", SALDO), mj::decimal(p, "cantidad", SALDO));
    return saldo;
}

Json numero(const Decimal& d) { return d.es_cero() ? Json(0.0) : Json(d.a_real()); }

// A code without an entry has nothing waiting to be uploaded, so its delta is zero.
Decimal delta_de(const CantidadesPorCodigo& deltas, const std::string& codigo) {
    const auto it = deltas.find(codigo);
    return it == deltas.end() ? Decimal(0) : it->second;
}

}  // namespace

// A batch limit below 1 is raised to 1, so a batch can always carry a movement and the loops can
// advance.
StockCompartidoSync::StockCompartidoSync(DependenciasStockCompartido dependencias)
    : d_(dependencias), tope_(std::max(1, dependencias.tope_lote)) {}

// Whole seconds since the epoch, the unit of OK_EN and CONCILIADO_EN. Without an injected clock it
// uses the system one.
int64_t StockCompartidoSync::ahora_segundos() const {
    static const RelojSistema sistema;
    const IReloj& reloj = d_.reloj ? *d_.reloj : sistema;
    return floor<seconds>(reloj.ahora_utc()).time_since_epoch().count();
}

// Returns false only when the cloud is unavailable; the next call then resumes from the committed
// checkpoints. A terminal with nothing to share returns true. Any other error is rethrown after
// the rollback.
bool StockCompartidoSync::sincronizar(const std::string& token) {
    // One copy serves the whole cycle, so a change of configuration halfway cannot mix two depots.
    const TerminalConfig terminal = d_.config.copia(&AppConfig::terminal);
    try {
        if (!terminal.stock_compartido || !terminal.deposito_id || !terminal.punto_venta_asignado) {
            // Clearing the join makes the terminal join afresh if sharing is turned on again
            // later.
            olvidar_union();
            return true;
        }
        try {
            if (!terminal.secuencia_base) {
                // The depot has no starting balance yet: only its base terminal gives one.
                if (terminal.es_terminal_base) subir_saldo_inicial(token, terminal);
                return true;
            }
            // BASE is stored one higher than the sequence because 0 means not joined: a base
            // sequence of 0 is stored as 1. A different depot or a new starting balance fails this
            // test and leads to a new join, which has to come first because it sets where uploads
            // and downloads begin.
            if (d_.store.leer_checkpoint(DEPOSITO) != *terminal.deposito_id ||
                d_.store.leer_checkpoint(BASE) != *terminal.secuencia_base + 1) {
                unir(token, terminal);
            }
            subir(token, terminal);
            bajar(token);

            const int64_t ahora = ahora_segundos();
            // Read before it is overwritten, since the gap since the last exchange is needed
            // below. After 2000 seconds of silence the terminal reconciles even if the hour is not
            // up; with no earlier exchange, only CONCILIADO_EN decides.
            const int64_t anterior = d_.store.leer_checkpoint(OK_EN);
            d_.store.avanzar_checkpoint(OK_EN, ahora);
            // Committed before reconciling, so a failure there does not undo the record of a
            // completed exchange.
            d_.unit_of_work.commit();
            if (ahora - d_.store.leer_checkpoint(CONCILIADO_EN) >= CONCILIAR_CADA ||
                (anterior != 0 && ahora - anterior > HUECO_QUE_CONCILIA)) {
                conciliar(token);
            }
        } catch (const SyncNoDisponibleError& e) {
            d_.unit_of_work.rollback();
            spdlog::warn("Stock compartido pendiente: {}", e.what());
            return false;
        }

        // Reached only after an exchange that did not fail, so movements that were left pending
        // get another try with the latest downloads in place.
        if (const int64_t aplicados = d_.store.aplicar_pendientes(); aplicados > 0) {
            d_.unit_of_work.commit();
            spdlog::info("Stock compartido: {} movimiento(s) pendiente(s) aplicados", aplicados);
        }
        return true;
    } catch (...) {
        d_.unit_of_work.rollback();
        throw;
    }
}

void StockCompartidoSync::olvidar_union() {
    // Without this return, a terminal that shares no stock would write and commit on every cycle.
    if (d_.store.leer_checkpoint(DEPOSITO) == 0 && d_.store.leer_checkpoint(BASE) == 0) return;
    d_.store.avanzar_checkpoint(DEPOSITO, 0);
    d_.store.avanzar_checkpoint(BASE, 0);
    d_.unit_of_work.commit();
}

// Uploads this terminal's stock as the depot's starting balance. It does not join: that happens in
// a later cycle, once the configuration carries secuencia_base.
void StockCompartidoSync::subir_saldo_inicial(const std::string& token, const TerminalConfig& terminal) {
    // The highest movement id and the stock in one snapshot: what the balance holds is never
    // uploaded again as a movement, and nothing made meanwhile is left out of both.
    const SaldoLocal saldo = d_.store.saldo_local();
    Json productos = Json::array();
    for (const auto& [codigo, cantidad] : saldo.stock)
        productos.push_back(Json{{"codigo_interno", codigo}, {"cantidad", numero(cantidad)}});
    const Json cuerpo = {{"deposito_id", *terminal.deposito_id},
                         {"punto_venta", *terminal.punto_venta_asignado},
                         {"productos", std::move(productos)}};
    const ResultadoSync r = d_.cliente.enviar_saldo_inicial_stock(token, cuerpo);
    // Nothing received with products sent: the cloud already held this depot's balance.
    if (r.recibidos == 0 && !saldo.stock.empty()) return;
    // Only moved once the balance has been sent. If the snapshot ended at movement 40, a sale
    // stored as 41 during the upload stays pending and goes up later through subir. Clearing
    // RESTAURADA lets the base terminal keep such movements when it joins.
    d_.store.avanzar_checkpoint(MOV, saldo.ultimo_id);
    d_.store.avanzar_checkpoint(RESTAURADA, 0);
    d_.unit_of_work.commit();
    spdlog::info("Stock compartido: saldo inicial subido ({} productos)", saldo.stock.size());
}

void StockCompartidoSync::unir(const std::string& token, const TerminalConfig& terminal) {
    // A terminal that adopts the depot's balance leaves its movements so far out of the upload.
    // Their id is taken before the balance is asked for, so what is sold meanwhile still counts
    // as made here after the balance.
    const bool adopta = !terminal.es_terminal_base || d_.store.leer_checkpoint(RESTAURADA) != 0;
    const int64_t hasta_aca = adopta ? d_.store.ultimo_id_local() : 0;
    // The network call is made before the write transaction opens, so local sales are not held up
    // while the cloud answers.
    const SaldoDeposito saldo = leer_saldo(d_.cliente.obtener_saldo_stock(token));

    // Deltas, stock and corrections in one write transaction: no sale slips in between.
    d_.store.iniciar_escritura();
    if (adopta) {
        d_.store.avanzar_checkpoint(MOV, hasta_aca);
        d_.store.avanzar_checkpoint(RESTAURADA, 0);
    }
    // Read after MOV has moved, so for an adopting terminal only movements made after hasta_aca
    // count as pending.
    const CantidadesPorCodigo pendientes = d_.store.deltas_locales_pendientes(d_.store.leer_checkpoint(MOV));
    const CantidadesPorCodigo local = d_.store.stock_por_codigo();
    int64_t ausentes = 0;
    for (const auto& [codigo, cantidad] : saldo.productos) {
        const auto aca = local.find(codigo);
        // Products unknown here are counted for the log and not created. Local products missing
        // from the balance keep their stock.
        if (aca == local.end()) {
            ++ausentes;
            continue;
        }
        // The balance lacks what was not uploaded yet, so it is added: 10 in the cloud and a
        // pending -2 give a target of 8, and a local 7 is taken to 8.
        const Decimal objetivo = cantidad + delta_de(pendientes, codigo);
        if (aca->second != objetivo) d_.store.llevar_a(codigo, objetivo, "Alta en depósito compartido");
    }
    // Downloads start after the balance's sequence, because earlier movements are already inside
    // its quantities. This and the join marks are committed with the stock, so the join is either
    // complete or repeated.
    d_.store.avanzar_checkpoint(REMOTO, saldo.secuencia);
    d_.store.avanzar_checkpoint(DEPOSITO, *terminal.deposito_id);
    d_.store.avanzar_checkpoint(BASE, *terminal.secuencia_base + 1);
    d_.unit_of_work.commit();
    spdlog::info("Stock compartido: terminal sumada al depósito {} ({} productos del saldo no existen acá)",
                 nombre_deposito(terminal), ausentes);
}

void StockCompartidoSync::subir(const std::string& token, const TerminalConfig& terminal) {
    for (;;) {
        std::vector<Json> lote = d_.store.movimientos_locales_pendientes(d_.store.leer_checkpoint(MOV), tope_);
        if (lote.empty()) return;
        d_.unit_of_work.commit();  // UUIDs just given are stored before they travel
        // The size and the last id are taken here because the batch is moved into the request body
        // below.
        const std::size_t n = lote.size();
        const int64_t ultimo = lote.back().at("id_local").get<int64_t>();
        const Json cuerpo = {{"deposito_id", *terminal.deposito_id},
                             {"punto_venta", *terminal.punto_venta_asignado},
                             {"movimientos", std::move(lote)}};
        d_.cliente.enviar_movimientos_stock(token, cuerpo);
        // Advanced only after the send returns. If the cycle breaks before this commit, the same
        // batch goes out again with the UUIDs already stored.
        d_.store.avanzar_checkpoint(MOV, ultimo);
        d_.unit_of_work.commit();
        // A short batch means nothing is left: with a limit of 100, 250 movements go as 100, 100
        // and 50 without a further read. Exactly 200 need one more read, which comes back empty.
        if (static_cast<int64_t>(n) < tope_) return;
    }
}

// Downloads page by page from the stored cursor. Each page's movements and its new cursor share a
// commit, so an interruption neither skips a page nor applies one twice.
void StockCompartidoSync::bajar(const std::string& token) {
    for (;;) {
        const int64_t cursor = d_.store.leer_checkpoint(REMOTO);
        const Json pagina = d_.cliente.bajar_movimientos_stock(token, cursor, tope_);
        const Json& movimientos = mj::lista(pagina, "movimientos", PAGINA);
        const int64_t hasta = mj::entero(pagina, "hasta", PAGINA);
        const bool hay_mas = mj::bandera(pagina, "hay_mas", PAGINA);
        for (const Json& m : movimientos) d_.store.aplicar_remoto(m);
        // The cursor only moves forward; a page that ends at or before it leaves it alone.
        if (hasta > cursor) d_.store.avanzar_checkpoint(REMOTO, hasta);
        d_.unit_of_work.commit();
        if (!movimientos.empty()) spdlog::info("Stock compartido: {} movimiento(s) de otras cajas", movimientos.size());
        if (!hay_mas) return;
        // More pages announced from the same place would be asked for forever.
        if (hasta <= cursor)
            throw SyncNoDisponibleError("El portal anunció más movimientos de stock sin avanzar desde la secuencia " +
                                        std::to_string(cursor) + ".");
    }
}

// Compares local stock with the cloud's full balance and corrects what differs. The comparison
// makes sense only when both stand at the same sequence, so it first catches up and gives up if
// they still do not match.
void StockCompartidoSync::conciliar(const std::string& token) {
    const SaldoDeposito saldo = leer_saldo(d_.cliente.obtener_saldo_stock(token));
    if (d_.store.leer_checkpoint(REMOTO) < saldo.secuencia) bajar(token);
    // Another terminal's movement came in between: the next cycle tries again.
    if (d_.store.leer_checkpoint(REMOTO) != saldo.secuencia) return;

    d_.store.iniciar_escritura();
    // Marked in the same transaction as the corrections, and also when nothing differs. A
    // reconciliation abandoned above leaves the old time in place.
    d_.store.avanzar_checkpoint(CONCILIADO_EN, ahora_segundos());
    const CantidadesPorCodigo pendientes = d_.store.deltas_locales_pendientes(d_.store.leer_checkpoint(MOV));
    const CantidadesPorCodigo local = d_.store.stock_por_codigo();
    std::vector<std::string> notas;
    for (const auto& [codigo, cantidad] : saldo.productos) {
        const auto aca = local.find(codigo);
        if (aca == local.end()) continue;
        // Sales not yet uploaded must be counted or the correction would undo them: 20 in the
        // cloud with a pending -3 expects 17 here.
        const Decimal esperado = cantidad + delta_de(pendientes, codigo);
        if (aca->second == esperado) continue;
        d_.store.llevar_a(codigo, esperado, "Conciliación con el depósito");
        notas.push_back(codigo + ": " + texto_cantidad(aca->second) + " → " + texto_cantidad(esperado));
    }
    // Replaces the previous count, so a run without corrections sets it back to 0.
    d_.store.avanzar_checkpoint(CORREGIDOS, static_cast<int64_t>(notas.size()));
    d_.unit_of_work.commit();
    if (!notas.empty()) {
        std::string juntas;
        for (const auto& n : notas) juntas += (juntas.empty() ? "" : "; ") + n;
        spdlog::warn("Stock compartido: la conciliación corrigió {} producto(s): {}", notas.size(), juntas);
    }
}

// Returns nullopt when the terminal shares no stock or has no depot; otherwise it builds the
// status from stored values without contacting the cloud.
std::optional<EstadoStockCompartido> leer_estado(IStockCompartidoStore& store, const AppConfig& config,
                                                 const IZonaHoraria& zona, InstanteUtc ahora) {
    const TerminalConfig terminal = config.copia(&AppConfig::terminal);
    if (!terminal.stock_compartido || !terminal.deposito_id) return std::nullopt;
    const auto cp = store.leer_checkpoints({OK_EN, CONCILIADO_EN, DEPOSITO, BASE, CORREGIDOS});
    const auto local = [&](int64_t segundos) -> std::optional<FechaHoraLocal> {
        // Zero means it has not happened yet and must not be shown as a date in 1970.
        if (segundos == 0) return std::nullopt;
        return zona.a_local(InstanteUtc(seconds(segundos)));
    };
    EstadoStockCompartido estado;
    estado.deposito = nombre_deposito(terminal);
    // The same condition that lets sincronizar skip unir, so the status shows a terminal as joined
    // only if the next cycle would not join again.
    estado.unida = terminal.secuencia_base && cp.at(DEPOSITO) == *terminal.deposito_id &&
                   cp.at(BASE) == *terminal.secuencia_base + 1;
    const int64_t ok_en = cp.at(OK_EN);
    estado.actualizado_en = local(ok_en);
    // A terminal without any completed exchange counts as late. Otherwise 600 seconds is still on
    // time and 601 is late.
    estado.atrasado = ok_en == 0 || floor<seconds>(ahora).time_since_epoch().count() - ok_en > ATRASO;
    estado.pendientes = static_cast<int>(store.contar_pendientes());
    estado.corregidos = static_cast<int>(cp.at(CORREGIDOS));
    estado.conciliado_en = local(cp.at(CONCILIADO_EN));
    return estado;
}

}  // namespace varnel
