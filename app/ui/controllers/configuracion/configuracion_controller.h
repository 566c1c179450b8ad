#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "domain/config/secciones.h"
#include "domain/entities/usuario.h"
#include "domain/red/diagnostico_comanda.h"

namespace varnel {

class ConfiguracionService;
class ConfiguracionView;
class IRedComanda;
class IVentaRepository;

// Joins the settings screen to the settings service: loads every tab from the shared
// configuration, answers the screen's requests as the signed-in user with message boxes or in the
// screen, and announces the appearance and sync saves.
class ConfiguracionController : public QObject {
    Q_OBJECT
public:
    // Text of the box "Guardado" after the saves whose effect may wait for the next start.
    static constexpr const char* _MENSAJE_GUARDADO =
        "Cambios guardados. Algunos cambios se van a aplicar en el próximo inicio.";

    // Per-user setting: the last LAN address seen while the waiters' app was on.
    static constexpr const char* _CLAVE_ULTIMA_IP_COMANDA = "comanda/ultima_ip_lan";

    // `venta_repo` gives the open table orders to the table-service save; `red_comanda` the LAN
    // address, the waiters' connection test and the firewall change. Either may be null (no
    // open orders; the loopback address and no test).
    ConfiguracionController(ConfiguracionView& view, ConfiguracionService& configuracion_service, Usuario usuario,
                            IVentaRepository* venta_repo, IRedComanda* red_comanda = nullptr,
                            QObject* parent = nullptr);

    // The header's shortcut: flips dark mode, saves and applies it with no box after the save.
    // Answers the dark mode in force afterwards (unchanged after a refusal).
    bool alternar_modo_oscuro();

    // Applies a saved look to the whole application (theme or colour, dark mode). Tests replace it.
    std::function<void(const QString& color_principal, bool modo_oscuro)> aplicar_apariencia;

signals:
    // After every successful save of the appearance section, the header's toggle included.
    void apariencia_guardada();
    // After every successful sync save.
    void sync_guardada();

private:
    void conectar();
    void _cargar_todo();

    void _on_guardar_empresa(const EmpresaConfig& datos);
    void _on_cargar_logo_empresa(const QString& ruta);
    void _on_quitar_logo_empresa();
    void _on_guardar_apariencia(const AparienciaConfig& datos, bool avisar = true);
    void _on_guardar_stock(const StockConfig& datos);
    void _on_guardar_sync(bool habilitado, int intervalo_minutos);
    void _on_guardar_margen(const MargenConfig& datos);
    void _on_guardar_hardware(const HardwareConfig& datos);
    void _on_guardar_facturacion(const FacturacionConfig& datos);
    void _on_generar_clave_privada_arca();
    void _on_generar_csr_arca(const QString& alias);
    void _on_guardar_mercado_pago(const MercadoPagoConfig& datos);
    void _on_detectar_mercado_pago_user_id(const QString& access_token);
    void _on_buscar_puntos_venta_mercado_pago(const QString& access_token);
    void _on_guardar_ticket(const TicketConfig& datos);
    void _on_cargar_logo_ticket(const QString& ruta);
    void _on_impresora_seleccionada(const QString& nombre);
    void _on_probar(const QString& dispositivo);
    void _on_monitor_fiscal();

    // The "Mesas" tab.
    void _on_guardar_mesas(const MesasConfig& datos);
    void _on_guardar_mozos(const MozosConfig& datos);
    // The waiters' link of the current `mozos` section, then the LAN change check.
    void _cargar_enlace_comanda();
    void _avisar_si_cambio_ip_comanda(const MozosConfig& mozos, const std::string& ip);
    // Runs the connection test under a wait cursor and shows its diagnosis.
    DiagnosticoComanda _diagnosticar_comanda();
    void _ofrecer_permiso_firewall(const DiagnosticoComanda& diagnostico);

    // Runs a call of the service: a refused permission is the warning "Sin permiso", any other
    // error a warning titled `titulo_error`, both with the error's text. True when it ran.
    bool intentar(const QString& titulo_error, const std::function<void()>& operacion);
    // A section save: intentar, then the box "Guardado" with `texto`.
    void guardar(const std::function<void()>& operacion, const QString& texto);

    ConfiguracionView& view_;
    ConfiguracionService& servicio_;
    Usuario usuario_;
    IVentaRepository* venta_repo_;
    IRedComanda* red_comanda_;
    // The LAN address before this screen's first check when it changed since, empty when it did
    // not; none before that check.
    std::optional<QString> ip_anterior_comanda_;
};

}  // namespace varnel
