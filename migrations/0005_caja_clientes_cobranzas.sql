-- Cash registers, customers, current accounts and collections.
-- Date-time defaults are UTC text with six fraction digits.

CREATE TABLE cajas (
    id INTEGER NOT NULL PRIMARY KEY,
    fecha_apertura DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now')),
    fecha_cierre DATETIME,
    usuario_apertura_id INTEGER NOT NULL REFERENCES usuarios (id),
    usuario_cierre_id INTEGER REFERENCES usuarios (id),
    monto_inicial NUMERIC(12, 2) NOT NULL,
    monto_final_declarado NUMERIC(12, 2),
    monto_final_sistema NUMERIC(12, 2),
    diferencia NUMERIC(12, 2),
    estado VARCHAR(20) NOT NULL DEFAULT 'abierta'
);

CREATE TABLE movimientos_caja (
    id INTEGER NOT NULL PRIMARY KEY,
    caja_id INTEGER NOT NULL REFERENCES cajas (id),
    tipo VARCHAR(20) NOT NULL,
    concepto VARCHAR(200) NOT NULL,
    monto NUMERIC(12, 2) NOT NULL,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now')),
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    venta_id INTEGER REFERENCES ventas (id),
    -- Id of the reversed movement; deliberately no foreign key.
    anulado_de_id INTEGER
);

-- A register's movements are always read by register.
CREATE INDEX idx_movimientos_caja_caja ON movimientos_caja (caja_id);

CREATE TABLE denominaciones (
    id INTEGER NOT NULL PRIMARY KEY,
    valor NUMERIC(12, 2) NOT NULL,
    tipo VARCHAR(10) NOT NULL,
    moneda VARCHAR(3) NOT NULL DEFAULT 'ARS',
    activo BOOLEAN NOT NULL DEFAULT 1,
    orden_visualizacion INTEGER NOT NULL DEFAULT 0,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now')),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now'))
);

CREATE TABLE arqueo_detalle (
    id INTEGER NOT NULL PRIMARY KEY,
    caja_id INTEGER NOT NULL REFERENCES cajas (id),
    denominacion_id INTEGER NOT NULL REFERENCES denominaciones (id),
    cantidad INTEGER NOT NULL,
    subtotal NUMERIC(12, 2) NOT NULL
);

CREATE INDEX idx_arqueo_detalle_caja ON arqueo_detalle (caja_id);

CREATE TABLE clientes (
    id INTEGER NOT NULL PRIMARY KEY,
    codigo VARCHAR(20) UNIQUE,
    tipo_doc VARCHAR(10) NOT NULL DEFAULT 'DNI',
    nro_doc VARCHAR(20) UNIQUE,
    razon_social VARCHAR(150) NOT NULL,
    nombre_fantasia VARCHAR(150),
    condicion_iva VARCHAR(30) NOT NULL DEFAULT 'consumidor_final',
    email VARCHAR(150),
    telefono VARCHAR(30),
    direccion VARCHAR(200),
    activo BOOLEAN NOT NULL DEFAULT 1,
    limite_credito NUMERIC(12, 2),
    es_predeterminado BOOLEAN NOT NULL DEFAULT 0,
    vende_a_cuenta_corriente BOOLEAN NOT NULL DEFAULT 0,
    consumidor_final_sistema BOOLEAN NOT NULL DEFAULT 0,
    localidad VARCHAR(100),
    provincia VARCHAR(50),
    codigo_postal VARCHAR(12),
    tope_descuento NUMERIC(5, 2) NOT NULL DEFAULT 0,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now')),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now'))
);

-- At most one default customer.
CREATE UNIQUE INDEX idx_clientes_predeterminado_unico ON clientes (es_predeterminado)
    WHERE es_predeterminado = 1;

CREATE TABLE movimientos_cuenta_corriente (
    id INTEGER NOT NULL PRIMARY KEY,
    cliente_id INTEGER NOT NULL REFERENCES clientes (id),
    tipo VARCHAR(20) NOT NULL,
    monto NUMERIC(12, 2) NOT NULL,
    concepto VARCHAR(200) NOT NULL,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now')),
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    venta_id INTEGER REFERENCES ventas (id),
    forma_pago_id INTEGER REFERENCES formas_pago (id),
    cobranza_id INTEGER REFERENCES cobranzas (id)
);

CREATE INDEX idx_movimientos_cuenta_corriente_cliente ON movimientos_cuenta_corriente (cliente_id);

CREATE TABLE cobranzas (
    id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    numero BIGINT NOT NULL,
    cliente_id INTEGER NOT NULL REFERENCES clientes (id),
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f000', 'now'))
);

CREATE INDEX idx_cobranzas_cliente ON cobranzas (cliente_id);

CREATE TABLE cobranza_pagos (
    id INTEGER NOT NULL PRIMARY KEY,
    cobranza_id INTEGER NOT NULL REFERENCES cobranzas (id),
    forma_pago_id INTEGER NOT NULL REFERENCES formas_pago (id),
    monto NUMERIC(12, 2) NOT NULL,
    referencia VARCHAR(50)
);

CREATE INDEX idx_cobranza_pagos_cobranza ON cobranza_pagos (cobranza_id);

CREATE TABLE cobranza_aplicaciones (
    id INTEGER NOT NULL PRIMARY KEY,
    cobranza_id INTEGER NOT NULL REFERENCES cobranzas (id),
    venta_id INTEGER NOT NULL REFERENCES ventas (id),
    monto NUMERIC(12, 2) NOT NULL
);

CREATE INDEX idx_cobranza_aplicaciones_venta ON cobranza_aplicaciones (venta_id);
CREATE INDEX idx_cobranza_aplicaciones_cobranza ON cobranza_aplicaciones (cobranza_id);
