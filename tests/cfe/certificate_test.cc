// The company certificate: loading and its messages, the reuse rule, the
// .pfx to .cer/.pem derivation and the key and conversion routines, against
// certificates made by the openssl command.
#include "cfe/pki/certificate.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/latin1.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/key_strings.h"
#include "cfe/pki/xml_signing.h"
#include "platform/core_dumps.h"
#include "runtime/failure_report.h"
#include "runtime/scripted_fixture.h"
#include "support/fake_clock.h"
#include "support/procedure_call.h"
#include "test_pki.h"
#include "texts/scrambler.h"

namespace kex::cfe {
namespace {

// Latin-1 texts are written as escapes: clang 14 crashes on some of the
// _l1 literals of this file in the sanitizer build.
using test::TestPki;

// TestPki names a certificate by its path without extension; the .pem and the .pfx stand side by
// side under that name.
std::string pem(const std::filesystem::path& base) { return base.string() + ".pem"; }

// Gives each test the certificates of TestPki and the scripted screen that collects message boxes.
// The current certificate is held outside the fixture, so it has to be closed between tests.
class CertificateTest : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    test::ScriptedUiTest::SetUp();
    KEX_REQUIRE_TOOL("openssl");
    pki = &TestPki::get();
  }
  void TearDown() override {
    // Without this the reuse rule could hand the certificate to a later test that asks for the
    // same base name, with its password unchecked.
    xCrypClose();
    test::ScriptedUiTest::TearDown();
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (const auto& m : ui().messages()) out.push_back(m.box.text);
    return out;
  }
  const TestPki* pki = nullptr;
};

TEST_F(CertificateTest, LoadsTheCertificateAndItsKey) {
  const std::string base64 = xCrypCreate(pem(pki->company), TestPki::kPassword);
  ASSERT_FALSE(base64.empty()) << (shown().empty() ? "" : shown().front());
  const xCryptoUtils& cert = *currentCertificate();
  EXPECT_EQ(cert._rut, TestPki::kRuc);
  EXPECT_EQ(cert.x509certificate,
            test::mustRun("openssl x509 -in " + pem(pki->company) + " -outform DER | base64 -w0"));
  // The serial in decimal: openssl prints it in hexadecimal.
  const std::string hex =
      test::mustRun("openssl x509 -in " + pem(pki->company) + " -noout -serial | cut -d= -f2");
  EXPECT_EQ(cert.issuerserial + "\n", test::mustRun("python3 -c 'print(int(\"" +
                                                    hex.substr(0, hex.size() - 1) + "\", 16))'"));
  EXPECT_EQ(cert.issuername, "CN=Test CA, O=Correo de Prueba, C=UY");
  EXPECT_EQ(cert._notafter, "2099-12-31T00:00:00Z");
  EXPECT_EQ(cert._base, lower(pki->company.string()));
  EXPECT_EQ(cert.privkfile, pki->company.string() + ".pfx");  // as given: it is opened
  EXPECT_NE(cert.privateKey(), nullptr);
  // The private key's string is a handle, never the key itself.
  EXPECT_EQ(cert.privatekey.find("PRIVATE"), std::string::npos);
  EXPECT_NE(cert.publickey.find("BEGIN PUBLIC KEY"), std::string::npos);
  EXPECT_TRUE(shown().empty());
}

