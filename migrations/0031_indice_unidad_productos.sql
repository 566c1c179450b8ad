-- The distinct units of measure of the catalogue, read one index step per unit instead of
-- scanning every product.
CREATE INDEX idx_productos_unidad ON productos (unidad_medida);
