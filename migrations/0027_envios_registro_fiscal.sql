-- Each request's voucher number as a column, for the numbering checks of a series, and the time
-- its send began with the moment until which its sender may still be waiting for the answer:
-- the in-flight mark that every process on the file sees.
ALTER TABLE fiscal_operaciones ADD COLUMN numero INTEGER;
ALTER TABLE fiscal_operaciones ADD COLUMN envio_inicio DATETIME;
ALTER TABLE fiscal_operaciones ADD COLUMN envio_hasta DATETIME;

UPDATE fiscal_operaciones
   SET numero = json_extract(solicitud, '$.FeDetReq.FECAEDetRequest[0].CbteDesde'),
       envio_inicio = fecha;

CREATE INDEX idx_fiscal_operaciones_serie_numero ON fiscal_operaciones (serie, numero);