TEST_F(CertificateTest, EveryFailureShowsItsMessageAndLeavesNoCertificate) {
  const std::string missing = (pki->folder / "nada.pem").string();
  std::filesystem::copy_file(pem(pki->company), pki->folder / "sola.pem",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string alone = (pki->folder / "sola.pem").string();
  const struct {
    std::string path;
    std::string password;
    std::string message;
  } cases[] = {
      {missing, TestPki::kPassword, "No pudo leerse el Archivo de Certificado '" + missing + "'"},
      {pem(pki->future), TestPki::kPassword,
       std::string("Este Certificado reci\xE9n ser\xE1 v\xE1lido a partir de ") +
           "2099-01-01T00:00:00Z"},
      {pem(pki->expired), TestPki::kPassword,
       std::string("Este Certificado caduc\xF3 en ") + "2001-01-01T00:00:00Z"},
      {alone, TestPki::kPassword,
       "No se encuentra Archivo de Clave Privada '" + alone.substr(0, alone.size() - 4) + ".pfx'"},
      {pem(pki->company), "otra",
       std::string("No es v\xE1lida la contrase\xF1"
                   "a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = ui().messages().size();
    EXPECT_EQ(xCrypCreate(c.path, c.password), "");
    EXPECT_EQ(currentCertificate(), nullptr);
    ASSERT_EQ(ui().messages().size(), before + 1);
    EXPECT_EQ(ui().messages().back().box.text, c.message);
    EXPECT_EQ(ui().messages().back().box.title, "KEX");
  }
}

TEST_F(CertificateTest, PasswordRulesRucAndOlderContainers) {
  // An empty password opens the container with the lower-case base path.
  EXPECT_NE(xCrypCreate(pem(pki->empty_password), ""), "");
  // A subject without the RUC attribute gives "RUC" alone.
  EXPECT_NE(xCrypCreate(pem(pki->no_ruc), TestPki::kPassword), "");
  EXPECT_EQ(currentCertificate()->_rut, "RUC");
  // A container made with the older algorithms (RC2, 3DES) opens too.
  EXPECT_NE(xCrypCreate(pem(pki->legacy), TestPki::kPassword), "");
  EXPECT_EQ(currentCertificate()->_rut, TestPki::kRuc);
  EXPECT_TRUE(shown().empty()) << shown().front();
}

TEST_F(CertificateTest, TheSameBaseNameIsReusedAnotherIsLoaded) {
  ASSERT_NE(xCrypCreate(pem(pki->company), TestPki::kPassword), "");
  const xCryptoUtils* first = currentCertificate();
  // Same base name (any case, with or without ".pem"): kept, the wrong
  // password not checked.
  EXPECT_NE(xCrypCreate(upper(pki->company.string()), "wrong"), "");
  // The same pointer shows that the certificate was kept and not loaded again.
  EXPECT_EQ(currentCertificate(), first);
  // empresa2 is another base name, compared as a whole text.
  EXPECT_NE(xCrypCreate(pem(pki->company2), TestPki::kPassword), "");
  EXPECT_NE(currentCertificate()->x509certificate, "");
  EXPECT_EQ(currentCertificate()->_base, lower(pki->company2.string()));
  // A failed load drops the certificate that was current.
  EXPECT_EQ(xCrypCreate(pem(pki->company), "wrong"), "");
  EXPECT_EQ(currentCertificate(), nullptr);
}

TEST_F(CertificateTest, ValidityGuardClosesAnExpiredCertificate) {
  ASSERT_NE(xCrypCreate(pem(pki->company), TestPki::kPassword), "");
  EXPECT_TRUE(certificateStillValid());
  // An expired certificate is refused at loading, so a valid one is loaded and its end date
  // changed; the guard goes by the date held at the time of the call.
  currentCertificate()->_notafter = "2001-01-01T00:00:00Z";
  EXPECT_FALSE(certificateStillValid());
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_EQ(shown(), std::vector<std::string>{std::string("Este Certificado caduc\xF3 en ") +
                                              "2001-01-01T00:00:00Z"});
}

// The certificate of 2000 (valid from 2000-01-01T00:00:00Z to
// 2001-01-01T00:00:00Z) at instants of a set clock, in UTC.
TEST_F(CertificateTest, ValidOnlyWithinItsWindowOfTheClock) {
  const test::TimeZone utc("UTC");
  test::FakeClock clock(test::utcInstant(1999, 12, 31, 23, 59, 59));
  EXPECT_EQ(xCrypCreate(pem(pki->expired), TestPki::kPassword), "");
  clock.set(test::utcInstant(2000, 1, 1, 0, 0, 1));
  ASSERT_NE(xCrypCreate(pem(pki->expired), TestPki::kPassword), "");
  clock.set(test::utcInstant(2000, 12, 31, 23, 59, 59));
  EXPECT_TRUE(certificateStillValid());
  // Past its end the guard closes it, and it loads no more.
  clock.advance(std::chrono::seconds(2));
  EXPECT_FALSE(certificateStillValid());
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_EQ(xCrypCreate(pem(pki->expired), TestPki::kPassword), "");
  const std::string ended = std::string("Este Certificado caduc\xF3 en ") + "2001-01-01T00:00:00Z";
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         std::string("Este Certificado reci\xE9n ser\xE1 v\xE1lido a partir de ") +
                             "2000-01-01T00:00:00Z",
                         ended, ended}));
}

