/*
 * Gives the WSDL address of each service: a non-empty configured one as it stands, otherwise
 * https, the environment's host and a fixed path joined together.
 */
#include "infrastructure/arca/direcciones_arca.h"

namespace varnel {

namespace {

std::string elegir(const std::string& configurada, const FacturacionConfig& c, const char* produccion,
                   const char* homologacion, const char* ruta) {
    if (!configurada.empty()) return configurada;
    // Only the exact text "produccion" selects production; "Produccion" or an empty value gives
    // the testing host.
    return std::string("https://") + (c.ambiente == "produccion" ? produccion : homologacion) + ruta;
}

}  // namespace

std::string wsaa_wsdl_efectiva(const FacturacionConfig& c) {
    return elegir(c.wsaa_wsdl_url, c, "wsaa.afip.gov.ar", "wsaahomo.afip.gov.ar", "/ws/services/LoginCms?wsdl");
}

std::string wsfe_wsdl_efectiva(const FacturacionConfig& c) {
    return elegir(c.wsfe_wsdl_url, c, "servicios1.afip.gov.ar", "wswhomo.afip.gov.ar",
                  "/wsfev1/service.asmx?WSDL");
}

std::string padron_wsdl_efectiva(const FacturacionConfig& c) {
    return elegir(c.padron_wsdl_url, c, "aws.afip.gov.ar", "awshomo.afip.gov.ar",
                  "/sr-padron/webservices/personaServiceA5?WSDL");
}

// These repeat the hosts in wsfe_wsdl_efectiva, so change them together.
std::set<std::string> hosts_wsfe_por_defecto() { return {"servicios1.afip.gov.ar", "wswhomo.afip.gov.ar"}; }

}  // namespace varnel
