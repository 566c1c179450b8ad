#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "infrastructure/hardware/cola_impresion.h"

namespace varnel::pruebas {

// The spooler's test form: printers known by name, each raw job written to a file of its own
// in `carpeta` ("trabajo-0001.bin", ... in the order the jobs were opened). It can fail on
// open, on listing, or once a job would pass N bytes (the first N bytes stay in the file, as
// on a printer that stopped halfway). Safe from several threads at once.
//
//   pruebas::CarpetaTemporal carpeta;
//   pruebas::ImpresoraArchivo cola(carpeta.ruta(), {"Ticket"});
//   EscposImpresora impresora(config, cola);          // config: hardware.impresora.puerto "Ticket"
//   impresora.imprimir_ticket(venta, std::nullopt);
//   auto impreso = pruebas::decodificar_escpos(cola.ultimo_trabajo());  // decodificador_escpos.h
class ImpresoraArchivo final : public IColaImpresion {
public:
    explicit ImpresoraArchivo(std::filesystem::path carpeta,
                              std::vector<std::string> impresoras = {"Ticket"});

    // IColaImpresion. An unknown or empty name is ImpresoraNoDisponibleError.
    std::unique_ptr<ITrabajoImpresion> abrir_trabajo(const std::string& impresora,
                                                     const std::string& documento) const override;
    std::vector<std::string> listar() const override;
    std::optional<uint32_t> estado(const std::string& impresora) const override;

    // Failures to stage.
    void fallar_al_abrir(bool fallar);
    void fallar_al_listar(bool fallar);
    // Each later job fails when a write would take it past `bytes`; none for no limit.
    void fallar_tras_bytes(std::optional<std::size_t> bytes);
    // PRINTER_STATUS_* flags reported for a printer (0 by default).
    void fijar_estado(const std::string& impresora, uint32_t flags);

    // A finished or open job, in the order jobs were opened.
    struct Trabajo {
        std::string impresora;
        std::string documento;
        std::filesystem::path archivo;
        bool cerrado = false;
    };
    std::vector<Trabajo> trabajos() const;
    std::size_t cantidad_trabajos() const;
    // The bytes of job `indice` (0 = first) as they are in its file.
    std::string bytes_trabajo(std::size_t indice) const;
    // The bytes of the last job; empty when none was opened.
    std::string ultimo_trabajo() const;

private:
    struct Estado;
    class TrabajoArchivo;

    std::filesystem::path carpeta_;
    std::vector<std::string> impresoras_;
    std::shared_ptr<Estado> estado_;
};

}  // namespace varnel::pruebas
