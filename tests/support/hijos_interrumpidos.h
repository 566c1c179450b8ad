#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace varnel::pruebas {

// Kill tests: for each `vez` in [0, veces), forks a child that runs `trabajo(vez)` (which loops
// until killed; a throw ends the child with code 3) and kills it with SIGKILL after `espera(vez)`,
// so the kill points spread over the work. A child that ended on its own fails the test.
inline void interrumpir_hijos(int veces, const std::function<std::chrono::microseconds(int)>& espera,
                              const std::function<void(int vez)>& trabajo) {
    for (int vez = 0; vez < veces; ++vez) {
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            try {
                trabajo(vez);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(4);
        }
        std::this_thread::sleep_for(espera(vez));
        ::kill(hijo, SIGKILL);
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        ASSERT_TRUE(WIFSIGNALED(estado)) << "the work ended on its own (" << WEXITSTATUS(estado) << ")";
    }
}

// Starts the program `argumentos[0]` with the rest as its arguments, runs `mientras` here while
// it works, then kills it with SIGKILL. A child that ended on its own fails the test.
inline void ejecutar_y_matar(const std::vector<std::string>& argumentos, const std::function<void()>& mientras) {
    std::vector<char*> argv;
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    mientras();
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFSIGNALED(estado)) << "el proceso terminó solo: " << estado;
}

}  // namespace varnel::pruebas
