// The scripts of examples/ as a newcomer runs them: `kex run` in an empty
// folder, with the settings in the environment; what they print and the
// files they leave are checked, the files read back by outside readers
// where the test has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cfe/test_pki.h"
#include "support/server_process.h"
#include "support/test_support.h"

namespace kex::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";

struct ScriptRun {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error: the status line in the terminal
};

// Runs examples/<name> with kex in `folder`, the environment given before
// the command as NAME=value words.
ScriptRun runExample(const fs::path& folder, const std::string& name, const std::string& env = "") {
  ScriptRun run;
  const std::string errors = (folder / ".stderr").string();
  run.status = runCommand("cd '" + folder.string() + "' && env " + env +
                              " '" KEX_CLI_PATH "' --console run '" KEX_EXAMPLES_DIR "/" + name +
                              "' 2>'" + errors + "' </dev/null",
                          &run.output);
  run.errors = readFile(errors);
  fs::remove(errors);
  return run;
}

std::size_t fileSize(const fs::path& file) {
  return fs::is_regular_file(file) ? fs::file_size(file) : 0;
}

// Every format's file is written, and the text and dBASE ones hold both rows.
TEST(ExamplesTest, ExportFormatsWritesEveryFormat) {
  const TempDir dir;
  const ScriptRun run = runExample(dir.path(), "export_formats.kex");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, ".T.\n.T.\n.T.\n.T.\n.T.\n.T.\n.T.\n");
  for (const char* file : {"clientes.txt", "clientes_txb.txt", "clientes.dbf", "clientes.xls",
                           "clientes_xl5.xls", "clientes.wk1", "clientes.wks"}) {
    EXPECT_GT(fileSize(dir / file), 0U) << file;
  }
  const std::string text = readFile(dir / "clientes.txt");
  EXPECT_NE(text.find("Ferreter\xed"
                      "a Uni\xf3n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("1234.50"), std::string::npos) << text;
  EXPECT_NE(text.find("Korvane S.A."), std::string::npos) << text;
  const std::string dbf = readFile(dir / "clientes.dbf");
  EXPECT_NE(dbf.find("Korvane S.A."), std::string::npos);
  EXPECT_NE(dbf.find("20250715"), std::string::npos);
}

// The workbook is built with its two pivot tables and handed to a
// spreadsheet application that does nothing.
TEST(ExamplesTest, SalesReportBuildsAWorkbookWithTwoPivotTables) {
  const TempDir dir;
  const TempDir tmp;
  const ScriptRun run =
      runExample(dir.path(), "sales_report.kex",
                 "TMPDIR='" + tmp.path().string() + "' KORVANE_SPREADSHEETAPP=true");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, ".T.\n");
  EXPECT_NE(run.errors.find("Creando tabla din\xc3\xa1mica 2/2"), std::string::npos) << run.errors;
  std::vector<fs::path> workbooks;
  for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
    if (e.path().extension() == ".xlsx") workbooks.push_back(e.path());
  }
  ASSERT_EQ(workbooks.size(), 1U);
  std::string parts;
  ASSERT_EQ(runCommand("unzip -Z1 '" + workbooks[0].string() + "'", &parts), 0);
  EXPECT_NE(parts.find("xl/pivotTables/pivotTable1.xml"), std::string::npos) << parts;
  EXPECT_NE(parts.find("xl/pivotTables/pivotTable2.xml"), std::string::npos) << parts;
  EXPECT_EQ(parts.find("pivotTable3.xml"), std::string::npos) << parts;
}

