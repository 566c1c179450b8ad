/*
 * Puts the application together by hand and takes it apart again. The constructor opens or takes
 * over a data base connection, seeds it, and builds repositories, device and network clients and
 * services in dependency order, each from objects built above it. The repositories and services
 * share one session and one unit of work, while the waiters' server, the sync cycles and the
 * fiscal register get the session factory instead. Server, backups and sync are started by
 * separate calls once construction is over. Closing runs from the users down to what they use and
 * ends with the session and the engine; the starting methods do nothing afterwards.
 */
#include "container.h"
#include "infrastructure/backup_cloud/exportacion_clave.h"
#include "infrastructure/persistence/mantenimiento_base.h"
#include "ui/controllers/configuracion/backup_controller.h"

#include <spdlog/spdlog.h>

#include "infrastructure/fecha/zona_horaria_local.h"
#include "infrastructure/persistence/bootstrap.h"
#include "infrastructure/persistence/contexto.h"
#include "services/arqueo_service.h"
#include "api/servidor_comanda.h"
#include "services/auth_service.h"
#include "services/update_service.h"
#include "services/autorizacion.h"
#include "services/caja_service.h"
#include "services/cliente_service.h"
#include "services/cobranza_service.h"
#include "services/comanda_service.h"
#include "services/comandera_service.h"
#include "services/motor_comandas_service.h"
#include "services/mozo_service.h"
#include "services/mozo_sesion_service.h"
#include "services/cuenta_corriente_service.h"
#include "services/forma_pago_service.h"
#include "services/mercado_pago_service.h"
#include "services/motor_promociones_service.h"
#include "services/primer_ingreso_service.h"
#include "services/rol_service.h"
#include "services/stock_service.h"
#include "services/transferencia_stock_service.h"
#include "services/producto_service.h"
#include "services/precio_masivo_service.h"
#include "services/proveedor_service.h"
#include "services/compra_service.h"
#include "services/configuracion_service.h"
#include "services/catalogo_service.h"
#include "services/importador_productos_service.h"
#include "services/usuario_service.h"
#include "services/venta_service.h"
#include "services/reporte_service.h"
#include "services/facturacion_service.h"
#include "infrastructure/persistence/engine.h"
#include "infrastructure/persistence/session_factory.h"
#include "infrastructure/persistence/sql_unit_of_work.h"
#include "infrastructure/repositories/sql_producto_repository.h"
#include "infrastructure/repositories/sql_venta_repository.h"
#include "infrastructure/repositories/sql_forma_pago_repository.h"
#include "infrastructure/repositories/sql_cliente_repository.h"
#include "infrastructure/repositories/sql_caja_repository.h"
#include "infrastructure/repositories/sql_usuario_repository.h"
#include "infrastructure/repositories/sql_rol_repository.h"
#include "infrastructure/repositories/sql_autorizacion_repository.h"
#include "infrastructure/repositories/sql_stock_movimiento_repository.h"
#include "infrastructure/repositories/sql_backup_repository.h"
#include "infrastructure/repositories/sql_rubro_repository.h"
#include "infrastructure/repositories/sql_marca_repository.h"
#include "infrastructure/repositories/sql_proveedor_repository.h"
#include "infrastructure/repositories/sql_auditoria_repository.h"
#include "infrastructure/repositories/sql_historial_precio_repository.h"
#include "infrastructure/repositories/sql_denominacion_repository.h"
#include "infrastructure/repositories/sql_arqueo_detalle_repository.h"
#include "infrastructure/repositories/sql_promocion_repository.h"
#include "infrastructure/repositories/sql_promocion_aplicacion_repository.h"
#include "infrastructure/repositories/sql_factura_repository.h"
#include "infrastructure/repositories/sql_compra_repository.h"
#include "infrastructure/repositories/sql_mozo_repository.h"
#include "infrastructure/repositories/sql_mozo_sesion_repository.h"
#include "infrastructure/repositories/sql_comandera_repository.h"
#include "infrastructure/repositories/sql_comanda_repository.h"
#include "infrastructure/repositories/sql_cuenta_corriente_repository.h"
#include "infrastructure/repositories/sql_cobranza_repository.h"
#include "infrastructure/arca/arca_deshabilitada.h"
#include "infrastructure/arca/claves_arca_local.h"
#include "infrastructure/cambios_mesas/bloqueo_mesas.h"
#include "infrastructure/config/archivos_configuracion_local.h"
#include "infrastructure/diagnostico/fabrica_diagnostico_real.h"
#include "infrastructure/hardware/impresoras_spooler.h"
#include "infrastructure/red/ejecutor_powershell.h"
#include "infrastructure/red/firewall_linux.h"
#include "infrastructure/red/firewall_windows.h"
#include "infrastructure/red/red_comanda_sistema.h"
#include "infrastructure/hardware/cajon_monedero_impresora.h"
#include "infrastructure/hardware/escpos_comandera_impresora.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "infrastructure/arca/arca_segun_config.h"
#include "infrastructure/arca/arca_wsaa_client.h"
#include "infrastructure/arca/arca_wsfev1_client.h"
#include "infrastructure/arca/registro_fiscal.h"
#include "infrastructure/arca/clientes_arca_segun_config.h"
#include "infrastructure/padron/arca_padron_client.h"
#include "infrastructure/padron/padron_segun_config.h"
#include "infrastructure/hardware/null_balanza.h"
#include "infrastructure/importacion/excel_productos_reader.h"
#include "infrastructure/importacion/excel_productos_writer.h"
#include "infrastructure/hardware/null_cajon_monedero.h"
#include "infrastructure/hardware/null_comandera_impresora.h"
#include "infrastructure/hardware/lector_hid.h"
#include "infrastructure/hardware/null_impresora.h"
#include "infrastructure/hardware/serial_balanza_toledo.h"
#include "infrastructure/mercado_pago/mercado_pago_deshabilitado.h"
#include "infrastructure/mercado_pago/mercado_pago_http_client.h"
#include "infrastructure/padron/fake_padron_client.h"
#include "services/backup_service.h"
#include "ui/backup_scheduler.h"
#include "ui/sync_scheduler.h"
#include "ciclo_sync.h"
#include "infrastructure/backup_cloud/cifrado_backup.h"
#include "infrastructure/backup_cloud/cloud_backup.h"
#include "infrastructure/persistence/copia_base_sqlite.h"
#include "infrastructure/portal/cuenta_portal.h"
#include "infrastructure/sync/confirmacion_en_portal_http.h"
#include "infrastructure/sync/sql_stock_compartido_store.h"
#include "infrastructure/sync/sql_transferencias_store.h"
#include "infrastructure/sync/sync_http_client.h"
#include "infrastructure/actualizaciones/lanzador_instalador_linux.h"
#include "infrastructure/actualizaciones/update_http_client.h"
#include "infrastructure/version/version.h"
#include "infrastructure/security/argon2_password_hasher.h"
#include "infrastructure/security/codigos_mozo.h"
#include "infrastructure/security/generador_uuid.h"
#include "infrastructure/security/proteccion_datos.h"
#include "infrastructure/security/tokens_sesion.h"

