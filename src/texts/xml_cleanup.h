// Clean-up of XML held as plain text: namespace prefixes off element tags,
// and the text content between tags. These work on the characters as they
// stand; they do not parse, and what they leave need not be well-formed.
#pragma once

#include <string>
#include <string_view>

namespace kex {

// Removes the prefix from every tag of element `name` written as
// "<prefix:name>" or "</prefix:name>". Tags with attributes, and a ":name>"
// that does not end such a tag, are left alone.
std::string xCleanNS(std::string_view xml, std::string_view name);

// Removes every element prefix declared in the text: for each " xmlns:p"
// declaration, "<p:" becomes "<" and "</p:" becomes "</", and " xmlns:p"
// itself becomes one blank (its "=" and quoted value stay in the tag).
// Attribute prefixes are not touched.
std::string xCleanPrefixes(std::string_view xml);

// Every non-empty run of characters between a ">" and the next "<", in
// order, each followed by one blank.
std::string xCleanTags(std::string_view xml);

}  // namespace kex
