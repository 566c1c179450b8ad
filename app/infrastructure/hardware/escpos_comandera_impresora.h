#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "domain/entities/comanda.h"
#include "domain/entities/comandera.h"
#include "domain/hardware/comandera_impresora.h"
#include "domain/tiempo/tiempo.h"
#include "infrastructure/hardware/cola_impresion.h"
#include "infrastructure/hardware/conexion_escpos.h"

namespace varnel {

// Width of the kitchen ticket's rules, whatever the ticket printer's width.
inline constexpr int _ANCHO = 32;

inline constexpr std::array<std::pair<TipoComanda, const char*>, 2> _ENCABEZADO_POR_TIPO = {{
    {TipoComanda::ANULACION, "*** ANULACION ***"},
    {TipoComanda::REIMPRESION, "*** REIMPRESION ***"},
}};

// The three-letter weekday of a local date as the C locale writes it ("Mon"), on any machine.
std::string _dia_semana(FechaHoraLocal momento);

// The ESC/POS printer of a preparation station, named in its record with its code page. Holds
// no state and reads no settings; "now" comes from `reloj` (the system clock when none).
class EscposComanderaImpresora : public IComanderaImpresora {
  public:
    explicit EscposComanderaImpresora(const IColaImpresion& cola = cola_impresion_sistema(),
                                      const IReloj* reloj = nullptr);

    bool probar(const Comandera& comandera) noexcept override;
    bool imprimir(const Comanda& comanda, const Comandera& comandera,
                  const std::optional<std::string>& mozo_nombre) noexcept override;

  private:
    // One job on the station's printer: code page, `cuerpo`, cut, close. False, with a warning
    // naming `que` and the station, when any step fails; the job is closed in any case.
    bool _imprimir_en(const Comandera& comandera,
                      const std::function<void(ConexionEscpos&)>& cuerpo,
                      const std::string& que) const noexcept;

    FechaHoraLocal _ahora() const;

    const IColaImpresion& cola_;
    RelojSistema reloj_sistema_{};
    const IReloj& reloj_;
};

}  // namespace varnel
