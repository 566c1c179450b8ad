-- Sales, their lines and payments; payment methods and their instalment plans.

CREATE TABLE formas_pago (
    id INTEGER NOT NULL PRIMARY KEY,
    nombre VARCHAR(50) NOT NULL,
    tipo VARCHAR(30) NOT NULL,
    activa BOOLEAN NOT NULL DEFAULT 1,
    tipo_aplicacion VARCHAR(20) NOT NULL DEFAULT 'efectivo',
    creado_en DATETIME NOT NULL,
    actualizado_en DATETIME NOT NULL
);

CREATE TABLE formas_pago_cuotas (
    id INTEGER NOT NULL PRIMARY KEY,
    forma_pago_id INTEGER NOT NULL REFERENCES formas_pago (id),
    cantidad_cuotas INTEGER NOT NULL,
    coeficiente NUMERIC(6, 4) NOT NULL
);
CREATE INDEX idx_formas_pago_cuotas_forma ON formas_pago_cuotas (forma_pago_id);

-- AUTOINCREMENT: the number of a deleted empty table order is never handed out again.
CREATE TABLE ventas (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    numero BIGINT NOT NULL,
    tipo_comprobante VARCHAR(20) NOT NULL,
    punto_venta INTEGER NOT NULL,
    cliente_id INTEGER REFERENCES clientes (id),
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    caja_id INTEGER REFERENCES cajas (id),
    fecha DATETIME NOT NULL,
    subtotal NUMERIC(12, 2) NOT NULL,
    descuento NUMERIC(12, 2) NOT NULL DEFAULT 0,
    impuestos NUMERIC(12, 2) NOT NULL,
    total NUMERIC(12, 2) NOT NULL,
    condicion_venta VARCHAR(20) NOT NULL DEFAULT 'contado',
    estado VARCHAR(20) NOT NULL DEFAULT 'confirmada',
    motivo_anulacion VARCHAR(300),
    mesa_numero INTEGER,
    abierta_en DATETIME,
    mozo_id INTEGER REFERENCES mozos (id),
    nota_mesa VARCHAR(500),
    creado_en DATETIME NOT NULL,
    actualizado_en DATETIME NOT NULL
);
CREATE INDEX idx_ventas_fecha ON ventas (fecha);
CREATE INDEX idx_ventas_caja ON ventas (caja_id);
CREATE INDEX idx_ventas_comanda_abierta ON ventas (mesa_numero, estado);

CREATE TABLE venta_detalle (
    id INTEGER NOT NULL PRIMARY KEY,
    venta_id INTEGER NOT NULL REFERENCES ventas (id),
    producto_id INTEGER NOT NULL REFERENCES productos (id),
    cantidad NUMERIC(12, 3) NOT NULL,
    precio_unitario NUMERIC(12, 2) NOT NULL,
    descuento_pct NUMERIC(5, 2) NOT NULL DEFAULT 0,
    alicuota_iva NUMERIC(5, 2) NOT NULL,
    subtotal NUMERIC(12, 2) NOT NULL,
    nota VARCHAR(200),
    agregado_en DATETIME,
    cantidad_enviada NUMERIC(12, 3) NOT NULL DEFAULT 0,
    mesa_origen INTEGER,
    incluido_en_menu BOOLEAN NOT NULL DEFAULT 0
);
CREATE INDEX idx_venta_detalle_venta ON venta_detalle (venta_id);
CREATE INDEX idx_venta_detalle_producto ON venta_detalle (producto_id);

CREATE TABLE venta_pagos (
    id INTEGER NOT NULL PRIMARY KEY,
    venta_id INTEGER NOT NULL REFERENCES ventas (id),
    forma_pago_id INTEGER NOT NULL REFERENCES formas_pago (id),
    monto NUMERIC(12, 2) NOT NULL,
    referencia VARCHAR(50),
    cuotas INTEGER,
    coeficiente_aplicado NUMERIC(6, 4)
);
