// The waiters' phone client: signs in, shows the salon and one table's order, and writes through
// the waiters' API. Every server or user text goes into the page as text, never as markup.
"use strict";

const API = "/api/comanda";
const CLAVE_SESION = "varnel.mozos.sesion";
const CLAVE_DISPOSITIVO = "varnel.mozos.dispositivo";
// Seconds between refreshes of the salon or the open table; "?refresco=N" changes it (2 at least).
const REFRESCO = Math.max(2, Number(new URLSearchParams(location.search).get("refresco")) || 10);
const REINTENTO_MS = 4000;

const $ = (id) => document.getElementById(id);

const estado = {
  salud: null,
  sesion: null,          // {token, mozo: {id, nombre}, expira}
  vista: "ingreso",
  mesa: null,            // number of the open table
  comanda: null,         // its last ComandaOut
  categorias: [],
  categoria: null,       // selected family id
  notas: {},             // note drafts by line position
  editandoNota: null,    // position whose note editor is open
  trasladar: {},         // positions marked to move
  ocupado: false,        // a write is running
  pendiente: null,       // the write that failed for lack of connection
};

// --- page helpers --------------------------------------------------------------------------

function el(tag, props, ...hijos) {
  const n = document.createElement(tag);
  for (const [k, v] of Object.entries(props || {})) {
    if (k === "texto") n.textContent = v;
    else if (k === "clase") n.className = v;
    else if (k.startsWith("on")) n.addEventListener(k.slice(2), v);
    else if (v === true) n.setAttribute(k, "");
    else if (v !== false && v != null) n.setAttribute(k, v);
  }
  for (const h of hijos) if (h != null) n.append(h);
  return n;
}

function mostrarMensaje(texto, ok) {
  const m = $("mensaje");
  m.textContent = texto;
  m.classList.toggle("ok", !!ok);
  m.hidden = !texto;
}

// "4500.00" → "$ 4.500,00"
function dinero(texto) {
  const [entero, dec] = String(texto ?? "0").split(".");
  const negativo = entero.startsWith("-");
  const cifras = negativo ? entero.slice(1) : entero;
  const agrupado = cifras.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return (negativo ? "-$ " : "$ ") + agrupado + "," + ((dec || "") + "00").slice(0, 2);
}

// "2.500" → "2,5"; "1.000" → "1"
function cantidad(texto) {
  let t = String(texto ?? "0");
  if (t.includes(".")) t = t.replace(/0+$/, "").replace(/\.$/, "");
  return t.replace(".", ",");
}

// Decimal text as the API takes it ("1,5" → "1.5"); none when not a positive number.
function leerCantidad(texto) {
  const t = String(texto).trim().replace(",", ".");
  return /^\d+(\.\d{1,3})?$/.test(t) && Number(t) > 0 ? t : null;
}

function sumarCantidad(texto, delta) {
  const milesimas = Math.round(Number(texto) * 1000) + delta * 1000;
  return (milesimas / 1000).toFixed(3);
}

// --- network -------------------------------------------------------------------------------

class ErrorApi extends Error {
  constructor(estado, code, detail) {
    super(detail);
    this.estado = estado;
    this.code = code;
  }
}
class SinConexion extends Error {}

async function api(metodo, ruta, cuerpo) {
  const cabeceras = {};
  if (estado.sesion) cabeceras["Authorization"] = "Bearer " + estado.sesion.token;
  if (cuerpo !== undefined) cabeceras["Content-Type"] = "application/json";
  let r;
  try {
    r = await fetch(API + ruta, {
      method: metodo,
      headers: cabeceras,
      body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
      cache: "no-store",
    });
  } catch (e) {
    throw new SinConexion("Sin conexión con el servidor.");
  }
  conexionRecuperada();
  if (r.status === 204) return null;
  let datos = null;
  try { datos = await r.json(); } catch (e) { datos = null; }
  if (!r.ok) {
    const detalle = datos && typeof datos.detail === "string" ? datos.detail
      : "El servidor respondió con un error (" + r.status + ").";
    const code = datos && typeof datos.code === "string" ? datos.code : "";
    throw new ErrorApi(r.status, code, detalle);
  }
  return datos;
}

