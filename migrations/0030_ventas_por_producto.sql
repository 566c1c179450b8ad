-- The quantity sold of each product over every sale line, and how many lines it has, kept by the
-- lines' own triggers: the counter's best sellers are read from here instead of summing the whole
-- history after every sale. Walked from the most sold, ties by product id.
CREATE TABLE ventas_por_producto (
    producto_id INTEGER PRIMARY KEY,
    vendido REAL NOT NULL,
    lineas INTEGER NOT NULL
);
CREATE INDEX idx_ventas_por_producto_vendido ON ventas_por_producto (vendido DESC, producto_id);

INSERT INTO ventas_por_producto (producto_id, vendido, lineas)
    SELECT producto_id, SUM(cantidad), count(*) FROM venta_detalle GROUP BY producto_id;

CREATE TRIGGER venta_detalle_vendido_alta AFTER INSERT ON venta_detalle BEGIN
    INSERT INTO ventas_por_producto (producto_id, vendido, lineas) VALUES (new.producto_id, new.cantidad, 1)
        ON CONFLICT (producto_id) DO UPDATE SET vendido = vendido + excluded.vendido, lineas = lineas + 1;
END;

CREATE TRIGGER venta_detalle_vendido_cambio AFTER UPDATE OF producto_id, cantidad ON venta_detalle
WHEN old.producto_id IS NOT new.producto_id OR old.cantidad IS NOT new.cantidad BEGIN
    UPDATE ventas_por_producto SET vendido = vendido - old.cantidad, lineas = lineas - 1
        WHERE producto_id = old.producto_id;
    INSERT INTO ventas_por_producto (producto_id, vendido, lineas) VALUES (new.producto_id, new.cantidad, 1)
        ON CONFLICT (producto_id) DO UPDATE SET vendido = vendido + excluded.vendido, lineas = lineas + 1;
END;

CREATE TRIGGER venta_detalle_vendido_baja AFTER DELETE ON venta_detalle BEGIN
    UPDATE ventas_por_producto SET vendido = vendido - old.cantidad, lineas = lineas - 1
        WHERE producto_id = old.producto_id;
END;

-- The favourites that open the quick panel, in name order, without walking the whole name index.
CREATE INDEX idx_productos_favoritos ON productos (nombre) WHERE activo = 1 AND es_favorito = 1;
