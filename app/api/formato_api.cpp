#include "api/formato_api.h"

#include <chrono>
#include <cstdio>

namespace varnel {

std::string texto_dinero_api(const Dinero& monto) { return monto.monto().cuantizar(2).to_string(); }

std::string texto_cantidad_api(const Decimal& cantidad) { return cantidad.cuantizar(3).to_string(); }

std::string texto_instante_api(InstanteUtc momento) {
    using namespace std::chrono;
    const sys_days dia = floor<days>(momento);
    const year_month_day fecha{dia};
    const hh_mm_ss<microseconds> hora{momento - dia};
    char texto[40];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d.%06lld", static_cast<int>(fecha.year()),
                  static_cast<unsigned>(fecha.month()), static_cast<unsigned>(fecha.day()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                  static_cast<int>(hora.seconds().count()), static_cast<long long>(hora.subseconds().count()));
    return texto;
}

}  // namespace varnel
