/*
 * Stands in for the invoicing client in tests by noting the calls a test may ask about and
 * answering from functions or fixed values. In the scripted operations the note is taken under the
 * mutex, which is released before the test's function runs. The accessors copy the records out
 * under the same mutex, so they can be read while workers are still calling. The public functions
 * and `filas` are plain fields that tests write without a lock, so set them before other threads
 * start calling.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "domain/arca/arca_client.h"
#include "domain/arca/capacidades_arca.h"

namespace varnel::pruebas {

// An invoicing client that offers every optional operation and records its calls. Each
// operation answers what its function gives (set by the test); none set answers a fixed result.
// Safe to call from worker threads.
class ArcaCapacidadesFalsa final : public IArcaClient,
                                   public ICapacidadRecuperacion,
                                   public ICapacidadListadoFiscal,
                                   public ICapacidadDocumentoFiscal,
                                   public ICapacidadAjustesFiscales,
                                   public ICapacidadResolucionRechazo {
public:
    // Holds the arguments of one emitir_ajuste call; the defaulted equality lets a test compare a
    // whole adjustment at once. Members are filled by position there, so their order must match
    // that initialiser.
    struct Ajuste {
        std::string original_clave, clase, importe, motivo, operacion_uuid;
        std::optional<int64_t> usuario_id;
        bool anulacion_total = false;
        friend bool operator==(const Ajuste&, const Ajuste&) = default;
    };
    struct Resolucion {
        std::string clave;
        std::optional<int64_t> usuario_id;
        friend bool operator==(const Resolucion&, const Resolucion&) = default;
    };

    std::vector<FilaOperacionFiscal> filas{};
    std::function<ResultadoAutorizacion(const std::string&)> al_recuperar{};
    std::function<ResultadoAutorizacion(const Ajuste&)> al_emitir{};
    std::function<std::string(const std::string&)> al_resolver{};
    std::function<DocumentoFiscal(const std::string&)> al_documento{};

    // Throws so that a test which strays into ordinary invoicing stops here instead of carrying on
    // with an invented authorisation.
    ResultadoAutorizacion solicitar_cae(const Venta&, const Cliente&) override {
        throw std::logic_error("no se emiten facturas en esta prueba");
    }
    bool probar_conexion() noexcept override { return true; }

    ResultadoAutorizacion recuperar_operacion(const std::string& clave) override {
        // Noted before al_recuperar runs, so an attempt that ends in an exception still shows up
        // in recuperadas().
        anotar([&] { recuperadas_.push_back(clave); });
        if (al_recuperar) return al_recuperar(clave);
        // The empty year_month_day has month and day zero and is not a valid date; a test that
        // depends on the date must set al_recuperar.
        return {"70000000000001", std::chrono::year_month_day{}, 1};
    }
    ResultadoRecuperacion recuperar_pendientes(const std::function<bool()>&) override { return {}; }
    std::vector<FilaOperacionFiscal> listar_operaciones() const override {
        std::lock_guard lock(mutex_);
        ++listados_;
        return filas;
    }
    DocumentoFiscal documento_fiscal(const std::string& clave) const override {
        {
            // The inner block frees the mutex before al_documento is called. That function may
            // block or call the accessors, which would deadlock on this non-recursive mutex if it
            // were still held.
            std::lock_guard lock(mutex_);
            documentos_.push_back(clave);
        }
        if (al_documento) return al_documento(clave);
        return {};
    }
    DocumentoFiscal documento_venta(const Venta&) const override { return {}; }
    ResultadoAutorizacion emitir_ajuste(const std::string& original_clave, const std::string& clase,
                                        const std::string& importe, const std::string& motivo,
                                        const std::string& operacion_uuid, std::optional<int64_t> usuario_id,
                                        bool anulacion_total) override {
        const Ajuste a{original_clave, clase, importe, motivo, operacion_uuid, usuario_id, anulacion_total};
        anotar([&] { ajustes_.push_back(a); });
        if (al_emitir) return al_emitir(a);
        return {"70000000000002", std::chrono::year_month_day{}, 5};
    }
    ResumenAjustes resumen_venta(const Venta&) const override { return {}; }
    std::string resolver_rechazo(const std::string& clave, std::optional<int64_t> usuario_id) override {
        anotar([&] { resoluciones_.push_back({clave, usuario_id}); });
        if (al_resolver) return al_resolver(clave);
        return "Serie liberada";
    }

    std::vector<std::string> recuperadas() const { return leer(recuperadas_); }
    std::vector<Ajuste> ajustes() const { return leer(ajustes_); }
    std::vector<Resolucion> resoluciones() const { return leer(resoluciones_); }
    std::vector<std::string> documentos() const { return leer(documentos_); }
    int listados() const {
        std::lock_guard lock(mutex_);
        return listados_;
    }

private:
    // Runs `f` with mutex_ held, so `f` must not call an accessor or anything else that locks it.
    template <class F>
    void anotar(F&& f) {
        std::lock_guard lock(mutex_);
        f();
    }
    // Takes a reference so that the member is first read after the lock is held, and returns a
    // copy made before the lock is released.
    template <class T>
    T leer(const T& valor) const {
        std::lock_guard lock(mutex_);
        return valor;
    }

    mutable std::mutex mutex_;
    // Mutable, like documentos_, because the const overrides of the interface also record their
    // calls.
    mutable int listados_ = 0;
    mutable std::vector<std::string> documentos_;
    std::vector<std::string> recuperadas_;
    std::vector<Ajuste> ajustes_;
    std::vector<Resolucion> resoluciones_;
};

}  // namespace varnel::pruebas
