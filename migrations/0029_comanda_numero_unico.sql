-- A kitchen ticket's number is unique within its sale. The new index also serves the lookups by
-- sale, so the plain one goes.
CREATE UNIQUE INDEX uq_comandas_venta_numero ON comandas (venta_id, numero);
DROP INDEX idx_comandas_venta;
