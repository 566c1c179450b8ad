/*
 * Builds the Spanish texts for stock quantities, signed movements, states, motives and the
 * shared-depot line. The functions keep no state: each result depends only on the arguments and
 * constant tables, and the current time is passed in. tipo_de_motivo compares against the same
 * literals that motivos_de_direccion returns, so a motive renamed in one must be renamed in the
 * other.
 */
#include "ui/views/catalogo/textos_stock.h"

#include <chrono>

#include "ui/textos_fecha.h"

namespace varnel {

namespace {

QString q(std::string_view t) { return QString::fromUtf8(t.data(), qsizetype(t.size())); }

}  // namespace

QString texto_cantidad(const Decimal& cantidad, bool es_pesable) {
    return QString::fromStdString(
        (es_pesable ? cantidad.cuantizar(3) : cantidad.cuantizar(0, Redondeo::Truncar)).to_string());
}

QString texto_cantidad_con_signo(const StockMovimiento& movimiento, bool es_pesable) {
    bool resta = TIPOS_MOVIMIENTO_EGRESO.contiene(movimiento.tipo);
    // An annulment's kind doesn't tell its direction, so the two stocks decide: 10 to 7 gives "-",
    // 7 to 10 gives "+". With either stock absent, or both equal, the sign is "+".
    if (movimiento.tipo == TipoMovimientoStock::ANULACION_AJUSTE) {
        resta = movimiento.stock_resultante && movimiento.stock_anterior &&
                *movimiento.stock_resultante < *movimiento.stock_anterior;
    }
    return (resta ? QStringLiteral("-") : QStringLiteral("+")) + texto_cantidad(movimiento.cantidad, es_pesable);
}

QString texto_unidad(const std::string& unidad_medida) {
    const QString texto = QString::fromStdString(unidad_medida);
    if (texto.isEmpty()) return texto;
    return texto.left(1).toUpper() + texto.mid(1).toLower();
}

// The pointer leads into a constant table that lives as long as the program, so callers may keep
// it and must not delete it.
const EstiloEstadoStock* estilo_estado_stock(std::string_view valor) {
    for (const EstiloEstadoStock& e : ESTILOS_ESTADO_STOCK)
        if (e.valor == valor) return &e;
    return nullptr;
}

QStringList motivos_de_direccion(const QString& direccion) {
    // Any direction other than "egreso" gets the shorter incoming list, without "Merma" and
    // "Rotura".
    if (direccion == QStringLiteral("egreso")) {
        return {QStringLiteral("Corrección de inventario"), QStringLiteral("Merma"), QStringLiteral("Rotura"),
                QStringLiteral("Error de carga"), QStringLiteral("Diferencia de stock"), QStringLiteral("Otro")};
    }
    return {QStringLiteral("Corrección de inventario"), QStringLiteral("Error de carga"),
            QStringLiteral("Diferencia de stock"), QStringLiteral("Otro")};
}

std::optional<TipoMovimientoStock> tipo_de_motivo(const QString& motivo) {
    if (motivo == QStringLiteral("Merma")) return TipoMovimientoStock::MERMA;
    if (motivo == QStringLiteral("Rotura")) return TipoMovimientoStock::ROTURA;
    return std::nullopt;
}

TextoEstadoCompartido texto_estado_compartido(const EstadoStockCompartido& estado, FechaHoraLocal ahora) {
    const QString inicio = QStringLiteral("Stock compartido con las otras cajas de «") + q(estado.deposito) +
                           QStringLiteral("»");
    // Until the depot is joined the other fields are ignored, and the line is a warning.
    if (!estado.unida) return {inicio + QStringLiteral(": esperando el saldo inicial del depósito."), true};
    QStringList partes{inicio};
    if (!estado.actualizado_en) {
        partes << QStringLiteral("todavía sin actualizar");
    } else {
        // Whole seconds, rounded down: 119 reads "119 s", 120 reads "2 min", and 179 still "2 min"
        // by integer division.
        const auto s = std::chrono::floor<std::chrono::seconds>(ahora - *estado.actualizado_en).count();
        const QString edad = s < 120 ? QString::number(s) + QStringLiteral(" s") : QString::number(s / 60) + QStringLiteral(" min");
        partes << (estado.atrasado ? QStringLiteral("sin actualizar hace ") + edad +
                                         QStringLiteral(": puede no incluir las ventas recientes de las otras cajas")
                                   : QStringLiteral("actualizado hace ") + edad);
    }
    if (estado.pendientes > 0) {
        partes << QString::number(estado.pendientes) +
                      QStringLiteral(" movimiento(s) de productos que no existen en esta PC: dalos de alta con el "
                                     "mismo código");
    }
    // Needs both a count and a date; a correction informs but doesn't turn the line into a
    // warning.
    if (estado.corregidos > 0 && estado.conciliado_en) {
        partes << QStringLiteral("la conciliación del ") + fecha_hora_texto(*estado.conciliado_en, false) +
                      QStringLiteral(" corrigió ") + QString::number(estado.corregidos) +
                      QStringLiteral(" producto(s), ver Movimientos");
    }
    return {partes.join(QStringLiteral(" · ")) + QStringLiteral("."), estado.atrasado || estado.pendientes > 0};
}

}  // namespace varnel
