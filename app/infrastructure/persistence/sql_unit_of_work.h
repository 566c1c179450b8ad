#pragma once

#include "domain/repositories/unit_of_work.h"

namespace varnel {

class Contexto;

// Commits or rolls back everything written on one context.
class SqlUnitOfWork : public IUnitOfWork {
public:
    explicit SqlUnitOfWork(Contexto& contexto) : contexto_(contexto) {}
    void commit() override;
    void rollback() override;
    bool en_transaccion() const override;
    void abrir_punto() override;
    void liberar_punto() override;
    void volver_al_punto() override;

private:
    Contexto& contexto_;
};

}  // namespace varnel
