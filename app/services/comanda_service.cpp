#include "services/comanda_service.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <map>
#include <utility>

#include "domain/exceptions/errores.h"
#include "domain/texto.h"
#include "log/log.h"

namespace varnel {

namespace {

constexpr const char* ENTIDAD = "venta";
constexpr const char* LINEA_NO_SELECCIONADA = "No hay ninguna línea seleccionada";
constexpr const char* MESA_CERRADA_O_EN_PAGO = "La mesa ya está cerrada o en pago";
constexpr std::size_t MAX_NOTA_MESA = 500;

// The position of the line, refused when the order has none there.
std::size_t posicion(const Venta& venta, int indice) {
    if (indice < 0 || static_cast<std::size_t>(indice) >= venta.items.size())
        throw DatosInvalidosError(LINEA_NO_SELECCIONADA);
    return static_cast<std::size_t>(indice);
}

// The trimmed text, none when blank.
std::optional<std::string> texto_o_nada(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    std::string limpio = recortar(*texto);
    if (limpio.empty()) return std::nullopt;
    return limpio;
}

// Characters (code points) of UTF-8 text.
std::size_t caracteres(std::string_view texto) {
    return static_cast<std::size_t>(std::count_if(
        texto.begin(), texto.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool sin_nota(const VentaDetalle& linea) { return !linea.nota || linea.nota->empty(); }

Dinero suma_subtotales(const Venta& venta) {
    Dinero suma = Dinero::cero(venta.descuento.moneda());
    for (const VentaDetalle& linea : venta.items) suma = suma + linea.subtotal();
    return suma;
}

// A discount left above what the lines now add up to is dropped; the callers work promotions
// out again after every change.
void sin_descuento_excedido(Venta& venta) {
    if (venta.descuento > suma_subtotales(venta)) venta.descuento = Dinero::cero(venta.descuento.moneda());
}

// A quantity as the data base keeps it.
Decimal cantidad_guardada(const Decimal& cantidad) { return cantidad.cuantizar(3); }

// What the salon map shows of a product: its lines added up, by product id (by internal code
// for a product without one), in order of first appearance.
std::vector<ProductoEnMesa> productos_en_mesa(const Venta& venta) {
    std::vector<ProductoEnMesa> productos;
    // The first line of each entry's product; an order holds few products, so a walk finds it.
    std::vector<const Producto*> primeros;
    for (const VentaDetalle& linea : venta.items) {
        const Producto& p = *linea.producto;
        const auto mismo = [&](const Producto* otro) {
            return p.id ? otro->id == p.id : !otro->id && otro->codigo_interno == p.codigo_interno;
        };
        const auto it = std::find_if(primeros.begin(), primeros.end(), mismo);
        if (it != primeros.end()) {
            productos[static_cast<std::size_t>(it - primeros.begin())].cantidad += linea.cantidad;
            continue;
        }
        primeros.push_back(&p);
        ProductoEnMesa entrada{.nombre = p.nombre, .cantidad = linea.cantidad};
        if (!p.codigo_interno.empty()) entrada.codigos.push_back(p.codigo_interno);
        for (const auto* codigo : {&p.codigo_barras, &p.codigo_barras_2, &p.codigo_barras_3})
            if (*codigo && !(*codigo)->empty()) entrada.codigos.push_back(**codigo);
        productos.push_back(std::move(entrada));
    }
    return productos;
}

}  // namespace

ComandaService::ComandaService(const DependenciasComandaService& d)
    : ventas_(d.venta_repo), venta_service_(d.venta_service), caja_service_(d.caja_service),
      clientes_(d.cliente_repo), uow_(d.unit_of_work), config_(d.config), auditoria_(d.auditoria_repo),
      motor_(d.motor_promociones_service), mozos_(d.mozo_repo), comandas_(d.comanda_repo),
      usuarios_(d.usuario_repo), autorizador_(d.autorizador), bloqueo_(d.bloqueo_mesas), hasher_(d.password_hasher),
      zona_(d.zona_horaria), reloj_(d.reloj ? *d.reloj : reloj_sistema_) {}

// ---- Validation, reading and saving

bool ComandaService::en_rango(int mesa_numero) const {
    return mesa_numero == MOSTRADOR || (mesa_numero >= 1 && mesa_numero <= config_.seccion(&AppConfig::mesas)->cantidad);
}

void ComandaService::_validar_mesa(int mesa_numero) const {
    if (mesa_numero == MOSTRADOR) return;
    const int cantidad = config_.seccion(&AppConfig::mesas)->cantidad;
    if (mesa_numero < 1 || mesa_numero > cantidad) {
        throw MesaFueraDeRangoError("La mesa " + std::to_string(mesa_numero) + " no existe (hay " +
                                    std::to_string(cantidad) + " mesas).");
    }
}

std::optional<Venta> ComandaService::abierta_si_en_rango(int mesa_numero) {
    if (!en_rango(mesa_numero)) return std::nullopt;
    return ventas_.obtener_comanda_abierta(mesa_numero);
}

Venta ComandaService::_traer_obligatorio(int mesa_numero) {
    _validar_mesa(mesa_numero);
    std::optional<Venta> venta = ventas_.obtener_comanda_abierta(mesa_numero);
    if (!venta) {
        throw ComandaNoEncontradaError("La mesa " + std::to_string(mesa_numero) + " no tiene una comanda abierta");
    }
    return std::move(*venta);
}

Venta ComandaService::_persistir(const Venta& venta, const std::vector<Auditoria>& auditorias) {
    TransaccionAcotada tx(uow_);
    Venta guardada = ventas_.guardar(venta);
    for (const Auditoria& a : auditorias) auditoria_.registrar(a.usuario_id, a.accion, ENTIDAD, *guardada.id, a.detalle);
    tx.commit();
    return guardada;
}

template <class F>
decltype(auto) ComandaService::escribir(std::initializer_list<int> mesas, F&& trabajo) {
    const IBloqueoMesas::Bloqueo bloqueo = bloqueo_.bloquear(mesas);
    try {
        return std::forward<F>(trabajo)();
    } catch (...) {
        // A refusal after something was staged (a supervisor's grant, say) leaves the context
        // clean for the next operation.
        try {
            uow_.rollback();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the first failure is the one to report
        }
        throw;
    }
}

FechaHoraLocal ComandaService::ahora_local() const { return zona_.a_local(reloj_.ahora_utc()); }

bool ComandaService::agrupar_iguales() const { return config_.seccion(&AppConfig::apariencia)->agrupar_items_iguales; }

// ---- Reads

std::vector<EstadoMesa> ComandaService::estado_salon() {
    const int cantidad = config_.seccion(&AppConfig::mesas)->cantidad;
    const std::vector<Venta> abiertas = ventas_.listar_comandas_abiertas();
    // By table number; the first (oldest) order of a table, as a table's read gives it.
    std::vector<const Venta*> por_mesa(static_cast<std::size_t>(cantidad) + 1, nullptr);
    for (const Venta& venta : abiertas) {
        const int numero = venta.mesa_numero.value_or(-1);
        if (numero >= MOSTRADOR && numero <= cantidad && !por_mesa[static_cast<std::size_t>(numero)])
            por_mesa[static_cast<std::size_t>(numero)] = &venta;
    }
    std::map<int64_t, std::string> mozos;
    for (Mozo& mozo : mozos_.listar_todos()) mozos.emplace(mozo.id.value_or(0), std::move(mozo.nombre));

    std::vector<EstadoMesa> salon;
    salon.reserve(por_mesa.size());
    for (int numero = MOSTRADOR; numero <= cantidad; ++numero) {
        EstadoMesa mesa{.numero = numero};
        if (const Venta* abierta = por_mesa[static_cast<std::size_t>(numero)]) {
            const Venta& v = *abierta;
            mesa.ocupada = true;
            mesa.total = v.calcular_total();
            mesa.cantidad_items = static_cast<int>(v.items.size());
            mesa.abierta_en = v.abierta_en;
            mesa.ultima_actividad_en = v.ultima_actividad();
            mesa.total_pagado = v.total_pagado();
            mesa.cerrada = v.estado == EstadoVenta::A_PAGAR;
            mesa.mozo_id = v.mozo_id;
            if (v.mozo_id) {
                if (const auto nombre = mozos.find(*v.mozo_id); nombre != mozos.end()) mesa.mozo = nombre->second;
            }
            mesa.productos = productos_en_mesa(v);
        }
        salon.push_back(std::move(mesa));
    }
    return salon;
}

std::optional<Venta> ComandaService::obtener(int mesa_numero) {
    _validar_mesa(mesa_numero);
    return ventas_.obtener_comanda_abierta(mesa_numero);
}

std::vector<Mozo> ComandaService::listar_mozos_activos() { return mozos_.listar_activos(); }

std::optional<std::string> ComandaService::nombre_mozo(std::optional<int64_t> mozo_id) {
    if (!mozo_id) return std::nullopt;
    std::optional<Mozo> mozo = mozos_.obtener_por_id(*mozo_id);
    if (!mozo) return std::nullopt;
    return std::move(mozo->nombre);
}

std::string ComandaService::nombre_o_otro(std::optional<int64_t> mozo_id) {
    return nombre_mozo(mozo_id).value_or("otro mozo");
}

std::optional<Cliente> ComandaService::obtener_cliente(std::optional<int64_t> cliente_id) {
    if (!cliente_id) return std::nullopt;
    return clientes_.obtener_por_id(*cliente_id);
}

bool ComandaService::es_codigo_supervisor(std::optional<std::string_view> codigo) {
    if (!codigo || es_blanco(*codigo)) return false;
    return coincide_codigo_supervisor(usuarios_.listar_activos(), codigo, hasher_);
}

bool ComandaService::hay_codigo_supervisor_configurado() {
    const std::vector<Usuario> activos = usuarios_.listar_activos();
    return std::any_of(activos.begin(), activos.end(), [](const Usuario& u) {
        return u.codigo_supervisor_hash && !u.codigo_supervisor_hash->empty();
    });
}

std::optional<int64_t> ComandaService::resolver_mozo_para_mesa(int mesa_numero,
                                                               std::optional<std::string_view> codigo_mozo) {
    if (!config_.seccion(&AppConfig::mesas)->exigir_codigo_mozo || mesa_numero == MOSTRADOR) return std::nullopt;
    const std::string codigo = codigo_mozo ? recortar(*codigo_mozo) : std::string();
    const std::optional<Venta> abierta = abierta_si_en_rango(mesa_numero);
    // A supervisor opens any table and never changes its waiter.
    if (es_codigo_supervisor(codigo)) return abierta ? abierta->mozo_id : std::nullopt;

    const std::optional<Mozo> mozo = mozos_.obtener_por_codigo(codigo);
    if (!mozo) throw CredencialesInvalidasError("Código de mozo o de supervisor incorrecto");
    if (abierta && abierta->mozo_id && *abierta->mozo_id != mozo->id) {
        throw CredencialesInvalidasError("Esta mesa la abrió " + nombre_o_otro(abierta->mozo_id) +
                                         " — reingresá con su código o con el de supervisor.");
    }
    return abierta ? abierta->mozo_id : mozo->id;
}

void ComandaService::verificar_mozo_para_mesa(int mesa_numero, std::optional<int64_t> mozo_id) {
    const std::optional<Venta> abierta = abierta_si_en_rango(mesa_numero);
    if (abierta && abierta->mozo_id && abierta->mozo_id != mozo_id) {
        throw MesaDeOtroMozoError("Esta mesa la abrió " + nombre_o_otro(abierta->mozo_id) +
                                  " — pedile que la reingrese con su código.");
    }
}

// ---- Opening and the waiter

Venta ComandaService::abrir_o_traer_bloqueada(int mesa_numero, const Usuario& usuario,
                                              std::optional<int64_t> mozo_id) {
    _validar_mesa(mesa_numero);
    if (std::optional<Venta> abierta = ventas_.obtener_comanda_abierta(mesa_numero)) return std::move(*abierta);
    const std::optional<Cliente> cliente = clientes_.obtener_predeterminado();
    Venta venta = venta_service_.iniciar_comanda(usuario, config_.seccion(&AppConfig::empresa)->punto_venta_default,
                                                 mesa_numero, cliente);
    venta.mozo_id = mozo_id;
    Venta guardada = _persistir(venta);
    log_info("Mesa {} abierta (comanda #{})", mesa_numero, guardada.numero);
    return guardada;
}

Venta ComandaService::abrir_o_traer(int mesa_numero, const Usuario& usuario, std::optional<int64_t> mozo_id) {
    return escribir({mesa_numero}, [&] { return abrir_o_traer_bloqueada(mesa_numero, usuario, mozo_id); });
}

Venta ComandaService::reasignar_mozo(int mesa_numero, int64_t mozo_id, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::optional<Mozo> mozo = mozos_.obtener_por_id(mozo_id);
        if (!mozo || !mozo->activo) throw DatosInvalidosError("El mozo elegido no existe o está dado de baja.");
        if (venta.mozo_id == mozo_id) return venta;
        const std::optional<int64_t> anterior = venta.mozo_id;
        venta.mozo_id = mozo_id;
        Venta guardada = _persistir(
            venta, {{*usuario.id,
                     "reasignar_mozo",
                     {{"mesa", mesa_numero},
                      {"mozo_anterior", anterior ? ValorDetalle(*anterior) : ValorDetalle(nullptr)},
                      {"mozo_nuevo", mozo_id}}}});
        log_info("Mesa {} reasignada al mozo {} por {}", mesa_numero, mozo->nombre, usuario.username);
        return guardada;
    });
}

// ---- Lines

Venta ComandaService::agregar_item(int mesa_numero, const Producto& producto, const Decimal& cantidad,
                                   const Usuario& usuario, const std::optional<std::string>& nota,
                                   std::optional<int64_t> mozo_id) {
    _validar_mesa(mesa_numero);
    // Refused before the table opens: merged into a line, a negative quantity would lower it.
    if (cantidad.signo() <= 0) throw DatosInvalidosError("La cantidad debe ser mayor a cero");
    const std::optional<std::string> nota_limpia = texto_o_nada(nota);
    return escribir({mesa_numero}, [&] {
        Venta venta = abrir_o_traer_bloqueada(mesa_numero, usuario, mozo_id);
        const bool incluido = venta.corresponde_incluir(producto);
        if (agrupar_iguales() && !nota_limpia) {
            const std::optional<std::size_t> i = venta.indice_agrupable(producto, incluido);
            if (i && !motor_.cambia_condicion_horaria(venta.items[*i], ahora_local())) {
                venta_service_.actualizar_cantidad_item(venta, *i, venta.items[*i].cantidad + cantidad, usuario);
                return _persistir(venta);
            }
        }
        venta_service_.agregar_item(venta, producto, cantidad, usuario);
        VentaDetalle& nueva = venta.items.back();
        nueva.incluido_en_menu = incluido;
        if (nota_limpia) nueva.nota = nota_limpia;
        return _persistir(venta);
    });
}

Venta ComandaService::actualizar_cantidad_item(int mesa_numero, int indice, const Decimal& cantidad,
                                               const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::size_t i = posicion(venta, indice);
        const VentaDetalle linea = venta.items[i];
        std::vector<Auditoria> auditorias;
        if (cantidad > linea.cantidad && motor_.cambia_condicion_horaria(linea, ahora_local())) {
            // The units added now fall on the other side of a promotion's time window: they go
            // on a line of their own, on the same terms as the old one.
            venta_service_.agregar_item(venta, *linea.producto, cantidad - linea.cantidad, usuario);
            VentaDetalle& nueva = venta.items.back();
            nueva.precio_unitario = linea.precio_unitario;
            nueva.incluido_en_menu = linea.incluido_en_menu;
            nueva.descuento_pct = linea.descuento_pct;
        } else {
            venta_service_.actualizar_cantidad_item(venta, i, cantidad, usuario);
            VentaDetalle& editada = venta.items[i];
            if (linea.incluido_en_menu && editada.cantidad != linea.cantidad) {
                auditorias.push_back({*usuario.id,
                                      "consumo_incluido_cantidad",
                                      {{"mesa", mesa_numero},
                                       {"producto", linea.producto->nombre},
                                       {"valor_referencia_unitario", linea.precio_unitario.monto()},
                                       {"cantidad_original", cantidad_guardada(linea.cantidad)},
                                       {"cantidad_corregida", cantidad_guardada(editada.cantidad)}}});
            }
            if (editada.cantidad_enviada > editada.cantidad) editada.cantidad_enviada = editada.cantidad;
        }
        sin_descuento_excedido(venta);
        return _persistir(venta, auditorias);
    });
}

