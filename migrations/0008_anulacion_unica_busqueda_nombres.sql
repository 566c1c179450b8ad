-- A local movement is annulled at most once: one local "anulacion_ajuste" per annulled movement.
CREATE UNIQUE INDEX ux_stock_movimientos_anulacion
    ON stock_movimientos (referencia_id)
    WHERE tipo = 'anulacion_ajuste' AND origen = 'local';

-- Trigram index of product names: a pre-filter for the name searches, which re-check every
-- candidate with their own LIKE rule. Kept by triggers on insert, name change and delete only,
-- so stock moves and other updates pay nothing.
CREATE VIRTUAL TABLE productos_nombre_fts USING fts5 (
    nombre,
    content = 'productos',
    content_rowid = 'id',
    tokenize = 'trigram'
);

CREATE TRIGGER productos_nombre_fts_alta AFTER INSERT ON productos BEGIN
    INSERT INTO productos_nombre_fts (rowid, nombre) VALUES (new.id, new.nombre);
END;

CREATE TRIGGER productos_nombre_fts_cambio AFTER UPDATE OF nombre ON productos
WHEN old.nombre IS NOT new.nombre BEGIN
    INSERT INTO productos_nombre_fts (productos_nombre_fts, rowid, nombre)
        VALUES ('delete', old.id, old.nombre);
    INSERT INTO productos_nombre_fts (rowid, nombre) VALUES (new.id, new.nombre);
END;

CREATE TRIGGER productos_nombre_fts_baja AFTER DELETE ON productos BEGIN
    INSERT INTO productos_nombre_fts (productos_nombre_fts, rowid, nombre)
        VALUES ('delete', old.id, old.nombre);
END;

INSERT INTO productos_nombre_fts (productos_nombre_fts) VALUES ('rebuild');
