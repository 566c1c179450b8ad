#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "domain/config/app_config.h"
#include "domain/arca/arca_client.h"
#include "domain/hardware/balanza.h"
#include "domain/hardware/cajon_monedero.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/hardware/impresora.h"
#include "domain/hardware/impresoras_sistema.h"
#include "domain/red/firewall.h"
#include "domain/red/red_comanda.h"
#include "domain/hardware/lector_codigo_barras.h"
#include "domain/mercado_pago/mercado_pago_client.h"
#include "domain/padron/padron_client.h"
#include "domain/portal/cuenta_portal.h"
#include "domain/sync/confirmacion_en_portal.h"
#include "domain/sync/stock_compartido_store.h"
#include "domain/sync/transferencias_store.h"
#include "domain/sync/sync_client.h"
#include "domain/ports/archivos_configuracion.h"
#include "domain/ports/bloqueo_mesas.h"
#include "domain/ports/cola_backup_nube.h"
#include "domain/ports/copia_base_datos.h"
#include "domain/ports/generador_uuid.h"
#include "domain/ports/password_hasher.h"
#include "domain/ports/tokens_sesion.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/venta_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/cliente_repository.h"
#include "domain/repositories/caja_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/repositories/rol_repository.h"
#include "domain/repositories/autorizacion_repository.h"
#include "domain/repositories/stock_movimiento_repository.h"
#include "domain/repositories/backup_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/marca_repository.h"
#include "domain/repositories/proveedor_repository.h"
#include "domain/repositories/auditoria_repository.h"
#include "domain/repositories/historial_precio_repository.h"
#include "domain/repositories/denominacion_repository.h"
#include "domain/repositories/arqueo_detalle_repository.h"
#include "domain/repositories/promocion_repository.h"
#include "domain/repositories/promocion_aplicacion_repository.h"
#include "domain/repositories/factura_repository.h"
#include "domain/repositories/compra_repository.h"
#include "domain/repositories/mozo_repository.h"
#include "domain/repositories/mozo_sesion_repository.h"
#include "domain/repositories/comandera_repository.h"
#include "domain/repositories/comanda_repository.h"
#include "domain/repositories/cuenta_corriente_repository.h"
#include "domain/repositories/cobranza_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "domain/repositories/productos_excel_reader.h"
#include "domain/repositories/productos_excel_writer.h"
#include "domain/tiempo/zona_horaria.h"
#include "infrastructure/arca/entorno_arca.h"

namespace varnel {

class Autorizador;
class AuthService;
class PrimerIngresoService;
class UsuarioService;
class RolService;
class StockService;
class ProductoService;
class CatalogoService;
class IEjecutorPowershell;
class ImportadorProductosService;
class CajaService;
class ArqueoService;
class FormaPagoService;
class ProveedorService;
class CompraService;
class ClienteService;
class CuentaCorrienteService;
class CobranzaService;
class VentaService;
class ReporteService;
class FacturacionService;
class Engine;
class SessionFactory;
class Contexto;
class ClientesArcaSegunConfig;
struct ClientesArca;
class MercadoPagoService;
class MotorPromocionesService;
class PrecioMasivoService;
class ConfiguracionService;
class ComandaService;
class MotorComandasService;
class ComanderaService;
class MozoService;
class MozoSesionService;
class ServidorComanda;
class BackupService;
class BackupScheduler;
class SyncScheduler;
class UpdateService;
class TransferenciaStockService;

// A data base file already migrated, with the connection that migrated it: the container takes
// both over, so the start reads the schema once.
struct BaseMigrada {
    std::shared_ptr<Engine> engine;
    std::unique_ptr<Contexto> contexto;
};

// The composition root: builds, once, the data base engine and contexts, every repository,
// device, client and service of the desktop process, and owns them until `cerrar()`.
class Container {
public:
    Container(std::shared_ptr<AppConfig> config, std::filesystem::path config_path);
    // On `base` (opened on the configured data base file) instead of a connection of its own.
    Container(std::shared_ptr<AppConfig> config, std::filesystem::path config_path, BaseMigrada base);
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Closes the user-interface context and disposes of the engine. A second call does nothing.
    void cerrar();
    // Creates the daily backup's scheduler (once per process, on the user-interface thread, with
    // the application object alive); it lives until `cerrar()`. A second call does nothing.
    void iniciar_backups_automaticos();
    // Creates the sync scheduler (once per process, on the user-interface thread); it lives until
    // `cerrar()`, which waits for a cycle still running. A second call does nothing.
    void iniciar_sync_automatico();
    bool cerrado() const { return cerrado_; }

    std::shared_ptr<AppConfig> config;
    std::filesystem::path config_path;

    std::shared_ptr<Engine> engine;
    std::unique_ptr<SessionFactory> session_factory;
    std::unique_ptr<Contexto> session;

