-- Product names with A-Z folded (SQLite's lower() folds ASCII only): the sale search finds the
-- names equal to the text, ignoring case, with one lookup.
CREATE INDEX idx_productos_nombre_minusculas ON productos (lower(nombre));
