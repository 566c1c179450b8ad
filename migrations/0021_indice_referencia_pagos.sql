-- Looking a sale payment up by its provider reference.
CREATE INDEX idx_venta_pagos_referencia ON venta_pagos (referencia);
