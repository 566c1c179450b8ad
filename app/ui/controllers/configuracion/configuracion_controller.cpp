/*
 * Turns each signal of the settings view into a call of the settings service made as the signed-in
 * user, and puts the outcome in a message box or back in the view. Construction connects the
 * signals first and then fills the view from copies of the configuration sections. Most saves pass
 * through `guardar` or `intentar`, which turn exceptions into warnings; the handlers that need
 * other titles or outcomes have their own catch blocks. The waiters' app handlers form a second
 * path: they rebuild its link, compare the LAN address with the remembered one, test the
 * connection and may ask to change the firewall. The view, the service and the two optional
 * collaborators are borrowed, so they must outlive the controller.
 */
#include "ui/controllers/configuracion/configuracion_controller.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QSaveFile>
#include <QSettings>
#include <QStringList>

#include <spdlog/spdlog.h>

#include "domain/config/app_config.h"
#include "domain/exceptions/errores.h"
#include "domain/red/red_comanda.h"
#include "domain/repositories/venta_repository.h"
#include "services/configuracion_service.h"
#include "ui/apariencia.h"
#include "ui/controllers/configuracion/monitor_fiscal_controller.h"
#include "ui/cursor_espera.h"
#include "ui/mensajes.h"
#include "ui/views/configuracion/configuracion_view.h"