Venta ComandaService::quitar_item(int mesa_numero, int indice, const Usuario& usuario,
                                  const std::optional<std::string>& codigo_supervisor, bool exigir_permiso) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        const std::size_t i = posicion(venta, indice);
        const VentaDetalle linea = venta.items[i];
        // A line that reached the kitchen is an annulment: always the supervisor's code.
        const bool enviada = linea.cantidad_enviada.signo() > 0;
        if (enviada && !es_codigo_supervisor(codigo_supervisor))
            throw CredencialesInvalidasError("Código de supervisor incorrecto");
        venta_service_.quitar_item(venta, i, usuario, codigo_supervisor, false, exigir_permiso && !enviada);

        std::vector<Auditoria> auditorias;
        if (linea.incluido_en_menu) {
            auditorias.push_back({*usuario.id,
                                  "consumo_incluido_eliminado",
                                  {{"mesa", mesa_numero},
                                   {"producto", linea.producto->nombre},
                                   {"valor_referencia_unitario", linea.precio_unitario.monto()},
                                   {"cantidad_original", cantidad_guardada(linea.cantidad)},
                                   {"cantidad_corregida", "0"}}});
        }
        // Nothing stays free of charge without a menu behind it.
        if (venta.menus_vendidos().empty())
            for (VentaDetalle& resto : venta.items) resto.incluido_en_menu = false;
        sin_descuento_excedido(venta);
        return _persistir(venta, auditorias);
    });
}

