/*
 * Runs this terminal's exchange with the cloud service: settings come down, then company,
 * catalogue, cash registers, transfers and shared stock are exchanged, and finally sales,
 * purchases and cash movements go up in batches. Checkpoints in the store remember what the cloud
 * has accepted and move only after a successful call, so failed work is repeated in the next
 * cycle. An unreachable cloud is logged and counted in fallos_, and the following steps still run;
 * other errors, unless a step handles them, end the cycle after a rollback.
 */
#include "services/sync_service.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/sync/miembros_json.h"
#include "services/stock_compartido_sync.h"

namespace varnel {

namespace {

using Json = ISyncClient::Json;

// These texts are also the keys of the stored checkpoints and pending marks, so changing one would
// detach it from the progress already saved.
constexpr const char* VENTAS = "ventas";
constexpr const char* COMPRAS = "compras";
constexpr const char* CAJA = "movimientos_caja";
constexpr const char* CATALOGO = "catalogo";
constexpr const char* CAJAS = "cajas";
// Each name is a switch for a one-time re-upload of recent sales; it counts as done once its
// checkpoint is no longer 0.
constexpr std::array<const char*, 2> REMARCAS = {"ventas_resync_comandas", "ventas_resync_pagos"};
constexpr int DIAS_REMARCA = 90;

const std::string CONFIG_TERMINAL = "la configuración de la terminal";

std::string recortar(const std::string& texto) {
    const auto inicio = texto.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos) return {};
    // The length is last minus first plus one: in "  ab " the kept text runs from 2 to 3, so 2
    // characters.
    return texto.substr(inicio, texto.find_last_not_of(" \t\r\n") - inicio + 1);
}

bool en_blanco(const std::string& texto) { return recortar(texto).empty(); }

// A text member of the cloud's answer, trimmed; "" when missing, null or not a text.
std::string texto_de(const Json& objeto, const char* nombre) {
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || !it->is_string()) return {};
    return recortar(it->get<std::string>());
}

// An integer member; none when missing or null. Another kind is an answer not understood.
std::optional<int64_t> entero_opcional(const Json& objeto, const char* nombre) {
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) return std::nullopt;
    // A wrong kind is reported instead of read as missing, since a missing number has a meaning of
    // its own to configuracion_terminal.
    if (!it->is_number_integer()) miembros_json::invalida(CONFIG_TERMINAL, std::string("`") + nombre + "` no es un entero");
    return it->get<int64_t>();
}

// The truth of a member: a true flag or a number other than 0.
bool verdad_de(const Json& objeto, const char* nombre) {
    const auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    // Texts, lists and objects count as true when they are not empty, whatever they contain.
    if (it->is_string()) return !it->get<std::string>().empty();
    return !it->empty();
}

// Matches the portal's labels exactly, including case. An unknown label gives none, so the caller
// keeps the current setting instead of storing a code it does not know.
std::optional<std::string> codigo_condicion_iva(const std::string& etiqueta) {
    if (etiqueta == "Responsable Inscripto") return "responsable_inscripto";
    if (etiqueta == "Monotributo") return "monotributista";
    if (etiqueta == "Exento") return "exento";
    if (etiqueta == "Consumidor Final") return "consumidor_final";
    return std::nullopt;
}

std::string unir(const std::vector<std::string>& partes, const char* separador) {
    std::string texto;
    for (const auto& p : partes) {
        if (!texto.empty()) texto += separador;
        texto += p;
    }
    return texto;
}

// A quantity as a JSON number of the value stored.
Json numero(const std::optional<Decimal>& d) {
    // A missing quantity is sent as 0.0, so the member is a number in every case and never null.
    if (!d || d->es_cero()) return Json(0.0);
    return Json(d->a_real());
}

}  // namespace

SyncService::SyncService(DependenciasSync dependencias) : d_(std::move(dependencias)) {}

SyncConfig SyncService::sync() const {
    // The copy is made under the settings lock, so a cycle does not read a section while it is
    // being saved.
    std::lock_guard lock(mutex_config());
    return d_.sync;
}

