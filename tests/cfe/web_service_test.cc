// The tax-authority client, the exchange rate and the CFE inbox end to end
// against a local HTTPS service (tests/cfe/soap_service.py, Python's
// standard library) with a certificate from the test CA: it checks each
// SOAPAction, verifies the WS-Security signature of every signed request
// with the openssl command and answers as the real services do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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
#include "cfe/services/ucfe_inbox.h"
#include "runtime/environment.h"
#include "runtime/scripted_fixture.h"
#include "support/procedure_call.h"
#include "test_pki.h"

extern char** environ;

namespace kex::cfe {
namespace {

namespace fs = std::filesystem;
using namespace kex::literals;
using test::TempDir;
using test::TestPki;

constexpr const char* kPython = "/usr/bin/python3";

// One request as the service recorded it (texts UTF-8).
using Request = std::map<std::string, std::string>;

class SoapService {
 public:
  // A service with that server certificate (<base>.pem, <base>.key), or
  // over plain HTTP for an empty base.
  explicit SoapService(const fs::path& server_base) : tls_(!server_base.empty()) {
    fs::create_directories(dir_.path() / "log");
    const TestPki& pki = TestPki::get();
    const std::string base = server_base.string();
    std::vector<std::string> argv = {kPython,
                                     KEX_SOAP_SERVICE,
                                     tls_ ? base + ".pem" : "-",
                                     tls_ ? base + ".key" : "-",
                                     pki.company.string() + ".pem",
                                     (dir_.path() / "log").string()};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string log = (dir_.path() / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, kPython, &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    if (first.rfind("PORT ", 0) == 0) port_ = std::stoi(first.substr(5));
  }
  ~SoapService() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
  }
  std::vector<Request> requests() const { return test::readServerRecords(dir_.path() / "log"); }

 private:
  bool tls_;
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class WebServiceTest : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    test::ScriptedUiTest::SetUp();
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

  const TestPki* pki = nullptr;
  std::unique_ptr<SoapService> service;
  TempDir folder_;
  fs::path previous_folder_;
};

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
  std::size_t seen = 0;
  for (const auto& c : cases) {
    const Value result = c.call();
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
  Config::global().set("SearchPath", "/no/such/folder;" + elsewhere.string());
  std::size_t seen = 0;
  for (const auto& c : cases) {
    for (const auto& m : c.markers) touch(m);
    EXPECT_NE(xcall("estado", "<ConsultaCFE/>"), "") << c.path;
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), ++seen);
    EXPECT_EQ(requests.back().at("path"), c.path);
    for (const auto& m : c.markers) fs::remove(m);
  }
}

TEST_F(WebServiceTest, NoCallWithoutAValidCertificate) {
  // Expired: the message once, then "" at once, since no certificate remains.
  currentCertificate()->_notafter = "2001-01-01T00:00:00Z";
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  EXPECT_EQ(xStatCFE(111, "A", 1), "");
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text,
            std::string("Este Certificado caducó en "_l1) + "2001-01-01T00:00:00Z");
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(WebServiceTest, FailuresGiveTheEmptyResult) {
  // An unknown code has no envelope; a RUC starting with a letter is not asked.
  EXPECT_EQ(xcall("sobres", "<a/>"), "");
  EXPECT_EQ(xRutMail(" A19999830019"), "");
  EXPECT_TRUE(xRutFecha("x").empty());
  EXPECT_TRUE(service->requests().empty());

  // A reply without the element.
  Config::global().set("DgiProdEndpoint", service->url("/vacio/efactura"));
  Config::global().set("DgiConsultasEndpoint", service->url("/vacio/consultas"));
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  EXPECT_EQ(xStatCFE(111, "A", 1), "");
  EXPECT_TRUE(xRutFecha("219999830019").empty());
  // A server that does not answer within the time-out.
  Config::global().set("SoapTimeout", "1");
  Config::global().set("DgiProdEndpoint", service->url("/lento"));
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 4u);  // each of them arrived and was sound
  for (const auto& r : requests) EXPECT_EQ(r.at("error"), "") << r.at("path");

  // No certificate at all: nothing is sent, nothing shown.
  xCrypClose();
  EXPECT_EQ(xcall("sobre", "<a/>"), "");
  EXPECT_EQ(service->requests().size(), 4u);
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(WebServiceTest, OnlyATrustedServerIsCalled) {
  SoapService stranger(pki->stranger);
  ASSERT_NE(stranger.port(), 0);
  Config& config = Config::global();
  const struct {
    std::string url;
    std::string ca_file;
  } refused[] = {
      {stranger.url("/efactura"), pki->ca_pem.string()},  // a certificate nobody issued
      {service->url("/efactura"), ""},                    // the test CA is not the system's
  };
  for (const auto& c : refused) {
    config.set("DgiProdEndpoint", c.url);
    config.set("SoapCaFile", c.ca_file);
    EXPECT_EQ(xcall("sobre", "<a/>"), "") << c.url;
  }
  EXPECT_TRUE(stranger.requests().empty());
  EXPECT_TRUE(service->requests().empty());

  // A caller is made for https endpoints only (the inbox may use http).
  config.set("SoapCaFile", pki->ca_pem.string());
  for (const std::string& bad :
       {"http://127.0.0.1:" + std::to_string(service->port()) + "/x",
        std::string("ftp://127.0.0.1/x"), std::string("/efactura"), std::string("")}) {
    config.set("DgiProdEndpoint", bad);
    EXPECT_EQ(xcall("sobre", "<a/>"), "") << bad;
  }
  EXPECT_EQ(ui().statuses().back(), kNoSoapCallerMessage);
  EXPECT_TRUE(service->requests().empty());
  EXPECT_NE(SoapCaller::create(SoapCaller::Transport::kHttpOrHttps, "DgiCertEndpoint"), nullptr);
  EXPECT_TRUE(SoapCaller::acceptsUrl(SoapCaller::Transport::kHttpOrHttps, "http://inbox/x"));
  EXPECT_EQ(test::callProcedure("xHayWS"), Value(1));
}

TEST_F(WebServiceTest, TheCallerSendsTheRucOnlyWhenAsked) {
  Config::global().set("SoapSendRuc", "1");
  EXPECT_NE(xcall("estado", "<a/>"), "");
  EXPECT_EQ(onlyRequest().at("ruc"), TestPki::kRuc);

  // A header value with a line break is refused before anything is sent.
  auto caller = SoapCaller::create();
  ASSERT_NE(caller, nullptr);
  EXPECT_EQ(caller->wsurl, service->url("/prueba"));
  EXPECT_EQ(caller->callws("a\r\nX-Other: 1", "RUC1", "<x/>"), "");
  EXPECT_EQ(caller->callws("a", "RUC1\nX-Other: 1", "<x/>"), "");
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
  EXPECT_EQ(test::callProcedure("xgetCot", {Value("2025-07-01")}), Value(-1));
  EXPECT_EQ(ui().statuses().back(), kNoSoapCallerMessage);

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

  Config::global().set("BcuEndpoint", service->url("/vacio/wscotizaciones"));
  EXPECT_EQ(xgetCot("2025-07-02", ""), 0);
}

TEST(ReplyNumbers, OnlyAFiniteNumberCounts) {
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

  // No endpoint: no caller, -1 after the message.
  config.set("UcfeEndpoint", "");
  EXPECT_EQ(xEnvioUCFE(envelope("0")), -1);
  EXPECT_EQ(ui().statuses().back(), kNoSoapCallerMessage);
}

}  // namespace
}  // namespace kex::cfe
