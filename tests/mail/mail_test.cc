// Mail: the message as a mail reader decodes it, and the whole road through
// a real SMTP server on loopback (aiosmtpd, started by the test) with and
// without STARTTLS and a login.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "mail/address_list.h"
#include "mail/kex_mail.h"
#include "mail/mail_message.h"
#include "mail/smtp_client.h"
#include "runtime/failure_report.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/server_process.h"
#include "support/test_support.h"
#include "values/array.h"

namespace kex::util {
namespace {

namespace fs = std::filesystem;
using kex::test::callProcedure;
using kex::test::TempDir;
using namespace kex::literals;

// The Debian interpreter, where the Debian package of aiosmtpd lives.
constexpr const char* kPython = "/usr/bin/python3";

// One message as the server recorded it: key -> decoded value (UTF-8).
using Received = std::map<std::string, std::string>;

// The test's SMTP server: it ends with the test, however the test ends.
class SmtpServer {
 public:
  explicit SmtpServer(const std::vector<std::string>& options)
      : process_(arguments(options), dir_.path() / "server.log", /*tells_port=*/true) {}
  // Ends the server the way it finishes its records: at the end of its input.
  void stop() { EXPECT_TRUE(process_.endInput()) << "the SMTP server did not end"; }
  int port() { return process_.port(); }
  pid_t pid() const { return process_.pid(); }
  // The messages received so far, in order.
  std::vector<Received> received() const { return test::readServerRecords(dir_.path() / "out"); }

 private:
  std::vector<std::string> arguments(const std::vector<std::string>& options) const {
    fs::create_directories(dir_.path() / "out");
    std::vector<std::string> argv = {kPython, KEX_SMTP_SERVER, (dir_.path() / "out").string()};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }
  TempDir dir_;
  test::ServerProcess process_;
};

// A certificate authority and a server certificate for 127.0.0.1 signed by
// it, made with the openssl command.
struct TestCertificates {
  TestCertificates() {
    const std::string d = dir.path().string();
    const std::string script =
        "cd " + d +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj /CN=kex-test-ca 2>/dev/null"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
        "-subj /CN=127.0.0.1 2>/dev/null"
        " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.ext"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out server.pem -days 2 -extfile san.ext 2>/dev/null"
        // The same authority's certificate for another host.
        " && openssl req -newkey rsa:2048 -nodes -keyout other.key -out other.csr "
        "-subj /CN=correo.otra.uy 2>/dev/null"
        " && printf 'subjectAltName=DNS:correo.otra.uy\\n' > other.ext"
        " && openssl x509 -req -in other.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
        "-out other.pem -days 2 -extfile other.ext 2>/dev/null";
    ok = kex::test::runCommand(script) == 0;
  }
  TempDir dir;
  bool ok = false;
  std::string ca() const { return (dir.path() / "ca.pem").string(); }
  std::string cert() const { return (dir.path() / "server.pem").string(); }
  std::string key() const { return (dir.path() / "server.key").string(); }
  std::string otherHostCert() const { return (dir.path() / "other.pem").string(); }
  std::string otherHostKey() const { return (dir.path() / "other.key").string(); }
};

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kPython) ||
        kex::test::runCommand(std::string(kPython) + " -c 'import aiosmtpd' 2>/dev/null") != 0)
      FAIL() << "python3-aiosmtpd is missing (scripts/install-deps.sh installs it)";
    auto scripted = std::make_unique<ui::ScriptedUi>();
    ui_ = scripted.get();
    before_ = ui::install(std::move(scripted));
    Config::global().clear();
  }
  void TearDown() override {
    Config::global().clear();
    ui::install(std::move(before_));
  }
  void profile(const std::string& name, int port, const std::string& tls,
               const std::string& user = "", const std::string& password = "",
               const std::string& ca = "") {
    auto set = [&](const std::string& key, const std::string& value) {
      if (!value.empty()) Config::global().set("MAIL_" + name + "_" + key, value);
    };
    set("HOST", "127.0.0.1");
    set("PORT", std::to_string(port));
    set("TLS", tls);
    set("USER", user);
    set("PASSWORD", password);
    set("FROM", "caja@korvane.uy");
    set("CAFILE", ca);
    set("TIMEOUT", "5");
  }
  ui::ScriptedUi* ui_ = nullptr;
  std::unique_ptr<ui::Ui> before_;
};

