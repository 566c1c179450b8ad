#!/usr/bin/env python3
"""The waiters' web client in headless chromium against the real waiters' server.

    cliente_mozos_test.py <servidor_mozos_prueba> <web folder>

Runs itself in a network namespace with loopback only when it can. Exits 77 (skipped) when
chromium, its driver or selenium is missing. VARNEL_CAPTURAS=<folder> saves screenshots there.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SALTEAR = 77

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as EC
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    webdriver = None

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")
SERVIDOR, WEB = (sys.argv[1], sys.argv[2]) if len(sys.argv) >= 3 else (None, None)
CAPTURAS = os.environ.get("VARNEL_CAPTURAS")


def en_red_aislada():
    """Re-runs this script with only loopback when the namespace can be made; else returns."""
    if os.environ.get("VARNEL_RED_AISLADA") or not shutil.which("unshare"):
        return
    env = dict(os.environ, VARNEL_RED_AISLADA="1")
    orden = 'ip link set lo up 2>/dev/null || true; exec "$@"'
    for opciones in (["-n"], ["-rn"]):
        prueba = subprocess.run(["unshare", *opciones, "true"], capture_output=True)
        if prueba.returncode == 0:
            r = subprocess.run(["unshare", *opciones, "sh", "-c", orden, "sh", sys.executable, *sys.argv], env=env)
            sys.exit(r.returncode)


class Servidor:
    """The test server process: a seeded temporary data base and the web client."""

    def __init__(self):
        self.proceso = subprocess.Popen([SERVIDOR, WEB], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        linea = self.leer("puerto ")
        if not linea:
            self.proceso.kill()
            raise RuntimeError("el servidor de prueba no arrancó")
        self.url = "http://127.0.0.1:%s/?refresco=2" % linea.split()[1]

    def leer(self, comienzo):
        """The first line of the server's output that begins with `comienzo` (its log is skipped)."""
        for linea in self.proceso.stdout:
            if linea.startswith(comienzo):
                return linea
        return None

    def adelantar(self, horas):
        self.proceso.stdin.write("adelantar %d\n" % horas)
        self.proceso.stdin.flush()
        assert self.leer("listo")

    def cerrar(self):
        self.proceso.stdin.close()
        try:
            self.proceso.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proceso.kill()


class Telefono:
    """One phone: its own chromium profile, 360 pixels wide."""

    def __init__(self, url):
        self.perfil = tempfile.mkdtemp(prefix="varnel-chromium-")
        o = webdriver.ChromeOptions()
        o.binary_location = CHROMIUM
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=360,780", "--user-data-dir=" + self.perfil, "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-default-apps", "--disable-extensions", "--disable-domain-reliability",
                  "--no-proxy-server", "--lang=es-AR"):
            o.add_argument(a)
        self.d = webdriver.Chrome(service=Service(DRIVER), options=o)
        self.d.set_window_size(360, 780)
        self.url = url
        self.d.get(url)

    def cerrar(self):
        self.d.quit()
        shutil.rmtree(self.perfil, ignore_errors=True)

    def esperar(self, condicion, segundos=10):
        return WebDriverWait(self.d, segundos).until(condicion)

    def visible(self, css, segundos=10):
        return self.esperar(EC.visibility_of_element_located((By.CSS_SELECTOR, css)), segundos)

    def texto_en(self, css, texto, segundos=10):
        return self.esperar(EC.text_to_be_present_in_element((By.CSS_SELECTOR, css), texto), segundos)

    def tocar(self, css):
        def tocado(d):
            try:
                EC.element_to_be_clickable((By.CSS_SELECTOR, css))(d).click()
                return True
            except (StaleElementReferenceException, AttributeError):
                return False  # redrawn between finding and tapping: find it again
        self.esperar(tocado)

    def textos(self, css):
        return [e.text for e in self.d.find_elements(By.CSS_SELECTOR, css)]

    def ingresar(self, codigo):
        self.visible("#codigo").send_keys(codigo)
        self.tocar("#ingresar")

    def captura(self, nombre):
        if CAPTURAS:
            os.makedirs(CAPTURAS, exist_ok=True)
            self.d.save_screenshot(os.path.join(CAPTURAS, nombre + ".png"))


class ClienteMozosTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.servidor = Servidor()

    @classmethod
    def tearDownClass(cls):
        cls.servidor.cerrar()

    def telefono(self):
        t = Telefono(self.servidor.url)
        self.addCleanup(t.cerrar)
        return t

    def test_una_mesa_de_principio_a_fin_vista_desde_otro_telefono(self):
        a = self.telefono()
        a.captura("01-ingreso")
        a.ingresar("11")
        a.visible("#vista-salon [data-mesa='3']")
        self.assertEqual(a.d.find_element(By.ID, "mozo-nombre").text, "Ana")

        # The second phone signs in by picking the name and watches the salon.
        b = self.telefono()
        b.tocar("#lista-mozos button")
        b.texto_en("#vista-salon [data-mesa='3']", "Libre")

        a.tocar("#vista-salon [data-mesa='3']")
        a.texto_en("#titulo", "Mesa 3")
        a.tocar("#productos [data-producto='1']")
        a.texto_en("#lineas", "Café")
        a.tocar("#categorias button:nth-child(2)")  # Bebidas, the first family by name
        a.texto_en("#productos", "Cerveza")
        self.assertNotIn("Café", a.d.find_element(By.ID, "productos").text)
        a.tocar("#productos [data-producto='3']")
        a.texto_en("#lineas", "Cerveza")
        self.assertEqual(a.textos("#lineas .cabeza"), ["1 × Café\n$ 2.500,00", "1 × Cerveza\n$ 4.500,00"])
        a.texto_en("#total", "$ 7.000,00")
        a.captura("02-mesa")

        b.texto_en("#vista-salon [data-mesa='3']", "$ 7.000,00 · Ana")
        self.assertIn("Ocupada", b.d.find_element(By.CSS_SELECTOR, "[data-mesa='3']").text)
        self.assertIn("Sin enviar", b.d.find_element(By.CSS_SELECTOR, "[data-mesa='3']").text)

        a.tocar("#enviar")
        a.texto_en("#mensaje", "No se pudo imprimir en: Barra")
        self.assertIn("Se imprimió 1 comanda.", a.d.find_element(By.ID, "mensaje").text)
        a.texto_en("#lineas", "Enviado a cocina: 1")
        a.captura("03-enviada")

        # What the kitchen has is refused as the server words it.
        a.tocar("#lineas [data-indice='0'] .quitar")
        a.texto_en("#mensaje", "Ese ítem ya se mandó a la comandera: para anularlo se necesita "
                               "el código de supervisor en la caja.")
        self.assertEqual(len(a.textos("#lineas .linea")), 2)

        a.tocar("#cuenta")
        a.texto_en("#mensaje", "Cuenta pedida: la mesa queda a pagar ($ 7.000,00).")
        self.assertFalse(a.d.find_element(By.ID, "catalogo").is_displayed())
        a.captura("04-cuenta")
        b.texto_en("#vista-salon [data-mesa='3']", "A pagar")
        b.captura("05-salon-otro-telefono")

        # The session survives a reload and ends with the sign-out.
        a.d.refresh()
        a.texto_en("#vista-salon [data-mesa='3']", "A pagar")
        a.captura("06-salon")
        a.tocar("#salir")
        a.visible("#form-ingreso")
        self.assertIsNone(a.d.execute_script("return localStorage.getItem('varnel.mozos.sesion')"))

    def test_un_codigo_incorrecto_se_rechaza_con_el_texto_del_servidor(self):
        t = self.telefono()
        t.ingresar("99")
        t.texto_en("#mensaje", "Código de mozo incorrecto")
        self.assertTrue(t.d.find_element(By.ID, "vista-ingreso").is_displayed())
        self.assertIsNone(t.d.execute_script("return localStorage.getItem('varnel.mozos.sesion')"))
        t.captura("07-codigo-incorrecto")

    def test_sin_conexion_se_avisa_y_se_reintenta_sin_perder_lo_escrito(self):
        t = self.telefono()
        t.ingresar("22")
        t.tocar("#vista-salon [data-mesa='5']")
        t.texto_en("#titulo", "Mesa 5")
        t.visible("#productos [data-producto='2']")
        # Names come out as typed, never as markup.
        self.assertIn("Tostado <b>mixto</b>", t.d.find_element(By.ID, "productos").text)
        t.visible("#buscar").send_keys("medi")
        t.esperar(lambda d: [e.text.split("\n")[0] for e in d.find_elements(By.CSS_SELECTOR, "#productos button")]
                  == ["Medialuna"])
        t.d.set_network_conditions(offline=True, latency=0, throughput=0)
        cantidad = t.d.find_element(By.ID, "cantidad")
        cantidad.clear()
        cantidad.send_keys("3")
        t.tocar("#productos [data-producto='2']")
        t.texto_en("#conexion", "Sin conexión con el servidor")
        t.captura("08-sin-conexion")
        self.assertEqual(cantidad.get_attribute("value"), "3")
        t.d.set_network_conditions(offline=False, latency=0, throughput=-1)
        t.tocar("#reintentar")
        t.texto_en("#lineas", "3 × Medialuna")
        t.esperar(lambda d: not d.find_element(By.ID, "conexion").is_displayed())
        self.assertEqual(t.d.find_element(By.ID, "buscar").get_attribute("value"), "medi")

        # Changing the line: one more, and a note.
        t.tocar("#lineas [data-indice='0'] [aria-label='Uno más']")
        t.texto_en("#lineas", "4 × Medialuna")
        t.tocar("#lineas [data-indice='0'] .botones button:nth-child(3)")
        t.visible("#lineas .editor-nota input").send_keys("tibias")
        t.tocar("#lineas .editor-nota button")
        t.texto_en("#lineas [data-indice='0'] .nota", "Nota: tibias")
        t.captura("09-nota")

    def test_la_mesa_de_otro_mozo_y_una_sesion_vencida(self):
        ana = self.telefono()
        ana.ingresar("11")
        ana.tocar("#vista-salon [data-mesa='7']")
        ana.tocar("#productos [data-producto='1']")
        ana.texto_en("#lineas", "Café")

        t = self.telefono()
        t.ingresar("22")
        # Another waiter's table is refused in the server's words.
        t.texto_en("#vista-salon [data-mesa='7']", "Ana")
        t.tocar("#vista-salon [data-mesa='7']")
        t.texto_en("#mensaje", "Esta mesa la abrió Ana — pedile que la reingrese con su código.")
        self.assertTrue(t.d.find_element(By.ID, "vista-salon").is_displayed())
        self.servidor.adelantar(17)
        t.texto_en("#mensaje", "Sesión inválida o expirada")
        self.assertTrue(t.d.find_element(By.ID, "vista-ingreso").is_displayed())
        self.assertIsNone(t.d.execute_script("return localStorage.getItem('varnel.mozos.sesion')"))
        t.captura("10-sesion-vencida")


if __name__ == "__main__":
    if not (CHROMIUM and DRIVER and webdriver):
        print("chromium, chromedriver o python3-selenium no están instalados: se saltea")
        sys.exit(SALTEAR)
    if not (SERVIDOR and WEB):
        print(__doc__)
        sys.exit(2)
    en_red_aislada()
    unittest.main(argv=[sys.argv[0], "-v"])
