-- Users, roles, the stored permission catalogue, the audit log and the backup log.
-- IF NOT EXISTS lets a data base of the earlier schema, which already holds these tables,
-- go through; its clear supervisor codes are converted by the registered step that follows.

CREATE TABLE IF NOT EXISTS roles (
    id INTEGER NOT NULL PRIMARY KEY,
    nombre VARCHAR(50) NOT NULL,
    descripcion VARCHAR(200),
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE IF NOT EXISTS permisos (
    id INTEGER NOT NULL PRIMARY KEY,
    codigo VARCHAR(50) NOT NULL UNIQUE,
    descripcion VARCHAR(200),
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE IF NOT EXISTS rol_permisos (
    rol_id INTEGER NOT NULL REFERENCES roles (id),
    permiso_id INTEGER NOT NULL REFERENCES permisos (id),
    PRIMARY KEY (rol_id, permiso_id)
);

CREATE TABLE IF NOT EXISTS rol_permisos_ocultos (
    rol_id INTEGER NOT NULL REFERENCES roles (id),
    permiso_id INTEGER NOT NULL REFERENCES permisos (id),
    PRIMARY KEY (rol_id, permiso_id)
);

CREATE TABLE IF NOT EXISTS usuarios (
    id INTEGER NOT NULL PRIMARY KEY,
    username VARCHAR(50) NOT NULL UNIQUE,
    password_hash VARCHAR(255) NOT NULL,
    nombre_completo VARCHAR(150) NOT NULL,
    rol_id INTEGER NOT NULL REFERENCES roles (id),
    activo BOOLEAN NOT NULL DEFAULT 1,
    ultimo_login DATETIME,
    tope_descuento NUMERIC(5, 2) NOT NULL DEFAULT 0,
    codigo_supervisor_hash VARCHAR(255),
    creado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    actualizado_en DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE TABLE IF NOT EXISTS auditoria (
    id INTEGER NOT NULL PRIMARY KEY,
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    accion VARCHAR(100) NOT NULL,
    entidad VARCHAR(50) NOT NULL,
    entidad_id INTEGER NOT NULL,
    detalle_json TEXT,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000')
);

CREATE INDEX IF NOT EXISTS idx_auditoria_fecha_usuario ON auditoria (fecha, usuario_id);

CREATE TABLE IF NOT EXISTS backups_log (
    id INTEGER NOT NULL PRIMARY KEY,
    fecha DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now') || '000'),
    ruta VARCHAR(300) NOT NULL,
    tamano_bytes BIGINT NOT NULL,
    tipo VARCHAR(20) NOT NULL,
    estado VARCHAR(20) NOT NULL,
    detalle_error TEXT
);
