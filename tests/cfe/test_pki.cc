#include "test_pki.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "base/latin1.h"
#include "texts/scrambler.h"

namespace kex::test {
namespace {

// A CA that signs with the given validity window (openssl ca takes
// -startdate and -enddate, which openssl x509 of this version lacks).
constexpr const char* kCaConfig = R"([ ca ]
default_ca = test_ca
[ test_ca ]
database = index.txt
new_certs_dir = issued
serial = serial
default_md = sha256
policy = any
unique_subject = no
email_in_dn = no
[ any ]
serialNumber = optional
commonName = supplied
organizationName = optional
countryName = optional
)";

// The mark of a complete set (renamed when the set grows, so that an older
// build tree makes the new one).
constexpr const char* kReady = "ready-4";

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

bool toolMissing(const std::string& tool) {
  return runCommand("command -v " + tool + " >/dev/null 2>&1") != 0;
}

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string mustRun(const std::string& command) {
  // Standard error apart: some programs chat there even when they succeed.
  // A folder for each call: a test may point TMPDIR at a folder of its own,
  // gone when it ends.
  const TempDir errors;
  const std::string error_file = (errors / "stderr").string();
  std::string output;
  if (runCommand("(" + command + ") 2>" + error_file, &output) != 0) {
    throw std::runtime_error("command failed: " + command + "\n" + output + readFile(error_file));
  }
  return output;
}

const TestPki& TestPki::get() {
  static const TestPki pki;
  return pki;
}

TestPki::TestPki() {
  // Made once for every test process of the build (ctest runs each test in
  // a process of its own): the first takes the lock and writes the files,
  // the others wait for it and find them.
  folder = KEX_TEST_PKI_DIR;
  std::filesystem::create_directories(folder);
  const int lock = open((folder / ".lock").c_str(), O_CREAT | O_RDWR, 0600);
  flock(lock, LOCK_EX);
  const bool ready = std::filesystem::exists(folder / kReady);
  if (!ready) make();
  flock(lock, LOCK_UN);
  close(lock);
  ca_pem = folder / "ca.pem";
  accented_ca_pem = folder / "ca-acentos.pem";
  for (auto [base, name] : {std::pair{&company, "empresa"},
                            {&company2, "empresa2"},
                            {&future, "futura"},
                            {&expired, "vencida"},
                            {&no_ruc, "sinruc"},
                            {&legacy, "antigua"},
                            {&empty_password, "sinclave"},
                            {&authority, "dgiprueba"},
                            {&accented, "acentos"}}) {
    *base = folder / name;
  }
  company_key = folder / "empresa.key";
  company_pubkey = folder / "empresa.pub.pem";
  server = folder / "servidor";
  stranger = folder / "ajeno";
}

void TestPki::make() const {
  std::filesystem::remove_all(folder / "issued");
  const std::string cd = "cd " + shellQuote(folder.string()) + " && ";
  std::filesystem::create_directory(folder / "issued");
  writeText(folder / "index.txt", "");
  // A 128-bit serial, so that its decimal form is long (as the authority's are).
  writeText(folder / "serial", "7530F3A2B4C5D6E7F8091A2B3C4D5E6F\n");
  writeText(folder / "ca.cnf", kCaConfig);
  mustRun(cd +
          "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 36500 "
          "-subj '/C=UY/O=Correo de Prueba/CN=Test CA'");

  // The containers' password: the scrambled form of kPassword, as UTF-8.
  writeText(folder / "password.txt", latin1ToUtf8(xencripta(kPassword)) + "\n");

  // The second CA's name: accents (UTF-8 in the certificate), and "&",
  // "<", ">" that a name may hold and XML must escape.
  mustRun(cd +
          "openssl req -x509 -utf8 -newkey rsa:2048 -nodes -keyout ca-acentos.key "
          "-out ca-acentos.pem -days 36500 -subj " +
          shellQuote(latin1ToUtf8("/C=UY/O=Direcci\xF3n Nacional de Certificaci\xF3n/"
                                  "OU=P\xE9rez & C\xED"
                                  "a <pruebas>/CN=Autoridad \xD1"
                                  "and\xFA")));

  const auto issue = [&](const std::string& name, const std::string& subject,
                         const std::string& start, const std::string& end,
                         const std::string& pfx_options, const std::string& passout,
                         const std::string& ca = "ca") {
    mustRun(cd + "openssl req -utf8 -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
            ".csr -subj " + shellQuote(subject));
    mustRun(cd + "openssl ca -batch -utf8 -config ca.cnf -cert " + ca + ".pem -keyfile " + ca +
            ".key -notext -preserveDN -in " + name + ".csr -out " + name + ".pem -startdate " +
            start + " -enddate " + end);
    mustRun(cd + "openssl pkcs12 -export " + pfx_options + " -in " + name + ".pem -inkey " + name +
            ".key -out " + name + ".pfx -passout " + passout);
  };
  const std::string now_start = "20200101000000Z";
  const std::string far_end = "20991231000000Z";
  const std::string subject =
      std::string("/serialNumber=") + kRuc + "/CN=Empresa de Prueba S.A./O=Empresa de Prueba/C=UY";
  const std::string by_file = "file:password.txt";
  issue("empresa", subject, now_start, far_end, "", by_file);
  issue("empresa2", subject, now_start, far_end, "", by_file);
  issue("futura", subject, "20990101000000Z", "20991231000000Z", "", by_file);
  issue("vencida", subject, "20000101000000Z", "20010101000000Z", "", by_file);
  issue("sinruc", "/CN=Empresa sin RUC/C=UY", now_start, far_end, "", by_file);
  issue("antigua", subject, now_start, far_end, "-legacy", by_file);
  issue("sinclave", subject, now_start, far_end, "",
        "pass:" + lower((folder / "sinclave").string()));
  issue("dgiprueba", "/CN=CERT_DGI_EFACTURA/C=UY", now_start, far_end, "", by_file);
  issue("acentos",
        std::string("/serialNumber=") + kRuc +
            latin1ToUtf8("/CN=Compa\xF1\xED"
                         "a P\xE9rez & Hijos S.A./O=P\xE9rez & C\xED"
                         "a/C=UY"),
        now_start, far_end, "", by_file, "ca-acentos");
  mustRun(cd + "openssl pkey -in empresa.key -pubout -out empresa.pub.pem");
  mustRun(cd +
          "openssl req -newkey rsa:2048 -nodes -keyout servidor.key -out servidor.csr "
          "-subj /CN=127.0.0.1");
  writeText(folder / "servidor.ext", "[ san ]\nsubjectAltName = IP:127.0.0.1,DNS:localhost\n");
  mustRun(cd +
          "openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -notext "
          "-in servidor.csr -out servidor.pem -extfile servidor.ext -extensions san -startdate " +
          now_start + " -enddate " + far_end);
  mustRun(cd +
          "openssl req -x509 -newkey rsa:2048 -nodes -keyout ajeno.key -out ajeno.pem "
          "-days 36500 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost");
  writeText(folder / kReady, "");
}

}  // namespace kex::test