namespace varnel {

// An empty BaseMigrada makes the other constructor open its own engine and session.
Container::Container(std::shared_ptr<AppConfig> config_, std::filesystem::path config_path_)
    : Container(std::move(config_), std::move(config_path_), BaseMigrada{}) {}

// The order of this body is a dependency order. Most arguments are made by dereferencing a member
// pointer, which is null until its own line has run, so an object must be built above the first
// line that uses it. A new one goes below what it takes, and its reset in cerrar() goes above the
// resets of those same objects.
Container::Container(std::shared_ptr<AppConfig> config_, std::filesystem::path config_path_, BaseMigrada base)
    : config(std::move(config_)), config_path(std::move(config_path_)) {
    // Engine and connection are tested one by one: a base that brings an engine but no connection
    // keeps that engine and gets a new session from it two lines below.
    engine = base.engine ? std::move(base.engine) : crear_engine(config->copia(&AppConfig::database).ruta);
    session_factory = std::make_unique<SessionFactory>(engine);
    // The one connection behind the repositories and the unit of work built here. Work that runs
    // beside the window takes its own from session_factory.
    session = base.contexto ? std::move(base.contexto) : session_factory->crear();

    // The seeds run on each start, not just on a new data base, so they have to cope with rows
    // that are already there. They come before the repositories, on the session those will use.
    sembrar_roles_y_permisos_por_defecto(*session);
    sembrar_formas_pago_por_defecto(*session);
    sembrar_cliente_predeterminado_por_defecto(*session);
    sembrar_denominaciones_por_defecto(*session);

    password_hasher = std::make_shared<Argon2PasswordHasher>();
    // Hashes with PARAMETROS_CODIGO_MOZO instead of the default parameters. mozo_repo and
    // mozo_service share this one, while the user, first-entry, sale and ticket services get
    // password_hasher. It must exist before mozo_repo is built.
    hasher_codigos_mozo = std::make_shared<Argon2PasswordHasher>(PARAMETROS_CODIGO_MOZO);

    producto_repo = std::make_unique<SqlProductoRepository>(*session);
    // Built on the product repository too, so that one comes first here and goes after this one in
    // cerrar().
    venta_repo = std::make_unique<SqlVentaRepository>(*session, *producto_repo);
    forma_pago_repo = std::make_unique<SqlFormaPagoRepository>(*session);
    cliente_repo = std::make_unique<SqlClienteRepository>(*session);
    caja_repo = std::make_unique<SqlCajaRepository>(*session);
    usuario_repo = std::make_unique<SqlUsuarioRepository>(*session);
    rol_repo = std::make_unique<SqlRolRepository>(*session);
    autorizacion_repo = std::make_unique<SqlAutorizacionRepository>(*session);
    stock_movimiento_repo = std::make_unique<SqlStockMovimientoRepository>(*session);
    // This store and the next work on the container's session. A sync cycle does not use them:
    // ejecutor_ciclo_sync makes its own pair on its own context.
    stock_compartido_store = std::make_unique<SqlStockCompartidoStore>(*session);
    transferencias_store = std::make_unique<SqlTransferenciasStore>(*session);
    factura_repo = std::make_unique<SqlFacturaRepository>(*session);
    backup_repo = std::make_unique<SqlBackupRepository>(*session);
    rubro_repo = std::make_unique<SqlRubroRepository>(*session);
    marca_repo = std::make_unique<SqlMarcaRepository>(*session);
    proveedor_repo = std::make_unique<SqlProveedorRepository>(*session);
    auditoria_repo = std::make_unique<SqlAuditoriaRepository>(*session);
    compra_repo = std::make_unique<SqlCompraRepository>(*session);
    cuenta_corriente_repo = std::make_unique<SqlCuentaCorrienteRepository>(*session);
    cobranza_repo = std::make_unique<SqlCobranzaRepository>(*session);
    historial_precio_repo = std::make_unique<SqlHistorialPrecioRepository>(*session);
    denominacion_repo = std::make_unique<SqlDenominacionRepository>(*session);
    arqueo_repo = std::make_unique<SqlArqueoDetalleRepository>(*session);
    promocion_repo = std::make_unique<SqlPromocionRepository>(*session);
    promocion_aplicacion_repo = std::make_unique<SqlPromocionAplicacionRepository>(*session);
    mozo_repo = std::make_unique<SqlMozoRepository>(*session, *hasher_codigos_mozo);
    mozo_sesion_repo = std::make_unique<SqlMozoSesionRepository>(*session);
    comandera_repo = std::make_unique<SqlComanderaRepository>(*session);
    comanda_repo = std::make_unique<SqlComandaRepository>(*session);

    // A copy, read once. Which devices are real and which are null objects is settled here for the
    // life of the container, so switching one on or off later changes these objects only at the
    // next start.
    const HardwareConfig hardware = config->copia(&AppConfig::hardware);
    // One switch decides both the ticket printer and the kitchen printer. With it off the services
    // below still receive a valid object, so they are built in the same way in both cases.
    if (hardware.impresora.habilitada) {
        impresora = std::make_unique<EscposImpresora>(config);
        impresora_comandera = std::make_unique<EscposComanderaImpresora>();
    } else {
        impresora = std::make_unique<NullImpresora>();
        impresora_comandera = std::make_unique<NullComanderaImpresora>();
    }
    if (hardware.balanza.habilitada) {
        balanza = std::make_unique<SerialBalanzaToledo>(config);
    } else {
        balanza = std::make_unique<NullBalanza>();
    }
    lector_codigo_barras = std::make_unique<LectorHid>();
    // Both conditions must hold, and the text is compared exactly. Enabled with any other value of
    // via gives NullCajonMonedero. Enabled through "impresora" while the printer is off gives a
    // CajonMonederoImpresora that works on the NullImpresora chosen above.
    if (hardware.cajon_monedero.habilitada && hardware.cajon_monedero.via == "impresora") {
        cajon_monedero = std::make_unique<CajonMonederoImpresora>(*impresora);
    } else {
        cajon_monedero = std::make_unique<NullCajonMonedero>();
    }

    // Receives a function that makes the clients, not finished clients. entorno_arca is looked up
    // when that function runs, so a value set after construction still counts, and an unset one
    // gives an empty EntornoArca. The function captures this and a plain pointer to the session
    // factory, so it must not be called once the container is gone.
    clientes_arca = std::make_shared<ClientesArcaSegunConfig>(
        config, [this, cfg = config, ruta = config_path, sesiones = session_factory.get()] {
            return crear_clientes_arca(cfg, ruta, *sesiones, entorno_arca ? entorno_arca() : EntornoArca{});
        });
    // The invoicing client and the register client below wrap the same clientes_arca, so both
    // follow the same configuration.
    arca_client = std::make_shared<ArcaSegunConfig>(clientes_arca);
    padron_client = std::make_shared<PadronSegunConfig>(clientes_arca);
    // Kept until the next start: a saved change replaces the section, not this object.
    const auto mercado_pago = config->seccion(&AppConfig::mercado_pago);
    if (mercado_pago->habilitada) {
        mercado_pago_client = std::make_unique<MercadoPagoHttpClient>(mercado_pago);
    } else {
        mercado_pago_client = std::make_unique<MercadoPagoDeshabilitado>();
    }
    generador_uuid = std::make_unique<GeneradorUuid>();
    zona_horaria = std::make_unique<ZonaHorariaLocal>();

    // The place of the session file is worked out from config_path, as is the protection, so the
    // portal account belongs to the configuration file in use.
    cuenta_portal = std::make_unique<CuentaPortal>(*config, ProteccionDatos::maquina(config_path),
                                                   CuentaPortal::ruta_sesion(config_path));
    // Without a server address sync_client stays null, and later code relies on that:
    // iniciar_sync_automatico() passes hay_cliente as false and a cycle gives no result. The
    // address is read just here, so one filled in later counts from the next start.
    if (!config->copia(&AppConfig::portal).servidor_url.empty()) {
        sync_client = std::make_shared<SyncHttpClient>(*config);
    }
    // The same rule as for sync: with no address update_service stays null, and ejecutar_varnel
    // hands that null on to UpdateScheduler.
    if (!config->copia(&AppConfig::actualizaciones).servidor_url.empty()) {
        // With an error code temp_directory_path answers an empty path instead of throwing
        // std::filesystem::filesystem_error, so a machine without a usable temporary folder does
        // not stop the start.
        std::error_code ec;
        update_service = std::make_shared<UpdateService>(DependenciasUpdateService{
            std::make_shared<UpdateHttpClient>(config), config, obtener_version(),
            std::make_shared<LanzadorInstaladorLinux>(), std::filesystem::temp_directory_path(ec)});
    }

    productos_excel_reader = std::make_unique<ExcelProductosReader>();
    productos_excel_writer = std::make_unique<ExcelProductosWriter>();

    // Shared by the services that write, over the same session as the repositories. When one
    // service calls another, as sales call stock, both write through one connection and one unit
    // of work.
    unit_of_work = std::make_unique<SqlUnitOfWork>(*session);
    // Made from the data base path. comanda_service and motor_comandas_service receive this same
    // object, so their work on tables meets at one lock.
    bloqueo_mesas = std::make_unique<BloqueoMesas>(config->copia(&AppConfig::database).ruta);

    primer_ingreso_service = std::make_unique<PrimerIngresoService>(*cuenta_portal, *usuario_repo, *rol_repo,
                                                                    *unit_of_work, *config, *password_hasher);
    autorizador = std::make_unique<Autorizador>(*autorizacion_repo);
    auth_service = std::make_unique<AuthService>(*usuario_repo, &verificar_password);
    usuario_service = std::make_unique<UsuarioService>(*usuario_repo, *rol_repo, *autorizador, *unit_of_work,
                                                       *password_hasher);
    rol_service = std::make_unique<RolService>(*rol_repo, *autorizador, *unit_of_work);
    // Has to come before the product, sale, purchase and stock transfer services, which take a
    // reference to it.
    stock_service = std::make_unique<StockService>(*producto_repo, *stock_movimiento_repo, *autorizador,
                                                   *unit_of_work);
    // Gets the very section object the client was built from, so service and client keep the same
    // settings even after a change is saved.
    mercado_pago_service = std::make_unique<MercadoPagoService>(*mercado_pago_client, mercado_pago, *generador_uuid);
    producto_service = std::make_unique<ProductoService>(*producto_repo, *stock_service, *autorizador,
                                                         *unit_of_work, *historial_precio_repo);
    // comandera_repo goes in as a plain pointer, without ownership. The container keeps it alive,
    // and cerrar() drops this service before that repository.
    catalogo_service = std::make_unique<CatalogoService>(*rubro_repo, *marca_repo, *autorizador,
                                                         *unit_of_work, comandera_repo.get());
    importador_productos_service = std::make_unique<ImportadorProductosService>(
        *producto_repo, *rubro_repo, *marca_repo, *proveedor_repo, *productos_excel_reader,
        *productos_excel_writer, *autorizador, *unit_of_work);
    // The current account, collection, sale and ticket services take a reference to this one, so
    // it is built before them and reset after them.
    caja_service = std::make_unique<CajaService>(*caja_repo, *autorizador, *unit_of_work, *auditoria_repo);
    arqueo_service =
        std::make_unique<ArqueoService>(*denominacion_repo, *arqueo_repo, *autorizador, *unit_of_work);
    forma_pago_service = std::make_unique<FormaPagoService>(*forma_pago_repo, *autorizador, *unit_of_work);
    cliente_service = std::make_unique<ClienteService>(*cliente_repo, *unit_of_work, padron_client, *autorizador);
    motor_promociones_service = std::make_unique<MotorPromocionesService>(
        *promocion_repo, *promocion_aplicacion_repo, *auth_service, *autorizador, *unit_of_work, *zona_horaria);
    cuenta_corriente_service = std::make_unique<CuentaCorrienteService>(*cuenta_corriente_repo, *cliente_repo,
                                                                        *caja_service, *autorizador, *unit_of_work);
    cobranza_service = std::make_unique<CobranzaService>(*cobranza_repo, *cuenta_corriente_repo, *cliente_repo,
                                                         *forma_pago_repo, *caja_service, *autorizador,
                                                         *unit_of_work);
    // Designated initializers must follow the order in which the struct declares its members, or
    // the code does not compile; a new dependency therefore goes at the same place in both. The
    // last two go in as plain pointers and stay owned by the container.
    venta_service = std::make_unique<VentaService>(DependenciasVentaService{
        .venta_repo = *venta_repo,
        .stock_service = *stock_service,
        .caja_service = *caja_service,
        .forma_pago_repo = *forma_pago_repo,
        .autorizador = *autorizador,
        .unit_of_work = *unit_of_work,
        .auditoria_repo = *auditoria_repo,
        .cliente_repo = *cliente_repo,
        .cuenta_corriente_service = *cuenta_corriente_service,
        .config = *config,
        .usuario_repo = usuario_repo.get(),
        .password_hasher = password_hasher.get(),
    });
    // Sits on top of the sale, till, promotions and current account services, so it comes after
    // the four of them and is reset before them in cerrar(). It shares venta_repo with
    // venta_service, and so the same session.
    comanda_service = std::make_unique<ComandaService>(DependenciasComandaService{
        .venta_repo = *venta_repo,
        .venta_service = *venta_service,
        .caja_service = *caja_service,
        .cliente_repo = *cliente_repo,
        .unit_of_work = *unit_of_work,
        .config = *config,
        .auditoria_repo = *auditoria_repo,
        .motor_promociones_service = *motor_promociones_service,
        .mozo_repo = *mozo_repo,
        .comanda_repo = *comanda_repo,
        .usuario_repo = *usuario_repo,
        .autorizador = *autorizador,
        .forma_pago_repo = *forma_pago_repo,
        .cuenta_corriente_service = *cuenta_corriente_service,
        .bloqueo_mesas = *bloqueo_mesas,
        .password_hasher = *password_hasher,
        .zona_horaria = *zona_horaria,
    });
    // Kitchen tickets, kitchen printers, waiters and their phones' sessions.
    tokens_sesion = std::make_unique<TokensSesion>();
    impresoras_sistema = std::make_shared<ImpresorasSpooler>();
#ifdef _WIN32
    // On Windows the firewall works through a PowerShell runner, which has to exist first;
    // elsewhere it needs none. red_comanda takes whichever was built, so the difference between
    // the platforms ends here.
    ejecutor_powershell = std::make_unique<EjecutorPowershell>();
    firewall = std::make_unique<FirewallWindows>(*ejecutor_powershell);
#else
    firewall = std::make_unique<FirewallLinux>();
#endif
    red_comanda = std::make_unique<RedComandaSistema>(*firewall);
    // impresora_comandera may be the null printer chosen above; the service is built alike in both
    // cases.
    motor_comandas_service = std::make_unique<MotorComandasService>(DependenciasMotorComandas{
        .comanda_repo = *comanda_repo,
        .comandera_repo = *comandera_repo,
        .venta_repo = *venta_repo,
        .rubro_repo = *rubro_repo,
        .mozo_repo = *mozo_repo,
        .impresora_comandera = *impresora_comandera,
        .auditoria_repo = *auditoria_repo,
        .unit_of_work = *unit_of_work,
        .bloqueo_mesas = *bloqueo_mesas,
    });
    comandera_service = std::make_unique<ComanderaService>(DependenciasComanderaService{
        .comandera_repo = *comandera_repo,
        .impresora_comandera = *impresora_comandera,
        .autorizador = *autorizador,
        .unit_of_work = *unit_of_work,
        .impresoras_sistema = *impresoras_sistema,
    });
    mozo_service = std::make_unique<MozoService>(DependenciasMozoService{
        .mozo_repo = *mozo_repo,
        .autorizador = *autorizador,
        .unit_of_work = *unit_of_work,
        .mozo_sesion_repo = *mozo_sesion_repo,
        .hasher_codigos = *hasher_codigos_mozo,
    });
    mozo_sesion_service = std::make_unique<MozoSesionService>(DependenciasMozoSesionService{
        .mozo_sesion_repo = *mozo_sesion_repo,
        .mozo_repo = *mozo_repo,
        .unit_of_work = *unit_of_work,
        .config = *config,
        .tokens = *tokens_sesion,
    });
    reporte_service = std::make_unique<ReporteService>(DependenciasReporteService{
        .venta_repo = *venta_repo,
        .caja_repo = *caja_repo,
        .cliente_repo = *cliente_repo,
        .factura_repo = *factura_repo,
        .autorizador = *autorizador,
    });
    // arca_client is the wrapper that follows the configuration, so this service is built also
    // while invoicing is off. In that case crear_clientes_arca() supplies an ArcaDeshabilitada
    // behind it.
    facturacion_service = std::make_unique<FacturacionService>(DependenciasFacturacionService{
        .factura_repo = *factura_repo,
        .arca_client = *arca_client,
        .impresora = *impresora,
        .unit_of_work = *unit_of_work,
        .cliente_repo = *cliente_repo,
        .forma_pago_repo = *forma_pago_repo,
        .usuario_repo = *usuario_repo,
        .autorizador = *autorizador,
    });
    proveedor_service = std::make_unique<ProveedorService>(*proveedor_repo, *autorizador, *unit_of_work);
    compra_service = std::make_unique<CompraService>(*compra_repo, *producto_repo, *stock_service, *autorizador,
                                                     *unit_of_work, *auditoria_repo);
    // Built even when sync_client is null, so that transferencia_stock_service receives a non-null
    // pointer with or without a server.
    confirmacion_en_portal = std::make_unique<ConfirmacionEnPortalHttp>(sync_client, *cuenta_portal, *config);
    transferencia_stock_service =
        std::make_unique<TransferenciaStockService>(*transferencias_store, *producto_repo, *stock_service, *autorizador,
                                                    *unit_of_work, confirmacion_en_portal.get());
    precio_masivo_service = std::make_unique<PrecioMasivoService>(
        *producto_repo, *compra_repo, *historial_precio_repo, *autorizador, *unit_of_work, *auditoria_repo,
        *rubro_repo, zona_horaria.get(), generador_uuid.get());
    archivos_configuracion = std::make_shared<ArchivosConfiguracionLocal>();
    copia_base = std::make_unique<CopiaBaseSqlite>();
    // The places of the queue and its key are read from the live configuration at each use.
    cola_backup_nube = std::make_unique<CloudBackup>(*config, *cuenta_portal, ProteccionDatos::maquina(config_path));
    // Makes a CloudBackup of its own at each call from the configuration passed in, instead of
    // using cola_backup_nube, so an upload pass does not depend on that object. The account is
    // captured as a plain pointer; cerrar() leaves cuenta_portal in place, and the scheduler that
    // calls this is dropped there.
    subir_backups_nube = [cuenta = cuenta_portal.get(), proteccion = ProteccionDatos::maquina(config_path)](
                             const AppConfig& copia) { CloudBackup(copia, *cuenta, proteccion).enviar_pendientes(); };
    // The protection is captured by value, so the address handed on points into the closure itself
    // and holds for as long as the closure lives. Nothing of the container is captured.
    descifrar_backup = [proteccion = ProteccionDatos::maquina(config_path)](const std::filesystem::path& archivo,
                                                                            const std::filesystem::path& clave) {
        return descifrar_y_verificar(archivo, clave, &proteccion);
    };
    backup_service = std::make_unique<BackupService>(DependenciasBackupService{
        .config = *config,
        .config_path = config_path,
        .backup_repo = *backup_repo,
        .autorizador = *autorizador,
        .unit_of_work = *unit_of_work,
        .copia_base = *copia_base,
        .cola_nube = *cola_backup_nube,
        .archivos = *archivos_configuracion,
        .zona_horaria = *zona_horaria,
    });
    // The device pointers are the objects chosen above, real or null, and stay owned by the
    // container. The diagnosis looks up entorno_arca at the moment of use, exactly as the client
    // factory does, so a replaced environment reaches both. That lookup captures this, which ties
    // the service to the container's life.
    configuracion_service = std::make_unique<ConfiguracionService>(DependenciasConfiguracion{
        .config = config,
        .config_path = config_path,
        .impresora = impresora.get(),
        .balanza = balanza.get(),
        .lector = lector_codigo_barras.get(),
        .cajon = cajon_monedero.get(),
        .arca_client = arca_client,
        .mercado_pago_client = mercado_pago_client.get(),
        .autorizador = autorizador.get(),
        .archivos = archivos_configuracion,
        .fabrica_diagnostico = std::make_shared<FabricaDiagnosticoReal>(
            config,
            DestinosDiagnostico{.entorno_arca = [this] { return entorno_arca ? entorno_arca() : EntornoArca{}; },
                                .proteccion = ProteccionDatos::maquina(config_path)}),
        .impresoras_sistema = std::make_shared<ImpresorasSpooler>(),
        .claves_arca = std::make_shared<ClavesArcaLocal>(ProteccionDatos::maquina(config_path)),
    });
}

// Makes one pair of clients from the configuration as it stands at the call. The clients are given
// that section and that cuit, so a later change needs a new call. It works on its arguments alone:
// config and config_path are the parameters here, which hide the members of the same names.
ClientesArca Container::crear_clientes_arca(const std::shared_ptr<AppConfig>& config,
                                            const std::filesystem::path& config_path,
                                            const SessionFactory& sesiones, EntornoArca entorno) {
    std::shared_ptr<const FacturacionConfig> facturacion;
    std::string cuit;
    bool habilitada = false;
    {
        // Both sections are read under one lock, so that the cuit and the invoicing settings
        // belong to the same state; two separate reads could fall on either side of a save. Just a
        // pointer, a string and a flag are taken, and the lock ends with the block, before any
        // client is built.
        auto lock = AppConfig::bloquear();
        facturacion = config->facturacion;
        cuit = config->empresa->cuit;
        habilitada = facturacion->habilitada;
    }
    // Answers before the protection and the access client are made. The pair is still two real
    // objects, so the wrappers never have to deal with a null client from here.
    if (!habilitada) {
        return {std::make_shared<ArcaDeshabilitada>(), std::make_shared<FakePadronClient>()};
    }
    // Fills the gap only: a protection that came with the environment is kept. It has to happen
    // before entorno is moved into the next call.
    if (!entorno.proteccion) entorno.proteccion = ProteccionDatos::maquina(config_path);
    // WSAA is the service that grants access to the others. Both clients share this object, so
    // they ask for access through the same place.
    auto wsaa = std::make_shared<ArcaWsaaClient>(facturacion, std::move(entorno));
    // The company data go in as a function and are read each time they are asked for, unlike the
    // section and the cuit, which are fixed now. RegistroFiscal gets the session factory instead
    // of the container's session, so its records do not hang on what the window has uncommitted.
    auto wsfe = std::make_shared<ArcaWsfeV1Client>(
        facturacion, cuit, wsaa, std::make_shared<RegistroFiscal>(sesiones),
        [cfg = config] { return cfg->copia(&AppConfig::empresa); });
    return {std::move(wsfe), std::make_shared<ArcaPadronClient>(facturacion, cuit, wsaa)};
}

// ejecutar_varnel closes the container itself on the normal way out; this covers the others, such
// as an exception. After an explicit close the call returns at once.
Container::~Container() { cerrar(); }

// May be called repeatedly. The setting is read at each call, so a call made after the waiters'
// module is switched on starts the server, while a call with the server already there changes
// nothing. Switching the module off does not stop a running server here; cerrar() does.
void Container::iniciar_servidor_comanda_si_corresponde() {
    if (servidor_comanda || cerrado_ || !config->copia(&AppConfig::mozos).habilitado) return;
    // Gets the session factory, so that requests can work on connections other than the one the
    // window's services share. The printers are the same objects those services use.
    servidor_comanda = std::make_unique<ServidorComanda>(*session_factory, *config, impresora.get(),
                                                         impresora_comandera.get(),
                                                         OpcionesServidorComanda{.carpeta_web = carpeta_web_comanda});
    servidor_comanda->iniciar();
}

// Creating the scheduler is the whole start. A second call keeps the first one. The test of
// cerrado_ matters after cerrar(), when the pointer is null again and would let a new scheduler be
// built on services that are gone.
void Container::iniciar_backups_automaticos() {
    if (backup_scheduler || cerrado_) return;
    backup_scheduler = std::make_unique<BackupScheduler>(DependenciasBackupScheduler{
        .backup_service = *backup_service,
        .zona_horaria = *zona_horaria,
        .pasada_subida = subir_backups_nube,
        .reloj = nullptr,
        .lanzar = {},
    });
}

// The scheduler is created even without a sync client and is told so through hay_cliente. The
// parts hold references to session_factory and cuenta_portal, which cerrar() leaves alive, and the
// scheduler itself is dropped before the session and the engine.
void Container::iniciar_sync_automatico() {
    if (sync_scheduler || cerrado_) return;
    sync_scheduler = std::make_unique<SyncScheduler>(DependenciasSyncScheduler{
        .hay_cliente = sync_client != nullptr,
        .config = config,
        .ejecutar = ejecutor_ciclo_sync(PartesCicloSync{
            .sesiones = *session_factory,
            .cliente = sync_client,
            .cuenta = *cuenta_portal,
            .config = config,
            .archivos = archivos_configuracion,
            .config_path = config_path,
            .reloj = nullptr,
        }),
        .reloj = nullptr,
    });
}

// Takes the container apart, users before what they use. A reset only gives up this container's
// hold, so a shared object lives until its last holder lets go. config, session_factory,
// cuenta_portal and the engine pointer remain, and the closures of operaciones_backup() count on
// that; the services are null afterwards.
void Container::cerrar() {
    if (cerrado_) return;
    // Set before the work begins, so that a call arriving in the middle returns at once and the
    // starting methods build nothing new.
    cerrado_ = true;
    // The waiters' server goes first: its requests use the data base and the printers.
    if (servidor_comanda) servidor_comanda->detener(3.0);
    // A sync cycle still running ends before the data base closes.
    sync_scheduler.reset();
    // Goes before backup_service, to which it was given a reference.
    backup_scheduler.reset();
    // From here down each service goes before the ones it was built on: comanda_service, then
    // venta_service, then cuenta_corriente_service, then caja_service, with stock_service after
    // the transfer, sale, purchase and product services. Keep that chain when adding one.
    backup_service.reset();
    transferencia_stock_service.reset();
    confirmacion_en_portal.reset();
    mozo_sesion_service.reset();
    mozo_service.reset();
    comandera_service.reset();
    motor_comandas_service.reset();
    comanda_service.reset();
    precio_masivo_service.reset();
    configuracion_service.reset();
    cliente_service.reset();
    motor_promociones_service.reset();
    facturacion_service.reset();
    reporte_service.reset();
    venta_service.reset();
    compra_service.reset();
    proveedor_service.reset();
    cobranza_service.reset();
    cuenta_corriente_service.reset();
    importador_productos_service.reset();
    catalogo_service.reset();
    producto_service.reset();
    stock_service.reset();
    forma_pago_service.reset();
    arqueo_service.reset();
    caja_service.reset();
    mercado_pago_service.reset();
    rol_service.reset();
    usuario_service.reset();
    auth_service.reset();
    autorizador.reset();
    primer_ingreso_service.reset();
    bloqueo_mesas.reset();
    // Assigning nullptr destroys what the closure had captured, here its copy of the protection. A
    // call after this point throws std::bad_function_call.
    descifrar_backup = nullptr;
    subir_backups_nube = nullptr;
    cola_backup_nube.reset();
    copia_base.reset();
    archivos_configuracion.reset();
    // Goes after the last service that commits through it and before the session it was built on.
    unit_of_work.reset();
    productos_excel_writer.reset();
    productos_excel_reader.reset();
    zona_horaria.reset();
    // The two wrappers go before the clientes_arca they share. cliente_service and
    // configuracion_service, which were given these shared pointers, are already gone by now.
    padron_client.reset();
    arca_client.reset();
    clientes_arca.reset();
    // The stores and repositories follow, all of them before the session they refer to.
    stock_compartido_store.reset();
    transferencias_store.reset();
    comanda_repo.reset();
    comandera_repo.reset();
    mozo_sesion_repo.reset();
    mozo_repo.reset();
    promocion_aplicacion_repo.reset();
    promocion_repo.reset();
    arqueo_repo.reset();
    denominacion_repo.reset();
    historial_precio_repo.reset();
    cobranza_repo.reset();
    cuenta_corriente_repo.reset();
    compra_repo.reset();
    auditoria_repo.reset();
    proveedor_repo.reset();
    marca_repo.reset();
    rubro_repo.reset();
    backup_repo.reset();
    factura_repo.reset();
    stock_movimiento_repo.reset();
    autorizacion_repo.reset();
    rol_repo.reset();
    usuario_repo.reset();
    caja_repo.reset();
    cliente_repo.reset();
    forma_pago_repo.reset();
    venta_repo.reset();
    producto_repo.reset();
    session.reset();  // rolls back what was left uncommitted
    // Comes once the session is gone, the same order as in cerrar_base(). The pointer itself is
    // kept, so the engine can still be reached after the close.
    if (engine) engine->disponer();
}

// Gathers the backup actions as closures, so that their caller needs no access to the container.
// All but recuperar_backup and relanzar hold c by reference, so the container has to outlive the
// returned object, though it may already be closed.
OperacionesBackup operaciones_backup(Container& c) {
    namespace fs = std::filesystem;
    const ProteccionDatos proteccion = ProteccionDatos::maquina(c.config_path);
    OperacionesBackup op;
    // A CloudBackup made at each call sees the current configuration. It needs only config and the
    // portal account, which survive cerrar(), while cola_backup_nube does not.
    op.estado_nube = [&c, proteccion](const std::string& ruta) {
        return CloudBackup(*c.config, *c.cuenta_portal, proteccion).estado(ruta);
    };
    // The key is obtained before exportar_clave_backup is entered, so if that fails the export
    // does not begin.
    op.exportar_clave = [&c, proteccion](const fs::path& destino) {
        exportar_clave_backup(CloudBackup(*c.config, *c.cuenta_portal, proteccion).clave(), destino);
    };
    // Needs only the captured protection, not the container or its configuration, so it works the
    // same before and after a close.
    op.recuperar_backup = [proteccion](const fs::path& archivo, const fs::path& clave, const fs::path& destino) {
        recuperar_backup(archivo, clave, destino, &proteccion);
    };
    // The close goes in as a function, which leaves its moment to the restore. c.descifrar_backup
    // is read while the arguments are being built, before that function can run and set it to
    // nullptr.
    op.restaurar = [&c](const fs::path& archivo, const fs::path& clave) {
        ejecutar_restauracion_backup(RaizComposicion{[&c] { c.cerrar(); }, c.engine}, *c.config, archivo, clave, false,
                                     OpcionesMantenimiento{.descifrar_y_verificar = c.descifrar_backup,
                                                           .reloj = nullptr,
                                                           .espera = ESPERA_USO_EXCLUSIVO});
    };
    // Once a restore has closed the container its services are null, so the caller can ask here
    // whether they may still be used.
    op.container_cerrado = [&c] { return c.cerrado(); };
    op.relanzar = [] { relanzar_app(); };
    return op;
}

}  // namespace varnel