namespace varnel {

namespace {

// The conversions read the bytes as UTF-8, so accented letters in service and exception texts
// survive. The exception overload lets a catch block pass `e` straight to a box.
QString q(const std::string& texto) { return QString::fromStdString(texto); }
QString q(const char* texto) { return QString::fromUtf8(texto); }
QString q(const std::exception& e) { return QString::fromUtf8(e.what()); }

const QString SIN_PERMISO = QStringLiteral("Sin permiso");
const QString GUARDADO = QStringLiteral("Guardado");
const QString NO_SE_PUDO_GUARDAR = QStringLiteral("No se pudo guardar");
const QString NO_SE_PUDO_CARGAR_IMAGEN = QStringLiteral("No se pudo cargar la imagen");

}  // namespace

// `aplicar_apariencia` starts with the real styling function, wrapped in a lambda because the
// member has the same name as the free function and must call the one in the namespace. It can be
// replaced right after construction, since `_cargar_todo` fills the view without calling it.
ConfiguracionController::ConfiguracionController(ConfiguracionView& view, ConfiguracionService& configuracion_service,
                                                 Usuario usuario, IVentaRepository* venta_repo,
                                                 IRedComanda* red_comanda, QObject* parent)
    : QObject(parent),
      aplicar_apariencia([](const QString& color, bool oscuro) { varnel::aplicar_apariencia(color, oscuro); }),
      view_(view),
      servicio_(configuracion_service),
      usuario_(std::move(usuario)),
      venta_repo_(venta_repo),
      red_comanda_(red_comanda) {
    // Connecting comes before loading, so a signal the view emits while it is being filled already
    // reaches its handler. The pointers and the user must therefore be initialised by now, as they
    // are in the initialiser list.
    conectar();
    _cargar_todo();
}

// `this` is the context object of the connections made with lambdas and the receiver of the
// others, so Qt drops them when the controller is destroyed and no handler runs on a dead object.
void ConfiguracionController::conectar() {
    ConfiguracionView* v = &view_;
    connect(v, &ConfiguracionView::guardar_empresa, this, &ConfiguracionController::_on_guardar_empresa);
    connect(v, &ConfiguracionView::cargar_logo_empresa, this, &ConfiguracionController::_on_cargar_logo_empresa);
    connect(v, &ConfiguracionView::quitar_logo_empresa, this, &ConfiguracionController::_on_quitar_logo_empresa);
    // The lambda is needed because a default argument is not part of a member function pointer:
    // connected directly, `_on_guardar_apariencia` would demand a `bool` that the signal does not
    // carry. Saves from the screen thus use `avisar` = true.
    connect(v, &ConfiguracionView::guardar_apariencia, this,
            [this](const AparienciaConfig& datos) { _on_guardar_apariencia(datos); });
    connect(v, &ConfiguracionView::guardar_stock, this, &ConfiguracionController::_on_guardar_stock);
    connect(v, &ConfiguracionView::guardar_sync, this, &ConfiguracionController::_on_guardar_sync);
    connect(v, &ConfiguracionView::guardar_margen, this, &ConfiguracionController::_on_guardar_margen);
    connect(v, &ConfiguracionView::guardar_hardware, this, &ConfiguracionController::_on_guardar_hardware);
    connect(v, &ConfiguracionView::guardar_facturacion, this, &ConfiguracionController::_on_guardar_facturacion);
    connect(v, &ConfiguracionView::generar_clave_privada_arca, this,
            &ConfiguracionController::_on_generar_clave_privada_arca);
    connect(v, &ConfiguracionView::generar_csr_arca, this, &ConfiguracionController::_on_generar_csr_arca);
    connect(v, &ConfiguracionView::guardar_mercado_pago, this, &ConfiguracionController::_on_guardar_mercado_pago);
    connect(v, &ConfiguracionView::detectar_mercado_pago_user_id, this,
            &ConfiguracionController::_on_detectar_mercado_pago_user_id);
    connect(v, &ConfiguracionView::buscar_puntos_venta_mercado_pago, this,
            &ConfiguracionController::_on_buscar_puntos_venta_mercado_pago);
    connect(v, &ConfiguracionView::guardar_ticket, this, &ConfiguracionController::_on_guardar_ticket);
    connect(v, &ConfiguracionView::cargar_logo_ticket, this, &ConfiguracionController::_on_cargar_logo_ticket);
    connect(v, &ConfiguracionView::impresora_seleccionada, this, &ConfiguracionController::_on_impresora_seleccionada);
    // These signals carry no argument, so the table pairs each with the device name its handler
    // needs. That name is the key for `_on_probar`, the service's diagnosis and the view's result,
    // so a new entry must use a name that all three know.
    const std::pair<void (ConfiguracionView::*)(), const char*> pruebas[] = {
        {&ConfiguracionView::probar_impresora, "impresora"}, {&ConfiguracionView::probar_balanza, "balanza"},
        {&ConfiguracionView::probar_lector, "lector"},       {&ConfiguracionView::probar_cajon, "cajon"},
        {&ConfiguracionView::probar_arca, "arca"},           {&ConfiguracionView::probar_mercado_pago, "mercado_pago"},
    };
    for (const auto& [senal, dispositivo] : pruebas) {
        // The lambda keeps its own copy of the name, because the signal fires long after this loop
        // has ended.
        const QString nombre = q(dispositivo);
        connect(v, senal, this, [this, nombre] { _on_probar(nombre); });
    }
    connect(v, &ConfiguracionView::abrir_monitor_fiscal, this, &ConfiguracionController::_on_monitor_fiscal);
    connect(v, &ConfiguracionView::guardar_mesas, this, &ConfiguracionController::_on_guardar_mesas);
    connect(v, &ConfiguracionView::guardar_mozos, this, &ConfiguracionController::_on_guardar_mozos);
    connect(v, &ConfiguracionView::probar_conexion_comanda, this, [this] { _diagnosticar_comanda(); });
    // The test is run again at the click instead of reusing an earlier diagnosis, so the offer
    // reflects the firewall as it is now. When nothing needs permission, the refreshed diagnosis
    // in the view is the only answer.
    connect(v, &ConfiguracionView::permitir_firewall_comanda, this, [this] {
        const DiagnosticoComanda diagnostico = _diagnosticar_comanda();
        if (diagnostico.requiere_permiso()) _ofrecer_permiso_firewall(diagnostico);
    });
}

// Each section is taken as a copy, so what the view receives is a snapshot and editing it changes
// nothing until a save. `config()` is dereferenced without a test and must not be null.
void ConfiguracionController::_cargar_todo() {
    const AppConfig& config = *servicio_.config();
    view_.cargar_empresa(config.copia(&AppConfig::empresa));
    const TerminalConfig terminal = config.copia(&AppConfig::terminal);
    // A missing point of sale and the number 0 both count as unassigned and leave the field
    // editable. With 3 assigned, for example, the field is locked and the view gets the deposit's
    // name.
    if (terminal.punto_venta_asignado && *terminal.punto_venta_asignado != 0) {
        view_.bloquear_punto_venta(q(terminal.deposito_nombre));
    }
    view_.cargar_apariencia(config.copia(&AppConfig::apariencia));
    view_.cargar_stock(config.copia(&AppConfig::stock));
    const SyncConfig sync = config.copia(&AppConfig::sync);
    view_.cargar_sync(sync.habilitado, sync.intervalo_minutos);
    view_.cargar_margen(config.copia(&AppConfig::margen));
    view_.cargar_mesas(config.copia(&AppConfig::mesas));
    // This does more than load: the first call may also store the current LAN address in the
    // per-user settings, through `_avisar_si_cambio_ip_comanda`.
    _cargar_enlace_comanda();
    QStringList impresoras;
    for (const std::string& nombre : servicio_.listar_impresoras_windows()) impresoras << q(nombre);
    view_.cargar_impresoras_disponibles(impresoras);
    view_.cargar_hardware(config.copia(&AppConfig::hardware));
    view_.cargar_facturacion(config.copia(&AppConfig::facturacion));
    view_.cargar_mercado_pago(config.copia(&AppConfig::mercado_pago));
    view_.cargar_ticket(config.copia(&AppConfig::ticket));
}

// The permission error is caught first because it is also a `std::exception`; with the order
// reversed, a refusal would get the caller's title and a log entry. Refusals are not logged, other
// errors are. Callers must stop or skip their success steps on false, since the operation may have
// thrown before filling its output variable.
bool ConfiguracionController::intentar(const QString& titulo_error, const std::function<void()>& operacion) {
    try {
        operacion();
        return true;
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, SIN_PERMISO, q(e));
    } catch (const std::exception& e) {
        spdlog::warn("{}: {}", titulo_error.toStdString(), e.what());
        mensajes().advertencia(&view_, titulo_error, q(e));
    }
    return false;
}