function conexionPerdida(accion) {
  $("conexion").hidden = false;
  if (accion) {
    estado.pendiente = accion;
    $("conexion-texto").textContent = "Sin conexión con el servidor. No se guardó el último cambio.";
    $("reintentar").hidden = false;
  } else if (!estado.pendiente) {
    $("conexion-texto").textContent = "Sin conexión con el servidor. Reintentando…";
    $("reintentar").hidden = true;
  }
}

function conexionRecuperada() {
  if (!estado.pendiente) $("conexion").hidden = true;
}

// A refused or failed call: the session gone sends back to sign-in, anything else is shown.
function fallo(e, accion) {
  if (e instanceof SinConexion) {
    conexionPerdida(accion);
    return;
  }
  if (e instanceof ErrorApi && e.estado === 401 && estado.sesion) {
    cerrarSesionLocal();
    irA("ingreso");
    mostrarMensaje(e.message);
    return;
  }
  mostrarMensaje(e.message || "Ocurrió un error inesperado.");
}

// A write: one at a time; a lost connection keeps it to retry with the button.
async function escribir(accion) {
  if (estado.ocupado) return;
  estado.ocupado = true;
  actualizarBotones();
  try {
    await accion();
    if (estado.pendiente === accion) {
      estado.pendiente = null;
      conexionRecuperada();
    }
  } catch (e) {
    fallo(e, accion);
  } finally {
    estado.ocupado = false;
    actualizarBotones();
  }
}

function actualizarBotones() {
  for (const b of document.querySelectorAll("#vista-mesa button, #form-ingreso button")) {
    if (!b.closest(".categorias")) b.disabled = estado.ocupado || b.dataset.bloqueado === "1";
  }
}

// --- session -------------------------------------------------------------------------------

function guardarSesion(ingreso) {
  estado.sesion = { token: ingreso.token, mozo: ingreso.mozo, expira: ingreso.expira };
  localStorage.setItem(CLAVE_SESION, JSON.stringify(estado.sesion));
}

function cerrarSesionLocal() {
  estado.sesion = null;
  estado.mesa = null;
  estado.comanda = null;
  localStorage.removeItem(CLAVE_SESION);
}

function leerSesion() {
  try {
    const s = JSON.parse(localStorage.getItem(CLAVE_SESION) || "null");
    if (s && typeof s.token === "string" && s.mozo) estado.sesion = s;
  } catch (e) {
    localStorage.removeItem(CLAVE_SESION);
  }
}

function dispositivo() {
  const t = $("dispositivo").value.trim() || "Teléfono";
  localStorage.setItem(CLAVE_DISPOSITIVO, t);
  return t;
}

async function ingresarConCodigo(ev) {
  ev.preventDefault();
  const codigo = $("codigo").value;
  await escribir(async () => {
    const r = await api("POST", "/ingreso", { codigo_mozo: codigo, dispositivo: dispositivo() });
    entrar(r);
  });
}

async function ingresarPorNombre(mozo) {
  await escribir(async () => {
    const r = await api("POST", "/ingreso-directo", { mozo_id: mozo.id, dispositivo: dispositivo() });
    entrar(r);
  });
}

function entrar(ingreso) {
  guardarSesion(ingreso);
  $("codigo").value = "";
  mostrarMensaje("");
  irA("salon");
}

async function salir() {
  try { await api("POST", "/salir"); } catch (e) { /* the session is dropped here anyway */ }
  cerrarSesionLocal();
  mostrarMensaje("");
  irA("ingreso");
}

