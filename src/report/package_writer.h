// The zip container of an OOXML package (ECMA-376 Part 2): its parts, the
// content types part "[Content_Types].xml" and the relationship parts.
//
// Parts are added as PartStreams; libzip reads them (head, then the body
// from memory or from its spool file) only when commit() writes the archive,
// so a spooled part is never loaded whole. The archive goes to a temporary
// name beside the destination and is renamed over it, so a failure leaves
// no half-written workbook.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/part_stream.h"

namespace kex::report {

// The relationship types and content types this package uses.
namespace ooxml {
inline constexpr std::string_view kRelDoc =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kMain =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view kRelWorksheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr std::string_view kRelStyles =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view kRelSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr std::string_view kRelPivotCacheDefinition =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheDefinition";
inline constexpr std::string_view kRelPivotCacheRecords =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheRecords";
inline constexpr std::string_view kRelPivotTable =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotTable";
inline constexpr std::string_view kTypeWorkbook =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr std::string_view kTypeWorksheet =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr std::string_view kTypeStyles =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr std::string_view kTypeSharedStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view kTypePivotCacheDefinition =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
inline constexpr std::string_view kTypePivotCacheRecords =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml";
inline constexpr std::string_view kTypePivotTable =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";
inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}  // namespace ooxml

// The relationships of one source part, written as its .rels part.
class Relationships {
 public:
  // Adds a relationship; returns its id ("rId1", "rId2", ...). The target
  // is relative to the source part's folder.
  std::string add(std::string_view type, std::string target);
  bool empty() const { return entries_.empty(); }
  std::string xml() const;

 private:
  struct Entry {
    std::string id, type, target;
  };
  std::vector<Entry> entries_;
};

class PackageWriter {
 public:
  explicit PackageWriter(std::filesystem::path destination);
  ~PackageWriter();
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // Adds a part under its name in the package ("xl/workbook.xml"), with its
  // content type; a spooled part must be finished first.
  void addPart(std::string name, std::string_view content_type, PartStream part);
  void addPart(std::string name, std::string_view content_type, std::string xml);
  // The relationship part of a source part ("" for the package itself).
  void addRelationships(std::string_view source_part, const Relationships& rels);

  // Writes the archive and renames it over the destination; the spool files
  // are removed afterwards whatever happened. kex::Error(kIo) on failure.
  void commit();

 private:
  struct Part {
    std::string name;
    std::string content_type;  // "" for relationship parts (their default)
    std::unique_ptr<PartStream> stream;
  };
  std::string contentTypes() const;

  std::filesystem::path destination_;
  std::vector<Part> parts_;
};

}  // namespace kex::report