// The operation runs before this returns, which is why the handlers below can capture their
// arguments by reference. Storing it for later would leave those references dangling.
void ConfiguracionController::guardar(const std::function<void()>& operacion, const QString& texto) {
    if (intentar(NO_SE_PUDO_GUARDAR, operacion)) mensajes().informacion(&view_, GUARDADO, texto);
}

void ConfiguracionController::_on_guardar_empresa(const EmpresaConfig& datos) {
    guardar([&] { servicio_.guardar_empresa(usuario_, datos); }, q(_MENSAJE_GUARDADO));
}

void ConfiguracionController::_on_guardar_hardware(const HardwareConfig& datos) {
    guardar([&] { servicio_.guardar_hardware(usuario_, datos); }, q(_MENSAJE_GUARDADO));
}

void ConfiguracionController::_on_guardar_facturacion(const FacturacionConfig& datos) {
    guardar([&] { servicio_.guardar_facturacion(usuario_, datos); }, q(_MENSAJE_GUARDADO));
}

void ConfiguracionController::_on_guardar_mercado_pago(const MercadoPagoConfig& datos) {
    guardar([&] { servicio_.guardar_mercado_pago(usuario_, datos); }, q(_MENSAJE_GUARDADO));
}

void ConfiguracionController::_on_guardar_ticket(const TicketConfig& datos) {
    guardar([&] { servicio_.guardar_ticket(usuario_, datos); }, q(_MENSAJE_GUARDADO));
}

// This save and the margin one have their own texts because, as those texts say, the new
// thresholds show at once, while the general message speaks of the next start.
void ConfiguracionController::_on_guardar_stock(const StockConfig& datos) {
    guardar([&] { servicio_.guardar_stock(usuario_, datos); },
            QStringLiteral("Umbrales de stock actualizados. Se ven reflejados de inmediato en Productos."));
}

