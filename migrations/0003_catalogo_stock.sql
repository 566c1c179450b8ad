-- Catalogue (families, brands, products), stock ledger, parked remote moves and price history.
-- Decimal columns are kept as REAL by SQLite and rounded to their scale when read.
-- Date-times are UTC text "YYYY-MM-DD HH:MM:SS.ffffff".

CREATE TABLE rubros (
    id             INTEGER PRIMARY KEY,
    nombre         VARCHAR(100) NOT NULL,
    padre_id       INTEGER REFERENCES rubros (id),
    codigo         VARCHAR(20) UNIQUE,
    activo         BOOLEAN NOT NULL DEFAULT 1,
    comandera_id   INTEGER REFERENCES comanderas (id),
    creado_en      DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE marcas (
    id             INTEGER PRIMARY KEY,
    nombre         VARCHAR(100) NOT NULL UNIQUE,
    codigo         VARCHAR(20) UNIQUE,
    activo         BOOLEAN NOT NULL DEFAULT 1,
    creado_en      DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE productos (
    id                      INTEGER PRIMARY KEY,
    codigo_barras           VARCHAR(50) UNIQUE,
    codigo_barras_2         VARCHAR(50) UNIQUE,
    codigo_barras_3         VARCHAR(50) UNIQUE,
    codigo_interno          VARCHAR(30) NOT NULL UNIQUE,
    nombre                  VARCHAR(200) NOT NULL,
    descripcion             TEXT,
    rubro_id                INTEGER REFERENCES rubros (id),
    marca_id                INTEGER REFERENCES marcas (id),
    proveedor_id            INTEGER REFERENCES proveedores (id),
    comanda_destino         VARCHAR(20) NOT NULL DEFAULT 'automatico',
    comandera_id            INTEGER REFERENCES comanderas (id),
    precio_costo            NUMERIC(12,2) NOT NULL DEFAULT 0,
    precio_venta            NUMERIC(12,2) NOT NULL,
    alicuota_iva            NUMERIC(5,2) NOT NULL DEFAULT 21.00,
    unidad_medida           VARCHAR(20) NOT NULL DEFAULT 'unidad',
    unidades_por_bulto      NUMERIC(12,3),
    es_pesable              BOOLEAN NOT NULL DEFAULT 0,
    es_favorito             BOOLEAN NOT NULL DEFAULT 0,
    es_combo                BOOLEAN NOT NULL DEFAULT 0,
    excluido_de_promociones BOOLEAN NOT NULL DEFAULT 0,
    es_menu                 BOOLEAN NOT NULL DEFAULT 0,
    menu_productos          TEXT,
    stock_actual            NUMERIC(12,3) NOT NULL DEFAULT 0,
    stock_minimo            NUMERIC(12,3) NOT NULL DEFAULT 0,
    activo                  BOOLEAN NOT NULL DEFAULT 1,
    disponible_mozos        BOOLEAN NOT NULL DEFAULT 1,
    tope_descuento          NUMERIC(5,2) NOT NULL DEFAULT 0,
    creado_en               DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en          DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE INDEX idx_productos_nombre ON productos (nombre);
CREATE INDEX idx_productos_rubro ON productos (rubro_id);

CREATE TABLE stock_movimientos (
    id               INTEGER PRIMARY KEY,
    producto_id      INTEGER NOT NULL REFERENCES productos (id),
    tipo             VARCHAR(20) NOT NULL,
    cantidad         NUMERIC(12,3) NOT NULL,
    motivo           VARCHAR(200),
    referencia_id    INTEGER,
    fecha            DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    usuario_id       INTEGER REFERENCES usuarios (id),
    stock_anterior   NUMERIC(12,3),
    stock_resultante NUMERIC(12,3),
    -- Random version-4 UUID in its 36-character text form.
    uuid             VARCHAR(36) UNIQUE DEFAULT (
        lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' ||
        substr(lower(hex(randomblob(2))), 2) || '-' ||
        substr('89ab', 1 + (abs(random()) % 4), 1) || substr(lower(hex(randomblob(2))), 2) || '-' ||
        lower(hex(randomblob(6)))),
    origen           VARCHAR(15) NOT NULL DEFAULT 'local',
    remoto_secuencia INTEGER UNIQUE,
    terminal_origen  VARCHAR(60)
);

CREATE INDEX idx_stock_movimientos_producto_fecha ON stock_movimientos (producto_id, fecha);

CREATE TABLE stock_remoto_pendiente (
    id               INTEGER PRIMARY KEY,
    remoto_secuencia INTEGER NOT NULL UNIQUE,
    codigo_interno   VARCHAR(30) NOT NULL,
    delta            NUMERIC(12,3) NOT NULL,
    tipo             VARCHAR(20) NOT NULL,
    motivo           VARCHAR(200),
    fecha            DATETIME NOT NULL,
    terminal_origen  VARCHAR(60)
);

CREATE INDEX idx_stock_remoto_pendiente_codigo ON stock_remoto_pendiente (codigo_interno);

CREATE TABLE historial_precios (
    id              INTEGER PRIMARY KEY,
    producto_id     INTEGER NOT NULL REFERENCES productos (id),
    tipo            VARCHAR(10) NOT NULL,
    precio_anterior NUMERIC(12,2) NOT NULL,
    precio_nuevo    NUMERIC(12,2) NOT NULL,
    origen          VARCHAR(10) NOT NULL,
    lote_id         VARCHAR(32),
    usuario_id      INTEGER NOT NULL REFERENCES usuarios (id),
    fecha           DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE INDEX idx_historial_precios_producto_tipo_fecha ON historial_precios (producto_id, tipo, fecha);
