#include "ui/controllers/catalogo/precios_masivos_controller.h"

#include <QTableWidget>

#include "domain/exceptions/errores.h"
#include "infrastructure/exportacion/exportar_lista_precios.h"
#include "infrastructure/fecha/fecha.h"
#include "infrastructure/hardware/impresora_etiquetas_escpos.h"
#include "infrastructure/hardware/impresoras_windows.h"
#include "services/catalogo_service.h"
#include "services/precio_masivo_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "ui/controllers/catalogo/edicion_rapida_precio.h"
#include "ui/mensajes.h"
#include "ui/impresion_etiquetas_gondola.h"
#include "ui/textos_fecha.h"
#include "ui/views/catalogo/imprimir_etiquetas_dialog.h"
#include "ui/views/catalogo/precios_masivos_view.h"

namespace varnel {

namespace {

const Decimal CIEN{100};

// "1.234.567" from the digits of a whole number.
QString con_miles(const QString& digitos) {
    QString r;
    const int n = int(digitos.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) r += QLatin1Char('.');
        r += digitos[i];
    }
    return r;
}

template <class Opciones, class Nombre>
QList<FiltroMultipleBoton::Opcion> opciones_de(const Opciones& registros, Nombre&& nombre) {
    QList<FiltroMultipleBoton::Opcion> r;
    for (const auto& x : registros)
        if (x.id) r.append({QVariant::fromValue<qint64>(*x.id), QString::fromStdString(nombre(x))});
    return r;
}

}  // namespace

QString texto_precio_entero(const Decimal& monto) {
    const Decimal entero = monto.redondear_entero(Redondeo::MitadPar);
    const QString digitos = QString::fromStdString(entero.abs().to_string());
    return QStringLiteral("$ ") + (entero.es_negativo() ? QStringLiteral("-") : QString()) + con_miles(digitos);
}

std::optional<Decimal> margen_sobre_costo(const Decimal& costo, const Decimal& venta) {
    if (costo.es_cero()) return std::nullopt;
    return ((venta - costo) * CIEN).dividir_significativas(costo);
}

QString texto_margen(const std::optional<Decimal>& margen) {
    if (!margen) return QStringLiteral("—");
    return QString::fromStdString(margen->cuantizar(1, Redondeo::MitadPar).to_string()).replace(QLatin1Char('.'),
                                                                                                 QLatin1Char(',')) +
           QStringLiteral("%");
}

PreciosMasivosController::PreciosMasivosController(PreciosMasivosView& view, PrecioMasivoService& precio_masivo_service,
                                                   CatalogoService& catalogo_service, ProductoService& producto_service,
                                                   IProductoRepository& producto_repo,
                                                   IHistorialPrecioRepository& historial_precio_repo,
                                                   ProveedorService& proveedor_service, Usuario usuario,
                                                   std::shared_ptr<AppConfig> config, QObject* parent)
    : QObject(parent), ejecutar_editar(ejecutar_editar_precio),
      ejecutar_imprimir_etiquetas([](ImprimirEtiquetasDialog& d) { return d.exec() == QDialog::Accepted; }),
      cola_impresion(&cola_impresion_sistema()), view_(view), precio_masivo_(precio_masivo_service),
      catalogo_(catalogo_service), producto_service_(producto_service), producto_repo_(producto_repo),
      historial_(historial_precio_repo), proveedores_(proveedor_service), usuario_(std::move(usuario)),
      config_(std::move(config)) {
    connect(&view_, &PreciosMasivosView::solicitar_editar_precio, this,
            [this](qint64 id) { editar_precio(static_cast<int64_t>(id)); });
    connect(&view_, &PreciosMasivosView::solicitar_exportar, this, &PreciosMasivosController::exportar);
    connect(&view_, &PreciosMasivosView::solicitar_imprimir_etiquetas, this,
            &PreciosMasivosController::imprimir_etiquetas);
}

void PreciosMasivosController::recargar() {
    cargado_ = true;
    cargar_opciones(true);
    refrescar_grilla();
}

void PreciosMasivosController::restablecer() {
    if (!cargado_) {
        cargado_ = true;
        cargar_opciones(false);
    }
    view_.restablecer();
    refrescar_grilla();
}

void PreciosMasivosController::cargar_opciones(bool propagar_rechazo) {
    QList<FiltroMultipleBoton::Opcion> proveedores;
    try {
        proveedores = opciones_de(proveedores_.listar(usuario_), [](const Proveedor& p) { return p.razon_social; });
    } catch (const PermisoDenegadoError&) {
        if (propagar_rechazo) throw;
    }
    view_.establecer_opciones_filtros(opciones_de(catalogo_.listar_rubros(), [](const Rubro& r) { return r.nombre; }),
                                      opciones_de(catalogo_.listar_marcas(), [](const Marca& m) { return m.nombre; }),
                                      proveedores);
}