async function cargarMozos() {
  const caja = $("seleccion-mozo");
  caja.hidden = !(estado.salud && estado.salud.vincular_mozo_por_seleccion);
  if (caja.hidden) return;
  try {
    const mozos = await api("GET", "/mozos-activos");
    $("lista-mozos").replaceChildren(...mozos.map((m) =>
      el("button", { type: "button", texto: m.nombre, onclick: () => ingresarPorNombre(m) })));
  } catch (e) {
    caja.hidden = true;
  }
}

// --- views ---------------------------------------------------------------------------------

function irA(vista) {
  estado.vista = vista;
  for (const v of ["ingreso", "salon", "mesa"]) $("vista-" + v).hidden = v !== vista;
  $("volver").hidden = vista !== "mesa";
  $("salir").hidden = vista === "ingreso";
  $("mozo-nombre").textContent = estado.sesion && vista !== "ingreso" ? estado.sesion.mozo.nombre : "";
  if (vista === "ingreso") {
    $("titulo").textContent = "Varnel Mozos";
    cargarMozos();
  } else if (vista === "salon") {
    $("titulo").textContent = "Salón";
    estado.mesa = null;
    ultimoSalon = null;
    refrescar();
  }
  window.scrollTo(0, 0);
}

function nombreMesa(numero) {
  return numero === 0 ? "Mostrador" : "Mesa " + numero;
}

const ESTADOS = { libre: "Libre", ocupada: "Ocupada", a_pagar: "A pagar", borrador: "Abierta",
  parcialmente_pagada: "Pago parcial" };

function pintarSalon(mesas) {
  const montos = !estado.salud || estado.salud.mostrar_montos;
  const mio = estado.sesion && estado.sesion.mozo.id;
  $("salon").replaceChildren(...mesas.map((m) => {
    const clases = ["mesa", m.estado];
    if (m.es_mostrador) clases.push("mostrador");
    if (m.mozo_id != null && m.mozo_id === mio) clases.push("mia");
    const detalle = [];
    if (m.estado !== "libre") {
      if (montos) detalle.push(dinero(m.total));
      if (m.mozo) detalle.push(m.mozo);
    }
    return el("button", { type: "button", clase: clases.join(" "), "data-mesa": m.numero,
      onclick: () => abrirMesa(m.numero) },
      el("span", { clase: "numero", texto: m.es_mostrador ? "Mostrador" : String(m.numero) }),
      el("span", { clase: "estado", texto: ESTADOS[m.estado] || m.estado }),
      detalle.length ? el("span", { clase: "detalle", texto: detalle.join(" · ") }) : null,
      m.tiene_items_sin_enviar ? el("span", { clase: "marca", texto: "Sin enviar" }) : null,
      m.mozo_id != null && m.mozo_id === mio ? el("span", { clase: "marca", texto: "Tuya" }) : null);
  }));
}

async function abrirMesa(numero) {
  await escribir(async () => {
    // Only a first product opens a free table: looking at one leaves nothing behind.
    const c = await api("GET", "/mesas/" + numero);
    estado.mesa = numero;
    estado.notas = {};
    estado.editandoNota = null;
    estado.trasladar = {};
    mostrarMensaje("");
    irA("mesa");
    $("titulo").textContent = nombreMesa(numero);
    pintarComanda(c);
    cargarCategorias();
    buscarProductos();
  });
}

