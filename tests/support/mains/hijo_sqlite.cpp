// A process of its own with the data base open: runs one statement, writes one byte to its
// output once done, then keeps the file open until its input closes.
//   hijo_sqlite <file> <sql>
#include <sqlite3.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db, argv[2], nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    const char listo = 'x';
    if (write(STDOUT_FILENO, &listo, 1) != 1) return 3;
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    sqlite3_close(db);
    return 0;
}