// The same certificate of 2000 at UTC-3: its window is a window of
// instants, the same in every time zone. Read as if it were UTC, the local
// time would keep it valid three hours past its end and make it valid only
// three hours after its start.
TEST_F(CertificateTest, ItsWindowIsTheSameInstantsAtUtcMinusThree) {
  const test::TimeZone montevideo("America/Montevideo");
  test::FakeClock clock(test::utcInstant(2000, 1, 1, 0, 1, 0));  // 1999-12-31 21:01 there
  ASSERT_NE(xCrypCreate(pem(pki->expired), TestPki::kPassword), "")
      << (shown().empty() ? "" : shown().front());
  clock.set(test::utcInstant(2000, 12, 31, 23, 59, 0));  // 20:59 there
  EXPECT_TRUE(certificateStillValid());
  EXPECT_NE(xCryptoSign(1, "<CFE><a>1</a></CFE>", "CFE", 0), "");
  clock.set(test::utcInstant(2001, 1, 1, 0, 1, 0));  // 2000-12-31 21:01 there
  EXPECT_EQ(xCryptoSign(1, "<CFE><a>1</a></CFE>", "CFE", 0), "");
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_EQ(xCrypCreate(pem(pki->expired), TestPki::kPassword), "");
  // The messages show the certificate's own UTC times.
  const std::string ended = std::string("Este Certificado caduc\xF3 en ") + "2001-01-01T00:00:00Z";
  EXPECT_EQ(shown(), (std::vector<std::string>{ended, ended}));
}

TEST_F(CertificateTest, ByeReleasesTheCertificateAndItsKey) {
  ASSERT_NE(xCrypCreate(pem(pki->company), TestPki::kPassword), "");
  // Copied now, because after xBye there is no certificate to read it from.
  const std::string handle = currentCertificate()->privatekey;
  EXPECT_EQ(test::callProcedure("xBye", {}), Value(0));
  EXPECT_EQ(currentCertificate(), nullptr);
  EXPECT_EQ(heldPrivateKey(handle), nullptr);
}

TEST_F(CertificateTest, LoadingAKeyKeepsTheProcessOutOfCoreDumps) {
  ASSERT_NE(xCrypCreate(pem(pki->company), TestPki::kPassword), "");
  EXPECT_TRUE(platform::secretsKeptOutOfCoreDumps());
}

// The current certificate, a signature's context and a key held for its
// string are released before OpenSSL's own exit clean-up: released after
// it, the process aborted or hung at exit. Twenty runs, because the fault
// showed in most runs but not all; each ends with its own exit status.
TEST_F(CertificateTest, AScriptEndingWithACertificateLoadedExitsWithItsStatus) {
  const test::TempDir dir;
  const std::string loads = "xCrypCreate \"" + pem(pki->company) + "\" \"" + TestPki::kPassword +
                            "\"\n"
                            "? xCryptoSign 1 \"<CFE><A>1</A></CFE>\" \"CFE\"\n"
                            "k = rsaReadPrivateKeyInfo \"" +
                            pki->company_key.string() + "\"\n";
  std::ofstream(dir / "ok.kex") << loads;
  std::ofstream(dir / "fails.kex") << loads << "noSuchProcedure\n";
  for (int run = 0; run < 20; ++run) {
    for (const auto& [script, status] : {std::pair{"ok.kex", 0}, std::pair{"fails.kex", 1}}) {
      SCOPED_TRACE(std::string(script) + " run " + std::to_string(run));
      // A timeout far beyond the run's need, so that a hang fails the test
      // instead of holding it.
      const int got =
          test::runCommand("cd '" + dir.path().string() + "' && timeout 120 '" +
                           KEX_CLI_PATH "' run " + script + " >/dev/null 2>err.txt </dev/null");
      ASSERT_EQ(got, status) << test::readFile(dir / "err.txt");
    }
  }
}

