#!/usr/bin/env python3
"""A local HTTPS service that answers SOAP calls as the tax authority's
reception and consultation services, the central bank's rate service and
the CFE inbox answer them, for the web-service client's tests.

Every request is checked: the SOAPAction header (quoted) must be the
action of the operation in the body, and a request signed with WS-Security
must carry the company's certificate, the SHA-1 digest of its body bytes
and a valid RSA-SHA1 signature of its SignedInfo (checked with the openssl
command). Each request is written to the log folder as <n>.txt, one
"key=value" line each (backslash, CR and LF escaped as \\, \r, \n): path,
action, ruc (the X-RUC header, "-" when absent), signed (1 or 0), error
("" for none) and body. A request with an error is answered with a SOAP fault (HTTP 500).

Paths: "/mudo..." never answers; "/vacio..." answers with the operation's
response element empty; "/mantenimiento..." answers HTTP 500 with the SOAP
fault "Servicio en mantenimiento"; "/html..." answers 200 with an HTML page.
Prints "PORT <n>" once it listens on HOST (default 127.0.0.1), and ends
when its standard input ends, so that it never outlives the test that
started it.

usage: soap_service.py CERT KEY COMPANY_CERT LOG_FOLDER [HOST]
(CERT and KEY "-": plain HTTP, as the inbox host may speak)
"""
import base64
import hashlib
import http.server
import os
import re
import ssl
import subprocess
import sys
import tempfile
import threading

CERT, KEY, COMPANY_CERT, LOG = sys.argv[1:5]
HOST = sys.argv[5] if len(sys.argv) > 5 else "127.0.0.1"
DGI = "http://dgi.gub.uy"
ACTIONS = {
    "WS_eFactura.EFACRECEPCIONSOBRE": DGI + "action/AWS_EFACTURA.EFACRECEPCIONSOBRE",
    "WS_eFactura.EFACRECEPCIONREPORTE": DGI + "action/AWS_EFACTURA.EFACRECEPCIONREPORTE",
    "WS_eFactura.EFACCONSULTARESTADOENVIO": DGI + "action/AWS_EFACTURA.EFACCONSULTARESTADOENVIO",
    "WS_eFactura_Consultas.EFACCONSULTARRUCEMISORES":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARRUCEMISORES",
    "WS_eFactura_Consultas.EFACCONSULTARESTADOCFE":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARESTADOCFE",
    "WS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE",
    "WS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE",
    "WS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS",
    "WS_eFactura_Consultas.EFACCONSULTARENVIOSCFE":
        DGI + "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSCFE",
}
BCU_ACTION = "Cotizaaction/AWSBCUCOTIZACIONES.Execute"
INBOX_ACTION_END = "/ucfe/inbox/webservice/ICfeService/Invoke"

# The acknowledgement inside a reception reply's xmlData, escaped as the
# service writes it: "<" and "&" as entities, ">" as it is.
ACK = ('<?xml version="1.0" encoding="UTF-8"?><ACKSobre xmlns="http://cfe.dgi.gub.uy" '
       'version="1.0"><Caratula><NomArch>Envío Nº 1</NomArch></Caratula><Detalle>'
       '<Estado>AS</Estado><Glosa>Recibido & aceptado</Glosa></Detalle></ACKSobre>')