// ---- Notes, customer, menus

Venta ComandaService::set_nota_item(int mesa_numero, int indice, const std::optional<std::string>& nota) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        venta.items[posicion(venta, indice)].nota = texto_o_nada(nota);
        return _persistir(venta);
    });
}

Venta ComandaService::set_nota_mesa(int mesa_numero, const std::optional<std::string>& nota) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        std::optional<std::string> limpia = texto_o_nada(nota);
        if (limpia && caracteres(*limpia) > MAX_NOTA_MESA)
            throw ComprobanteInvalidoError("La nota de la mesa puede tener hasta 500 caracteres");
        venta.nota_mesa = std::move(limpia);
        return _persistir(venta);
    });
}

Venta ComandaService::set_cliente(int mesa_numero, std::optional<int64_t> cliente_id) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        if (!venta.pagos.empty()) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        if (cliente_id && !clientes_.obtener_por_id(*cliente_id))
            throw RegistroNoEncontradoError("El cliente " + std::to_string(*cliente_id) + " no existe");
        venta.cliente_id = cliente_id;
        return _persistir(venta);
    });
}

Venta ComandaService::marcar_incluido_en_menu(int mesa_numero, int indice, bool incluido, const Usuario& usuario) {
    return escribir({mesa_numero}, [&] {
        Venta venta = _traer_obligatorio(mesa_numero);
        if (venta.estado != EstadoVenta::BORRADOR) throw ComprobanteInvalidoError(MESA_CERRADA_O_EN_PAGO);
        const std::size_t i = posicion(venta, indice);
        if (incluido) {
            if (venta.items[i].producto->es_menu) throw DatosInvalidosError("Un menú no puede ser consumo incluido");
            if (venta.menus_vendidos().empty()) {
                throw DatosInvalidosError(
                    "Para marcar un consumo como incluido la mesa tiene que tener un menú vendido");
            }
        }
        VentaDetalle& linea = venta.items[i];
        if (linea.incluido_en_menu == incluido) return venta;
        linea.incluido_en_menu = incluido;
        if (incluido) linea.descuento_pct = Decimal(0);
        sin_descuento_excedido(venta);
        // The change and its record commit together.
        return _persistir(venta, {{*usuario.id,
                                   incluido ? "consumo_incluido_menu" : "consumo_adicional_menu",
                                   {{"mesa", mesa_numero},
                                    {"producto", linea.producto->nombre},
                                    {"cantidad", cantidad_guardada(linea.cantidad)},
                                    {"valor_referencia", linea.subtotal_referencia().monto()}}}});
    });
}