TEST(MailMessageTest, HeadersAndBodyAreSafeAndEncoded) {
  const Result<std::string> made =
      formatMessage(MailMessage{"caja@korvane.uy",
                                "Ana <ana@x.uy>;\r\nBcc: intruso@mal.uy",
                                "",
                                "oculto@w.uy",
                                std::string("Reuni\xf3n\r\nBcc: otro@mal.uy"),
                                std::string(100, 'x') + " \r\n=",
                                {}},
                    "Tue, 22 Dec 2026 11:40:05 -0300", "<1@korvane.uy>");
  ASSERT_TRUE(made.ok()) << made.reason();
  const std::string& text = *made;
  // A caller's line break never starts a header of its own.
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSubject: =?ISO-8859-1?Q?Reuni=F3n__Bcc=3A_otro=40mal.uy?=\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"), std::string::npos);
  // Quoted-printable: lines of at most 76, a blank before a break encoded.
  const std::string body = text.substr(text.find("\r\n\r\n") + 4);
  EXPECT_EQ(body, std::string(75, 'x') + "=\r\n" + std::string(25, 'x') + "=20\r\n=3D\r\n");
}

// Address lists as RFC 5322 writes them, and as the suite's users do (";"
// between items): quoted names keep their commas and semicolons, comments
// and group names go, a group's members stay.
TEST(AddressListTest, ListsGiveTheirMailboxesWithNames) {
  using List = std::vector<MailAddress>;
  const struct {
    std::string list;
    List mailboxes;
  } cases[] = {
      {"\"P\xe9rez, Carla\" <carla@example.uy>, Jos\xe9 <jose@example.uy>",
       {{"P\xe9rez, Carla", "carla@example.uy"}, {"Jos\xe9", "jose@example.uy"}}},
      {"Ana <ana@x.uy>; luis@y.uy", {{"Ana", "ana@x.uy"}, {"", "luis@y.uy"}}},
      {" a@b.uy , ,c@d.uy;", {{"", "a@b.uy"}, {"", "c@d.uy"}}},
      {"", {}},
      {"\"Sosa; \\\"el\\\" Luis\" <luis@y.uy>", {{"Sosa; \"el\" Luis", "luis@y.uy"}}},
      {"ana@x.uy (Ana, caja), Dr. Luis  Sosa (jefe) <luis@y.uy>",
       {{"", "ana@x.uy"}, {"Dr. Luis Sosa", "luis@y.uy"}}},
      {"Ventas: a@x.uy, B <b@x.uy>; c@x.uy, Nadie:;",
       {{"", "a@x.uy"}, {"B", "b@x.uy"}, {"", "c@x.uy"}}},
      {"<@relay.uy:ana@x.uy>, \"ana maria\"@x.uy, root@[10.0.0.1 ]",
       {{"", "ana@x.uy"}, {"", "\"ana maria\"@x.uy"}, {"", "root@[10.0.0.1]"}}},
      {"Ana\r\n <ana@x.uy>", {{"Ana", "ana@x.uy"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const Result<List> parsed = parseAddressList(c.list);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(*parsed, c.mailboxes);
  }
  // What no server should be sent: each is refused, naming the list.
  for (const std::string& bad : std::vector<std::string>{
           "\"P\xe9rez, Carla <carla@x.uy>", "Ana <ana@x.uy", "Ana (caja <a@x.uy>", "Ana ana@x.uy",
           "ana", "<ana@x.uy> Ana", "Ana <an\xe1@x.uy>", "ana@x.uy>", "<a@x.uy> <b@x.uy>",
           "a@@x.uy", "<>", "\"a>b\"@x.uy", "a@[<1]", "a@[1@x.uy]", "a@[1\"2]",
           std::string(257, 'N') + " <n@x.uy>"}) {
    SCOPED_TRACE(bad);
    const Result<List> parsed = parseAddressList(bad);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().kind(), FailureKind::kInvalid);
    EXPECT_NE(parsed.reason().find(bad), std::string::npos) << parsed.reason();
  }
}

// Names as a header writes them, read back by the parser: plain atoms stay,
// specials go in quotes, anything not ASCII (or the "." a phrase's encoded
// word may not hold bare) in encoded words.
TEST(AddressListTest, NamesAreWrittenSoThatTheyReadBack) {
  const struct {
    MailAddress mailbox;
    std::string written;
  } cases[] = {
      {{"", "ana@x.uy"}, "ana@x.uy"},
      {{"Ana Sosa", "ana@x.uy"}, "Ana Sosa <ana@x.uy>"},
      {{"Sosa, Ana \"la jefa\"", "ana@x.uy"}, "\"Sosa, Ana \\\"la jefa\\\"\" <ana@x.uy>"},
      {{"P\xe9rez, Carla", "carla@x.uy"}, "=?ISO-8859-1?Q?P=E9rez=2C_Carla?= <carla@x.uy>"},
      {{"Sr. N\xfa\xf1"
        "ez",
        "n@x.uy"},
       "=?ISO-8859-1?Q?Sr=2E_N=FA=F1ez?= <n@x.uy>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(formatMailbox(c.mailbox), c.written);
    if (c.written.find("=?") != std::string::npos) continue;
    const Result<std::vector<MailAddress>> back = parseAddressList(c.written);
    ASSERT_TRUE(back.ok()) << back.reason();
    EXPECT_EQ(*back, std::vector<MailAddress>{c.mailbox});
  }
  // A line break in a name is a blank, and the specials around it quoted.
  EXPECT_EQ(formatMailbox({"a>e\r\nCarla", "c@x.uy"}), "\"a>e  Carla\" <c@x.uy>");
  // A long list is folded between mailboxes, every line within 78.
  std::vector<MailAddress> many(12, MailAddress{"Cliente", "cliente.numero@empresa.com.uy"});
  const std::string folded = formatAddressList(many, "To");
  std::size_t start = 0;
  for (std::size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2)
    EXPECT_LE(end - start, 78u - (start == 0 ? 4 : 0));
  EXPECT_GT(start, 0u);
  const Result<std::vector<MailAddress>> back = parseAddressList(folded);
  ASSERT_TRUE(back.ok()) << back.reason();
  EXPECT_EQ(*back, many);
  // A long name in encoded words folds between them, and its header, far
  // longer than the name, reads back to the same mailbox.
  const MailAddress long_name{std::string(250, '\xf1'), "n@x.uy"};
  const std::string written = formatAddressList({long_name}, "To");
  for (std::size_t at = 0, end; (end = written.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 78u);
  const Result<std::vector<MailAddress>> long_back = parseAddressList(written);
  ASSERT_TRUE(long_back.ok()) << long_back.reason();
  ASSERT_EQ(long_back->size(), 1u);
  EXPECT_EQ(long_back->front().address, "n@x.uy");
}

TEST_F(MailTest, AMessageArrivesWithItsReceiversSubjectAndBody) {
  SmtpServer server({});
  ASSERT_GT(server.port(), 0);
  profile("PLAIN", server.port(), "none");
  const Value mail = callProcedure("getMailApplication", {Value("plain")});
  ASSERT_TRUE(mail.isObject());
  EXPECT_EQ(
      callProcedure("newMessage", {mail, Value("Ana <ana@x.uy>; luis@y.uy"), Value("cc@z.uy"),
                                   Value("oculto@w.uy"), Value(std::string("Reunión mañana"_l1)),
                                   Value(std::string("Señor:\r\nLínea dos"_l1))}),
      Value(true));
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  const Received& r = received[0];
  EXPECT_EQ(r.at("mail_from"), "caja@korvane.uy");
  EXPECT_EQ(r.at("rcpt"), "ana@x.uy luis@y.uy cc@z.uy oculto@w.uy");
  EXPECT_EQ(r.at("to"), "Ana <ana@x.uy>, luis@y.uy");
  EXPECT_EQ(r.at("cc"), "cc@z.uy");
  EXPECT_EQ(r.at("bcc"), "");
  EXPECT_EQ(r.at("subject"), "Reunión mañana");
  EXPECT_EQ(r.at("body"), "Señor:\nLínea dos\n");
  EXPECT_EQ(r.at("charset"), "iso-8859-1");
  EXPECT_EQ(r.at("date_ok"), "1");
  EXPECT_EQ(r.at("defects"), "0");
  EXPECT_NE(r.at("message_id").find("@korvane.uy>"), std::string::npos);
}

std::string text(std::string_view latin1) { return std::string(latin1); }

// Subjects as a mail reader decodes them (Python's email module, in the
// server): every byte the Q encoding gives a meaning to ("_" a blank, "="
// and "?" the word's own marks) comes back as typed, in a subject long
// enough to be folded into several encoded words too, and a plain text that
// looks like an encoded word is not decoded as one.
TEST_F(MailTest, SubjectsReadBackExactlyAsTyped) {
  SmtpServer server({});
  ASSERT_GT(server.port(), 0);
  profile("PLAIN", server.port(), "none");
  const Value mail = callProcedure("getMailApplication", {Value("plain")});
  ASSERT_TRUE(mail.isObject());
  std::string folded;
  for (int i = 0; i < 12; ++i) folded += "Remito_" + std::to_string(i) + text(" ñ=?"_l1);
  const std::string subjects[] = {
      text("Factura_12 ó"_l1),
      text("¿Pago=100? _ñ_"_l1),
      "=?ISO-8859-1?Q?Factura_12?=",
      "Aviso =?utf-8?q?x?= fin",
      "Factura_12",
      folded,
  };
  for (const std::string& subject : subjects) {
    ASSERT_EQ(callProcedure("newMessage", {mail, Value("ana@x.uy"), Value(), Value(),
                                           Value(subject), Value("x")}),
              Value(true));
  }
  const auto received = server.received();
  ASSERT_EQ(received.size(), std::size(subjects));
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].at("subject"), latin1ToUtf8(subjects[i]));
    EXPECT_EQ(received[i].at("defects"), "0") << received[i].at("subject");
  }
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {kDigits[c >> 4], kDigits[c & 15]};
  return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Files to attach, in a folder reached as drive K:.
struct AttachmentFiles {
  AttachmentFiles() {
    Config::global().set("DRIVE_K", dir.path().string());
    for (int b = 0; b < 256; ++b) pdf += static_cast<char>(b);
    pdf += "\r\n%%EOF\n";
    writeFile(dir / "factura.pdf", pdf);
    writeFile(dir / "factura \xc3\xb1.txt", note);
    fs::create_directory(dir / "carpeta");
  }
  TempDir dir;
  std::string pdf = "%PDF-1.4\n";
  std::string note = text("L\xednea uno\r\nL\xednea dos\nsin fin");
};

// The road a mail reader sees: two envelope receivers for a list whose
// first name holds a comma, the display names decoded (Python's email
// module, in the server), the sender's name from the profile, and each
// attachment byte for byte with its name; an array of names works too.
TEST_F(MailTest, DisplayNamesAndAttachmentsArriveAsSent) {
  SmtpServer server({});
  ASSERT_GT(server.port(), 0);
  profile("PLAIN", server.port(), "none");
  Config::global().set("MAIL_PLAIN_FROM", text("Ana P\xe9rez <ana@example.uy>"));
  AttachmentFiles files;
  const Value mail = callProcedure("getMailApplication", {Value("plain")});
  ASSERT_TRUE(mail.isObject());
  const std::string to = text("\"P\xe9rez, Carla\" <carla@example.uy>, Jos\xe9 <jose@example.uy>");
  EXPECT_EQ(callProcedure("newMessage",
                          {mail, Value(to), Value(), Value(), Value("Facturas"), Value("Adjuntas."),
                           Value(text("k:\\FACTURA.PDF; k:\\factura \xf1.txt"))}),
            Value(true));
  ASSERT_EQ(callProcedure("xmLogin", {Value("plain")}), Value(0));
  auto names = makeArray(Value(1), Value(1));
  names->set(Value(1), Value(1), Value("k:\\factura.pdf"));
  EXPECT_EQ(callProcedure("xmSend", {Value("Luis <luis@y.uy>"), Value("cc@z.uy"), Value(),
                                     Value("Otra"), Value("Una."), Value(ObjectRef(names))}),
            Value(true));
  callProcedure("xmLogout");

  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  const Received& r = received[0];
  EXPECT_EQ(r.at("mail_from"), "ana@example.uy");
  EXPECT_EQ(r.at("rcpt"), "carla@example.uy jose@example.uy");
  EXPECT_EQ(r.at("from_mailboxes"), "Ana Pérez <ana@example.uy>");
  EXPECT_EQ(r.at("to_mailboxes"), "Pérez, Carla <carla@example.uy> | José <jose@example.uy>");
  EXPECT_EQ(r.at("content_type"), "multipart/mixed");
  EXPECT_EQ(r.at("body"), "Adjuntas.");
  EXPECT_EQ(r.at("defects"), "0");
  EXPECT_EQ(r.at("attachment_0"), "factura.pdf application/pdf " + hex(files.pdf));
  EXPECT_EQ(r.at("attachment_1"), "factura ñ.txt text/plain " + hex(files.note));
  EXPECT_EQ(r.count("attachment_2"), 0u);

  EXPECT_EQ(received[1].at("rcpt"), "luis@y.uy");
  EXPECT_EQ(received[1].at("to_mailboxes"), "Luis <luis@y.uy>");
  EXPECT_EQ(received[1].at("attachment_0"), "factura.pdf application/pdf " + hex(files.pdf));
  EXPECT_EQ(received[1].at("defects"), "0");
}

// A message that cannot be made as asked is not sent at all: the procedure
// gives .F. and the reason, naming what was wrong, reaches the status line
// and xLastError.
TEST_F(MailTest, AMessageThatCannotBeMadeIsNotSentAndSaysWhy) {
  SmtpServer server({});
  ASSERT_GT(server.port(), 0);
  profile("PLAIN", server.port(), "none");
  AttachmentFiles files;
  const Value mail = callProcedure("getMailApplication", {Value("plain")});
  ASSERT_TRUE(mail.isObject());
  const struct {
    std::string to;
    Value attachments;
    std::string why;
  } cases[] = {
      {"ana@x.uy", Value("k:\\factura.pdf;k:\\falta.pdf"), "falta.pdf"},
      {"ana@x.uy", Value("k:\\carpeta"), "carpeta"},
      {"ana@x.uy", Value(5), "adjuntos"},
      {text("\"P\xe9rez, Carla <carla@x.uy>"), Value(), "comillas sin cerrar"},
      {"Ana ana@x.uy", Value(), "Ana ana@x.uy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    forgetLastFailure();
    EXPECT_EQ(callProcedure("newMessage", {mail, Value(c.to), Value(), Value(), Value("S"),
                                           Value("T"), c.attachments}),
              Value(false));
    EXPECT_NE(lastFailure().find(c.why), std::string::npos) << lastFailure();
    ASSERT_FALSE(ui_->statuses().empty());
    EXPECT_EQ(ui_->statuses().back(), lastFailure());
  }
  // A sender's setting that is no mailbox, for xmSend too.
  Config::global().set("MAIL_PLAIN_FROM", "Caja caja@korvane.uy");
  ASSERT_EQ(callProcedure("xmLogin", {Value("plain")}), Value(0));
  EXPECT_EQ(callProcedure("xmSend", {Value("ana@x.uy"), Value(), Value(), Value("S"), Value("T")}),
            Value(false));
  EXPECT_NE(lastFailure().find("MAIL_PLAIN_FROM"), std::string::npos) << lastFailure();
  callProcedure("xmLogout");
  EXPECT_TRUE(server.received().empty());
}

// A killed test leaves no SMTP server behind: the server ends with the
// process that started it, here a child that is killed as a hung test is.
TEST(SmtpServerTest, EndsWhenTheTestProcessIsKilled) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(nullptr);
  const pid_t test_process = ::fork();
  ASSERT_GE(test_process, 0);
  if (test_process == 0) {
    ::close(report[0]);
    SmtpServer server({});
    const pid_t pid = server.port() > 0 ? server.pid() : 0;
    if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  pid_t server = 0;
  const bool told = ::read(report[0], &server, sizeof server) == sizeof server;
  ::close(report[0]);
  ::kill(test_process, SIGKILL);
  int status = 0;
  ::waitpid(test_process, &status, 0);
  ASSERT_TRUE(told && server > 0) << "the server did not start in the child";
  bool ended = false;
  for (int i = 0; i < 1500 && !ended; ++i) {
    ended = test::processEnded(server);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) ::kill(server, SIGKILL);
  EXPECT_TRUE(ended) << "the SMTP server " << server << " outlived the killed test";
  // The killed child's folders (TempDir names them after their process).
  const fs::path base = fs::temp_directory_path() / "kex-tests";
  const std::string prefix = "t" + std::to_string(test_process) + "-";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(base, ec)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
  }
}

// Whether a text holds none of the passwords.
::testing::AssertionResult withoutPasswords(const std::string& text) {
  for (const char* password : {"Mail-Pw-2718", "Wrong-Pw-1414"}) {
    if (text.find(password) != std::string::npos)
      return ::testing::AssertionFailure() << "a password in: " << text;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(MailTest, StartTlsWithALoginAndXmSendReachingOnlyTheToAddress) {
  TestCertificates certs;
  ASSERT_TRUE(certs.ok) << "openssl could not make the test certificates";
  SmtpServer server({"--cert", certs.cert(), "--key", certs.key(), "--auth", "caja:Mail-Pw-2718"});
  ASSERT_GT(server.port(), 0);
  profile("OFICINA", server.port(), "starttls", "caja", "Mail-Pw-2718", certs.ca());

  EXPECT_EQ(callProcedure("xmLogin", {Value("oficina")}), Value(0));
  callProcedure("xmSend", {Value("ana@x.uy"), Value("cc@z.uy"), Value("bcc@w.uy"), Value("Aviso"),
                           Value("Hola")});
  callProcedure("xmLogout");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].at("rcpt"), "ana@x.uy");
  EXPECT_EQ(received[0].at("cc"), "");
  EXPECT_EQ(received[0].at("body"), "Hola\n");
  for (const auto& [key, value] : received[0]) EXPECT_TRUE(withoutPasswords(value)) << key;
  EXPECT_TRUE(ui_->choiceRequests().empty());  // no logon dialog when the logon works

  // Without a logon, xmSend and xmLogout fail through the error handler.
  EXPECT_THROW(callProcedure("xmSend", {Value("ana@x.uy")}), kex::Error);
  EXPECT_THROW(callProcedure("xmLogout"), kex::Error);
}

TEST_F(MailTest, AFailedLogonSaysWhyAsksForAProfileAndCancellingGivesNull) {
  TestCertificates certs;
  ASSERT_TRUE(certs.ok);
  SmtpServer server({"--cert", certs.cert(), "--key", certs.key(), "--auth", "caja:Mail-Pw-2718"});
  ASSERT_GT(server.port(), 0);
  profile("MALA", server.port(), "starttls", "caja", "Wrong-Pw-1414", certs.ca());
  profile("BUENA", server.port(), "starttls", "caja", "Mail-Pw-2718", certs.ca());
  // The server's certificate is verified: without the test CA no logon.
  profile("SINCA", server.port(), "starttls", "caja", "Mail-Pw-2718");
  // A login is never sent without TLS.
  profile("CLARO", server.port(), "none", "caja", "Mail-Pw-2718");
  // A certificate of the trusted authority, but for another host name.
  SmtpServer other_host({"--cert", certs.otherHostCert(), "--key", certs.otherHostKey(), "--auth",
                         "caja:Mail-Pw-2718"});
  ASSERT_GT(other_host.port(), 0);
  profile("AJENO", other_host.port(), "starttls", "caja", "Mail-Pw-2718", certs.ca());

  const struct {
    const char* profile;
    FailureKind kind;
    std::string why;
  } cases[] = {
      {"MALA", FailureKind::kRefused, "respondi\xf3 535 "},  // the 535 of a wrong password
      {"SINCA", FailureKind::kSecurity, "certificate"},
      {"CLARO", FailureKind::kSecurity, "sin TLS"},
      {"AJENO", FailureKind::kSecurity, "127.0.0.1"},  // the host the certificate is not for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    const Result<SmtpProfile> p = loadSmtpProfile(c.profile);
    ASSERT_TRUE(p.ok()) << p.reason();
    const Status logon = smtpLogon(*p);
    ASSERT_FALSE(logon.ok());
    EXPECT_EQ(logon.kind(), c.kind) << logon.reason();
    EXPECT_NE(logon.reason().find(c.why), std::string::npos) << logon.reason();
    EXPECT_NE(logon.reason().find(c.profile), std::string::npos) << logon.reason();
    EXPECT_TRUE(withoutPasswords(logon.reason()));

    forgetLastFailure();
    EXPECT_TRUE(callProcedure("getMailApplication", {Value(c.profile)}).isNull());
    EXPECT_EQ(callProcedure("xLastError"), Value(logon.reason()));
    ASSERT_FALSE(ui_->statuses().empty());
    EXPECT_EQ(ui_->statuses().back(), logon.reason());
  }
  EXPECT_TRUE(callProcedure("getMailApplication", {Value("NINGUNA")}).isNull());
  EXPECT_NE(lastFailure().find("NINGUNA no existe"), std::string::npos) << lastFailure();
  ASSERT_EQ(ui_->choiceRequests().size(), 5u);  // each failure asked, and was cancelled
  EXPECT_EQ(ui_->choiceRequests()[0].choices,
            (std::vector<std::string>{"AJENO", "BUENA", "CLARO", "MALA", "SINCA"}));

  // xmLogin has no message box, yet the reason reaches the status line.
  forgetLastFailure();
  EXPECT_EQ(callProcedure("xmLogin", {Value("MALA")}), Value(1));
  EXPECT_NE(lastFailure().find("535"), std::string::npos) << lastFailure();
  // A picked profile that fails too says why as well.
  ui_->answerChoice("sinca");
  EXPECT_EQ(callProcedure("xmLogin", {Value("MALA")}), Value(1));
  EXPECT_NE(lastFailure().find("SINCA"), std::string::npos) << lastFailure();

  // Picking a working profile in the dialog logs on with it.
  ui_->answerChoice("buena");
  const Value mail = callProcedure("getMailApplication", {Value("MALA")});
  ASSERT_TRUE(mail.isObject());
  EXPECT_EQ(mail.as<KexMail>()->profile()->name, "BUENA");
  EXPECT_TRUE(server.received().empty());

  // The password appears nowhere: not on the status line, not in the last
  // error, not in what the server recorded.
  for (const std::string& status : ui_->statuses()) EXPECT_TRUE(withoutPasswords(status));
  EXPECT_TRUE(withoutPasswords(callProcedure("xLastError").text()));
}

TEST_F(MailTest, SettingsThatAreNoSuchThingAreNamedWithWhatTheyHold) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"PORT", "abc"}, {"PORT", "70000"}, {"TLS", "ssl"}, {"TIMEOUT", "pronto"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Config::global().clear();
    profile("MAL", 2525, "starttls");
    Config::global().set(std::string("MAIL_MAL_") + c.key, c.value);
    const std::string setting = std::string("MAIL_MAL_") + c.key + "=" + c.value;

    const Result<SmtpProfile> p = loadSmtpProfile("mal");
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.status().kind(), FailureKind::kInvalid);
    EXPECT_NE(p.reason().find(setting), std::string::npos) << p.reason();

    EXPECT_EQ(callProcedure("xmLogin", {Value("mal")}), Value(1));
    EXPECT_EQ(lastFailure(), p.reason());
    ASSERT_FALSE(ui_->statuses().empty());
    EXPECT_EQ(ui_->statuses().back(), p.reason());
  }
}

