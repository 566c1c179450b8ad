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

private:
    Contexto& contexto_;
};

}  // namespace varnel