// Suite paths keep their letter case on Linux: a certificate pair in
// Certs/Empresa.* loads by the name as it is and by the name in another
// case; the messages show the name as given.
TEST_F(CertificateTest, APathIsOpenedAsGivenOrFoundWithoutRegardToCase) {
  const test::TempDir dir;
  std::filesystem::create_directory(dir / "Certs");
  std::filesystem::copy_file(pem(pki->company), dir / "Certs" / "Empresa.pem");
  std::filesystem::copy_file(pki->company.string() + ".pfx", dir / "Certs" / "Empresa.pfx");
  const std::string as_is = (dir / "Certs" / "Empresa.pem").string();
  const std::string folded = (dir / "certs" / "empresa.pem").string();
  for (const std::string& path : {as_is, folded, "  " + as_is + " "}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(xCrypCreate(path, TestPki::kPassword),
              test::mustRun("openssl x509 -in " + pem(pki->company) + " -outform DER | base64 -w0"))
        << (shown().empty() ? "" : shown().back());
    // The base name is kept in lower case, for comparing only.
    EXPECT_EQ(currentCertificate()->_base, lower(dir.path().string()) + "/certs/empresa");
    xCrypClose();
    xCryptoUtils probe;
    EXPECT_EQ(probe.FindCertificate(trim(path), TestPki::kPassword), TestPki::kRuc);
  }
  EXPECT_TRUE(shown().empty()) << shown().front();

  // Without the container the message names it as the certificate was named.
  std::filesystem::remove(dir / "Certs" / "Empresa.pfx");
  EXPECT_EQ(xCrypCreate(as_is, TestPki::kPassword), "");
  const std::string pfx = (dir / "Certs" / "Empresa.pfx").string();
  EXPECT_EQ(shown().back(), "No se encuentra Archivo de Clave Privada '" + pfx + "'");
  const std::string missing = (dir / "Certs" / "Otra.pem").string();
  EXPECT_EQ(xCrypCreate(missing, TestPki::kPassword), "");
  EXPECT_EQ(shown().back(), "No pudo leerse el Archivo de Certificado '" + missing + "'");
}

// The message box keeps the suite's words; the last error adds why, and
// never the password.
TEST_F(CertificateTest, AFailedLoadKeepsItsCauseAsTheLastError) {
  forgetLastFailure();
  EXPECT_EQ(xCrypCreate(pem(pki->company), "secreto-equivocado"), "");
  const std::string wrong = lastFailure();
  EXPECT_TRUE(wrong.starts_with(std::string("No es v\xE1lida la contrase\xF1") + "a: ")) << wrong;
  EXPECT_NE(wrong.find(pki->company.string() + ".pfx"), std::string::npos) << wrong;
  EXPECT_EQ(wrong.find("secreto"), std::string::npos) << wrong;
  EXPECT_EQ(wrong.find(xencripta("secreto-equivocado")), std::string::npos) << wrong;
  EXPECT_EQ(test::callProcedure("xLastError", {}).text(), wrong);

  const std::string missing = (pki->folder / "nada.pem").string();
  EXPECT_EQ(xCrypCreate(missing, TestPki::kPassword), "");
  EXPECT_EQ(lastFailure(), "No pudo leerse el Archivo de Certificado '" + missing +
                               "': No existe el archivo " + missing);
  // Shown in their boxes, not again on the status line.
  EXPECT_TRUE(ui().statuses().empty());
}

