-- Sales of a period walked newest first straight from the index (date, then id), with the state
-- checked without visiting the row.
DROP INDEX idx_ventas_fecha;
CREATE INDEX idx_ventas_fecha_id_estado ON ventas (fecha, id, estado);

-- A sale's lines in their order with every column a read takes, so reading the lines of many
-- sales never visits the table; the columns of the best-seller figures come first.
DROP INDEX idx_venta_detalle_venta;
CREATE INDEX idx_venta_detalle_venta_lineas ON venta_detalle (
    venta_id, id, producto_id, cantidad, precio_unitario, descuento_pct, incluido_en_menu,
    alicuota_iva, nota, agregado_en, cantidad_enviada, mesa_origen
);

-- A sale's payments in their order, likewise.
CREATE INDEX idx_venta_pagos_venta ON venta_pagos (
    venta_id, id, forma_pago_id, monto, referencia, cuotas, coeficiente_aplicado
);
