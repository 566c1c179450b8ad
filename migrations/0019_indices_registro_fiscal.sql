-- Lookups of the fiscal register: events by request, the newest-first listing and the
-- unsettled requests.
CREATE INDEX idx_fiscal_eventos_operacion ON fiscal_eventos (operacion_id, tipo);
CREATE INDEX idx_fiscal_operaciones_fecha ON fiscal_operaciones (fecha);
CREATE INDEX idx_fiscal_operaciones_estado ON fiscal_operaciones (estado, fecha);
