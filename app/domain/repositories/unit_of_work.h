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
