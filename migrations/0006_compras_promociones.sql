-- Suppliers, purchases with their lines, promotions with their conditions, and the
-- promotions applied to sales.

CREATE TABLE proveedores (
    id INTEGER NOT NULL PRIMARY KEY,
    codigo VARCHAR(20) UNIQUE,
    razon_social VARCHAR(150) NOT NULL,
    cuit VARCHAR(13) UNIQUE,
    condicion_iva VARCHAR(30) NOT NULL DEFAULT 'responsable_inscripto',
    tipo VARCHAR(10) NOT NULL DEFAULT 'productos',
    telefono VARCHAR(30),
    direccion VARCHAR(200),
    activo BOOLEAN NOT NULL DEFAULT 1,
    creado_en DATETIME NOT NULL,
    actualizado_en DATETIME NOT NULL
);

CREATE TABLE compras (
    id INTEGER NOT NULL PRIMARY KEY,
    proveedor_id INTEGER NOT NULL REFERENCES proveedores (id),
    nro_comprobante VARCHAR(30) NOT NULL,
    tipo_comprobante VARCHAR(20) NOT NULL,
    fecha DATE NOT NULL,
    total NUMERIC(12, 2) NOT NULL,
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    estado VARCHAR(20) NOT NULL DEFAULT 'borrador',
    motivo_anulacion VARCHAR(300),
    afecta_stock BOOLEAN NOT NULL DEFAULT 1,
    descuento NUMERIC(12, 2) NOT NULL DEFAULT 0,
    impuestos NUMERIC(12, 2) NOT NULL DEFAULT 0,
    creado_en DATETIME NOT NULL,
    actualizado_en DATETIME NOT NULL
);

CREATE TABLE compra_detalle (
    id INTEGER NOT NULL PRIMARY KEY,
    compra_id INTEGER NOT NULL REFERENCES compras (id),
    producto_id INTEGER REFERENCES productos (id),
    concepto VARCHAR(200),
    cantidad NUMERIC(12, 3) NOT NULL,
    precio_unitario NUMERIC(12, 2) NOT NULL,
    subtotal NUMERIC(12, 2) NOT NULL
);
-- Lines are always read and deleted by their purchase.
CREATE INDEX idx_compra_detalle_compra ON compra_detalle (compra_id);

CREATE TABLE promociones (
    id INTEGER NOT NULL PRIMARY KEY,
    nombre VARCHAR(120) NOT NULL,
    descripcion VARCHAR(500),
    fecha_desde DATE NOT NULL,
    fecha_hasta DATE NOT NULL,
    activo BOOLEAN NOT NULL DEFAULT 1,
    tipo_descuento VARCHAR(20) NOT NULL,
    valor_descuento NUMERIC(12, 2) NOT NULL,
    cantidad_minima NUMERIC(12, 3),
    hora_desde TIME,
    hora_hasta TIME,
    no_acumulable BOOLEAN NOT NULL DEFAULT 1,
    redondeo_modo VARCHAR(20),
    redondeo_a NUMERIC(12, 2) NOT NULL DEFAULT 1,
    prioridad INTEGER NOT NULL DEFAULT 0,
    creado_en DATETIME NOT NULL,
    actualizado_en DATETIME NOT NULL
);

CREATE TABLE promocion_rubros (
    id INTEGER NOT NULL PRIMARY KEY,
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    rubro_id INTEGER NOT NULL REFERENCES rubros (id)
);
CREATE INDEX idx_promocion_rubros_promocion ON promocion_rubros (promocion_id);

CREATE TABLE promocion_productos (
    id INTEGER NOT NULL PRIMARY KEY,
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    producto_id INTEGER NOT NULL REFERENCES productos (id),
    incluido BOOLEAN NOT NULL DEFAULT 1
);
CREATE INDEX idx_promocion_productos_promocion ON promocion_productos (promocion_id);

CREATE TABLE promocion_clientes (
    id INTEGER NOT NULL PRIMARY KEY,
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    cliente_id INTEGER NOT NULL REFERENCES clientes (id)
);
CREATE INDEX idx_promocion_clientes_promocion ON promocion_clientes (promocion_id);

CREATE TABLE promocion_formas_pago (
    id INTEGER NOT NULL PRIMARY KEY,
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    forma_pago_id INTEGER NOT NULL REFERENCES formas_pago (id)
);
CREATE INDEX idx_promocion_formas_pago_promocion ON promocion_formas_pago (promocion_id);

CREATE TABLE promocion_dias (
    id INTEGER NOT NULL PRIMARY KEY,
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    dia_semana INTEGER NOT NULL
);
CREATE INDEX idx_promocion_dias_promocion ON promocion_dias (promocion_id);

CREATE TABLE venta_promociones (
    id INTEGER NOT NULL PRIMARY KEY,
    venta_id INTEGER NOT NULL REFERENCES ventas (id),
    promocion_id INTEGER NOT NULL REFERENCES promociones (id),
    nombre_promocion VARCHAR(120) NOT NULL,
    tipo_descuento VARCHAR(20) NOT NULL,
    valor_descuento NUMERIC(12, 2) NOT NULL,
    monto_base NUMERIC(12, 2) NOT NULL,
    monto_descuento NUMERIC(12, 2) NOT NULL,
    aplicada_automaticamente BOOLEAN NOT NULL DEFAULT 1,
    cambiada_manualmente BOOLEAN NOT NULL DEFAULT 0,
    excluida BOOLEAN NOT NULL DEFAULT 0,
    usuario_id INTEGER NOT NULL REFERENCES usuarios (id),
    supervisor_usuario_id INTEGER REFERENCES usuarios (id),
    motivo VARCHAR(300),
    fecha DATETIME NOT NULL
);
CREATE INDEX idx_venta_promociones_venta ON venta_promociones (venta_id);
CREATE INDEX idx_venta_promociones_promocion ON venta_promociones (promocion_id);