void ConfiguracionController::_on_guardar_margen(const MargenConfig& datos) {
    guardar([&] { servicio_.guardar_margen(usuario_, datos); },
            QStringLiteral("Umbral de margen actualizado. Se ve reflejado de inmediato en Lista de precios."));
}

// Saving comes first and a failure there ends the method, so an unsaved look is never applied or
// announced. After that, the view is reloaded and the signal emitted even if applying the style
// fails, because the stored section has already changed.
void ConfiguracionController::_on_guardar_apariencia(const AparienciaConfig& datos, bool avisar) {
    if (!intentar(NO_SE_PUDO_GUARDAR, [&] { servicio_.guardar_apariencia(usuario_, datos); })) return;
    try {
        // An empty function is allowed and skips the styling. An exception here is only logged:
        // the save stands, and reporting it as a failed save would be wrong.
        if (aplicar_apariencia) aplicar_apariencia(q(datos.color_principal), datos.modo_oscuro);
    } catch (const std::exception& e) {
        spdlog::error("No se pudo aplicar la hoja de estilos: {}", e.what());
    }
    view_.cargar_apariencia(datos);
    emit apariencia_guardada();
    if (avisar) mensajes().informacion(&view_, GUARDADO, QStringLiteral("Apariencia actualizada."));
}

// Starts from the stored section, so edits not yet saved in the appearance tab are not carried
// along. `avisar` = false silences only the success box; a refusal still shows its warning.
bool ConfiguracionController::alternar_modo_oscuro() {
    AparienciaConfig datos = servicio_.config()->copia(&AppConfig::apariencia);
    datos.modo_oscuro = !datos.modo_oscuro;
    _on_guardar_apariencia(datos, false);
    // The configuration is read again instead of returning `datos.modo_oscuro`, because the save
    // may have failed. If dark mode was off and the save is refused, `datos` holds true but this
    // returns false, so the header's button can match the real state.
    return servicio_.config()->copia(&AppConfig::apariencia).modo_oscuro;
}

void ConfiguracionController::_on_guardar_sync(bool habilitado, int intervalo_minutos) {
    // A refused permission is titled like a refused interval here.
    try {
        servicio_.guardar_sync(usuario_, habilitado, intervalo_minutos);
    } catch (const std::exception& e) {
        spdlog::warn("No se guardó la sincronización: {}", e.what());
        mensajes().advertencia(&view_, NO_SE_PUDO_GUARDAR, q(e));
        return;
    }
    // Reached only after the service accepted the values. Listeners hear of the new settings
    // before the box is shown.
    emit sync_guardada();
    mensajes().informacion(
        &view_, GUARDADO,
        habilitado ? QStringLiteral("La sincronización con el portal se hace cada %1 minuto(s).").arg(intervalo_minutos)
                   : QStringLiteral("La sincronización automática quedó desactivada (se puede forzar con F5)."));
}

// The view is given the path the service returns, not the one the user picked, so it shows the
// logo as stored. On failure the view keeps what it had, and success has no box because the new
// image is the answer.
void ConfiguracionController::_on_cargar_logo_empresa(const QString& ruta) {
    std::string guardada;
    if (intentar(NO_SE_PUDO_CARGAR_IMAGEN,
                 [&] { guardada = servicio_.guardar_logo_empresa(usuario_, ruta.toStdString()); })) {
        view_.mostrar_logo_empresa(q(guardada));
    }
}

// The question comes before the service call, so declining changes nothing. The view receives an
// empty path only once the removal has succeeded.
void ConfiguracionController::_on_quitar_logo_empresa() {
    if (!mensajes().pregunta(&view_, QStringLiteral("Quitar logo"),
                             QStringLiteral("Se elimina el logo cargado y se vuelve a usar el de Varnel.\n\n¿Continuar?"),
                             false)) {
        return;
    }
    if (!intentar(NO_SE_PUDO_GUARDAR, [&] { servicio_.quitar_logo_empresa(usuario_); })) return;
    view_.mostrar_logo_empresa(QString());
    mensajes().informacion(&view_, QStringLiteral("Logo eliminado"), q(_MENSAJE_GUARDADO));
}

