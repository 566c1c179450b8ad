-- A table (the counter is table 0) has at most one open order. Counter sales carry no table
-- number and are left out.
CREATE UNIQUE INDEX uq_ventas_comanda_abierta ON ventas (mesa_numero)
    WHERE mesa_numero IS NOT NULL AND estado IN ('borrador', 'a_pagar', 'parcialmente_pagada');