// The key readers give "" as before, with the reason on the status line and
// as the last error; pkiGetLastError says the same.
TEST_F(CertificateTest, KeyReadersReportWhyTheyGaveNothing) {
  const std::filesystem::path not_a_key = pki->folder / "password.txt";
  const struct {
    const char* procedure;
    std::vector<Value> args;
    std::string names;
  } cases[] = {
      {"rsaReadPublicKey", {Value("/nada/clave.pem")}, "/nada/clave.pem"},
      {"rsaReadPrivateKeyInfo", {Value(not_a_key.string())}, not_a_key.string()},
      {"rsaReadPrivateKey",
       {Value(pki->company_pubkey.string()), Value("x")},
       pki->company_pubkey.string()},
      {"rsaGetPublicKeyFromCert", {Value(not_a_key.string())}, not_a_key.string()},
      {"rsaGetPublicKeyFromCert", {Value(pki->folder.string())}, pki->folder.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure + (" " + c.names));
    forgetLastFailure();
    const std::size_t before = ui().statuses().size();
    EXPECT_EQ(test::callProcedure(c.procedure, c.args).text(), "");
    ASSERT_EQ(ui().statuses().size(), before + 1);
    EXPECT_EQ(ui().statuses().back(), lastFailure());
    EXPECT_NE(lastFailure().find(c.names), std::string::npos) << lastFailure();
    EXPECT_EQ(test::callProcedure("pkiGetLastError", {}).text(), lastFailure());
  }
}

TEST_F(CertificateTest, MakeCertWritesBesideAContainerFoundWithoutRegardToCase) {
  const test::TempDir dir;
  std::filesystem::create_directory(dir / "Certs");
  std::filesystem::copy_file(pki->company.string() + ".pfx", dir / "Certs" / "Empresa.PFX");
  const std::string password = utf8ToLatin1(latin1ToUtf8(xencripta(TestPki::kPassword)));
  EXPECT_EQ(xmakecert((dir / "certs" / "Empresa.PFX").string(), password), 1);
  // Beside it, named by its base name in lower case.
  EXPECT_EQ(test::readFile(dir / "Certs" / "empresa.pem"), test::readFile(pem(pki->company)));
  EXPECT_TRUE(std::filesystem::exists(dir / "Certs" / "empresa.cer"));
  // Given without ".pfx" and in capitals, the files of that name are the
  // ones replaced, in whatever case they have.
  std::filesystem::remove(dir / "Certs" / "empresa.pem");
  std::ofstream(dir / "Certs" / "Empresa.Pem") << "viejo";
  EXPECT_EQ(xmakecert((dir / "CERTS" / "EMPRESA").string(), password), 1);
  EXPECT_EQ(test::readFile(dir / "Certs" / "Empresa.Pem"), test::readFile(pem(pki->company)));
  EXPECT_FALSE(std::filesystem::exists(dir / "Certs" / "empresa.pem"));
  EXPECT_TRUE(ui().statuses().empty());

  // Each failure gives its number as before, with its reason.
  const std::string missing = (dir / "Certs" / "Otra").string();
  EXPECT_EQ(xmakecert(missing, password), -1);
  EXPECT_EQ(lastFailure(), "No existe el archivo " + missing + ".pfx");
  EXPECT_EQ(xmakecert((dir / "Certs" / "Empresa").string(), "secreto"), 0);
  EXPECT_NE(lastFailure().find("No se pudo abrir el contenedor de claves " +
                               (dir / "Certs" / "Empresa.PFX").string()),
            std::string::npos)
      << lastFailure();
  EXPECT_EQ(lastFailure().find("secreto"), std::string::npos);
  EXPECT_EQ(ui().statuses().size(), 2u);
}

