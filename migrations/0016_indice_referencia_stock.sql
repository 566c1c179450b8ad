-- The movements that one sale, purchase or transfer wrote, found by kind and reference.
CREATE INDEX idx_stock_movimientos_tipo_referencia ON stock_movimientos (tipo, referencia_id);
