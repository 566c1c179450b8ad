#pragma once

namespace varnel {

class Contexto;

// Customer code reserved for the system's final consumer.
inline constexpr const char* CODIGO_CONSUMIDOR_FINAL = "1";
inline constexpr const char* RAZON_SOCIAL_CONSUMIDOR_FINAL = "Consumidor Final";
inline constexpr const char* RAZON_SOCIAL_EVENTUAL = "Eventual (No fiscal)";

// Start-up top-ups of what the system cannot work without. Each one recognises existing rows by
// their natural key, adds only what is missing and commits on `ctx`; on a failure it rolls back
// its own work and rethrows. Call them in this order, right after the schema is current.

// The permission catalogue, the roles "Administrador", "Cajero" and "Inventario", and their
// default permission links (a removed default link comes back; extra links stay).
void sembrar_roles_y_permisos_por_defecto(Contexto& ctx);

// The six standard payment methods, by name.
void sembrar_formas_pago_por_defecto(Contexto& ctx);

// The system final consumer with the code "1" (a customer that held "1" moves to the first free
// code). Called by sembrar_cliente_predeterminado_por_defecto.
void sembrar_consumidor_final(Contexto& ctx);

// The system final consumer, then "Eventual (No fiscal)" when no customer has that name.
void sembrar_cliente_predeterminado_por_defecto(Contexto& ctx);

// The fourteen bank notes and coins of the cash count, by (value, kind).
void sembrar_denominaciones_por_defecto(Contexto& ctx);

}  // namespace varnel
