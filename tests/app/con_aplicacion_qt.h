#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>

namespace varnel::pruebas {

// A suite that owns an application object of type App on the offscreen platform while it runs
// (tests_app has no shared one: the start-up tests make their own).
template <class App>
class ConAplicacionDe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char nombre[] = "tests_app";
        static char* argv[] = {nombre, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!QApplication::instance()) app_ = new App(argc, argv);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

private:
    static inline App* app_ = nullptr;
};

using ConAplicacionQt = ConAplicacionDe<QApplication>;

}  // namespace varnel::pruebas