void ConfiguracionController::_on_cargar_logo_ticket(const QString& ruta) {
    std::string guardada;
    if (intentar(NO_SE_PUDO_CARGAR_IMAGEN,
                 [&] { guardada = servicio_.guardar_logo_ticket(usuario_, ruta.toStdString()); })) {
        view_.mostrar_logo_ticket(q(guardada));
    }
}

void ConfiguracionController::_on_generar_clave_privada_arca() {
    // The path comes from the saved invoicing section, so one typed in the form but not yet saved
    // is not considered here.
    const std::string destino = servicio_.config()->copia(&AppConfig::facturacion).clave_privada_path;
    std::error_code error;
    // The tests run left to right: with no path, or no file at it, the question is skipped and
    // generation starts at once. The `error_code` overload keeps `exists` from throwing outside
    // `intentar`; a path that cannot be queried counts as absent.
    if (!destino.empty() && std::filesystem::exists(destino, error) &&
        !mensajes().pregunta(&view_, QStringLiteral("Ya existe una clave privada"),
                             QStringLiteral("Ya hay una clave privada guardada en esa ruta. Generar una nueva hace que "
                                            "cualquier certificado ya emitido con la anterior deje de servir (vas a "
                                            "tener que pedir uno nuevo en ARCA). ¿Continuar?"),
                             false)) {
        return;
    }
    std::string ruta;
    if (!intentar(QStringLiteral("No se pudo generar la clave"),
                  [&] { ruta = servicio_.generar_clave_privada_arca(usuario_); })) {
        return;
    }
    view_.mostrar_clave_generada(q(ruta));
    mensajes().informacion(&view_, QStringLiteral("Clave generada"),
                           QStringLiteral("Se generó la clave privada en %1. Ahora generá el CSR para pedir el "
                                          "certificado en ARCA.")
                               .arg(q(ruta)));
}

// The request is generated in memory before the file dialog opens, so a refusal or a bad alias is
// reported without first asking for a destination. Cancelling the dialog discards the text and
// shows nothing.
void ConfiguracionController::_on_generar_csr_arca(const QString& alias) {
    std::string pem;
    if (!intentar(QStringLiteral("No se pudo generar el CSR"),
                  [&] { pem = servicio_.generar_csr_arca(usuario_, alias.toStdString()); })) {
        return;
    }
    const auto destino = mensajes().elegir_archivo_guardar(&view_, QStringLiteral("Guardar CSR"),
                                                           alias + QStringLiteral(".csr"), QStringLiteral("CSR (*.csr)"));
    if (!destino || destino->isEmpty()) return;
    // `QSaveFile` writes to a temporary file and puts it in place only at `commit`, so a failure
    // midway leaves any earlier file at that path intact.
    QSaveFile archivo(*destino);
    const QByteArray bytes = QByteArray::fromStdString(pem);
    // The order matters: open, write, then commit, each run only if the one before worked. A short
    // write also counts as failure, and returning without a commit discards the temporary file.
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(bytes) != bytes.size() ||
        !archivo.commit()) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo guardar el CSR"),
                               QStringLiteral("No se pudo escribir %1: %2").arg(*destino, archivo.errorString()));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("CSR generado"),
                           QStringLiteral("Subí este archivo al Administrador de Certificados Digitales de ARCA para "
                                          "obtener el certificado (.crt) firmado, y después cargalo en el campo "
                                          "\"Certificado\" de esta pantalla."));
}

void ConfiguracionController::_on_detectar_mercado_pago_user_id(const QString& access_token) {
    // A token made only of blanks is turned away here, before the service is called. Trimming
    // serves this test alone; the service receives the text as it was typed.
    if (access_token.trimmed().isEmpty()) {
        mensajes().advertencia(&view_, QStringLiteral("Falta el Access Token"),
                               QStringLiteral("Pegá el Access Token antes de detectar."));
        return;
    }
    std::string user_id;
    if (intentar(QStringLiteral("No se pudo detectar el User ID"),
                 [&] { user_id = servicio_.detectar_mercado_pago_user_id(usuario_, access_token.toStdString()); })) {
        view_.mostrar_user_id_detectado(q(user_id));
    }
}