TerminalConfig SyncService::terminal() const {
    // Without a shared configuration the result is a blank terminal with no depot, which makes the
    // depot steps skip themselves.
    return d_.config ? d_.config->copia(&AppConfig::terminal) : TerminalConfig{};
}

EmpresaConfig SyncService::empresa_identidad() const {
    // The shared configuration wins over the company data handed in at construction, which serves
    // only when there is none.
    if (d_.config) return d_.config->copia(&AppConfig::empresa);
    return d_.empresa.value_or(EmpresaConfig{});
}

// None means no cycle ran (sync disabled or no session token), false that at least one step
// failed, and true that they all went through.
std::optional<bool> SyncService::sincronizar_todo() {
    const SyncConfig ajustes = sync();
    if (!ajustes.habilitado) return std::nullopt;
    const auto token = d_.cuenta.token_actual();
    if (!token || token->empty()) return std::nullopt;
    fallos_ = 0;
    // A limit of 0 or less in the settings becomes 1, so that batches still make progress.
    const int64_t tope = std::max(1, ajustes.tope_lote);
    try {
        // Comes first because the later steps read the depot and point of sale that this may have
        // just changed.
        if (d_.config) configuracion_terminal(*token);
        if (d_.empresa) empresa(*token);
        catalogo(*token);
        cajas(*token);
        transferencias(*token);
        if (d_.config) stock_compartido(*token);
        // Must precede the sales batch so that the marks it sets can already be used in this
        // cycle.
        remarcar_recientes();
        lote_ventas(*token, tope);
        lote_compras(*token, tope);
        lote_caja(*token, tope);
    } catch (...) {
        // Drops only what the interrupted step had not committed; the steps before it keep their
        // own commits.
        d_.unit_of_work.rollback();
        throw;
    }
    return fallos_ == 0;
}

// A short cycle with only the shared-stock exchange. It returns none when there is nothing to run,
// which includes a terminal that does not share stock.
std::optional<bool> SyncService::sincronizar_stock() {
    if (!sync().habilitado) return std::nullopt;
    const auto token = d_.cuenta.token_actual();
    if (!token || token->empty() || !d_.config || !d_.stock_compartido) return std::nullopt;
    if (!terminal().stock_compartido) return std::nullopt;
    fallos_ = 0;
    try {
        stock_compartido(*token);
    } catch (...) {
        d_.unit_of_work.rollback();
        throw;
    }
    return fallos_ == 0;
}

