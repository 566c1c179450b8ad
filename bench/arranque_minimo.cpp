// The start-up baseline: a bare Qt Widgets program that opens ./tolvek.db with the pragmas every
// connection of the program runs, reads one row and shows one small form. Like the program, it
// writes the file named by VARNEL_PRIMER_CUADRO once its window has painted, and quits.
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <sqlite3.h>

#include <cstdio>

#include "primer_cuadro.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2("tolvek.db", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "tolvek.db: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_exec(db, "PRAGMA busy_timeout=30000", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    QString usuario;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT username FROM usuarios ORDER BY id LIMIT 1", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        usuario = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);

    QWidget ventana;
    auto* formulario = new QFormLayout(&ventana);
    formulario->addRow("Usuario", new QLineEdit(usuario));
    auto* clave = new QLineEdit;
    clave->setEchoMode(QLineEdit::Password);
    formulario->addRow("Contraseña", clave);
    formulario->addRow(new QPushButton("Ingresar"));
    varnel::AvisoPrimerCuadro::instalar();
    ventana.show();
    const int codigo = app.exec();
    sqlite3_close(db);
    return codigo;
}
