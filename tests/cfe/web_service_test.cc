// The tax-authority client, the exchange rate and the CFE inbox end to end
// against a local HTTPS service (tests/cfe/soap_service.py, Python's
// standard library) with a certificate from the test CA: it checks each
// SOAPAction, verifies the WS-Security signature of every signed request
// with the openssl command and answers as the real services do.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/pki/certificate.h"
#include "cfe/services/dgi_client.h"
#include "cfe/services/exchange_rates.h"
#include "cfe/services/soap_client.h"
#include "cfe/services/soap_reply.h"
#include "cfe/services/ucfe_inbox.h"
#include "runtime/environment.h"
#include "runtime/failure_report.h"
#include "runtime/scripted_fixture.h"
#include "support/procedure_call.h"
#include "test_pki.h"

// Runs the client functions against a child process that plays the remote services, then compares
// both what they return and what the child recorded about the requests. SoapService owns that
// process, its port and its log folder; WebServiceTest points the endpoint settings at it, opens
// the company certificate and moves into a temporary folder. Config, the current folder and the
// current certificate belong to the whole process, so SetUp has to come before the calls and
// TearDown has to undo it. The number of recorded requests matters as much as their content, since
// it shows whether a refused call sent anything. ReplyNumbers needs neither the service nor the
// fixture.
extern char** environ;