void SyncService::configuracion_terminal(const std::string& token) {
    std::optional<Json> respuesta;
    try {
        respuesta = d_.cliente.obtener_config_terminal(token);
    } catch (const SyncNoDisponibleError& e) {
        ++fallos_;
        spdlog::warn("No se pudo bajar la config de la terminal: {}", e.what());
        return;
    }
    // An empty answer leaves the settings as they are. An empty list also passes quietly here,
    // while a non-empty one is refused below as not being an object.
    if (!respuesta || respuesta->is_null() || respuesta->empty()) return;
    const Json& r = *respuesta;
    if (!r.is_object()) miembros_json::invalida(CONFIG_TERMINAL, "no es un objeto JSON");

    // The worker's change of the shared configuration and the rewrite of its file, under the same
    // lock as every save of the settings.
    auto lock = AppConfig::bloquear();
    AppConfig& config = *d_.config;
    // The old sections are held so that both can be put back if the file cannot be written; edits
    // are made on a copy.
    const std::shared_ptr<EmpresaConfig> empresa_antes = config.empresa;
    const std::shared_ptr<TerminalConfig> terminal_antes = config.terminal;
    EmpresaConfig empresa = *empresa_antes;
    bool empresa_cambio = false;
    if (const auto it = r.find("empresa"); it != r.end() && it->is_object() && !it->empty())
        empresa_cambio = completar_empresa(*it, empresa);

    // Without this, a failed save would leave the running program with settings that its file does
    // not have.
    auto guardar = [&] {
        try {
            guardar_config();
        } catch (...) {
            config.empresa = empresa_antes;
            config.terminal = terminal_antes;
            throw;
        }
    };

    const std::optional<int64_t> punto_venta = entero_opcional(r, "punto_venta");
    // Stays blank when no point of sale comes, and the condition below then ignores it, so such an
    // answer does not wipe an earlier assignment.
    TerminalConfig nuevo;
    if (punto_venta && *punto_venta != 0) {
        nuevo.punto_venta_asignado = *punto_venta;
        nuevo.deposito_id = entero_opcional(r, "deposito_id");
        if (const auto it = r.find("deposito_nombre"); it != r.end() && it->is_string())
            nuevo.deposito_nombre = it->get<std::string>();
        nuevo.stock_compartido = verdad_de(r, "stock_compartido");
        nuevo.es_terminal_base = verdad_de(r, "es_terminal_base");
        nuevo.secuencia_base = entero_opcional(r, "secuencia_base");
    }
    // With no assignment, or the same one as before, only completed company data is a reason to
    // rewrite the file.
    if (!punto_venta || *punto_venta == 0 || nuevo == *terminal_antes) {
        if (empresa_cambio) {
            config.reemplazar(&AppConfig::empresa, std::move(empresa));
            guardar();
        }
        return;
    }
    // The default point of sale follows the assigned one. It is set on the company copy before
    // that copy is installed, so both sections are saved in agreement.
    empresa.punto_venta_default = static_cast<int>(*punto_venta);
    if (d_.empresa) d_.empresa->punto_venta_default = empresa.punto_venta_default;
    config.reemplazar(&AppConfig::terminal, nuevo);
    config.reemplazar(&AppConfig::empresa, std::move(empresa));
    guardar();
    spdlog::info("Config de terminal actualizada desde el portal: punto de venta {}, depósito {}", *punto_venta,
                 nuevo.deposito_nombre.empty()
                     ? (nuevo.deposito_id ? std::to_string(*nuevo.deposito_id) : std::string("ninguno"))
                     : nuevo.deposito_nombre);
}

// Fills gaps in the local company data and returns whether anything changed. Values already
// entered on this terminal are kept, apart from the two defaulted fields of a new installation.
bool SyncService::completar_empresa(const Json& nube, EmpresaConfig& live) {
    // Must be decided before the fields are filled: once the trade name or address is taken from
    // the portal, the installation would no longer look new.
    const bool nueva = en_blanco(live.nombre_fantasia) && en_blanco(live.domicilio);
    std::vector<std::string> campos;
    // Takes one field unless the portal has no value, the local one is filled and protected, or
    // both are equal. Accepted values go to the copy and to the service's own company data alike.
    auto tomar = [&](const char* nombre, std::string EmpresaConfig::*campo, bool solo_si_vacio) {
        const std::string valor = texto_de(nube, nombre);
        if (valor.empty()) return;
        if (solo_si_vacio && !en_blanco(live.*campo)) return;
        if (valor == live.*campo) return;
        live.*campo = valor;
        if (d_.empresa) (*d_.empresa).*campo = valor;
        campos.emplace_back(nombre);
    };
    tomar("razon_social", &EmpresaConfig::razon_social, true);
    tomar("nombre_fantasia", &EmpresaConfig::nombre_fantasia, true);
    tomar("cuit", &EmpresaConfig::cuit, true);
    tomar("domicilio", &EmpresaConfig::domicilio, true);
    tomar("inicio_actividades", &EmpresaConfig::inicio_actividades, true);
    tomar("ingresos_brutos", &EmpresaConfig::ingresos_brutos, true);
    tomar("provincia", &EmpresaConfig::provincia, true);
    tomar("localidad", &EmpresaConfig::localidad, true);
    if (nueva) {
        // These two have defaults, so they cannot be told blank: only a new installation takes them.
        tomar("pais", &EmpresaConfig::pais, false);
        if (const auto codigo = codigo_condicion_iva(texto_de(nube, "condicion_iva"));
            codigo && *codigo != live.condicion_iva) {
            // The portal's label is stored as its code: "Monotributo", for instance, becomes
            // "monotributista".
            live.condicion_iva = *codigo;
            if (d_.empresa) d_.empresa->condicion_iva = *codigo;
            campos.emplace_back("condicion_iva");
        }
    }
    if (campos.empty()) return false;
    spdlog::info("Datos de empresa completados desde el portal: {}", unir(campos, ", "));
    return true;
}