function pintarComanda(c) {
  estado.comanda = c;
  const montos = !estado.salud || estado.salud.mostrar_montos;
  const resumen = [el("span", { texto: ESTADOS[c.estado] || c.estado })];
  if (montos) resumen.push(el("span", { clase: "total", id: "total", texto: dinero(c.total) }));
  $("mesa-resumen").replaceChildren(...resumen);
  $("cliente").placeholder = c.cliente_id != null ? "Cliente actual: " + c.cliente_id : "vacío: sin cliente";
  $("form-traslado").hidden = !(estado.salud && estado.salud.permitir_trasladar_items);
  $("cuenta").hidden = estado.salud && !estado.salud.permitir_cerrar_mesa;
  // Only an open order takes products; a closed one is charged at the desk.
  const abierta = c.estado === "borrador" || c.estado === "libre";
  $("catalogo").hidden = !abierta;
  $("mas").hidden = !abierta;
  $("acciones").hidden = c.estado !== "borrador" || !c.items.length;
  $("cerrada").hidden = abierta;

  // A note being typed is not redrawn under the waiter's thumb.
  const foco = document.activeElement;
  if (foco && foco.tagName === "INPUT" && foco.type === "text" && foco.closest("#lineas")) return;
  const lineas = c.items.map((it) => pintarLinea(it, montos, c.estado === "borrador"));
  $("lineas").replaceChildren(...(lineas.length ? lineas
    : [el("li", { clase: "vacia", texto: "La mesa no tiene productos todavía." })]));
  actualizarBotones();
}

function pintarLinea(it, montos, editable) {
  const i = it.indice;
  const cabeza = el("div", { clase: "cabeza" },
    el("span", { texto: cantidad(it.cantidad) + " × " + it.producto_nombre }),
    montos ? el("span", { texto: dinero(it.subtotal) }) : null);
  const partes = [cabeza];
  if (it.nota) partes.push(el("div", { clase: "nota", texto: "Nota: " + it.nota }));
  if (Number(it.cantidad_enviada) > 0)
    partes.push(el("div", { clase: "enviada", texto: "Enviado a cocina: " + cantidad(it.cantidad_enviada) }));
  if (editable) {
    partes.push(el("div", { clase: "botones" },
      el("button", { type: "button", "aria-label": "Uno menos", texto: "−", "data-bloqueado": Number(it.cantidad) <= 1 ? "1" : null,
        onclick: () => cambiarCantidad(it, -1) }),
      el("button", { type: "button", "aria-label": "Uno más", texto: "+", onclick: () => cambiarCantidad(it, 1) }),
      el("button", { type: "button", texto: "Nota", onclick: () => abrirNota(it) }),
      el("button", { type: "button", clase: "quitar", texto: "Quitar", onclick: () => quitarLinea(it) })));
    if (estado.editandoNota === i) {
      const entrada = el("input", { type: "text", maxlength: "200", "aria-label": "Nota del ítem",
        oninput: (e) => { estado.notas[i] = e.target.value; } });
      entrada.value = estado.notas[i] ?? (it.nota || "");
      partes.push(el("form", { clase: "editor-nota", onsubmit: (e) => { e.preventDefault(); guardarNota(it); } },
        entrada, el("button", { type: "submit", texto: "Guardar" })));
    }
    if (estado.salud && estado.salud.permitir_trasladar_items) {
      const marca = el("input", { type: "checkbox", onchange: (e) => { estado.trasladar[i] = e.target.checked; } });
      marca.checked = !!estado.trasladar[i];
      partes.push(el("label", { clase: "traslado" }, marca, "Pasar a otra mesa"));
    }
  }
  return el("li", { clase: "linea", "data-indice": i }, ...partes);
}

function rutaMesa(sufijo) {
  return "/mesas/" + estado.mesa + (sufijo || "");
}

// A write on the open table: its path is fixed now, so that a retry after a lost connection
// still goes to that table; the answer is drawn only while that table is on screen.
function escribirEnMesa(metodo, sufijo, cuerpo, despues) {
  const mesa = estado.mesa;
  return escribir(async () => {
    const r = await api(metodo, "/mesas/" + mesa + sufijo, cuerpo);
    if (estado.vista !== "mesa" || estado.mesa !== mesa) return;
    if (despues) await despues(r);
    else pintarComanda(r);
  });
}

function cambiarCantidad(it, delta) {
  escribirEnMesa("PATCH", "/items/" + it.indice, { cantidad: sumarCantidad(it.cantidad, delta) });
}

function quitarLinea(it) {
  escribirEnMesa("DELETE", "/items/" + it.indice);
}

