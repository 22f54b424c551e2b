// Test certificates made with the openssl command: a CA, the company's
// certificates (current, not yet valid, expired, without the RUC attribute)
// as .pem/.pfx pairs, a container with the older algorithms, one issued by
// a second CA with accents and "&", "<" in its name, and the
// authority's key pair for the fiscal-data encryption, and HTTPS server
// certificates for 127.0.0.1 (one from the CA, one self-signed that nobody
// trusts). Made once per build
// tree, in a folder of its own (KEX_TEST_PKI_DIR).
#pragma once

#include <filesystem>
#include <string>

#include "support/sheet_reader.h"
#include "support/test_support.h"

namespace kex::test {

// Skips (or, under KEX_REQUIRE_READERS, fails) a test whose outside program
// is not installed.
bool toolMissing(const std::string& tool);
#define KEX_REQUIRE_TOOL(tool)                                                           \
  do {                                                                                   \
    if (::kex::test::toolMissing(tool)) {                                                \
      if (::kex::test::readersRequired()) FAIL() << tool << " is not installed";         \
      GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)"; \
    }                                                                                    \
  } while (false)

class TestPki {
 public:
  // The certificates, made at the first call.
  static const TestPki& get();

  // The RUC attribute of the company's subject.
  static constexpr const char* kRuc = "RUC219999830019";
  // The password given to xCrypCreate; the containers are protected with
  // its scrambled form, as the certificate reader opens them.
  static constexpr const char* kPassword = "clave1";

  std::filesystem::path folder;
  std::filesystem::path ca_pem;
  // Base paths without extension: <base>.pem and <base>.pfx exist.
  std::filesystem::path company;         // valid now
  std::filesystem::path company2;        // valid now, another key
  std::filesystem::path future;          // valid from 2099
  std::filesystem::path expired;         // valid in 2000 only
  std::filesystem::path no_ruc;          // subject without serialNumber=RUC...
  std::filesystem::path legacy;          // .pfx with RC2/3DES (openssl -legacy)
  std::filesystem::path empty_password;  // .pfx whose password is its own base path
  std::filesystem::path authority;       // dgiprueba: .pem and its key .key
  // A company certificate, valid now, issued by a CA whose name holds
  // accents and the characters XML escapes; that CA's certificate.
  std::filesystem::path accented;
  std::filesystem::path accented_ca_pem;

  // The company's public key as PEM (for openssl dgst -verify).
  std::filesystem::path company_pubkey;
  std::filesystem::path company_key;  // its private key, unprotected PEM

  // HTTPS servers on 127.0.0.1: <base>.pem with its key <base>.key.
  std::filesystem::path server;    // issued by the CA
  std::filesystem::path stranger;  // self-signed

 private:
  TestPki();
  void make() const;
};

// Runs a shell command; its standard output. Throws, with what the command
// printed, when it fails.
std::string mustRun(const std::string& command);
// The text quoted for the shell.
std::string shellQuote(const std::string& text);

}  // namespace kex::test