void SyncService::guardar_config() {
    if (d_.archivos) d_.archivos->guardar_config(d_.config_path, *d_.config);
}

void SyncService::empresa(const std::string& token) {
    try {
        d_.store.sincronizar_empresa(d_.cliente, token, *d_.empresa, d_.destino);
    } catch (const SyncNoDisponibleError& e) {
        // Discards what the store may have written before the call failed; otherwise the commit of
        // a later step would save it.
        d_.unit_of_work.rollback();
        ++fallos_;
        spdlog::warn("Sync de empresa pendiente: {}", e.what());
    }
}

void SyncService::catalogo(const std::string& token) {
    const TerminalConfig t = terminal();
    const EmpresaConfig e = empresa_identidad();
    // The checkpoint holds a signature of the last catalogue accepted, not a row id, so an
    // unchanged catalogue costs no upload.
    if (d_.store.firma_catalogo(t, e) == d_.store.leer_checkpoint(CATALOGO)) return;
    const Json cuerpo = d_.store.cuerpo_catalogo(t, e);
    ResultadoSync r;
    try {
        r = d_.cliente.enviar_catalogo(token, cuerpo);
    } catch (const SyncNoDisponibleError& e) {
        ++fallos_;
        spdlog::warn("Sync de catálogo pendiente: {}", e.what());
        return;
    }
    // What was pushed, which may be newer than what the signature above read.
    d_.store.avanzar_checkpoint(CATALOGO, d_.store.firma(cuerpo));
    d_.unit_of_work.commit();
    spdlog::info("Sync de catálogo: {} registros", r.recibidos);
}

void SyncService::cajas(const std::string& token) {
    const TerminalConfig t = terminal();
    // The registers are reported per depot, so a terminal without one sends nothing.
    if (!t.deposito_id) return;
    const Json cuerpo = d_.store.cuerpo_cajas(t, empresa_identidad());
    const int64_t firma = d_.store.firma(cuerpo);
    if (firma == d_.store.leer_checkpoint(CAJAS)) return;
    ResultadoSync r;
    try {
        r = d_.cliente.enviar_cajas(token, cuerpo);
    } catch (const SyncNoDisponibleError& e) {
        ++fallos_;
        spdlog::warn("Sync de cajas pendiente: {}", e.what());
        return;
    } catch (const SyncNoImplementadoError& e) {
        // A service that does not offer this call counts as a failed step. Let through, the error
        // would end the cycle before sales and purchases are uploaded.
        ++fallos_;
        spdlog::warn("Sync de cajas pendiente: {}", e.what());
        return;
    }
    d_.store.avanzar_checkpoint(CAJAS, firma);
    d_.unit_of_work.commit();
    spdlog::info("Sync de cajas: {} registros", r.recibidos);
}

