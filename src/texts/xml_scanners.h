// XML text scanners: pull an element, its content or an attribute value out
// of XML text by plain text search, with no parser.
//
// Element names match exactly as written, case-sensitively and with any
// namespace prefix ("DigestValue" does not find "<ds:DigestValue>").
// Entities are not decoded; every result is raw text, a piece of the input.
// Whatever they are given, the scanners read only inside their text and
// give a defined result: the empty text when the element, fragment or key
// does not occur, or when an element is opened but never closed.
//
// An occurrence, count or level argument below 1 gives the empty text,
// except 0, which (like an argument left out) asks for the default, 1.
#pragma once

#include <string>
#include <string_view>

namespace kex::util {

// The n-th element of that name, start tag through end tag. The attribute
// form "<name " is looked for first; only when it has no n-th occurrence is
// the plain form "<name>" used. Same-named elements nested inside extend the
// element through further end tags, each form's start tags counted apart.
std::string gettoken(std::string_view text, std::string_view name, long n = 1);

// The content of an element's text: what lies between its start tag and its
// last end tag. For a start tag with attributes, the attribute text and the
// ">" belong to the content ("<a k='1'>x</a>" gives "k='1'>x").
std::string getValue(std::string_view element);

// The element of that name (attribute form "<name " only) that encloses the
// first occurrence of the fragment at the given level (1 the innermost).
std::string getEnvToken(std::string_view text, std::string_view fragment, std::string_view name,
                        long level = 1);

// The element closed by the count-th end tag at or after the first
// occurrence of the fragment, from the last "<name" at or before it.
std::string getOutToken(std::string_view text, std::string_view fragment, long count = 1);

// The element of that name around the n-th occurrence of the fragment: from
// the last "<name" at or before it through the first "</name>" at or after.
std::string getNextToken(std::string_view text, std::string_view fragment, long n,
                         std::string_view name);

// The value written between double quotes after the first occurrence of the
// key (which includes the "="): "version=" in <CFE version="1.0"> gives 1.0.
std::string getInToken(std::string_view text, std::string_view key);

// One more than the larger of the counts of "<name " and "<name>" in the
// text: 1 when the name never opens.
long getDepth(std::string_view text, std::string_view name);

}  // namespace kex::util
