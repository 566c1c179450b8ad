#include "infrastructure/persistence/sql_unit_of_work.h"

#include "infrastructure/persistence/contexto.h"

namespace varnel {

void SqlUnitOfWork::commit() { contexto_.commit(); }

void SqlUnitOfWork::rollback() { contexto_.rollback(); }

}  // namespace varnel