// The number of points found decides the ending: none gives a warning, one is filled in without
// asking, and several open a list. The last case relies on `opciones` having the same order as
// `puntos`.
void ConfiguracionController::_on_buscar_puntos_venta_mercado_pago(const QString& access_token) {
    if (access_token.trimmed().isEmpty()) {
        mensajes().advertencia(&view_, QStringLiteral("Falta el Access Token"),
                               QStringLiteral("Pegá el Access Token antes de buscar."));
        return;
    }
    std::vector<PuntoDeVentaMercadoPago> puntos;
    if (!intentar(QStringLiteral("No se pudo buscar puntos de venta"), [&] {
            puntos = servicio_.listar_puntos_de_venta_mercado_pago(usuario_, access_token.toStdString());
        })) {
        return;
    }
    if (puntos.empty()) {
        mensajes().advertencia(
            &view_, QStringLiteral("Sin puntos de venta"),
            QStringLiteral("Esta cuenta no tiene ningún punto de venta con external_id asignado — hay que crear uno "
                           "desde el panel de Mercado Pago (Tu negocio → Cobrar con QR) antes de poder usarlo acá."));
        return;
    }
    if (puntos.size() == 1) {
        view_.mostrar_pos_id_detectado(q(puntos.front().external_id));
        return;
    }
    QStringList opciones;
    // The label joins name and id, so two points that share a name can still be told apart. A
    // point named "Caja" with id "A1" is listed as "Caja (A1)".
    for (const auto& p : puntos) opciones << q(p.nombre) + QStringLiteral(" (") + q(p.external_id) + QStringLiteral(")");
    const auto elegida = mensajes().elegir_opcion(&view_, QStringLiteral("Elegir punto de venta"),
                                                  QStringLiteral("Puntos de venta disponibles:"), opciones, 0);
    if (!elegida) return;
    // The dialog gives back the chosen text, so its position has to be looked up to reach the
    // matching point: the second label gives 1 and so `puntos[1]`. A text that is not in the list
    // gives -1 and must not be used as an index.
    const qsizetype indice = opciones.indexOf(*elegida);
    if (indice >= 0) view_.mostrar_pos_id_detectado(q(puntos[static_cast<std::size_t>(indice)].external_id));
}

// With no printer selected the service is not asked, and the empty text clears the previous
// printer's state.
void ConfiguracionController::_on_impresora_seleccionada(const QString& nombre) {
    view_.mostrar_estado_impresora(nombre.isEmpty() ? QString()
                                                    : q(servicio_.estado_impresora_windows(nombre.toStdString())));
}

// A refused permission gets a box, while other failures are written to the view as the result of
// that device's test. Both paths return early, so the last line shows only completed tests.
void ConfiguracionController::_on_probar(const QString& dispositivo) {
    QString resultado;
    try {
        if (dispositivo == QStringLiteral("lector")) {
            // The service is called before the prompt, so if it throws, the user is not asked to
            // scan anything.
            servicio_.probar_lector(usuario_);
            const auto codigo = mensajes().pedir_texto(&view_, QStringLiteral("Probar lector"),
                                                       QStringLiteral("Escaneá un código con el lector y presioná Enter:"),
                                                       QString(), false);
            // Cancelling leaves the previous result in the view, unlike a blank code, which counts
            // as a failed test.
            if (!codigo) return;
            // Thrown inside the `try` on purpose: the general handler below logs it and shows it
            // after "No se completó la prueba: ", just like an error of the service.
            if (codigo->trimmed().isEmpty()) throw DatosInvalidosError("No se recibió ningún código.");
            // Receiving text proves only that something was typed or scanned, since a HID reader
            // looks like a keyboard to the program; the message therefore does not claim that the
            // reader works.
            resultado = QStringLiteral("Código recibido. La entrada HID no permite distinguir lector de teclado.");
        } else {
            resultado = q(servicio_.diagnosticar_conexion(usuario_, dispositivo.toStdString()));
        }
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, SIN_PERMISO, q(e));
        return;
    } catch (const std::exception& e) {
        spdlog::warn("Prueba de {} sin completar: {}", dispositivo.toStdString(), e.what());
        view_.mostrar_diagnostico_prueba(dispositivo, QStringLiteral("No se completó la prueba: ") + q(e));
        return;
    }
    view_.mostrar_diagnostico_prueba(dispositivo, resultado);
}