function abrirNota(it) {
  estado.editandoNota = estado.editandoNota === it.indice ? null : it.indice;
  pintarComanda(estado.comanda);
  const entrada = document.querySelector("#lineas .editor-nota input");
  if (entrada) entrada.focus();
}

function guardarNota(it) {
  const texto = (estado.notas[it.indice] ?? it.nota ?? "").trim();
  escribirEnMesa("PATCH", "/items/" + it.indice, { nota: texto || null }, (c) => {
    delete estado.notas[it.indice];
    estado.editandoNota = null;
    document.activeElement.blur();
    pintarComanda(c);
  });
}

function agregar(p) {
  const cant = leerCantidad($("cantidad").value);
  if (!cant) {
    mostrarMensaje("La cantidad tiene que ser un número mayor que cero.");
    return;
  }
  escribirEnMesa("POST", "/items", { producto_id: p.id, cantidad: cant }, (c) => {
    pintarComanda(c);
    mostrarMensaje("");
    $("cantidad").value = "1";
  });
}

function impresas(n) {
  if (n === 0) return "";
  return n === 1 ? "Se imprimió 1 comanda. " : "Se imprimieron " + n + " comandas. ";
}

function enviarCocina() {
  escribirEnMesa("POST", "/enviar-comanda", undefined, async (r) => {
    if (r.sin_pendientes) mostrarMensaje("No había nada pendiente para la cocina.", true);
    else if (r.con_error.length)
      mostrarMensaje(impresas(r.impresas) + "No se pudo imprimir en: " + r.con_error.join(", ") + ". Avisá en la caja.");
    else mostrarMensaje("Comanda enviada. " + impresas(r.impresas), true);
    pintarComanda(await api("GET", rutaMesa()));
  });
}

function pedirCuenta() {
  escribirEnMesa("POST", "/pedir-cuenta", undefined, (c) => {
    pintarComanda(c);
    mostrarMensaje("Cuenta pedida: la mesa queda a pagar" +
      (!estado.salud || estado.salud.mostrar_montos ? " (" + dinero(c.total) + ")." : "."), true);
  });
}

function guardarCliente(ev) {
  ev.preventDefault();
  const t = $("cliente").value.trim();
  if (t && !/^\d+$/.test(t)) {
    mostrarMensaje("El número de cliente tiene que ser un número entero.");
    return;
  }
  escribirEnMesa("PUT", "/cliente", { cliente_id: t ? Number(t) : null }, (c) => {
    pintarComanda(c);
    $("cliente").value = "";
    mostrarMensaje("Cliente guardado.", true);
  });
}

function trasladar(ev) {
  ev.preventDefault();
  const destino = $("destino").value.trim();
  const items = (estado.comanda ? estado.comanda.items : [])
    .filter((it) => estado.trasladar[it.indice])
    .map((it) => ({ indice: it.indice, cantidad: it.cantidad }));
  if (!/^\d+$/.test(destino) || !items.length) {
    mostrarMensaje("Marcá los ítems y escribí el número de la mesa de destino.");
    return;
  }
  escribirEnMesa("POST", "/trasladar-items", { destino: Number(destino), items }, (c) => {
    estado.trasladar = {};
    $("destino").value = "";
    pintarComanda(c);
    mostrarMensaje("Ítems pasados a " + nombreMesa(Number(destino)) + ".", true);
  });
}

// --- catalogue -----------------------------------------------------------------------------

async function cargarCategorias() {
  try {
    estado.categorias = await api("GET", "/categorias");
  } catch (e) {
    fallo(e);
  }
  pintarCategorias();
}

function pintarCategorias() {
  const boton = (id, nombre) => el("button", { type: "button", texto: nombre, "aria-pressed": String(estado.categoria === id),
    onclick: () => { estado.categoria = id; pintarCategorias(); buscarProductos(); } });
  $("categorias").replaceChildren(boton(null, "Todo"), ...estado.categorias.map((c) => boton(c.id, c.nombre)));
}