TEST_F(MailTest, ARefusedSenderGivesTheServersReplyToTheErrorHandler) {
  SmtpServer server({"--refuse-sender"});
  ASSERT_GT(server.port(), 0);
  profile("RECHAZO", server.port(), "none");
  ASSERT_EQ(callProcedure("xmLogin", {Value("rechazo")}), Value(0));  // no sender in a logon
  try {
    callProcedure("xmSend", {Value("ana@x.uy"), Value(), Value(), Value("Aviso"), Value("Hola")});
    ADD_FAILURE() << "xmSend went through a server that refuses the sender";
  } catch (const kex::Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("553 5.7.1 <caja@korvane.uy>: Sender address rejected"), std::string::npos)
        << what;
    EXPECT_EQ(lastFailure(), what);
  }
  callProcedure("xmLogout");
  EXPECT_TRUE(server.received().empty());
}

TEST_F(MailTest, AServerThatDoesNotAnswerGivesUpAfterItsTimeOut) {
  SmtpServer server({"--silent"});
  ASSERT_GT(server.port(), 0);
  profile("MUDO", server.port(), "none");
  Config::global().set("MAIL_MUDO_TIMEOUT", "1");
  EXPECT_TRUE(callProcedure("getMailApplication", {Value("mudo")}).isNull());
  EXPECT_NE(lastFailure().find(std::string("no respondió en 1 s"_l1)), std::string::npos)
      << lastFailure();
  EXPECT_EQ(callProcedure("xmLogin", {Value("mudo")}), Value(1));
}

TEST_F(MailTest, AServerSilentAfterTheMessageLetsXmSendReturnWithTheReason) {
  SmtpServer server({"--silent-after-data"});
  ASSERT_GT(server.port(), 0);
  profile("CALLADO", server.port(), "none");
  Config::global().set("MAIL_CALLADO_TIMEOUT", "2");
  ASSERT_EQ(callProcedure("xmLogin", {Value("callado")}), Value(0));
  EXPECT_THROW(
      callProcedure("xmSend", {Value("ana@x.uy"), Value(), Value(), Value("Aviso"), Value("Hola")}),
      kex::Error);
  EXPECT_NE(lastFailure().find(std::string("no respondió en 2 s"_l1)), std::string::npos)
      << lastFailure();
  callProcedure("xmLogout");
  // The session ended on our side, QUIT's reply not waited for without end:
  // the server saw the client hang up while it was still silent.
  server.stop();
  const auto received = server.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].at("ended_by"), "client");
}

}  // namespace
}  // namespace kex::util