void ConfiguracionController::_on_monitor_fiscal() { abrir_monitor_fiscal(servicio_, usuario_, &view_); }

// Does not use `intentar` because invalid data has its own title here and is not logged. The catch
// blocks must stay ordered from specific to general.
void ConfiguracionController::_on_guardar_mesas(const MesasConfig& datos) {
    try {
        // The open orders are read at the moment of saving, so the service judges the change
        // against the current ones. The read sits inside the `try`, so a failure of the repository
        // is reported as a failed save and nothing is stored.
        const std::vector<Venta> abiertas = venta_repo_ ? venta_repo_->listar_comandas_abiertas() : std::vector<Venta>{};
        servicio_.guardar_mesas(usuario_, datos, abiertas);
    } catch (const PermisoDenegadoError& e) {
        mensajes().advertencia(&view_, SIN_PERMISO, q(e));
        return;
    } catch (const DatosInvalidosError& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se puede guardar"), q(e));
        return;
    } catch (const std::exception& e) {
        spdlog::warn("No se guardó el modo salón: {}", e.what());
        mensajes().advertencia(&view_, NO_SE_PUDO_GUARDAR, q(e));
        return;
    }
    _cargar_enlace_comanda();
    mensajes().informacion(&view_, GUARDADO, q(_MENSAJE_GUARDADO));
}

// The link is rebuilt from the stored section before the box appears, so it already matches what
// was saved. With the app switched off the method ends there: testing the port or offering to open
// it would serve nothing.
void ConfiguracionController::_on_guardar_mozos(const MozosConfig& datos) {
    if (!intentar(NO_SE_PUDO_GUARDAR, [&] { servicio_.guardar_mozos(usuario_, datos); })) return;
    _cargar_enlace_comanda();
    mensajes().informacion(&view_, GUARDADO, q(_MENSAJE_GUARDADO));
    if (!datos.habilitado) return;
    const DiagnosticoComanda diagnostico = _diagnosticar_comanda();
    if (diagnostico.requiere_permiso()) _ofrecer_permiso_firewall(diagnostico);
}

void ConfiguracionController::_cargar_enlace_comanda() {
    const MozosConfig mozos = servicio_.config()->copia(&AppConfig::mozos);
    // Without a network collaborator the link points at the loopback address, which the check that
    // follows treats as having no LAN address to compare.
    const std::string ip = red_comanda_ ? red_comanda_->direccion_ip_lan() : std::string("127.0.0.1");
    view_.cargar_enlace_comanda(mozos, q(mozos.url_base(ip)));
    _avisar_si_cambio_ip_comanda(mozos, ip);
}

