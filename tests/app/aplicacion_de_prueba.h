#pragma once

#include <QApplication>
#include <cstdlib>

namespace varnel::pruebas {

// A new application object of type App on the offscreen platform, or nullptr when one exists
// already (a suite creates it in SetUpTestSuite and deletes it in TearDownTestSuite).
template <class App = QApplication>
App* crear_aplicacion_de_prueba() {
    static int argc = 1;
    static char nombre[] = "tests_app";
    static char* argv[] = {nombre, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return QApplication::instance() ? nullptr : new App(argc, argv);
}

}  // namespace varnel::pruebas
