-- Kitchen printers and tickets, waiters and their device sessions, invoices, voucher
-- counters and the fiscal register.

CREATE TABLE comanderas (
    id INTEGER NOT NULL PRIMARY KEY,
    codigo VARCHAR(20) NOT NULL UNIQUE,
    nombre VARCHAR(100) NOT NULL,
    impresora VARCHAR(200) NOT NULL,
    descripcion VARCHAR(300),
    codepage VARCHAR(20) NOT NULL DEFAULT 'cp850',
    es_general BOOLEAN NOT NULL DEFAULT 0,
    activo BOOLEAN NOT NULL DEFAULT 1,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE comandas (
    id INTEGER NOT NULL PRIMARY KEY,
    venta_id INTEGER NOT NULL REFERENCES ventas (id),
    numero INTEGER NOT NULL,
    comandera_id INTEGER NOT NULL REFERENCES comanderas (id),
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    mesa_numero INTEGER NOT NULL,
    tipo VARCHAR(20) NOT NULL DEFAULT 'pedido',
    estado VARCHAR(20) NOT NULL DEFAULT 'pendiente',
    mozo_id INTEGER REFERENCES mozos (id),
    comanda_origen_id INTEGER REFERENCES comandas (id),
    creada_en DATETIME NOT NULL,
    impresa_en DATETIME,
    reintentos INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_comandas_venta ON comandas (venta_id);
CREATE INDEX idx_comandas_estado ON comandas (estado);

CREATE TABLE comanda_detalle (
    id INTEGER NOT NULL PRIMARY KEY,
    comanda_id INTEGER NOT NULL REFERENCES comandas (id),
    producto_id INTEGER REFERENCES productos (id),
    producto_nombre VARCHAR(200) NOT NULL,
    cantidad NUMERIC(12, 3) NOT NULL,
    nota VARCHAR(500)
);
CREATE INDEX idx_comanda_detalle_comanda ON comanda_detalle (comanda_id);

-- A waiter's code is a credential: only its Argon2 verifier is kept.
CREATE TABLE mozos (
    id INTEGER NOT NULL PRIMARY KEY,
    nombre VARCHAR(100) NOT NULL,
    codigo_hash VARCHAR(255) NOT NULL,
    activo BOOLEAN NOT NULL DEFAULT 1,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

-- Only the SHA-256 of a session's bearer token is kept.
CREATE TABLE mozo_sesiones (
    id INTEGER NOT NULL PRIMARY KEY,
    token_hash VARCHAR(64) NOT NULL UNIQUE,
    mozo_id INTEGER NOT NULL REFERENCES mozos (id),
    dispositivo VARCHAR(60) NOT NULL,
    creada_en DATETIME NOT NULL,
    ultimo_uso_en DATETIME NOT NULL,
    expira_en DATETIME NOT NULL,
    revocada BOOLEAN NOT NULL DEFAULT 0,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);
CREATE INDEX idx_mozo_sesiones_mozo ON mozo_sesiones (mozo_id);

CREATE TABLE facturas (
    id INTEGER NOT NULL PRIMARY KEY,
    venta_id INTEGER NOT NULL UNIQUE REFERENCES ventas (id),
    tipo_comprobante VARCHAR(20) NOT NULL,
    punto_venta INTEGER NOT NULL,
    numero BIGINT NOT NULL,
    cae VARCHAR(20),
    cae_vencimiento DATE,
    modo VARCHAR(10) NOT NULL,
    estado VARCHAR(30) NOT NULL DEFAULT 'emitiendo',
    fecha_emision DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    respuesta_arca_json TEXT,
    pdf_path VARCHAR(300)
);

CREATE TABLE numeracion_comprobantes (
    id INTEGER NOT NULL PRIMARY KEY,
    punto_venta INTEGER NOT NULL,
    tipo_comprobante VARCHAR(20) NOT NULL,
    ultimo_numero BIGINT NOT NULL DEFAULT 0,
    UNIQUE (punto_venta, tipo_comprobante)
);

CREATE TABLE comprobantes_arca_pendientes (
    id INTEGER NOT NULL PRIMARY KEY,
    factura_id INTEGER NOT NULL REFERENCES facturas (id),
    estado VARCHAR(20) NOT NULL DEFAULT 'pendiente',
    intentos INTEGER NOT NULL DEFAULT 0,
    ultimo_intento DATETIME,
    ultimo_error TEXT
);

CREATE TABLE fiscal_operaciones (
    id VARCHAR(36) NOT NULL PRIMARY KEY,
    clave VARCHAR(200) NOT NULL UNIQUE,
    serie VARCHAR(150) NOT NULL,
    identidad VARCHAR(180) NOT NULL UNIQUE,
    -- The series while the request is pending; NULL once authorised or released.
    serie_activa VARCHAR(150),
    estado VARCHAR(30) NOT NULL,
    solicitud TEXT NOT NULL,
    resultado TEXT,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);
-- At most one pending request per series. An empty text counts as no series, like NULL, so
-- any number of finished operations coexist.
CREATE UNIQUE INDEX uq_fiscal_operaciones_serie_activa ON fiscal_operaciones (serie_activa)
    WHERE serie_activa <> '';

CREATE TABLE fiscal_eventos (
    id VARCHAR(36) NOT NULL PRIMARY KEY,
    operacion_id VARCHAR(36) NOT NULL REFERENCES fiscal_operaciones (id),
    tipo VARCHAR(40) NOT NULL,
    detalle TEXT NOT NULL,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE fiscal_relaciones (
    nota_id VARCHAR(36) NOT NULL PRIMARY KEY REFERENCES fiscal_operaciones (id),
    original_id VARCHAR(36) NOT NULL REFERENCES fiscal_operaciones (id),
    clase VARCHAR(10) NOT NULL,
    motivo VARCHAR(500) NOT NULL,
    usuario_id INTEGER NOT NULL
);
CREATE INDEX idx_fiscal_relaciones_original ON fiscal_relaciones (original_id);
