#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace varnel {

// One program per data base file. The lock is an operating-system lock on a small file beside
// the data base, named after the real file (symbolic links and ".." resolved), so every path to
// the same file meets the same lock. The system drops it when the process ends, however it ends.
class BloqueoInstancia {
public:
    // Takes the lock of the data base at `ruta_db`. When another process holds it, raises
    // DomainError with a message for the user and changes nothing. When the lock file cannot be
    // created (a folder that is missing or read-only), answers an object that holds nothing:
    // opening the data base reports that folder.
    static std::unique_ptr<BloqueoInstancia> tomar(const std::filesystem::path& ruta_db);

    ~BloqueoInstancia();
    BloqueoInstancia(const BloqueoInstancia&) = delete;
    BloqueoInstancia& operator=(const BloqueoInstancia&) = delete;

    // The lock file, beside the real data base file.
    const std::filesystem::path& archivo() const { return archivo_; }
    bool tomado() const { return fd_ >= 0; }

    // The lock file of the data base at `ruta_db`.
    static std::filesystem::path archivo_de(const std::filesystem::path& ruta_db);

    // Lets go of every lock this process holds: before a new process of the program starts on
    // the same file while this one ends.
    static void soltar_todos();

private:
    BloqueoInstancia(std::filesystem::path archivo, int fd);
    void soltar();

    std::filesystem::path archivo_;
    int fd_;
};

// Text of the box shown by a second start on the same data base.
std::string mensaje_base_ya_abierta(const std::filesystem::path& ruta_db);

}  // namespace varnel
