#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/entities/comandera.h"
#include "domain/entities/usuario.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/hardware/impresoras_sistema.h"
#include "domain/repositories/comandera_repository.h"
#include "domain/repositories/unit_of_work.h"
#include "services/autorizacion.h"

namespace varnel {

struct DependenciasComanderaService {
    IComanderaRepository& comandera_repo;
    IComanderaImpresora& impresora_comandera;
    Autorizador& autorizador;
    IUnitOfWork& unit_of_work;
    // The printers the system's spooler knows.
    const IImpresorasSistema& impresoras_sistema;
};

// A station as the form hands it over; trimmed and checked by the service.
struct DatosComandera {
    std::string codigo{};
    std::string nombre{};
    std::string impresora{};
    std::optional<std::string> descripcion{};
    std::string codepage = "cp850";  // empty: "cp850"
    bool es_general = false;
};

// The kitchen printer records ("comanderas") of the settings. Every operation but the list of
// installed printers first requires "configuracion.mesas"; every write commits once and rolls
// back on failure.
class ComanderaService {
public:
    explicit ComanderaService(const DependenciasComanderaService& dependencias);

    // Active and inactive, by name.
    std::vector<Comandera> listar(const Usuario& usuario_actual);
    std::string proximo_codigo(const Usuario& usuario_actual);
    // Sorted names of the installed printers; empty when they cannot be listed. No permission.
    std::vector<std::string> listar_impresoras_windows();
    Comandera crear(const Usuario& usuario_actual, const DatosComandera& datos);
    // The active flag stays; an inactive station is never made general.
    Comandera actualizar(const Usuario& usuario_actual, int64_t comandera_id, const DatosComandera& datos);
    // Also removes the general flag.
    Comandera dar_de_baja(const Usuario& usuario_actual, int64_t comandera_id);
    // The general flag is not given back.
    Comandera reactivar(const Usuario& usuario_actual, int64_t comandera_id);
    // Whether the test page printed on the station's printer; a failure is an answer, not an error.
    bool probar(const Usuario& usuario_actual, int64_t comandera_id);

private:
    void requerir(const Usuario& usuario);
    Comandera cargar(int64_t comandera_id);
    Comandera guardar(const Comandera& comandera);
    Comandera cambiar_estado(const Usuario& usuario, int64_t comandera_id, bool activo);

    IComanderaRepository& comanderas_;
    IComanderaImpresora& impresora_;
    Autorizador& autorizador_;
    IUnitOfWork& uow_;
    const IImpresorasSistema& impresoras_;
};

}  // namespace varnel
