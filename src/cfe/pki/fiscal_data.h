// Text transformations of CFE documents: the fiscal complement encrypted
// for the tax authority (XML Encryption: triple-DES CBC, the key wrapped
// with RSA PKCS#1 v1.5 for the authority's certificate), the envelope one
// company sends another with an addendum, and the digest of a signed CFE.
#pragma once

#include <string>
#include <string_view>

namespace kex::cfe {

// The settings that hold the fiscal-data key (48 hexadecimal digits, three
// DES keys) and IV (16 digits). They have no built-in value.
inline constexpr std::string_view kFiscalDataKeySetting = "FiscalDataKey";
inline constexpr std::string_view kFiscalDataIvSetting = "FiscalDataIv";
// The authority's certificate, in the working folder.
inline constexpr std::string_view kAuthorityCertificate = "dgiprueba.pem";

// The text with its first Compl_Fiscal_Data element replaced by its
// EncryptedData block; the text unchanged when it has none, when a setting
// is missing or malformed or when the key cannot be wrapped (each said on
// the status line and kept as the last error).
std::string xtriple(std::string_view xml);

// Writes the inter-company envelope of the envelope file at `path` (its
// first CFE and an addendum of observations and notes) beside it; nothing
// but the reason on the status line when the file does not exist or the
// output cannot be written.
void xAdenda(std::string_view path, std::string_view observations, std::string_view notes);
// Where xAdenda writes for an input path.
std::string adendaPath(std::string_view path);

// The text of the first DigestValue element, or "".
std::string xGetDigest(std::string_view xml);

}  // namespace kex::cfe
