/*
 * Holds one instant under a mutex, so a thread reading the time while the test sets or advances it
 * gets the old or the new value whole.
 */
#include "support/reloj_controlable.h"

namespace varnel::pruebas {

using namespace std::chrono;

RelojControlable::RelojControlable()
    : ahora_(sys_days{year{2024} / March / 15} + hours{12}) {}

InstanteUtc RelojControlable::ahora_utc() const {
    std::lock_guard lock(mutex_);
    return ahora_;
}

void RelojControlable::fijar(InstanteUtc instante) {
    std::lock_guard lock(mutex_);
    ahora_ = instante;
}

void RelojControlable::avanzar(microseconds cuanto) {
    std::lock_guard lock(mutex_);
    ahora_ += cuanto;
}

}  // namespace varnel::pruebas
