#pragma once

#include <type_traits>
#include <utility>

namespace varnel {

// Transaction boundary of a writing service: everything its repositories wrote is kept or dropped
// together.
class IUnitOfWork {
public:
    virtual ~IUnitOfWork() = default;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool en_transaccion() const = 0;

    // Savepoints: a part of the transaction that can be undone alone. Opening one starts the
    // transaction when none is open; they nest, and the calls below act on the latest one.
    virtual void abrir_punto() = 0;
    // Keeps the part's writes in the transaction.
    virtual void liberar_punto() = 0;
    // Undoes the part's writes, keeping the rest of the transaction. Throws when the transaction
    // itself is gone (the connection rolled it back), so the caller knows what was lost.
    virtual void volver_al_punto() = 0;
};

// Scoped savepoint: undone at destruction unless liberar() or deshacer() ran.
class PuntoDeGuardado {
public:
    explicit PuntoDeGuardado(IUnitOfWork& uow) : uow_(uow) { uow_.abrir_punto(); }
    PuntoDeGuardado(const PuntoDeGuardado&) = delete;
    PuntoDeGuardado& operator=(const PuntoDeGuardado&) = delete;

    ~PuntoDeGuardado() {
        if (!terminado_) {
            try {
                uow_.volver_al_punto();
            } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw
            }
        }
    }

    void liberar() {
        uow_.liberar_punto();
        terminado_ = true;
    }

    void deshacer() {
        terminado_ = true;
        uow_.volver_al_punto();
    }

private:
    IUnitOfWork& uow_;
    bool terminado_ = false;
};

// Scoped transaction: rolls back at destruction unless commit() ran.
//   TransaccionAcotada tx(uow);
//   ...writes...
//   tx.commit();
class TransaccionAcotada {
public:
    explicit TransaccionAcotada(IUnitOfWork& uow) : uow_(uow) {}
    TransaccionAcotada(const TransaccionAcotada&) = delete;
    TransaccionAcotada& operator=(const TransaccionAcotada&) = delete;

    ~TransaccionAcotada() {
        if (!terminada_) {
            try {
                uow_.rollback();
            } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor must not throw
            }
        }
    }

    void commit() {
        uow_.commit();
        terminada_ = true;
    }

    void rollback() {
        terminada_ = true;
        uow_.rollback();
    }

private:
    IUnitOfWork& uow_;
    bool terminada_ = false;
};

// Runs `trabajo` and commits at its normal end; on any exception rolls back and rethrows it.
template <class F>
decltype(auto) en_transaccion(IUnitOfWork& uow, F&& trabajo) {
    TransaccionAcotada tx(uow);
    if constexpr (std::is_void_v<decltype(std::forward<F>(trabajo)())>) {
        std::forward<F>(trabajo)();
        tx.commit();
    } else {
        decltype(auto) resultado = std::forward<F>(trabajo)();
        tx.commit();
        return resultado;
    }
}

}  // namespace varnel