namespace kex::cfe {
namespace {

namespace fs = std::filesystem;
using namespace kex::literals;
using test::TempDir;
using test::TestPki;

// An absolute path, because posix_spawn does not search PATH. SetUp skips the tests when the file
// is absent.
constexpr const char* kPython = "/usr/bin/python3";

// One request as the service recorded it (texts UTF-8).
using Request = std::map<std::string, std::string>;

class SoapService {
 public:
  // A service with that server certificate (<base>.pem, <base>.key), or
  // over plain HTTP for an empty base, listening on that loopback address.
  // It ends when this object goes or when the test process ends however it
  // ends (its standard input is a pipe that only this process holds open).
  explicit SoapService(const fs::path& server_base, std::string host = "127.0.0.1")
      : tls_(!server_base.empty()), host_(std::move(host)) {
    fs::create_directories(dir_.path() / "log");
    const TestPki& pki = TestPki::get();
    const std::string base = server_base.string();
    std::vector<std::string> argv = {kPython,
                                     KEX_SOAP_SERVICE,
                                     tls_ ? base + ".pem" : "-",
                                     tls_ ? base + ".key" : "-",
                                     pki.company.string() + ".pem",
                                     (dir_.path() / "log").string(),
                                     host_};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    int in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(in, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string log = (dir_.path() / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, kPython, &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    keep_alive_ = in[1];
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    if (first.rfind("PORT ", 0) == 0) port_ = std::stoi(first.substr(5));
  }
  SoapService(const SoapService&) = delete;
  SoapService& operator=(const SoapService&) = delete;
  ~SoapService() {
    if (keep_alive_ >= 0) close(keep_alive_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return (tls_ ? "https://" : "http://") + host_ + ":" + std::to_string(port_) + path;
  }
  std::vector<Request> requests() const { return test::readServerRecords(dir_.path() / "log"); }

 private:
  bool tls_;
  std::string host_;
  TempDir dir_;
  pid_t pid_ = -1;
  int keep_alive_ = -1;
  int port_ = 0;
};

// A loopback port that refuses connections: bound, so that nothing else
// takes it while the test runs, but never listening.
class ClosedPort {
 public:
  ClosedPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  ~ClosedPort() {
    if (fd_ >= 0) close(fd_);
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

class WebServiceTest : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    test::ScriptedUiTest::SetUp();
    forgetLastFailure();
    KEX_REQUIRE_TOOL("openssl");
    if (!fs::exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
    pki = &TestPki::get();
    service = std::make_unique<SoapService>(pki->server);
    ASSERT_NE(service->port(), 0) << "the test service did not start";
    previous_folder_ = fs::current_path();
    fs::current_path(folder_.path());
    Config& config = Config::global();
    config.clear();
    config.set("SoapCaFile", pki->ca_pem.string());
    config.set("DgiTestEndpoint", service->url("/prueba"));
    config.set("DgiCertEndpoint", service->url("/certificacion"));
    config.set("DgiProdEndpoint", service->url("/efactura"));
    config.set("DgiConsultasEndpoint", service->url("/consultas"));
    ASSERT_NE(xCrypCreate(pki->company.string() + ".pem", TestPki::kPassword), "");
  }
  void TearDown() override {
    xCrypClose();
    Config::global().clear();
    if (!previous_folder_.empty()) fs::current_path(previous_folder_);
    service.reset();
    test::ScriptedUiTest::TearDown();
  }
  void touch(const fs::path& file) { std::ofstream(file) << "x"; }
  Request onlyRequest() {
    const auto all = service->requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Request{} : all.back();
  }
  // The reason of the one failure reported since `shown` texts reached the
  // status line: the last of them, which xLastError gives too; "" (after a
  // test failure) when there was not exactly one report.
  std::string reportedReason(std::size_t shown) {
    const auto& statuses = ui().statuses();
    if (statuses.size() != shown + 1) {
      ADD_FAILURE() << statuses.size() - shown << " texts reached the status line, not one";
      return {};
    }
    EXPECT_EQ(test::callProcedure("xLastError"), Value(statuses.back()));
    return statuses.back();
  }
  // A failure changes nothing else: no message box, the certificate kept.
  void expectNothingElseChanged() {
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_NE(currentCertificate(), nullptr);
  }

  const TestPki* pki = nullptr;
  std::unique_ptr<SoapService> service;
  TempDir folder_;
  fs::path previous_folder_;
};

// The suffix follows the host name with no slash between them: "action/X" gives a text ending in
// "uyaction/X". The action is compared as a whole, so that joint must stay as it is.
std::string soapAction(const std::string& suffix) { return "http://dgi.gub.uy" + suffix; }

TEST_F(WebServiceTest, ReceptionCodesSignedSentAndTheirAcknowledgementCut) {
  // The payload as SignXML gives it (UTF-8); the reply's xmlData has its
  // start angles restored (no other entity) and its text in UTF-8.
  const std::string payload =
      "<EnvioCFE><Caratula>\xC3\x91"
      "and\xC3\xBA</Caratula></EnvioCFE>";
  const std::string expected =
      "<xmlData><?xml version=\"1.0\" encoding=\"UTF-8\"?><ACKSobre "
      "xmlns=\"http://cfe.dgi.gub.uy\" version=\"1.0\"><Caratula><NomArch>Env\xC3\xADo "
      "N\xC2\xBA 1</NomArch></Caratula><Detalle><Estado>AS</Estado><Glosa>Recibido &amp; "
      "aceptado</Glosa></Detalle></ACKSobre></xmlData>";
  // The codes are spelled in lower, upper and mixed case, and each must reach its own operation.
  const struct {
    const char* code;
    const char* action;
    const char* element;
  } cases[] = {
      {"sobre", "action/AWS_EFACTURA.EFACRECEPCIONSOBRE", "dgi:WS_eFactura.EFACRECEPCIONSOBRE"},
      {"REPORTE", "action/AWS_EFACTURA.EFACRECEPCIONREPORTE",
       "dgi:WS_eFactura.EFACRECEPCIONREPORTE"},
      {"Estado", "action/AWS_EFACTURA.EFACCONSULTARESTADOENVIO",
       "dgi:WS_eFactura.EFACCONSULTARESTADOENVIO"},
  };
  for (const auto& c : cases) {
    // A new service for each case lets the test demand exactly one recorded request. The
    // production endpoint is set again each time because the port changes with the service.
    SoapService fresh(pki->server);
    Config::global().set("DgiProdEndpoint", fresh.url("/efactura"));
    EXPECT_EQ(xcall(c.code, payload), expected) << c.code;
    const auto requests = fresh.requests();
    ASSERT_EQ(requests.size(), 1u) << c.code;
    const Request& r = requests.front();
    EXPECT_EQ(r.at("error"), "") << c.code;
    EXPECT_EQ(r.at("signed"), "1");
    EXPECT_EQ(r.at("path"), "/efactura");
    EXPECT_EQ(r.at("action"), soapAction(c.action));
    EXPECT_EQ(r.at("ruc"), "-");  // SoapSendRuc is off
    // The payload travels as escaped text, not as child elements: its angle brackets arrive as
    // &lt; and &gt; while the UTF-8 bytes pass unchanged. The literal is split after \x91 because
    // a hex escape would otherwise take the following "a" as one more digit.
    EXPECT_NE(r.at("body").find(std::string("<") + c.element +
                                "><dgi:Datain><dgi:xmlData>&lt;EnvioCFE&gt;&lt;Caratula&gt;"
                                "\xC3\x91"
                                "and\xC3\xBA"),
              std::string::npos)
        << r.at("body");
  }
}

TEST_F(WebServiceTest, QueryBuildersSendTheirBodiesToTheConsultationsEndpoint) {
  // The markers choose the reception endpoint only.
  touch("_dgihomologacion.txt");
  touch("_dgiprueba.txt");
  // Each call is wrapped in a function so that it runs inside the loop, after the previous case
  // has been checked. Blanks around the arguments are dropped in most builders, "A " being sent as
  // A and " B" as B, but xRespRep keeps the one in " 77". The body is only a fragment to be found
  // in the request, while the result must match completely.
  const struct {
    std::function<Value()> call;
    const char* action;
    const char* body;  // the operation element's content
    std::string result;
  } cases[] = {
      {[] { return test::callProcedure("xRutMail", {Value("  219999830019 ")}); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARRUCEMISORES",
       "<dgi:Consultarucemisores><dgi:Filtro_eFacDocNro>219999830019</dgi:Filtro_eFacDocNro>"
       "<dgi:Filtro_eFacDenominacion></dgi:Filtro_eFacDenominacion>"
       "<dgi:Filtro_eFacRUCEmisorAudFchHora>2013-05-20T15:18:58Z"
       "</dgi:Filtro_eFacRUCEmisorAudFchHora></dgi:Consultarucemisores>",
       "facturas@empresa.com.uy"},
      {[] { return Value(xRutFecha("219999830019")); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARRUCEMISORES", "<dgi:Filtro_eFacDocNro>",
       Date::fromCivil(2014, 3, 7).iso()},
      {[] {
         return test::callProcedure("xStatCFE", {Value(111), Value("A "), Value(1234)});
       },
       "action/AWS_eFactura_Consultas.EFACCONSULTARESTADOCFE",
       "<dgi:Cfeid><dgi:TipoCFE>111</dgi:TipoCFE><dgi:Serie>A</dgi:Serie>"
       "<dgi:Nro>1234</dgi:Nro></dgi:Cfeid>",
       "<Ackconsultaestadocfe><EstadoCFE>AE</EstadoCFE><IdEmisor>12</IdEmisor>"
       "<IdReceptor>34</IdReceptor><ParamConsulta><Token>tk</Token>"
       "<Fechahora>2025-07-01T10:00:00</Fechahora></ParamConsulta></Ackconsultaestadocfe>"},
      {[] { return Value(xEnviosCFE(101, " B", 7)); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSCFE",
       "<dgi:Cfeid><dgi:TipoCFE>101</dgi:TipoCFE><dgi:Serie>B</dgi:Serie>"
       "<dgi:Nro>7</dgi:Nro></dgi:Cfeid>",
       "<Ackconsultaenvioscfe><ColeccionDatosSobres><DatosSobres><EstadoSobre>AS</EstadoSobre>"
       "<IdEmisor>12</IdEmisor></DatosSobres></ColeccionDatosSobres></Ackconsultaenvioscfe>"},
      {[] { return Value(xStatRep(" 2025-07-01 ", " 1 ")); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE",
       "<dgi:Consultaenviosreporte><dgi:FechaResumen>2025-07-01</dgi:FechaResumen>"
       "<dgi:Secuencia>1</dgi:Secuencia><dgi:IdEmisor>0</dgi:IdEmisor>"
       "</dgi:Consultaenviosreporte>",
       "<Ackconsultaenviosreporte><ColeccionDatosReporte><DatosReporte><IdEmisor>0</IdEmisor>"
       "<IdReceptor>77</IdReceptor><Estado>AR</Estado><FechaHoraRecepcion>2025-07-02T09:00:00"
       "</FechaHoraRecepcion></DatosReporte></ColeccionDatosReporte></Ackconsultaenviosreporte>"},
      {[] { return Value(xRespRep(" 77")); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE",
       "<dgi:Consultarespuestareporte><dgi:IdReceptor> 77</dgi:IdReceptor>"
       "</dgi:Consultarespuestareporte>",
       "<Ackrepdiario><![CDATA[<ACKRepDiario version=\"1.0\"><Detalle><Estado>AR</Estado>"
       "</Detalle></ACKRepDiario>]]></Ackrepdiario>"},
      {[] { return Value(xDiaCFE("219999830019", 111, " 2025-07-01", "2025-07-31 ")); },
       "action/AWS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS",
       "<dgi:Consultacferecibidos><dgi:RUCEmisor>219999830019</dgi:RUCEmisor>"
       "<dgi:TipoCFE>111</dgi:TipoCFE><dgi:Serie></dgi:Serie><dgi:Nro>0</dgi:Nro>"
       "<dgi:FechaDesde>2025-07-01</dgi:FechaDesde><dgi:FechaHasta>2025-07-31</dgi:FechaHasta>"
       "</dgi:Consultacferecibidos>",
       "<Ackconsultacferecibidos><ColeccionDatosCFE><DatosCFE><TipoCFE>111</TipoCFE>"
       "<Serie>A</Serie><Nro>15</Nro><Estado>AE</Estado></DatosCFE></ColeccionDatosCFE>"
       "</Ackconsultacferecibidos>"},
  };
  // The service is shared by the cases and its records pile up, so the expected count rises by one
  // per case. A call that sent nothing, or sent twice, breaks the match at that very case.
  std::size_t seen = 0;
  for (const auto& c : cases) {
    const Value result = c.call();
    // xRutFecha gives a date and the other calls a text, so a date is compared through its ISO
    // form.
    EXPECT_EQ(result.isDate() ? result.date().iso() : result.text(), c.result) << c.body;
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), ++seen) << c.body;
    const Request& r = requests.back();
    EXPECT_EQ(r.at("error"), "") << c.body;
    EXPECT_EQ(r.at("signed"), "1");
    EXPECT_EQ(r.at("path"), "/consultas");
    EXPECT_EQ(r.at("action"), soapAction(c.action));
    EXPECT_NE(r.at("body").find(c.body), std::string::npos) << r.at("body");
  }
}

TEST_F(WebServiceTest, MarkerFilesChooseTheReceptionEndpoint) {
  const fs::path elsewhere = folder_.path() / "programa";
  fs::create_directory(elsewhere);
  // With both markers present, the one for homologation wins over the one for testing; with none,
  // the production endpoint is used. Relative names land in the current folder, the last one in
  // the folder reached by search.
  const struct {
    std::vector<fs::path> markers;
    const char* path;
  } cases[] = {
      {{}, "/efactura"},
      {{"_dgiprueba.txt"}, "/prueba"},
      {{"_dgihomologacion.txt"}, "/certificacion"},
      {{"_dgihomologacion.txt", "_dgiprueba.txt"}, "/certificacion"},
      {{elsewhere / "_dgiprueba.txt"}, "/prueba"},  // found through SearchPath
  };
  // The first folder of the list does not exist, and the search has to go on to the second.
  Config::global().set("SearchPath", "/no/such/folder;" + elsewhere.string());
  std::size_t seen = 0;
  for (const auto& c : cases) {
    for (const auto& m : c.markers) touch(m);
    EXPECT_NE(xcall("estado", "<ConsultaCFE/>"), "") << c.path;
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), ++seen);
    EXPECT_EQ(requests.back().at("path"), c.path);
    // Markers left behind would decide the endpoint of the next case as well.
    for (const auto& m : c.markers) fs::remove(m);
  }
}

TEST_F(WebServiceTest, NoCallWithoutAValidCertificate) {
  // Expired: the message once (kept as the last error, not shown again),
  // then "" at once, since no certificate remains.
  const std::string expired = "Este Certificado caduc\xF3 en 2001-01-01T00:00:00Z";
  currentCertificate()->_notafter = "2001-01-01T00:00:00Z";
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  EXPECT_EQ(test::callProcedure("xLastError"), Value(expired));
  EXPECT_TRUE(ui().statuses().empty());
  EXPECT_EQ(xStatCFE(111, "A", 1), "");
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, expired);
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(WebServiceTest, RefusedBeforeSendingWithTheirReasons) {
  // An unknown code has no envelope; a RUC starting with a letter is not asked.
  const struct {
    std::function<Value()> call;
    Value failure;
    std::string reason;
  } cases[] = {
      {[] { return Value(xcall("sobres", "<a/>")); }, Value(""),
       "xcall: no hay una operaci\xF3n \"sobres\""},
      {[] { return test::callProcedure("xRutMail", {Value(" A19999830019")}); }, Value(""),
       "El RUC \"A19999830019\" no empieza con una cifra: no se consulta el registro de emisores"},
      {[] { return Value(xRutFecha("x")); }, Value(Date()),
       "El RUC \"x\" no empieza con una cifra: no se consulta el registro de emisores"},
  };
  for (const auto& c : cases) {
    const std::size_t shown = ui().statuses().size();
    EXPECT_EQ(c.call(), c.failure) << c.reason;
    EXPECT_EQ(reportedReason(shown), c.reason);
  }
  EXPECT_TRUE(service->requests().empty());
  expectNothingElseChanged();

  // No certificate at all: nothing is sent, no message box.
  xCrypClose();
  const std::size_t shown = ui().statuses().size();
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  EXPECT_EQ(reportedReason(shown),
            "xcall: no hay un certificado cargado para firmar el pedido (xCrypCreate)");
  EXPECT_TRUE(service->requests().empty());
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(WebServiceTest, FailedCallsGiveTheEmptyResultAndTheirReasons) {
  ClosedPort closed;
  ASSERT_NE(closed.port(), 0);
  Config& config = Config::global();
  config.set("SoapTimeout", "1");
  const std::string prod = "Servicio web " + service->url("");
  const struct {
    std::string url;
    std::function<Value()> call;
    Value failure;
    std::string reason;   // the start of the reason
    std::size_t arrived;  // requests the service saw
  } cases[] = {
      {service->url("/mudo/efactura"), [] { return Value(xcall("sobre", "<a/>")); }, Value(""),
       prod + "/mudo/efactura: sin respuesta en el tiempo permitido (", 1},
      {closed.url("/efactura"), [] { return Value(xcall("sobre", "<a/>")); }, Value(""),
       "Servicio web " + closed.url("/efactura") + ": no se pudo conectar (", 0},
      {service->url("/mantenimiento/efactura"), [] { return Value(xcall("sobre", "<a/>")); },
       Value(""),
       prod + "/mantenimiento/efactura: el servicio respondi\xF3 HTTP 500: Servicio en "
              "mantenimiento",
       1},
      {service->url("/html/efactura"), [] { return Value(xStatCFE(111, "A", 1)); }, Value(""),
       prod + "/html/efactura: la respuesta no es un sobre SOAP: \"<html><body><h1>Sitio en "
              "obras</h1></body></html>\"",
       1},
      {service->url("/vacio/efactura"), [] { return Value(xcall("sobre", "<a/>")); }, Value(""),
       prod + "/vacio/efactura: la respuesta no trae el elemento xmlData", 1},
      {service->url("/vacio/consultas"), [] { return Value(xRutFecha("219999830019")); },
       Value(Date()), prod + "/vacio/consultas: la respuesta no trae el elemento Rucemisoresmail",
       1},
  };
  for (const auto& c : cases) {
    config.set("DgiProdEndpoint", c.url);
    config.set("DgiConsultasEndpoint", c.url);
    const std::size_t seen = service->requests().size();
    const std::size_t shown = ui().statuses().size();
    EXPECT_EQ(c.call(), c.failure) << c.url;
    EXPECT_EQ(reportedReason(shown).substr(0, c.reason.size()), c.reason);
    EXPECT_EQ(service->requests().size(), seen + c.arrived) << c.url;
  }
  for (const auto& r : service->requests()) EXPECT_EQ(r.at("error"), "") << r.at("path");
  expectNothingElseChanged();
}

TEST_F(WebServiceTest, OnlyATrustedServerIsCalled) {
  SoapService stranger(pki->stranger);
  SoapService other_name(pki->server, "127.0.0.2");  // its certificate names 127.0.0.1
  ASSERT_NE(stranger.port(), 0);
  ASSERT_NE(other_name.port(), 0);
  Config& config = Config::global();
  const std::string untrusted = "el certificado del servidor no es de una autoridad de confianza";
  const struct {
    std::string url;
    std::string ca_file;
    std::string reason;  // after "Servicio web <url>: "
  } refused[] = {
      {stranger.url("/efactura"), pki->ca_pem.string(), untrusted},  // a certificate nobody issued
      {service->url("/efactura"), "", untrusted},  // the test CA is not the system's
      {other_name.url("/efactura"), pki->ca_pem.string(),
       "el certificado del servidor es de otro nombre de servidor, no de 127.0.0.2"},
  };
  for (const auto& c : refused) {
    config.set("DgiProdEndpoint", c.url);
    config.set("SoapCaFile", c.ca_file);
    const std::size_t shown = ui().statuses().size();
    EXPECT_EQ(xcall("sobre", "<a/>"), "") << c.url;
    const std::string expected = "Servicio web " + c.url + ": " + c.reason + " (";
    EXPECT_EQ(reportedReason(shown).substr(0, expected.size()), expected);
  }
  EXPECT_TRUE(stranger.requests().empty());
  EXPECT_TRUE(other_name.requests().empty());
  EXPECT_TRUE(service->requests().empty());
  expectNothingElseChanged();

  // A caller is made for https endpoints only (the inbox may use http);
  // the reason names the setting and what it holds, never a login.
  config.set("SoapCaFile", pki->ca_pem.string());
  const std::string port = std::to_string(service->port());
  const std::string needs = ": el servicio web requiere una direcci\xF3n https://";
  const struct {
    std::string value;
    std::string reason;
  } unusable[] = {
      {"http://127.0.0.1:" + port + "/x?clave=1",
       "El ajuste DgiProdEndpoint tiene \"http://127.0.0.1:" + port + "/x\"" + needs},
      {"http://ana:secreto@127.0.0.1:" + port + "/x",
       "El ajuste DgiProdEndpoint tiene \"http://127.0.0.1:" + port + "/x\"" + needs},
      {"ftp://127.0.0.1/x", "El ajuste DgiProdEndpoint tiene \"ftp://127.0.0.1/x\"" + needs},
      {"/efactura",
       "El ajuste DgiProdEndpoint tiene \"/efactura\", que no es una direcci\xF3n absoluta: "
       "debe ser una direcci\xF3n https://"},
      {"", "El ajuste DgiProdEndpoint est\xE1 vac\xEDo: debe ser una direcci\xF3n https://"},
  };
  for (const auto& c : unusable) {
    config.set("DgiProdEndpoint", c.value);
    const std::size_t shown = ui().statuses().size();
    EXPECT_EQ(xcall("sobre", "<a/>"), "") << c.value;
    EXPECT_EQ(reportedReason(shown), c.reason);
  }
  EXPECT_TRUE(service->requests().empty());
  expectNothingElseChanged();
  EXPECT_TRUE(SoapCaller::create(SoapCaller::Transport::kHttpOrHttps, "DgiCertEndpoint"));
  EXPECT_TRUE(SoapCaller::acceptsUrl(SoapCaller::Transport::kHttpOrHttps, "http://inbox/x"));
  EXPECT_EQ(test::callProcedure("xHayWS"), Value(1));
}

TEST_F(WebServiceTest, TheCallerSendsTheRucOnlyWhenAsked) {
  Config::global().set("SoapSendRuc", "1");
  EXPECT_NE(xcall("estado", "<a/>"), "");
  EXPECT_EQ(onlyRequest().at("ruc"), TestPki::kRuc);

  // A header value with a line break is refused before anything is sent.
  auto caller = SoapCaller::create();
  ASSERT_TRUE(caller) << caller.reason();
  EXPECT_EQ((*caller)->wsurl, service->url("/prueba"));
  const std::string refused = "Servicio web " + service->url("/prueba") +
                              ": un valor de cabecera HTTP tiene un salto de l\xEDnea";
  EXPECT_EQ((*caller)->callws("a\r\nX-Other: 1", "RUC1", "<x/>").reason(), refused);
  EXPECT_EQ((*caller)->callws("a", "RUC1\nX-Other: 1", "<x/>").reason(), refused);
  EXPECT_EQ(service->requests().size(), 1u);
}

TEST_F(WebServiceTest, ExchangeRate) {
  EXPECT_EQ(exchangeRateEnvelope("2025-07-01"),
            "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:cot=\"Cotiza\">\n"
            "<soapenv:Header/><soapenv:Body><cot:wsbcucotizaciones.Execute><cot:Entrada>"
            "<cot:Moneda><cot:item>2225</cot:item></cot:Moneda><cot:FechaDesde>2025-07-01"
            "</cot:FechaDesde><cot:FechaHasta>2025-07-01</cot:FechaHasta><cot:Grupo>?</cot:Grupo>"
            "</cot:Entrada></cot:wsbcucotizaciones.Execute></soapenv:Body></soapenv:Envelope>");
  // Without the endpoint setting there is no caller.
  std::size_t shown = ui().statuses().size();
  EXPECT_EQ(test::callProcedure("xgetCot", {Value("2025-07-01")}), Value(-1));
  EXPECT_EQ(reportedReason(shown),
            "El ajuste BcuEndpoint est\xE1 vac\xEDo: debe ser una direcci\xF3n https://");

  Config::global().set("BcuEndpoint", service->url("/wscotizaciones/servlet/awsbcucotizaciones"));
  Config::global().set("SoapSendRuc", "on");
  EXPECT_EQ(test::callProcedure("xgetCot", {Value("2025-07-01"), Value("219999830019")}),
            Value(39.512));
  const Request r = onlyRequest();
  EXPECT_EQ(r.at("error"), "");
  EXPECT_EQ(r.at("signed"), "0");
  EXPECT_EQ(r.at("action"), "Cotizaaction/AWSBCUCOTIZACIONES.Execute");
  EXPECT_EQ(r.at("ruc"), "219999830019");
  EXPECT_EQ(r.at("body"), exchangeRateEnvelope("2025-07-01"));

  // A failed call or a reply without the rate: 0, with the reason.
  ClosedPort closed;
  const struct {
    std::string url;
    std::string reason;  // the start of the reason
  } failed[] = {
      {closed.url("/wscotizaciones"),
       "Servicio web " + closed.url("/wscotizaciones") + ": no se pudo conectar ("},
      {service->url("/mantenimiento/wscotizaciones"),
       "Servicio web " + service->url("/mantenimiento/wscotizaciones") +
           ": el servicio respondi\xF3 HTTP 500: Servicio en mantenimiento"},
      {service->url("/vacio/wscotizaciones"), "Servicio web " +
                                                  service->url("/vacio/wscotizaciones") +
                                                  ": la respuesta no trae el elemento TCC"},
  };
  for (const auto& c : failed) {
    Config::global().set("BcuEndpoint", c.url);
    shown = ui().statuses().size();
    EXPECT_EQ(xgetCot("2025-07-02", ""), 0) << c.url;
    EXPECT_EQ(reportedReason(shown).substr(0, c.reason.size()), c.reason);
  }
  expectNothingElseChanged();
}

TEST(ReplyNumbers, OnlyAFiniteNumberCounts) {
  // The two readers differ in two ways. "0,5" gives 0 as a rate but 0.5 as a reply code, since
  // only the latter accepts a decimal comma; and unusable text falls back to 0 for a rate but to
  // -1 for a code. "1e999" is beyond the range of a double and counts as unusable, like "inf".
  const struct {
    const char* text;
    double rate;
    double code;
  } cases[] = {
      {" 39.512 ", 39.512, 39.512},
      {"0,5", 0, 0.5},
      {"", 0, -1},
      {"inf", 0, -1},
      {"nan", 0, -1},
      {"1e999", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exchangeRateOf(std::string("<TCC>") + c.text + "</TCC>"), c.rate) << c.text;
    EXPECT_EQ(inboxReplyCode(std::string("<CodRta>") + c.text + "</CodRta>"), c.code) << c.text;
  }
}

// A process that called the services (libcurl's global state and OpenSSL's
// under it, the certificate held) ends with its own exit status: libcurl's
// state is never cleaned up and holds no handle past a call. Ten runs of
// the kex program, each with a timeout far beyond its need, so that a hang
// fails the test instead of holding it.
TEST_F(WebServiceTest, AScriptThatCalledTheServicesExitsWithItsStatus) {
  const TempDir dir;
  std::ofstream(dir / "korvane.conf") << "SoapCaFile=" << pki->ca_pem.string() << "\n"
                                      << "DgiProdEndpoint=" << service->url("/efactura") << "\n"
                                      << "BcuEndpoint=" << service->url("/wscotizaciones") << "\n";
  std::ofstream(dir / "calls.kex")
      << "xCrypCreate \"" << pki->company.string() << ".pem\" \"" << TestPki::kPassword << "\"\n"
      << "? xcall \"estado\" \"<ConsultaCFE/>\"\n"
      << "? xgetCot \"2025-07-01\"\n";
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string output;
    const int status = test::runCommand("cd '" + dir.path().string() +
                                            "' && timeout 120 '" KEX_CLI_PATH
                                            "' run calls.kex 2>err.txt </dev/null",
                                        &output);
    ASSERT_EQ(status, 0) << test::readFile(dir / "err.txt");
    EXPECT_NE(output.find("<Estado>AS</Estado>"), std::string::npos) << output;
    EXPECT_NE(output.find("39.512"), std::string::npos) << output;
  }
  EXPECT_EQ(service->requests().size(), 20u);
}

TEST(SoapReply, TheFaultStringOnOneBoundedLine) {
  const std::string long_text(400, 'x');
  const struct {
    std::string reply;
    std::string fault;
  } cases[] = {
      {"<s:Fault><faultcode>s:Server</faultcode><faultstring>Servicio en mantenimiento"
       "</faultstring></s:Fault>",
       "Servicio en mantenimiento"},
      // A prefix, attributes, references and line breaks.
      {"<e:faultstring xml:lang=\"es\">\n  Firma &amp; certificado &lt;inv&#225;lidos&gt;"
       "\r\n &#x263A; </e:faultstring>",
       "Firma & certificado <inv\xE1lidos> ?"},
      {"<faultstring>" + long_text + "</faultstring>", long_text.substr(0, kMaxShownReply)},
      {"<faultstrings>no</faultstrings><faultcode>x</faultcode>", ""},
      {"<faultstring/>", ""},
      {"<faultstring>sin cierre", ""},
      {"faultstring>no</faultstring>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(soapFaultText(c.reply), c.fault) << c.reply;

  const struct {
    std::string reply;
    FailureKind kind;
    std::string reason;
  } missing[] = {
      {" \n", FailureKind::kInvalid,
       "la respuesta est\xE1 vac\xED"
       "a"},
      {"Service\nUnavailable", FailureKind::kInvalid,
       "la respuesta no es un sobre SOAP: \"Service Unavailable\""},
      {"<soap:Envelope><soap:Body><faultstring>No</faultstring></soap:Body></soap:Envelope>",
       FailureKind::kRefused, "el servicio respondi\xF3 con un error SOAP: No"},
      {"<Envelope><Body/></Envelope>", FailureKind::kInvalid,
       "la respuesta no trae el elemento xmlData"},
  };
  for (const auto& c : missing) {
    const Status status = replyWithout("xmlData", c.reply);
    EXPECT_EQ(status.kind(), c.kind) << c.reply;
    EXPECT_EQ(status.reason(), c.reason);
  }
}

TEST_F(WebServiceTest, InboxEndpointByFolderAndItsReplyCode) {
  Config& config = Config::global();
  config.set("UcfeEndpoint", service->url("/Inbox/CfeService.svc?singleWsdl"));
  config.set("UcfeConsolidEndpoint", service->url("/consolid/Inbox/CfeService.svc?singleWsdl"));
  config.set("UcfeSoapAction", "http://tempuri.org/ucfe/inbox/webservice/ICfeService/Invoke");
  config.set("CompanyRuc", "219999830019");
  config.set("SoapSendRuc", "1");
  const auto envelope = [](const std::string& answer) {
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<Invoke><Respondeme>" +
           answer + "</Respondeme></Invoke></s:Body></s:Envelope>";
  };
  const fs::path consolidated = folder_.path() / "Empresas" / "Consolidado";
  const fs::path central = folder_.path() / "Empresas" / "Central";
  fs::create_directories(consolidated);
  fs::create_directories(central);
  const struct {
    fs::path folder;
    std::string envelope;
    double code;
    const char* path;
  } cases[] = {
      {consolidated, envelope("0"), 0, "/consolid/Inbox/CfeService.svc?singleWsdl"},
      {central, envelope("0,5"), 0.5, "/Inbox/CfeService.svc?singleWsdl"},
      {central, "<s:Envelope/>", -1, "/Inbox/CfeService.svc?singleWsdl"},  // no CodRta
      {central, envelope("x"), -1, "/Inbox/CfeService.svc?singleWsdl"},    // not a number
  };
  std::size_t seen = 0;
  for (const auto& c : cases) {
    fs::current_path(c.folder);
    environment().decimals = 2;
    EXPECT_EQ(test::callProcedure("xEnvioUCFE", {Value(c.envelope)}), Value(c.code)) << c.envelope;
    EXPECT_EQ(environment().decimals, 4);
    EXPECT_EQ(environment().decimal_point, '.');
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), ++seen);
    EXPECT_EQ(requests.back().at("path"), c.path);
    EXPECT_EQ(requests.back().at("error"), "");
    EXPECT_EQ(requests.back().at("ruc"), "219999830019");
    EXPECT_EQ(requests.back().at("body"), c.envelope);
  }
  // The inbox host may speak plain HTTP.
  SoapService plain{fs::path()};
  ASSERT_NE(plain.port(), 0);
  config.set("UcfeEndpoint", plain.url("/Inbox/CfeService.svc?singleWsdl"));
  EXPECT_EQ(xEnvioUCFE(envelope("3")), 3);
  ASSERT_EQ(plain.requests().size(), 1u);
  EXPECT_EQ(plain.requests()[0].at("error"), "");

  // No endpoint, a failed call, a reply without a code: -1 after the reason.
  const struct {
    std::string url;
    std::string reason;
  } failed[] = {
      {"", "El ajuste UcfeEndpoint est\xE1 vac\xEDo: debe ser una direcci\xF3n http:// o https://"},
      {plain.url("/mantenimiento/Inbox"), "Servicio web " + plain.url("/mantenimiento/Inbox") +
                                              ": el servicio respondi\xF3 HTTP 500: Servicio en "
                                              "mantenimiento"},
      {plain.url("/Inbox"),
       "Servicio web " + plain.url("/Inbox") + ": la respuesta no trae el elemento CodRta"},
  };
  for (const auto& c : failed) {
    config.set("UcfeEndpoint", c.url);
    environment().decimals = 2;
    const std::size_t shown = ui().statuses().size();
    EXPECT_EQ(xEnvioUCFE("<s:Envelope/>"), -1) << c.url;
    EXPECT_EQ(reportedReason(shown), c.reason);
    EXPECT_EQ(environment().decimals, 4);
  }
}

}  // namespace
}  // namespace kex::cfe
