#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "domain/config/secciones.h"

class QTabWidget;

namespace varnel {

class ComanderasView;
class FormasPagoView;
class MozosView;
class PestanaBackups;
class PestanaDiseno;
class PestanaEmpresa;
class PestanaFacturacion;
class PestanaHardware;
class PestanaMercadoPago;
class PestanaMesas;
class PestanaParametros;
class PestanaProductos;
class PestanaTicket;
class RolesView;
class UsuariosView;

// The settings page: twelve tabs, each section with its own "Guardar cambios". Renders what the
// controller loads and emits what the user asks for; it checks only the stock bands.
class ConfiguracionView : public QWidget {
    Q_OBJECT
public:
    explicit ConfiguracionView(QWidget* parent = nullptr);

    // The title of the open tab.
    QString titulo_pestana_actual() const;
    QTabWidget* pestanas() const { return pestanas_; }

    // Lists whose controllers the main window builds.
    RolesView* roles_view() const { return roles_; }
    UsuariosView* usuarios_view() const { return usuarios_; }
    FormasPagoView* formas_pago_view() const;
    MozosView* mozos_view() const;
    ComanderasView* comanderas_view() const;

    // "Empresa" and the company logo of "Diseño".
    void cargar_empresa(const EmpresaConfig& datos);
    void bloquear_punto_venta(const QString& deposito_nombre = {});
    void mostrar_logo_empresa(const QString& ruta);
    // "Parámetros" and "Diseño".
    void cargar_apariencia(const AparienciaConfig& datos);
    void cargar_sync(bool habilitado, int intervalo_minutos);
    // "Productos".
    void cargar_stock(const StockConfig& datos);
    void cargar_margen(const MargenConfig& datos);
    // "Hardware".
    void cargar_impresoras_disponibles(const QStringList& nombres);
    void mostrar_estado_impresora(const QString& texto);
    void cargar_hardware(const HardwareConfig& datos);
    // A test's text in the result field of "impresora", "balanza", "lector", "cajon", "arca" or
    // "mercado_pago", as plain text.
    void mostrar_diagnostico_prueba(const QString& dispositivo, const QString& mensaje);
    // "Facturación".
    void cargar_facturacion(const FacturacionConfig& datos);
    void mostrar_clave_generada(const QString& ruta);
    // "Mercado Pago".
    void cargar_mercado_pago(const MercadoPagoConfig& datos);
    void mostrar_user_id_detectado(const QString& user_id);
    void mostrar_pos_id_detectado(const QString& external_id);
    // "Ticket".
    void cargar_ticket(const TicketConfig& datos);
    void mostrar_logo_ticket(const QString& ruta);
    // "Mesas".
    void cargar_mesas(const MesasConfig& datos);
    void cargar_enlace_comanda(const MozosConfig& mozos, const QString& url);
    void mostrar_diagnostico_comanda(const QString& mensaje, bool ofrecer_permiso);
    void mostrar_aviso_ip_comanda(const QString& mensaje);

    PestanaEmpresa* pestana_empresa() const { return empresa_; }
    PestanaParametros* pestana_parametros() const { return parametros_; }
    PestanaDiseno* pestana_diseno() const { return diseno_; }
    PestanaProductos* pestana_productos() const { return productos_; }
    PestanaHardware* pestana_hardware() const { return hardware_; }
    PestanaFacturacion* pestana_facturacion() const { return facturacion_; }
    PestanaMercadoPago* pestana_mercado_pago() const { return mercado_pago_; }
    PestanaTicket* pestana_ticket() const { return ticket_; }
    PestanaMesas* pestana_mesas() const { return mesas_; }

    // "Backups": the settings (`nube` ticks "Subir también al portal") and the history's rows of
    // four texts.
    void cargar_info_backups(const QString& frecuencia, const QString& hora, const QString& destino, bool nube);
    void refrescar_historial_backups(const QList<QStringList>& filas);
    PestanaBackups* pestana_backups() const { return backups_; }

signals:
    void pestana_cambiada(int indice);
    void guardar_empresa(const varnel::EmpresaConfig& datos);
    void cargar_logo_empresa(const QString& ruta);
    void quitar_logo_empresa();
    void guardar_apariencia(const varnel::AparienciaConfig& datos);
    void guardar_sync(bool habilitado, int intervalo_minutos);
    void guardar_stock(const varnel::StockConfig& datos);
    void guardar_margen(const varnel::MargenConfig& datos);
    void guardar_hardware(const varnel::HardwareConfig& datos);
    void impresora_seleccionada(const QString& nombre);
    void probar_impresora();
    void probar_balanza();
    void probar_lector();
    void probar_cajon();
    void guardar_facturacion(const varnel::FacturacionConfig& datos);
    void generar_clave_privada_arca();
    void generar_csr_arca(const QString& alias);
    void probar_arca();
    void abrir_monitor_fiscal();
    void guardar_mercado_pago(const varnel::MercadoPagoConfig& datos);
    void detectar_mercado_pago_user_id(const QString& access_token);
    void buscar_puntos_venta_mercado_pago(const QString& access_token);
    void probar_mercado_pago();
    void guardar_ticket(const varnel::TicketConfig& datos);
    void cargar_logo_ticket(const QString& ruta);
    void guardar_mesas(const varnel::MesasConfig& datos);
    void guardar_mozos(const varnel::MozosConfig& datos);
    void probar_conexion_comanda();
    void permitir_firewall_comanda();

    // "Backups".
    void respaldar_ahora();
    void guardar_backups(const varnel::BackupsConfig& datos);
    void exportar_clave_backup();
    void recuperar_backup_nube();
    void restaurar_backup_solicitado();

private:
    // Both appearance buttons save the whole section: the theme of "Diseño" and the options of
    // "Parámetros"; nothing without a selected theme.
    void pedir_guardar_apariencia();

    QTabWidget* pestanas_;
    PestanaEmpresa* empresa_;
    PestanaParametros* parametros_;
    PestanaDiseno* diseno_;
    PestanaProductos* productos_;
    PestanaHardware* hardware_;
    PestanaFacturacion* facturacion_;
    PestanaMercadoPago* mercado_pago_;
    PestanaTicket* ticket_;
    PestanaMesas* mesas_;
    RolesView* roles_;
    UsuariosView* usuarios_;
    PestanaBackups* backups_;
};

}  // namespace varnel