CONSULTATION_REPLIES = {
    "EFACCONSULTARRUCEMISORES": "<Rucemisoresmail><RucEmisoresMail.RucEmisoresMailItem>"
        "<RUC>219999830019</RUC><DENOMINACION>Empresa de Prueba S.A.</DENOMINACION>"
        "<FECHA_INICIO>2014-03-07</FECHA_INICIO><FECHA_FIN></FECHA_FIN>"
        "<MAIL>facturas@empresa.com.uy</MAIL></RucEmisoresMail.RucEmisoresMailItem>"
        "</Rucemisoresmail>",
    "EFACCONSULTARESTADOCFE": "<Ackconsultaestadocfe><EstadoCFE>AE</EstadoCFE>"
        "<IdEmisor>12</IdEmisor><IdReceptor>34</IdReceptor><ParamConsulta><Token>tk</Token>"
        "<Fechahora>2025-07-01T10:00:00</Fechahora></ParamConsulta></Ackconsultaestadocfe>",
    "EFACCONSULTARENVIOSREPORTE": "<Ackconsultaenviosreporte><ColeccionDatosReporte>"
        "<DatosReporte><IdEmisor>0</IdEmisor><IdReceptor>77</IdReceptor><Estado>AR</Estado>"
        "<FechaHoraRecepcion>2025-07-02T09:00:00</FechaHoraRecepcion></DatosReporte>"
        "</ColeccionDatosReporte></Ackconsultaenviosreporte>",
    "EFACCONSULTARRESPUESTAREPORTE": "<Ackrepdiario><![CDATA[<ACKRepDiario version=\"1.0\">"
        "<Detalle><Estado>AR</Estado></Detalle></ACKRepDiario>]]></Ackrepdiario>"
        "<Mensajes></Mensajes>",
    "EFACCONSULTARCFERECIBIDOS": "<Ackconsultacferecibidos><ColeccionDatosCFE><DatosCFE>"
        "<TipoCFE>111</TipoCFE><Serie>A</Serie><Nro>15</Nro><Estado>AE</Estado>"
        "</DatosCFE></ColeccionDatosCFE></Ackconsultacferecibidos>",
    "EFACCONSULTARENVIOSCFE": "<Ackconsultaenvioscfe><ColeccionDatosSobres><DatosSobres>"
        "<EstadoSobre>AS</EstadoSobre><IdEmisor>12</IdEmisor></DatosSobres>"
        "</ColeccionDatosSobres></Ackconsultaenvioscfe>",
}
LOG_LOCK = threading.Lock()


def company_der():
    with open(COMPANY_CERT) as f:
        return ssl.PEM_cert_to_DER_cert(f.read())


COMPANY_DER = company_der()


def one(pattern, body):
    m = re.search(pattern, body, re.S)
    return m.group(1) if m else None


def signature_error(body):
    """"" when the WS-Security signature holds, else what is wrong."""
    token = one(rb"<o:BinarySecurityToken [^>]*>([^<]*)</o:BinarySecurityToken>", body)
    if token is None or base64.b64decode(token) != COMPANY_DER:
        return "not the company's certificate"
    soap_body = one(rb"(<s:Body .*</s:Body>)", body)
    digest = one(rb"<DigestValue>([^<]*)</DigestValue>", body)
    if soap_body is None or digest is None:
        return "no body or no digest"
    if base64.b64encode(hashlib.sha1(soap_body).digest()) != digest:
        return "digest of the body differs"
    signed_info = one(rb"(<SignedInfo .*?</SignedInfo>)", body)
    value = one(rb"<SignatureValue>([^<]*)</SignatureValue>", body)
    if signed_info is None or value is None:
        return "no SignedInfo or no SignatureValue"
    with tempfile.TemporaryDirectory() as d:
        with open(d + "/cert.der", "wb") as f:
            f.write(COMPANY_DER)
        with open(d + "/si", "wb") as f:
            f.write(signed_info)
        with open(d + "/sig", "wb") as f:
            f.write(base64.b64decode(value))
        subprocess.run(["openssl", "x509", "-inform", "DER", "-in", d + "/cert.der",
                        "-pubkey", "-noout", "-out", d + "/pub.pem"], check=True)
        ok = subprocess.run(["openssl", "dgst", "-sha1", "-verify", d + "/pub.pem",
                             "-signature", d + "/sig", d + "/si"],
                            capture_output=True).returncode == 0
    return "" if ok else "signature does not verify"


def record(**fields):
    def escaped(v):
        return v.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
    with LOG_LOCK:
        n = len(os.listdir(LOG)) + 1
        with open(os.path.join(LOG, "%d.tmp" % n), "w", encoding="utf-8") as f:
            for k, v in fields.items():
                f.write(k + "=" + escaped(v) + "\n")
        os.rename(os.path.join(LOG, "%d.tmp" % n), os.path.join(LOG, "%d.txt" % n))


