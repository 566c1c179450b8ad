/*
 * Forwards each call unchanged to the Contexto it refers to, so the transaction state is kept
 * there, and that context has to outlive this object.
 */
#include "infrastructure/persistence/sql_unit_of_work.h"

#include "infrastructure/persistence/contexto.h"

namespace varnel {

void SqlUnitOfWork::commit() { contexto_.commit(); }

void SqlUnitOfWork::rollback() { contexto_.rollback(); }

bool SqlUnitOfWork::en_transaccion() const { return contexto_.en_transaccion(); }

void SqlUnitOfWork::abrir_punto() { contexto_.abrir_punto(); }

void SqlUnitOfWork::liberar_punto() { contexto_.liberar_punto(); }

void SqlUnitOfWork::volver_al_punto() { contexto_.volver_al_punto(); }

}  // namespace varnel