// Works in two passes: first it reports the steps confirmed here, then it brings the portal's
// list. Each report is committed alone, so a failure on one transfer does not undo or block the
// others.
void SyncService::transferencias(const std::string& token) {
    if (!d_.transferencias) return;
    ITransferenciasStore& store = *d_.transferencias;

    for (const Transferencia& t : store.pendientes_de_reportar()) {
        const bool origen = t.rol == ROL_ORIGEN;
        std::vector<Json> items;
        for (const LineaTransferencia& i : store.items_de(t.id)) {
            Json item = Json::object();
            item["codigo_interno"] = i.codigo_interno;
            // The sending side reports what left and the receiving side what arrived, each under
            // its own member name.
            item[origen ? "cantidad" : "cantidad_recibida"] = numero(i.cantidad_confirmada);
            items.push_back(std::move(item));
        }
        try {
            if (origen) {
                d_.cliente.enviar_transferencia(token, t.portal_id, items);
            } else {
                d_.cliente.recibir_transferencia(token, t.portal_id, items);
            }
        } catch (const TransferenciaDeOtraTerminalError& e) {
            // Another terminal of the depot confirmed that step: it is not retried.
            spdlog::warn("Transferencia {}: {}", t.portal_id, e.what());
        } catch (const SyncNoDisponibleError& e) {
            ++fallos_;
            spdlog::warn("Transferencia {} sin reportar al portal: {}", t.portal_id, e.what());
            // Skips the marking below, so this transfer stays pending and is reported again in the
            // next cycle.
            continue;
        } catch (const SyncNoImplementadoError& e) {
            ++fallos_;
            spdlog::warn("Transferencia {} sin reportar al portal: {}", t.portal_id, e.what());
            continue;
        }
        // Reached after a success, and also when another terminal had already confirmed the step,
        // which settles it here too.
        store.marcar_reportada(t.id);
        d_.unit_of_work.commit();
    }

    const TerminalConfig terminal_actual = terminal();
    if (!terminal_actual.deposito_id) return;
    std::vector<Json> lista;
    try {
        lista = d_.cliente.listar_transferencias(token);
    } catch (const SyncNoDisponibleError& e) {
        ++fallos_;
        spdlog::warn("No se pudieron bajar las transferencias: {}", e.what());
        // Leaving here matters: going on with an empty list would make cancelar_ausentes treat
        // every open transfer as gone from the portal.
        return;
    }
    int64_t nuevas = 0;
    std::set<int64_t> vigentes;
    for (const Json& t : lista) {
        // Every listed id is collected, not just the new ones. If the portal lists 7 and 9 and
        // only 9 is new, 7 must still be in the set to remain open.
        vigentes.insert(miembros_json::entero(t, "id", "una transferencia"));
        if (store.registrar_desde_portal(t, terminal_actual.deposito_id)) ++nuevas;
    }
    const int64_t cerradas = store.cancelar_ausentes(vigentes);
    if (nuevas == 0 && cerradas == 0) return;
    d_.unit_of_work.commit();
    spdlog::info("Transferencias de stock: {} nueva(s), {} cerrada(s)", nuevas, cerradas);
}

// The exchange commits its own steps and reports an unreachable cloud as false, which becomes one
// failure here. Callers must check d_.config first, as it is dereferenced without a test.
void SyncService::stock_compartido(const std::string& token) {
    if (!d_.stock_compartido) return;
    StockCompartidoSync stock(
        {*d_.stock_compartido, d_.cliente, d_.unit_of_work, *d_.config, std::max(1, sync().tope_lote), d_.reloj});
    if (!stock.sincronizar(token)) ++fallos_;
}

// Queues recent sales for another upload, once per flag. Only the sales checkpoint is consulted,
// since sales beyond it will go up as new ones anyway.
void SyncService::remarcar_recientes() {
    for (const char* bandera : REMARCAS) {
        if (d_.store.leer_checkpoint(bandera) != 0) continue;
        for (const int64_t id : d_.store.ids_ventas_recientes(d_.store.leer_checkpoint(VENTAS), DIAS_REMARCA))
            d_.store.marcar_pendiente(VENTAS, id);
        // The flag is committed together with the marks, so an interruption in between repeats the
        // whole pass instead of losing part of it.
        d_.store.avanzar_checkpoint(bandera, 1);
        d_.unit_of_work.commit();
    }
}