def envelope(content):
    return ('<?xml version="1.0" encoding="utf-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV='
            '"http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>' + content +
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>")


def answer(path, body):
    """(error, reply text) for a request body."""
    text = body.decode("utf-8", "replace")
    empty = path.startswith("/vacio")
    operation = one(r"<dgi:(WS_eFactura[A-Za-z_]*\.[A-Z]+)>", text)
    if operation:
        error = signature_error(body)
        name = operation.split(".")[1]
        if error:
            return error, ""
        if empty:
            inner = ""
        elif operation.startswith("WS_eFactura."):
            escaped = ACK.replace("&", "&amp;").replace("<", "&lt;")
            inner = "<Dataout><xmlData>" + escaped + "</xmlData></Dataout>"
        else:
            inner = CONSULTATION_REPLIES[name]
        return "", envelope('<' + operation + 'Response xmlns="' + DGI + '">' + inner +
                            "</" + operation + "Response>")
    if "<cot:wsbcucotizaciones.Execute>" in text:
        rate = "" if empty else ("<datoscotizaciones.dato><Fecha>2025-07-01</Fecha>"
                                 "<Moneda>2225</Moneda><TCC>39.512</TCC><TCV>39.512</TCV>"
                                 "</datoscotizaciones.dato>")
        return "", envelope('<wsbcucotizaciones.ExecuteResponse xmlns="Cotiza"><Salida>'
                            "<respuestastatus><status>1</status></respuestastatus>"
                            "<datoscotizaciones>" + rate + "</datoscotizaciones></Salida>"
                            "</wsbcucotizaciones.ExecuteResponse>")
    # The inbox answers with the code the test's envelope asks for.
    code = one(r"<Respondeme>(.*?)</Respondeme>", text)
    reply = "" if code is None else "<CodRta>" + code + "</CodRta>"
    return "", envelope('<InvokeResponse xmlns="http://tempuri.org/"><InvokeResult>' + reply +
                        "<MensajeRta>Ok</MensajeRta></InvokeResult></InvokeResponse>")


def expected_action(body):
    text = body.decode("utf-8", "replace")
    operation = one(r"<dgi:(WS_eFactura[A-Za-z_]*\.[A-Z]+)>", text)
    if operation:
        return ACTIONS.get(operation, "?")
    if "<cot:wsbcucotizaciones.Execute>" in text:
        return BCU_ACTION
    return None  # the inbox: any action ending as its Invoke does


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        header = self.headers.get("SOAPAction", "")
        error = ""
        if not (len(header) >= 2 and header[0] == '"' and header[-1] == '"'):
            error = "SOAPAction not quoted"
        action = header[1:-1]
        wanted = expected_action(body)
        if not error and wanted is not None and action != wanted:
            error = "SOAPAction " + action + " is not " + wanted
        if not error and wanted is None and not action.endswith(INBOX_ACTION_END):
            error = "SOAPAction " + action + " is not the inbox's"
        if self.headers.get("Content-Type", "") != "text/xml; charset=utf-8":
            error = error or "Content-Type " + self.headers.get("Content-Type", "")
        reply = ""
        if not error:
            error, reply = answer(self.path, body)
        signed = b"<o:BinarySecurityToken" in body
        record(path=self.path, action=action, ruc=self.headers.get("X-RUC", "-"),
               signed="1" if signed else "0", error=error,
               body=body.decode("utf-8", "replace"))
        if self.path.startswith("/mudo"):
            threading.Event().wait()
        content_type = "text/xml; charset=utf-8"
        if self.path.startswith("/mantenimiento"):
            error = error or "Servicio en mantenimiento"
        if error:
            reply = envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                             "<faultstring>" + error + "</faultstring></SOAP-ENV:Fault>")
        elif self.path.startswith("/html"):
            content_type = "text/html; charset=utf-8"
            reply = "<html><body><h1>Sitio en obras</h1></body></html>"
        data = reply.encode("utf-8")
        self.send_response(500 if error else 200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def end_with_stdin():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    threading.Thread(target=end_with_stdin, daemon=True).start()
    server = http.server.ThreadingHTTPServer((HOST, 0), Handler)
    server.daemon_threads = True
    if CERT != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(CERT, KEY)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