// ---- Grouping

std::optional<Venta> ComandaService::agrupar_lineas(int mesa_numero) {
    if (!agrupar_iguales()) return std::nullopt;
    return escribir({mesa_numero}, [&]() -> std::optional<Venta> {
        std::optional<Venta> venta = abierta_si_en_rango(mesa_numero);
        if (!venta || venta->estado != EstadoVenta::BORRADOR) return venta;
        const FechaHoraLocal ahora = ahora_local();
        const auto se_unen = [&](const VentaDetalle& a, const VentaDetalle& b) {
            return a.producto->id && a.producto->id == b.producto->id && !a.producto->es_pesable &&
                   a.incluido_en_menu == b.incluido_en_menu && a.precio_unitario == b.precio_unitario &&
                   a.descuento_pct.es_cero() && b.descuento_pct.es_cero() && sin_nota(a) && sin_nota(b) &&
                   !a.mesa_origen && !b.mesa_origen && !motor_.distinto_trato_horario(a, b, ahora);
        };
        std::vector<VentaDetalle> quedan;
        bool unidas = false;
        for (const VentaDetalle& linea : venta->items) {
            const auto destino = std::find_if(quedan.begin(), quedan.end(),
                                              [&](const VentaDetalle& k) { return se_unen(k, linea); });
            if (destino == quedan.end()) {
                quedan.push_back(linea);
                continue;
            }
            // Sent quantities add up too, so nothing goes to the kitchen twice.
            destino->cantidad += linea.cantidad;
            destino->cantidad_enviada += linea.cantidad_enviada;
            unidas = true;
        }
        if (!unidas) return venta;
        venta->items = std::move(quedan);
        sin_descuento_excedido(*venta);
        return _persistir(*venta);
    });
}

}  // namespace varnel
