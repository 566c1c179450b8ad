#pragma once

#include <functional>
#include <memory>
#include <string>

#include "domain/config/app_config.h"
#include "domain/entities/usuario.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/hardware/impresora.h"
#include "domain/ports/bloqueo_mesas.h"
#include "domain/ports/password_hasher.h"
#include "domain/ports/tokens_sesion.h"
#include "domain/repositories/autorizacion_repository.h"
#include "domain/repositories/forma_pago_repository.h"
#include "domain/repositories/producto_repository.h"
#include "domain/repositories/rubro_repository.h"
#include "domain/repositories/usuario_repository.h"
#include "domain/tiempo/tiempo.h"
#include "domain/tiempo/zona_horaria.h"

namespace varnel {

class Contexto;
class ComandaService;
class MotorComandasService;
class MozoSesionService;

// What every request's service graph shares: the configuration, the printers and the ports that
// the composition root built once (hashers, token source, local zone, the tables' locks).
struct RecursosComanda {
    const AppConfig& config;
    IImpresora& impresora;  // the null printer when none was given
    IComanderaImpresora& impresora_comandera;  // the null driver when none was given
    const IPasswordHasher& password_hasher;   // supervisor codes
    const IPasswordHasher& hasher_codigos_mozo;
    ITokensSesion& tokens;
    const IZonaHoraria& zona_horaria;
    IBloqueoMesas& bloqueo_mesas;
    const IReloj* reloj = nullptr;  // the system clock when null
};

class GrafoComanda;

// The bundle handed to the routes, built anew for each request.
struct ServiciosComanda {
    GrafoComanda* escritura_unica;
    ComandaService& comanda_service;
    MotorComandasService& motor_comandas_service;
    MozoSesionService& mozo_sesion_service;
    IProductoRepository& producto_repo;
    IRubroRepository& rubro_repo;
    IFormaPagoRepository& forma_pago_repo;
    IImpresora& impresora;
    Usuario usuario_operador;

    // Runs `trabajo` holding the table's lock, its service calls' commits made one transaction
    // committed at its end: what a call committed stays even when a later one fails.
    void en_una_escritura(int mesa_numero, const std::function<void()>& trabajo);
};

// The table-order services on one data base context, wired as the composition root wires the
// desktop's, with an authoriser that never asks for a supervisor code.
class GrafoComanda {
public:
    GrafoComanda(Contexto& contexto, const RecursosComanda& recursos);
    ~GrafoComanda();
    GrafoComanda(const GrafoComanda&) = delete;
    GrafoComanda& operator=(const GrafoComanda&) = delete;

    // The bundle acting as `operador`.
    ServiciosComanda servicios(Usuario operador);
    // The operator user for the configured name (PermisoDenegadoError without one).
    Usuario resolver_operador(const std::string& configurado);
    void en_una_escritura(int mesa_numero, const std::function<void()>& trabajo);

    struct Partes;

private:
    std::unique_ptr<Partes> partes_;
};

std::unique_ptr<GrafoComanda> construir_servicios_comanda(Contexto& contexto, const RecursosComanda& recursos);

// The user the phones act as: `mozos.usuario_operador` when set (it must exist, be active and
// hold "ventas.crear"), else the first active user, by id, whose role holds "ventas.crear".
Usuario _resolver_usuario_operador(IUsuarioRepository& usuarios, IAutorizacionRepository& autorizacion,
                                   const std::string& configurado);

}  // namespace varnel
