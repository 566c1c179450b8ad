-- Sync bookkeeping, stock transfers between depots, run-time settings and branches.
-- Date-time defaults are UTC text with six fraction digits, like the values the program writes.

CREATE TABLE transferencias_stock (
    id INTEGER NOT NULL PRIMARY KEY,
    portal_id INTEGER NOT NULL,
    rol VARCHAR(10) NOT NULL,
    estado VARCHAR(15) NOT NULL,
    deposito_origen VARCHAR(100) NOT NULL DEFAULT '',
    deposito_destino VARCHAR(100) NOT NULL DEFAULT '',
    nota VARCHAR(300),
    reportada BOOLEAN NOT NULL DEFAULT 1,
    creada_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    resuelta_en DATETIME,
    CONSTRAINT uq_transferencias_stock_portal_id UNIQUE (portal_id)
);

CREATE TABLE transferencias_stock_items (
    id INTEGER NOT NULL PRIMARY KEY,
    transferencia_id INTEGER NOT NULL REFERENCES transferencias_stock (id),
    codigo_interno VARCHAR(30) NOT NULL,
    codigo_barras VARCHAR(50),
    nombre VARCHAR(200) NOT NULL DEFAULT '',
    cantidad NUMERIC(12, 3) NOT NULL,
    cantidad_confirmada NUMERIC(12, 3)
);

CREATE INDEX ix_transferencias_stock_items_transferencia_id
    ON transferencias_stock_items (transferencia_id);

CREATE TABLE sync_checkpoints (
    entidad VARCHAR(30) NOT NULL PRIMARY KEY,
    ultimo_id_sincronizado BIGINT NOT NULL DEFAULT 0,
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE sync_pendientes (
    entidad VARCHAR(30) NOT NULL,
    id_local INTEGER NOT NULL,
    marcado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    PRIMARY KEY (entidad, id_local)
);

CREATE TABLE configuracion (
    clave VARCHAR(100) NOT NULL PRIMARY KEY,
    valor TEXT NOT NULL,
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE sucursales (
    id INTEGER NOT NULL PRIMARY KEY,
    nombre VARCHAR(150) NOT NULL,
    direccion VARCHAR(200),
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);
