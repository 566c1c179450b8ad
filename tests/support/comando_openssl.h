#pragma once

#include <string>
#include <utility>

namespace varnel::pruebas {

// Output (standard output and error) and exit status of the `openssl` command with these
// arguments, typically over files of the test.
std::pair<std::string, int> openssl(const std::string& argumentos);

}  // namespace varnel::pruebas