    // Repositories, all on `session`.
    std::unique_ptr<IProductoRepository> producto_repo;
    std::unique_ptr<IVentaRepository> venta_repo;
    std::unique_ptr<IFormaPagoRepository> forma_pago_repo;
    std::unique_ptr<IClienteRepository> cliente_repo;
    std::unique_ptr<ICajaRepository> caja_repo;
    std::unique_ptr<IUsuarioRepository> usuario_repo;
    std::unique_ptr<IRolRepository> rol_repo;
    std::unique_ptr<IAutorizacionRepository> autorizacion_repo;
    std::unique_ptr<IStockMovimientoRepository> stock_movimiento_repo;
    std::unique_ptr<IFacturaRepository> factura_repo;
    std::unique_ptr<IBackupRepository> backup_repo;
    std::unique_ptr<IRubroRepository> rubro_repo;
    std::unique_ptr<IMarcaRepository> marca_repo;
    std::unique_ptr<IProveedorRepository> proveedor_repo;
    std::unique_ptr<IAuditoriaRepository> auditoria_repo;
    std::unique_ptr<ICompraRepository> compra_repo;
    std::unique_ptr<ICuentaCorrienteRepository> cuenta_corriente_repo;
    std::unique_ptr<ICobranzaRepository> cobranza_repo;
    std::unique_ptr<IHistorialPrecioRepository> historial_precio_repo;
    std::unique_ptr<IDenominacionRepository> denominacion_repo;
    std::unique_ptr<IArqueoDetalleRepository> arqueo_repo;
    std::unique_ptr<IPromocionRepository> promocion_repo;
    std::unique_ptr<IPromocionAplicacionRepository> promocion_aplicacion_repo;
    std::unique_ptr<IMozoRepository> mozo_repo;
    std::unique_ptr<IMozoSesionRepository> mozo_sesion_repo;
    std::unique_ptr<IComanderaRepository> comandera_repo;
    std::unique_ptr<IComandaRepository> comanda_repo;
    // The shared stock's tables and checkpoints, read by the stock screen's indicator.
    std::unique_ptr<IStockCompartidoStore> stock_compartido_store;
    // The transfers between depots, confirmed on the stock screen.
    std::unique_ptr<ITransferenciasStore> transferencias_store;

    // Devices, chosen once from the configuration: each real driver when enabled, else its null
    // form; the reader is always the keyboard-mode one; the drawer pulses through `impresora`.
    std::unique_ptr<IImpresora> impresora;
    std::unique_ptr<IComanderaImpresora> impresora_comandera;
    std::unique_ptr<IBalanza> balanza;
    std::unique_ptr<ILectorCodigoBarras> lector_codigo_barras;
    std::unique_ptr<ICajonMonedero> cajon_monedero;
    // The system firewall the waiters' phones pass through (its Windows form runs PowerShell
    // through `ejecutor_powershell`; elsewhere it is never readable).
    std::unique_ptr<IEjecutorPowershell> ejecutor_powershell;
    std::unique_ptr<IFirewall> firewall;
    // The LAN address, the waiters' connection test and the firewall change of the settings.
    std::unique_ptr<IRedComanda> red_comanda;

    // The agency's clients follow the configuration: both facades hand each call to the pair that
    // `clientes_arca` built for the current `facturacion` section and tax id.
    std::shared_ptr<ClientesArcaSegunConfig> clientes_arca;
    std::shared_ptr<IArcaClient> arca_client;
    // Seam for tests: the surroundings of the agency's clients (trust anchors, clock, address
    // check), read at each build of the pair; unset, the system's.
    std::function<EntornoArca()> entorno_arca;
    std::shared_ptr<IPadronClient> padron_client;
    // Mercado Pago: the REST client over the `mercado_pago` section object of the start when
    // `habilitada`, else the disabled form.
    std::unique_ptr<IMercadoPagoClient> mercado_pago_client;
    std::unique_ptr<IGeneradorUuid> generador_uuid;
    // The process's local zone, for the services that convert stored moments.
    std::unique_ptr<IZonaHoraria> zona_horaria;

    std::shared_ptr<const IPasswordHasher> password_hasher;
    // Waiter codes: Argon2 at a cost of their own, since a sign-in verifies against every waiter.
    std::shared_ptr<const IPasswordHasher> hasher_codigos_mozo;
    std::unique_ptr<ITokensSesion> tokens_sesion;
    // The printers the system's spooler knows.
    std::shared_ptr<IImpresorasSistema> impresoras_sistema;
    std::unique_ptr<ICuentaPortal> cuenta_portal;
    // The cloud service's client, shared by the sync worker and the user-interface thread; none
    // when `portal.servidor_url` was empty at start.
    std::shared_ptr<ISyncClient> sync_client;