// The message reaches a real SMTP server on loopback with its attachment.
TEST(ExamplesTest, MailAttachmentSendsTheFile) {
  if (runCommand(std::string(kPython) + " -c 'import aiosmtpd' 2>/dev/null") != 0)
    FAIL() << "python3-aiosmtpd is missing (scripts/install-deps.sh installs it)";
  const TempDir server_dir;
  fs::create_directories(server_dir / "out");
  ServerProcess server({kPython, KEX_SMTP_SERVER, (server_dir / "out").string()},
                       server_dir / "server.log", /*tells_port=*/true);
  const int port = server.port();
  ASSERT_GT(port, 0) << readFile(server_dir / "server.log");

  const TempDir dir;
  const ScriptRun run = runExample(
      dir.path(), "mail_attachment.kex",
      "KORVANE_MAIL_AVISOS_HOST=127.0.0.1 KORVANE_MAIL_AVISOS_PORT=" + std::to_string(port) +
          " KORVANE_MAIL_AVISOS_TLS=none"
          " KORVANE_MAIL_AVISOS_FROM=caja@example.uy"
          " KORVANE_MAIL_AVISOS_TIMEOUT=10");
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "0\n.T.\n");
  ASSERT_TRUE(server.endInput());
  const auto received = readServerRecords(server_dir / "out");
  ASSERT_EQ(received.size(), 1U);
  const auto& mail = received[0];
  EXPECT_EQ(mail.at("rcpt"), "ana@example.uy");
  EXPECT_EQ(mail.at("subject"), "Resumen de julio");
  // The attachment: its name, type and the bytes in hexadecimal.
  const std::string attachment = mail.at("attachment_0");
  EXPECT_EQ(attachment.substr(0, attachment.find(' ')), "resumen.txt") << attachment;
  EXPECT_NE(attachment.find("56656e74617320646520"), std::string::npos) << attachment;
}

// The e-invoice built from the data objects, signed with the test company's
// certificate and written as UTF-8: the unsigned document fails the
// authority's schemas, the signed one passes, and xmlsec1 verifies its
// signature against the test CA.
TEST(ExamplesTest, EinvoiceIsSignedWrittenAsUtf8AndPassesTheSchemas) {
  KEX_REQUIRE_REFERENCE(reference, "dgi");
  KEX_REQUIRE_TOOL("openssl");
  KEX_REQUIRE_TOOL("xmlsec1");
  const TestPki& pki = TestPki::get();
  const TempDir dir;
  // The certificate's path and its password in files of the folder, as
  // the script reads them.
  std::ofstream(dir / "certificado.txt") << pki.company.string() + ".pem";
  std::ofstream(dir / "clave.txt") << TestPki::kPassword;
  fs::permissions(dir / "clave.txt", fs::perms::owner_read | fs::perms::owner_write);
  const ScriptRun run =
      runExample(dir.path(), "einvoice.kex",
                 "KORVANE_CFESCHEMAFOLDER=" + shellQuote((reference / "xsd").string()));
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, ".T.\n.F.\n.T.\n") << run.errors;
  // The unsigned document's reason names the missing signature.
  EXPECT_NE(run.errors.find("Signature"), std::string::npos) << run.errors;

  const std::string xml = readFile(dir / "cfe_firmado.xml");
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0U) << xml.substr(0, 80);
  EXPECT_NE(xml.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<X509Certificate>"), std::string::npos);
  // The unsigned document keeps the accented names, as UTF-8 bytes.
  EXPECT_NE(readFile(dir / "cfe_sin_firma.xml")
                .find("Ferreter\xc3\xad"
                      "a Uni\xc3\xb3n"),
            std::string::npos);
  EXPECT_NE(xml.find("<MntPagar>1477.24</MntPagar>"), std::string::npos);
  std::string out;
  EXPECT_EQ(runCommand("iconv -f UTF-8 -t UTF-8 " + shellQuote((dir / "cfe_firmado.xml").string()) +
                       " >/dev/null 2>&1"),
            0);
  EXPECT_EQ(runCommand("xmlsec1 --verify --trusted-pem " + shellQuote(pki.ca_pem.string()) + " " +
                           shellQuote((dir / "cfe_firmado.xml").string()) + " 2>&1",
                       &out),
            0)
      << out;
}

}  // namespace
}  // namespace kex::test
