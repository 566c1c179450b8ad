-- The reports over a period: the sales of a state by date, and each sale's lines in their order
-- with the columns the sold-products report reads, both without touching the tables.
CREATE INDEX idx_ventas_estado_fecha ON ventas (estado, fecha);
CREATE INDEX idx_venta_detalle_venta_vendido ON venta_detalle
    (venta_id, id, producto_id, cantidad, precio_unitario, descuento_pct, incluido_en_menu);