    // The product spreadsheet's reader and writers, built once.
    std::unique_ptr<IProductosExcelReader> productos_excel_reader;
    std::unique_ptr<IProductosExcelWriter> productos_excel_writer;

    // The configuration file's writer, shared by the settings and the backups.
    std::shared_ptr<IArchivosConfiguracion> archivos_configuracion;
    // Local backups: the online copy of the data base and the encrypted cloud queue.
    std::unique_ptr<ICopiaBaseDatos> copia_base;
    std::unique_ptr<IColaBackupNube> cola_backup_nube;
    // One upload pass of the cloud backup queue over a private copy of the configuration, for
    // the scheduler's worker thread.
    std::function<void(const AppConfig& copia)> subir_backups_nube;
    // The plain data base of a downloaded cloud backup, for the restore.
    std::function<std::vector<unsigned char>(const std::filesystem::path& archivo, const std::filesystem::path& clave)>
        descifrar_backup;

    std::unique_ptr<IUnitOfWork> unit_of_work;
    // The process-wide locks of this data base's tables, shared with the waiters' server.
    std::unique_ptr<IBloqueoMesas> bloqueo_mesas;

    // Services, sharing the one unit of work and the one autorizador.
    std::unique_ptr<PrimerIngresoService> primer_ingreso_service;
    std::unique_ptr<Autorizador> autorizador;
    std::unique_ptr<AuthService> auth_service;
    std::unique_ptr<UsuarioService> usuario_service;
    std::unique_ptr<RolService> rol_service;
    std::unique_ptr<StockService> stock_service;
    std::unique_ptr<MercadoPagoService> mercado_pago_service;
    std::unique_ptr<ProductoService> producto_service;
    std::unique_ptr<CatalogoService> catalogo_service;
    std::unique_ptr<ImportadorProductosService> importador_productos_service;
    std::unique_ptr<CajaService> caja_service;
    std::unique_ptr<ArqueoService> arqueo_service;
    std::unique_ptr<FormaPagoService> forma_pago_service;
    std::unique_ptr<ClienteService> cliente_service;
    std::unique_ptr<MotorPromocionesService> motor_promociones_service;
    std::unique_ptr<ProveedorService> proveedor_service;
    std::unique_ptr<CompraService> compra_service;
    std::unique_ptr<CuentaCorrienteService> cuenta_corriente_service;
    std::unique_ptr<CobranzaService> cobranza_service;
    std::unique_ptr<VentaService> venta_service;
    std::unique_ptr<ReporteService> reporte_service;
    std::unique_ptr<ConfiguracionService> configuracion_service;
    std::unique_ptr<FacturacionService> facturacion_service;
    std::unique_ptr<PrecioMasivoService> precio_masivo_service;
    std::unique_ptr<ComandaService> comanda_service;
    std::unique_ptr<MotorComandasService> motor_comandas_service;
    std::unique_ptr<ComanderaService> comandera_service;
    std::unique_ptr<MozoService> mozo_service;
    std::unique_ptr<MozoSesionService> mozo_sesion_service;
    std::unique_ptr<BackupService> backup_service;
    // Transfers between depots; told to the cloud at once in a depot that shares its stock.
    std::unique_ptr<ConfirmacionEnPortal> confirmacion_en_portal;
    std::unique_ptr<TransferenciaStockService> transferencia_stock_service;
    // Null until iniciar_backups_automaticos().
    std::unique_ptr<BackupScheduler> backup_scheduler;
    // Null until iniciar_sync_automatico().
    std::unique_ptr<SyncScheduler> sync_scheduler;

    // The waiters' server: one attempt per process, at the first login with `mozos.habilitado`
    // on; kept whether it started or not, stopped by `cerrar`. Options are a seam for tests.
    std::unique_ptr<ServidorComanda> servidor_comanda;
    void iniciar_servidor_comanda_si_corresponde();
    std::filesystem::path carpeta_web_comanda;  // empty: "web" beside the program
    // The update checks and downloads over `actualizaciones` (the update server's client, the
    // platform's installer launcher, the temporary folder); none when its `servidor_url` was
    // empty at start. Shared with the worker threads that use it.
    std::shared_ptr<UpdateService> update_service;

private:
    // The factory of the agency's pair: reads the configuration only, no file or network.
    // With invoicing enabled, the WSFEv1 client on a fiscal register of `sesiones` and the live
    // `empresa` section of `config`.
    static ClientesArca crear_clientes_arca(const std::shared_ptr<AppConfig>& config,
                                            const std::filesystem::path& config_path,
                                            const SessionFactory& sesiones, EntornoArca entorno);

    bool cerrado_ = false;
};

// The Backups tab's operations over `container`: the cloud queue's state and recovery key, the
// decryption of a downloaded backup, the restore over the data base in use (which closes the
// container) and the relaunch of the program.
struct OperacionesBackup;
OperacionesBackup operaciones_backup(Container& container);

}  // namespace varnel