void PreciosMasivosController::refrescar_grilla() {
    std::vector<Producto> candidatos;
    try {
        candidatos = precio_masivo_.listar_candidatos(usuario_, FiltrosPrecio{});
    } catch (const DomainError& e) {
        productos_.clear();
        view_.refrescar_grilla({});
        view_.actualizar_contador(QString::fromUtf8(e.what()));
        return;
    }
    productos_.clear();
    std::vector<int64_t> ids;
    for (const Producto& p : candidatos) {
        if (!p.id) continue;
        productos_.emplace(*p.id, p);
        ids.push_back(*p.id);
    }
    const auto ultimas = historial_.obtener_ultimas_fechas(ids);
    const Decimal umbral = config_->copia(&AppConfig::margen).minimo_saludable;
    std::vector<FilaPrecio> filas;
    filas.reserve(candidatos.size());
    for (const Producto& p : candidatos) {
        FilaPrecio f;
        f.producto_id = p.id.value_or(0);
        f.codigo = QString::fromStdString(p.codigo_interno);
        f.nombre = QString::fromStdString(p.nombre);
        const Decimal costo = p.precio_costo.monto();
        const Decimal venta = p.precio_venta.monto();
        f.costo = texto_precio_entero(costo);
        f.venta = texto_precio_entero(venta);
        f.clave_costo = costo;
        f.clave_venta = venta;
        const auto margen = margen_sobre_costo(costo, venta);
        f.margen = texto_margen(margen);
        f.clave_margen = margen;
        if (margen) f.color_margen = *margen >= umbral ? QStringLiteral("#16a34a") : QStringLiteral("#dc2626");
        const auto ultima = p.id ? ultimas.find(*p.id) : ultimas.end();
        f.ultima_actualizacion = ultima != ultimas.end() ? fecha_hora_texto(a_local(ultima->second)) : QStringLiteral("—");
        f.rubro_id = p.rubro_id;
        f.marca_id = p.marca_id;
        f.proveedor_id = p.proveedor_id;
        filas.push_back(std::move(f));
    }
    view_.refrescar_grilla(filas);
    view_.actualizar_contador(QString::number(productos_.size()) + QStringLiteral(" producto(s)"));
}

void PreciosMasivosController::editar_precio(int64_t producto_id) {
    const auto resultado =
        editar_precio_rapido(&view_, producto_id, producto_repo_, producto_service_, usuario_, ejecutar_editar);
    if (resultado == ResultadoEdicionRapida::NO_ENCONTRADO || resultado == ResultadoEdicionRapida::GUARDADO)
        refrescar_grilla();
}

void PreciosMasivosController::exportar() {
    auto ruta = mensajes().elegir_archivo_guardar(&view_, QStringLiteral("Exportar lista de precios"),
                                                  QStringLiteral("lista_de_precios.xlsx"), QStringLiteral("Excel (*.xlsx)"));
    if (!ruta) return;
    if (!ruta->toLower().endsWith(QStringLiteral(".xlsx"))) *ruta += QStringLiteral(".xlsx");
    const QTableWidget* grilla = view_.grilla();
    std::vector<std::vector<std::string>> filas{{"Código", "Descripción", "Precio Costo", "Precio Venta", "Margen"}};
    for (int f = 0; f < grilla->rowCount(); ++f) {
        if (grilla->isRowHidden(f)) continue;
        std::vector<std::string> fila;
        for (int c = 0; c < 5; ++c) {
            const QTableWidgetItem* celda = grilla->item(f, c);
            fila.push_back(celda ? celda->text().toStdString() : std::string());
        }
        filas.push_back(std::move(fila));
    }
    try {
        exportar_lista_precios(ruta->toStdString(), filas);
    } catch (const ErrorExportacion& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo exportar"), QString::fromUtf8(e.what()));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Exportado"), QStringLiteral("Lista de precios exportada a ") + *ruta);
}

void PreciosMasivosController::imprimir_etiquetas() {
    std::vector<Producto> visibles;
    for (const int64_t id : view_.ids_visibles()) {
        const auto p = productos_.find(id);
        if (p != productos_.end()) visibles.push_back(p->second);
    }
    const std::vector<EtiquetaGondola> etiquetas = construir_etiquetas(visibles);
    if (etiquetas.empty()) {
        mensajes().informacion(&view_, QStringLiteral("Sin productos"),
                               QStringLiteral("No hay productos para imprimir con los filtros actuales"));
        return;
    }
    const ImpresoraConfig impresora = config_->copia(&AppConfig::hardware).impresora;
    ImprimirEtiquetasDialog dialogo(static_cast<int>(etiquetas.size()), listar_impresoras_windows(*cola_impresion),
                                    QString::fromStdString(impresora.puerto), &view_);
    if (!ejecutar_imprimir_etiquetas(dialogo)) return;
    if (dialogo.formato() == ImprimirEtiquetasDialog::FORMATO_A4) {
        mostrar_vista_previa_etiquetas_a4(&view_, etiquetas, dialogo.copias(), dialogo.incluir_codigo_barras());
        return;
    }
    const QString nombre = dialogo.impresora_termica();
    if (nombre.isEmpty()) {
        mensajes().advertencia(&view_, QStringLiteral("Falta la impresora"),
                               QStringLiteral("Elegí la impresora térmica de etiquetas"));
        return;
    }
    try {
        ImpresoraEtiquetasEscpos(nombre.toStdString(), dialogo.ancho_caracteres(), impresora.codepage, *cola_impresion)
            .imprimir(etiquetas, dialogo.copias(), dialogo.cortar_por_etiqueta(), dialogo.incluir_codigo_barras());
    } catch (const std::exception& e) {
        mensajes().advertencia(&view_, QStringLiteral("No se pudo imprimir"), QString::fromUtf8(e.what()));
        return;
    }
    mensajes().informacion(&view_, QStringLiteral("Etiquetas enviadas"),
                           QStringLiteral("%1 etiqueta(s) enviada(s) a %2")
                               .arg(etiquetas.size() * static_cast<std::size_t>(dialogo.copias()))
                               .arg(nombre));
}

}  // namespace varnel