void ConfiguracionController::_avisar_si_cambio_ip_comanda(const MozosConfig& mozos, const std::string& ip_lan) {
    const QString ip = q(ip_lan);
    // The notice matters only when phones reach the app through the LAN address: the app is on, it
    // listens on all interfaces and a real address is known. Otherwise any earlier notice is
    // cleared and the remembered address is left alone, so a moment without network does not erase
    // it.
    if (!mozos.habilitado || mozos.host != "0.0.0.0" || ip == QStringLiteral("127.0.0.1")) {
        view_.mostrar_aviso_ip_comanda(QString());
        return;
    }
    // Runs once per controller, at the first check that gets this far. Suppose A is stored and the
    // address is now B: the member keeps A and B is stored. Later reloads still compare against A,
    // so the notice stays up while this screen lives; the next controller finds B stored and shows
    // none. With nothing stored, the member becomes empty and there is no notice.
    if (!ip_anterior_comanda_) {
        QSettings ajustes(QStringLiteral("Varnel"), QStringLiteral("Varnel"));
        const QString ultima = ajustes.value(q(_CLAVE_ULTIMA_IP_COMANDA)).toString();
        ip_anterior_comanda_ = ultima != ip ? ultima : QString();
        ajustes.setValue(q(_CLAVE_ULTIMA_IP_COMANDA), ip);
    }
    // The second comparison covers an address that goes back: if the member holds A and the
    // current address is A again, the old link works and the notice is removed.
    if (!ip_anterior_comanda_->isEmpty() && *ip_anterior_comanda_ != ip) {
        view_.mostrar_aviso_ip_comanda(
            QStringLiteral("⚠ La IP de esta PC cambió (antes %1, ahora %2): los mozos tienen que abrir el enlace nuevo "
                           "o volver a escanear el QR. Para que no vuelva a pasar, reservale la IP a esta PC en el "
                           "router.")
                .arg(*ip_anterior_comanda_, ip));
    } else {
        view_.mostrar_aviso_ip_comanda(QString());
    }
}

DiagnosticoComanda ConfiguracionController::_diagnosticar_comanda() {
    // The default diagnosis is returned without touching the view, as no test took place.
    if (!red_comanda_) return {};
    const MozosConfig mozos = servicio_.config()->copia(&AppConfig::mozos);
    DiagnosticoComanda diagnostico;
    {
        const CursorEspera espera;
        diagnostico = red_comanda_->diagnosticar(mozos.host, mozos.puerto);
    }
    view_.mostrar_diagnostico_comanda(q(describir_diagnostico_comanda(diagnostico, mozos.puerto)),
                                      diagnostico.requiere_permiso());
    return diagnostico;
}

void ConfiguracionController::_ofrecer_permiso_firewall(const DiagnosticoComanda& diagnostico) {
    if (!red_comanda_) return;
    // The port is read from the stored section, the same source `_diagnosticar_comanda` uses, so
    // the rule opened is for the port that was tested.
    const int puerto = servicio_.config()->copia(&AppConfig::mozos).puerto;
    QString texto = QStringLiteral(
                        "El Firewall de Windows no deja que los celulares ni las otras PCs abran la app de comanda.\n\n"
                        "Varnel puede abrir el puerto %1 solo para la red del local")
                        .arg(puerto);
    // The first sentence has no full stop yet, so this clause can be added before the text is
    // closed below. The same flag goes to `permitir_acceso`, so the network is marked as private
    // only when the user has read about it and agreed.
    if (diagnostico.red_publica) {
        texto += QStringLiteral(", y marcar como Privada la red a la que está conectada esta PC (hoy figura como "
                                "Pública). No lo hagas si es una red que no es tuya");
    }
    texto += QStringLiteral(".\n\nWindows va a pedir permiso de administrador. ¿Continuar?");
    if (!mensajes().pregunta(&view_, QStringLiteral("Permitir acceso a la app de comanda"), texto, true)) return;
    {
        const CursorEspera espera;
        red_comanda_->permitir_acceso(puerto, diagnostico.red_publica);
    }
    // Success is judged by testing again instead of by a result of the change, which also covers a
    // declined administrator prompt. This call refreshes the diagnosis in the view too. If
    // permission is still needed, the user gets the command to run by hand for the same port.
    if (_diagnosticar_comanda().requiere_permiso()) {
        mensajes().advertencia(
            &view_, QStringLiteral("No se pudo abrir el acceso"),
            QStringLiteral("No se pudo cambiar el Firewall de Windows (hace falta un usuario administrador). Pedile a "
                           "quien administre la PC que abra PowerShell como administrador y ejecute:\n\n") +
                q(red_comanda_->comando_manual(puerto)));
    } else {
        mensajes().informacion(&view_, QStringLiteral("Acceso permitido"),
                               QStringLiteral("Listo: los dispositivos de la red del local ya pueden abrir la app de "
                                              "comanda."));
    }
}

}  // namespace varnel