let busquedaEnCurso = 0;
async function buscarProductos() {
  const n = ++busquedaEnCurso;
  const q = new URLSearchParams();
  const texto = $("buscar").value.trim();
  if (texto) q.set("buscar", texto);
  if (estado.categoria != null) q.set("categoria", estado.categoria);
  try {
    const productos = await api("GET", "/productos?" + q.toString());
    if (n !== busquedaEnCurso) return;
    const montos = !estado.salud || estado.salud.mostrar_montos;
    $("productos").replaceChildren(...(productos.length ? productos.map((p) => el("li", {},
      el("button", { type: "button", "data-producto": p.id, onclick: () => agregar(p) },
        el("span", { texto: p.nombre }),
        montos ? el("span", { clase: "precio", texto: dinero(p.precio_venta) }) : null)))
      : [el("li", { clase: "vacia", texto: "Ningún producto coincide." })]));
  } catch (e) {
    fallo(e);
  }
}

let esperaBusqueda = null;
function alEscribirBusqueda() {
  clearTimeout(esperaBusqueda);
  esperaBusqueda = setTimeout(buscarProductos, 300);
}

// --- refresh -------------------------------------------------------------------------------

let refrescando = false;
let ultimoSalon = null;
let otraVez = false;
async function refrescar() {
  if (!estado.sesion || estado.vista === "ingreso") return;
  if (refrescando) {
    otraVez = true;  // the view changed under a running refresh: one more when it ends
    return;
  }
  refrescando = true;
  otraVez = false;
  try {
    // Redrawn only when something changed, so that a tap never lands on a replaced button.
    if (estado.vista === "salon") {
      const mesas = await api("GET", "/salon");
      const firma = JSON.stringify(mesas);
      if (estado.vista === "salon" && firma !== ultimoSalon) {
        ultimoSalon = firma;
        pintarSalon(mesas);
      }
    } else if (estado.vista === "mesa" && estado.mesa != null && !estado.ocupado) {
      const mesa = estado.mesa;
      const c = await api("GET", rutaMesa());
      if (estado.vista === "mesa" && estado.mesa === mesa && !estado.ocupado &&
          JSON.stringify(c) !== JSON.stringify(estado.comanda)) pintarComanda(c);
    }
  } catch (e) {
    fallo(e);
  } finally {
    refrescando = false;
  }
  if (otraVez) refrescar();
}

async function cargarSalud() {
  while (!estado.salud) {
    try {
      estado.salud = await api("GET", "/salud");
    } catch (e) {
      conexionPerdida();
      await new Promise((r) => setTimeout(r, REINTENTO_MS));
    }
  }
}

async function iniciar() {
  $("dispositivo").value = localStorage.getItem(CLAVE_DISPOSITIVO) || "Teléfono";
  $("form-ingreso").addEventListener("submit", ingresarConCodigo);
  $("salir").addEventListener("click", salir);
  $("volver").addEventListener("click", () => { mostrarMensaje(""); irA("salon"); });
  $("enviar").addEventListener("click", enviarCocina);
  $("cuenta").addEventListener("click", pedirCuenta);
  $("buscar").addEventListener("input", alEscribirBusqueda);
  $("form-cliente").addEventListener("submit", guardarCliente);
  $("form-traslado").addEventListener("submit", trasladar);
  $("reintentar").addEventListener("click", () => {
    const accion = estado.pendiente;
    if (accion) escribir(accion);
  });

  leerSesion();
  await cargarSalud();
  irA(estado.sesion ? "salon" : "ingreso");

  // Calm polling: one request at a time, none while the page is hidden; faster while offline.
  const ciclo = async () => {
    if (!document.hidden) await refrescar();
    setTimeout(ciclo, $("conexion").hidden ? REFRESCO * 1000 : REINTENTO_MS);
  };
  setTimeout(ciclo, REFRESCO * 1000);
  document.addEventListener("visibilitychange", () => { if (!document.hidden) refrescar(); });
}

iniciar();