TEST_F(CertificateTest, MakeCertDerivesCerAndPemFromTheContainer) {
  const test::TempDir dir;
  // The file name is in lower case while Empresa.PFX is asked for: the container is found all the
  // same, and the .pem and .cer get the lower-case name.
  std::filesystem::copy_file(pki->company.string() + ".pfx", dir / "empresa.pfx");
  const std::string upper_name = (dir.path() / "Empresa.PFX").string();
  // The container opens with the password as given, not scrambled.
  const std::string given = latin1ToUtf8(xencripta(TestPki::kPassword));
  EXPECT_EQ(xmakecert(upper_name, utf8ToLatin1(given)), 1);
  EXPECT_EQ(test::readFile(dir / "empresa.pem"), test::readFile(pem(pki->company)));
  // The .cer is in DER form, so openssl turns it into PEM before the two are compared.
  EXPECT_EQ(test::mustRun("openssl x509 -inform DER -in " + (dir / "empresa.cer").string()),
            test::readFile(pem(pki->company)));
  // xmakecert tells its failures apart: -1 when there is no container, 0 when the password does
  // not open it.
  EXPECT_EQ(xmakecert((dir.path() / "nada").string(), "x"), -1);
  EXPECT_EQ(xmakecert(upper_name, "wrong"), 0);
}

TEST(PkiConversions, HexBase64AndTexts) {
  EXPECT_EQ(bytesFromHex(std::string(48, 'a')).size(), 24u);
  EXPECT_EQ(hexFromBytes("\x01\xAB\xFF"), "01ABFF");
  EXPECT_EQ(bytesFromHex("01abFF"), "\x01\xAB\xFF");
  EXPECT_EQ(base64FromBytes("hola"), "aG9sYQ==");
  EXPECT_EQ(bytesFromBase64("aG9sYQ=="), "hola");
  EXPECT_EQ(bytesFromBase64("no base64!"), "");
  // 686F6C61 is "hola" byte by byte, so it must give the base64 seen above.
  EXPECT_EQ(test::callProcedure("cnvB64StrFromHexStr", {Value("686F6C61")}).text(), "aG9sYQ==");
  EXPECT_EQ(test::callProcedure("cnvHexStrFromB64Str", {Value("aG9sYQ==")}).text(), "686F6C61");
  EXPECT_EQ(test::callProcedure("ConvertUTF8", {Value("\xF1")}).text(), "\xC3\xB1");
  EXPECT_EQ(test::callProcedure("ConvertLatin1", {Value("\xC3\xB1")}).text(), "\xF1");
  EXPECT_EQ(test::callProcedure("ConvertUTF8", {Value("")}).text(), "");
}

TEST_F(CertificateTest, KeyReadersGiveKeyStrings) {
  const std::string pub =
      test::callProcedure("rsaGetPublicKeyFromCert", {Value(pem(pki->company))}).text();
  EXPECT_EQ(pub, test::readFile(pki->company_pubkey));
  EXPECT_EQ(test::callProcedure("rsaReadPublicKey", {Value(pki->company_pubkey.string())}).text(),
            pub);
  const std::string priv =
      test::callProcedure("rsaReadPrivateKeyInfo", {Value(pki->company_key.string())}).text();
  // The string is a handle to a key that stays held until releasePrivateKey, so whoever reads a
  // key this way has to release it.
  EXPECT_NE(heldPrivateKey(priv), nullptr);
  releasePrivateKey(priv);
  EXPECT_EQ(heldPrivateKey(priv), nullptr);
  // A failed rsaReadPublicKey gives an empty text and leaves its reason in pkiGetLastError. It
  // shows no box: the single one expected at the end comes from GetRSAKeyValueFromCert.
  EXPECT_EQ(test::callProcedure("rsaReadPublicKey", {Value("/nada.pem")}).text(), "");
  EXPECT_NE(test::callProcedure("pkiGetLastError", {}).text(), "");
  const std::string xml =
      test::callProcedure("GetRSAKeyValueFromCert", {Value(pem(pki->company))}).text();
  EXPECT_TRUE(xml.starts_with("<RSAKeyValue><Modulus>")) << xml;
  EXPECT_TRUE(xml.ends_with("</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>")) << xml;
  EXPECT_EQ(test::callProcedure("GetRSAKeyValueFromCert", {Value("/nada.pem")}).text(), "");
  EXPECT_EQ(shown(), std::vector<std::string>{"Cannot read certificate file '/nada.pem'"});
}

}  // namespace
}  // namespace kex::cfe
