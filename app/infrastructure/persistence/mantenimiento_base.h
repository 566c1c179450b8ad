#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "domain/tiempo/tiempo.h"

namespace varnel {

class AppConfig;
class Engine;

// Operations that delete or replace the data base file in use: the safety copy, the wipe, the
// restore of a backup over the same terminal or as a new terminal, and the relaunch. The file
// is always handled with its "-wal" and "-shm" companions. Before the file is deleted or
// replaced, no connection may be left on it: new contexts are refused, open ones are waited
// for (bounded), and an exclusive lock taken by a plain connection confirms it.

// The tables a new terminal starts without, in the order they are emptied.
inline constexpr std::array<std::string_view, 32> TABLAS_TRANSACCIONALES{
    "arqueo_detalle",        "venta_promociones",
    "venta_pagos",           "venta_detalle",
    "ventas_por_producto",
    "cobranza_aplicaciones", "cobranza_pagos",
    "cobranzas",             "movimientos_cuenta_corriente",
    "movimientos_caja",      "fiscal_relaciones",
    "fiscal_eventos",        "fiscal_operaciones",
    "comprobantes_arca_pendientes", "facturas",
    "comanda_detalle",       "comandas",
    "compra_detalle",        "compras",
    "ventas",                "cajas",
    "stock_movimientos",     "historial_precios",
    "numeracion_comprobantes", "transferencias_stock_items",
    "transferencias_stock",  "mozo_sesiones",
    "auditoria",             "backups_log",
    "sync_checkpoints",      "sync_pendientes",
    "stock_remoto_pendiente",
};

// Reasons of a safety copy.
inline constexpr const char* MOTIVO_BORRADO = "borrado";
inline constexpr const char* MOTIVO_RESTAURACION = "restauracion";

inline constexpr const char* MENSAJE_INTEGRIDAD_FALLIDA =
    "La copia no superó la comprobación de integridad.";
inline constexpr const char* MENSAJE_BASE_EN_USO =
    "La base de datos sigue abierta en otra tarea o en otro programa, así que no se modificó. "
    "Cerrá los demás programas que la usen y reintentá.";

// Decrypts the encrypted backup `archivo` with the recovery key file `clave` and returns the
// bytes only when they are an SQLite data base; raises otherwise (cloud backups).
using DescifrarBackup = std::function<std::vector<unsigned char>(
    const std::filesystem::path& archivo, const std::filesystem::path& clave)>;

// Starts a new process of the program.
using LanzadorApp = std::function<void()>;

// What the maintenance needs of the composition root.
struct RaizComposicion {
    // Closes the user-interface context and disposes of the engine (Container::cerrar).
    std::function<void()> cerrar;
    // The engine `cerrar` disposes of; its open contexts are waited for. May be null.
    std::shared_ptr<Engine> engine;
};

inline constexpr std::chrono::milliseconds ESPERA_USO_EXCLUSIVO{10000};

struct OpcionesMantenimiento {
    // Required by ejecutar_restauracion_backup.
    DescifrarBackup descifrar_y_verificar;
    // Time of the safety copy's name; null: the system clock.
    std::shared_ptr<const IReloj> reloj;
    // How long other contexts and connections are waited for before giving up.
    std::chrono::milliseconds espera = ESPERA_USO_EXCLUSIVO;
};

// How a fresh copy is checked before it takes its name.
enum class ComprobacionCopia {
    COMPLETA,    // PRAGMA integrity_check: also every index against its table
    ESTRUCTURA,  // PRAGMA quick_check: every page, b-tree and record, in time linear in the size
};

// The online copy of a live data base file: `origen` (what is still only in its WAL included)
// copied through SQLite's online backup in one pass, on a thread of low processor and disk
// priority, while other connections go on reading and writing, to `destino`, whose folder is created owner-only when missing. The copy (mode 0600,
// one self-contained file without companions) is written as "<destino>.parcial", checked, synced
// and only then renamed, so no file under a copy's name is ever partial; the ".parcial" files of
// "tolvek_" copies that a killed run left in that folder are removed first. Returns the copy's
// size in bytes. A failure leaves no partial copy and raises DomainError.
int64_t copiar_base_en_linea(const std::filesystem::path& origen, const std::filesystem::path& destino,
                             ComprobacionCopia comprobacion);

// Copies the live data base through SQLite's online backup (what is still only in the WAL
// included) to backups.destino_local (created owner-only when missing) as
// "tolvek_antes_de_<motivo>_<%Y%m%d_%H%M%S_%f local time>.db", and returns its path. The copy
// is copiar_base_en_linea's, with the complete check. A failure leaves no partial copy and raises
// DomainError.
std::filesystem::path respaldar_antes_de_reemplazar(const AppConfig& config, std::string_view motivo,
                                                    const IReloj& reloj);
std::filesystem::path respaldar_antes_de_reemplazar(const AppConfig& config,
                                                    std::string_view motivo);

// Deletes database.ruta with its companions (missing ones are no error), once no connection
// holds the file. Raises DomainError on failure.
void borrar_base(const AppConfig& config,
                 std::chrono::milliseconds espera = ESPERA_USO_EXCLUSIVO);

// Turns the data base file at `ruta`, which no one else uses, into the one of a new terminal:
// the transactional tables emptied with their id sequences, stock set to 0, their triggers
// re-created, then VACUUM. Tables missing from an older file are skipped. Atomic but for the
// VACUUM. Raises ErrorBaseDatos.
void limpiar_datos_de_terminal(const std::filesystem::path& ruta);

// Resets the shared-stock cursors of the data base file at `ruta` after a restore over the same
// terminal: "stock_deposito" and "stock_base" removed, "stock_restaurada" set to 1. Nothing when
// the file has no sync_checkpoints. Raises ErrorBaseDatos.
void marcar_restaurada_para_stock_compartido(const std::filesystem::path& ruta);

// Replaces database.ruta with `contenido`, the bytes of a decrypted and verified backup, through
// "<ruta>.restaurando": written, checked with PRAGMA integrity_check (DomainError
// MENSAJE_INTEGRIDAD_FALLIDA), cleaned for a new terminal or marked as restored, then moved onto
// the file in one step once no connection holds it. A failure leaves the file in use unchanged
// and no temporary file behind.
void restaurar_base_desde_backup(const AppConfig& config, std::span<const unsigned char> contenido,
                                 bool como_terminal_nueva = false,
                                 std::chrono::milliseconds espera = ESPERA_USO_EXCLUSIVO);

// Starts a new process of the program's own executable, without arguments, without waiting and
// without handing it this process's open files. Does not end this process. An empty launcher
// takes lanzar_programa_de_nuevo.
void relanzar_app(const LanzadorApp& lanzador = {});
void lanzar_programa_de_nuevo();

// The whole wipe: safety copy ("borrado"), close of the composition root, the file and its
// companions deleted. Returns the copy's path; the caller then relaunches and quits.
std::filesystem::path ejecutar_borrado_total(const RaizComposicion& container,
                                             const AppConfig& config,
                                             const OpcionesMantenimiento& opciones = {});

// The whole restore of the encrypted backup `archivo` with the key file `clave`: decryption
// first (its failure changes nothing), safety copy ("restauracion"), the new file prepared and
// checked beside the live one, close of the composition root, then the replace. Returns the
// copy's path; the caller then relaunches and quits.
std::filesystem::path ejecutar_restauracion_backup(const RaizComposicion& container,
                                                   const AppConfig& config,
                                                   const std::filesystem::path& archivo,
                                                   const std::filesystem::path& clave,
                                                   bool como_terminal_nueva,
                                                   const OpcionesMantenimiento& opciones);

}  // namespace varnel