// Uploads one batch of new rows beyond the checkpoint plus, if asked, older rows marked as
// changed. New rows have priority; the checkpoint and the marks are updated in one commit after
// the cloud accepts the batch.
template <class Leer, class Releer, class Enviar>
void SyncService::lote(const char* entidad, bool con_pendientes, int64_t tope, Leer leer, Releer releer,
                       Enviar enviar) {
    std::vector<Json> filas = leer(d_.store.leer_checkpoint(entidad), tope);
    const std::size_t altas = filas.size();
    std::vector<MarcaPendiente> marcas;
    if (con_pendientes) {
        marcas = d_.store.marcas_pendientes(entidad);
        // Marks use only the room left by new rows: with a limit of 500 and 480 new rows, 20 marks
        // go now and the rest wait. A full batch leaves room for none.
        const auto lugar = static_cast<std::size_t>(std::max<int64_t>(0, tope - static_cast<int64_t>(altas)));
        if (marcas.size() > lugar) marcas.resize(lugar);
        std::set<int64_t> en_altas;
        // A row that is both new and marked is sent once, as new. Its mark stays in marcas, so it
        // is still cleared after the upload.
        for (const Json& f : filas) en_altas.insert(f.at("id_local").get<int64_t>());
        std::vector<int64_t> ids;
        for (const MarcaPendiente& m : marcas)
            if (!en_altas.contains(m.id_local)) ids.push_back(m.id_local);
        // Re-read rows must be appended after the new ones, because the checkpoint is taken by
        // position further down.
        for (Json& f : releer(ids)) filas.push_back(std::move(f));
    }
    if (filas.empty()) {
        // Marks of rows that no longer exist: nothing to push for them.
        if (!marcas.empty()) {
            d_.store.limpiar_enviadas(entidad, marcas);
            d_.unit_of_work.commit();
        }
        return;
    }
    ResultadoSync r;
    try {
        r = enviar(filas);
    } catch (const SyncNoDisponibleError& e) {
        // Neither checkpoint nor marks have been touched, so the next cycle picks up the same
        // rows.
        ++fallos_;
        spdlog::warn("Sync de {} falló, se reintenta en el próximo ciclo: {}", entidad, e.what());
        return;
    }
    // The last new row sits at altas - 1. With new rows 11, 12 and 13 followed by re-sent row 4,
    // the checkpoint becomes 13, not 4. This relies on leer returning rows in ascending id order.
    if (altas > 0) d_.store.avanzar_checkpoint(entidad, filas[altas - 1].at("id_local").get<int64_t>());
    // An entry marked again while the batch was on its way stays for the next cycle.
    if (!marcas.empty()) d_.store.limpiar_enviadas(entidad, marcas);
    d_.unit_of_work.commit();
    spdlog::info("Sync de {}: {} recibidos, {} duplicados ({} altas, {} re-sync)", entidad, r.recibidos, r.duplicados,
                 altas, filas.size() - altas);
}

// Carries new sales and also those marked by remarcar_recientes, within the same limit.
void SyncService::lote_ventas(const std::string& token, int64_t tope) {
    lote(
        VENTAS, true, tope, [this](int64_t desde, int64_t n) { return d_.store.ventas_pendientes(desde, n); },
        [this](const std::vector<int64_t>& ids) { return d_.store.ventas_por_id_local(ids); },
        [&](const std::vector<Json>& filas) { return d_.cliente.enviar_ventas(token, filas); });
}

// Works like the sales batch, though no one-time pass marks purchases here.
void SyncService::lote_compras(const std::string& token, int64_t tope) {
    lote(
        COMPRAS, true, tope, [this](int64_t desde, int64_t n) { return d_.store.compras_pendientes(desde, n); },
        [this](const std::vector<int64_t>& ids) { return d_.store.compras_por_id_local(ids); },
        [&](const std::vector<Json>& filas) { return d_.cliente.enviar_compras(token, filas); });
}

// Only new rows are sent: with marks turned off the re-reading function is not called, and the
// empty one merely completes the arguments.
void SyncService::lote_caja(const std::string& token, int64_t tope) {
    lote(
        CAJA, false, tope, [this](int64_t desde, int64_t n) { return d_.store.movimientos_caja_pendientes(desde, n); },
        [](const std::vector<int64_t>&) { return std::vector<Json>{}; },
        [&](const std::vector<Json>& filas) { return d_.cliente.enviar_movimientos_caja(token, filas); });
}

}  // namespace varnel
