#pragma once

#include <QTimeZone>

#include <memory>

#include <gtest/gtest.h>

#include "domain/config/app_config.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/escpos_impresora.h"
#include "support/carpeta_temporal.h"
#include "support/decodificador_escpos.h"
#include "support/impresora_archivo.h"
#include "support/reloj_controlable.h"

namespace varnel {

// An ESC/POS ticket printer on a file printer named "Ticket", 32 columns, a small company
// header, in Buenos Aires time, on a clock that stands still (2024-03-15 09:00:00 local).
class EscposPrueba : public ::testing::Test {
protected:
    EscposPrueba() {
        fijar_zona_local(QTimeZone("America/Argentina/Buenos_Aires"));
        config->hardware->impresora.puerto = "Ticket";
        config->ticket->ancho_caracteres = 32;
        config->empresa->razon_social = "Almacén Sur SA";
        config->empresa->cuit = "20123456789";
    }
    ~EscposPrueba() override { fijar_zona_local(QTimeZone()); }

    pruebas::Impreso ultimo() const { return pruebas::decodificar_escpos(cola.ultimo_trabajo()); }

    std::shared_ptr<AppConfig> config = std::make_shared<AppConfig>();
    pruebas::CarpetaTemporal carpeta;
    pruebas::ImpresoraArchivo cola{carpeta.ruta(), {"Ticket", "Cocina"}};
    pruebas::RelojControlable reloj;
    EscposImpresora impresora{config, cola, &reloj};
};

}  // namespace varnel
