/*
 * Gathers the parts of a package as finished streams and writes them into a zip archive in one
 * step. addPart finishes each stream and keeps it; commit builds the content types list from the
 * parts held by then and gives libzip one reader per part, and zip_close pulls the bytes through
 * partCallback. The streams and their spool files must therefore last until commit is done, and
 * the destructor removes the files. A part added after commit has run does not reach the archive.
 */
#include "report/package_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"

namespace kex::report {

using namespace kex::literals;

namespace {

// What libzip pulls a part through: the head, then the body from memory or
// from the spool file, read in order while the archive is written. A
// deflated part gives its deflated head and body, which libzip stores as
// they are.
struct PartReader {
  const PartStream* part;
  int fd = -1;
  std::uint64_t head_done = 0;
  std::uint64_t body_done = 0;
  zip_error_t error;

  // Fills the buffer from the head first and then from the body, carrying on where the last call
  // stopped. With a head of 10 bytes, a body of 100 in memory and len 64, the calls return 64 (10
  // + 54), then 46, then 0, which tells libzip that the part has ended.
  zip_int64_t read(char* out, std::uint64_t len) {
    std::uint64_t n = 0;
    const std::string& head = part->deflated() ? part->deflatedHead() : part->head();
    while (n < len && head_done < head.size()) {
      const std::uint64_t k = std::min<std::uint64_t>(len - n, head.size() - head_done);
      std::memcpy(out + n, head.data() + head_done, k);
      n += k;
      head_done += k;
    }
    if (n == len) return static_cast<zip_int64_t>(n);
    if (!part->spooled()) {
      const std::string& body = part->body();
      const std::uint64_t k = std::min<std::uint64_t>(len - n, body.size() - body_done);
      std::memcpy(out + n, body.data() + body_done, k);
      body_done += k;
      return static_cast<zip_int64_t>(n + k);
    }
    while (n < len) {
      const ssize_t k = ::read(fd, out + n, len - n);
      // A read interrupted by a signal is tried again. Any other failure gives up the whole call
      // with -1, and libzip fetches the reason through ZIP_SOURCE_ERROR.
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) {
        zip_error_set(&error, ZIP_ER_READ, errno);
        return -1;
      }
      if (k == 0) break;
      n += static_cast<std::uint64_t>(k);
    }
    return static_cast<zip_int64_t>(n);
  }
};

zip_int64_t partCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* r = static_cast<PartReader*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      // Both counters go back to zero and a spool file is opened afresh, so a source that is
      // opened again is read from its start.
      r->head_done = r->body_done = 0;
      if (r->part->spooled()) {
        r->fd = ::open(r->part->spoolFile().c_str(), O_RDONLY | O_CLOEXEC);
        if (r->fd < 0) {
          zip_error_set(&r->error, ZIP_ER_OPEN, errno);
          return -1;
        }
      }
      return 0;
    case ZIP_SOURCE_READ:
      return r->read(static_cast<char*>(data), len);
    case ZIP_SOURCE_CLOSE:
      if (r->fd >= 0) ::close(r->fd);
      // The -1 keeps ZIP_SOURCE_FREE from closing the same descriptor again.
      r->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = r->part->size();
      st->valid |= ZIP_STAT_SIZE;
      // Given the compressed size, method and CRC, libzip takes the bytes as already deflated and
      // copies them. The plain size stays that of the uncompressed text.
      if (r->part->deflated()) {
        st->comp_size = r->part->deflatedSize();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = r->part->crc();
        st->valid |= ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      }
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&r->error, data, len);
    case ZIP_SOURCE_FREE:
      // The source owns the reader that commit made with new, so the reader ends here, with its
      // file closed if no close came before.
      if (r->fd >= 0) ::close(r->fd);
      zip_error_fini(&r->error);
      delete r;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // No seek command is listed, so libzip can only read the source forwards. The -1 ends the
      // argument list.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&r->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// What libzip could not do, in the user's language; a failed system call
// adds the system's reason (its errno, or `system_error` when libzip keeps
// none, as zip_open does).
std::string zipReason(zip_error_t* error, int system_error = 0) {
  std::string what;
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
      what = "no queda memoria";
      break;
    case ZIP_ER_OPEN:
      what = "no se pudo abrir";
      break;
    case ZIP_ER_TMPOPEN:
      what = "no se pudo crear el archivo temporal";
      break;
    case ZIP_ER_READ:
      what = "error de lectura";
      break;
    case ZIP_ER_WRITE:
      what = "error de escritura";
      break;
    case ZIP_ER_SEEK:
      what = "error al buscar en el archivo";
      break;
    case ZIP_ER_CLOSE:
      what = "no se pudo cerrar";
      break;
    case ZIP_ER_RENAME:
      what = "no se pudo renombrar el archivo temporal";
      break;
    case ZIP_ER_REMOVE:
      what = "no se pudo borrar";
      break;
    case ZIP_ER_EXISTS:
      what = "el archivo ya existe";
      break;
    case ZIP_ER_INVAL:
      what = std::string("argumento no válido"_l1);
      break;
    default:
      what = "error de libzip " + std::to_string(zip_error_code_zip(error));
      break;
  }
  // Only a ZIP_ET_SYS error carries an errno. The detail code of other types, such as zlib's, has
  // another meaning and would yield a misleading system message.
  const int system = zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error)
                         ? zip_error_code_system(error)
                         : system_error;
  if (system != 0) what += ": " + platform::msg::systemError(system);
  return what;
}

// A file name as the messages show it (Latin-1).
std::string shown(const std::filesystem::path& file) { return utf8ToLatin1(file.string()); }

// The message is built from the archive's own error state, so this must run before the archive is
// discarded; the catch block in commit does that afterwards.
[[noreturn]] void failZip(zip_t* archive, const std::string& what) {
  throw Error(ErrorKind::kIo, what + ": " + zipReason(zip_get_error(archive)));
}

// The .rels part that belongs to a part: "xl/workbook.xml" ->
// "xl/_rels/workbook.xml.rels"; the package's own is "_rels/.rels".
std::string relationshipsPartName(std::string_view source) {
  const auto slash = source.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(source) + ".rels";
  return std::string(source.substr(0, slash + 1)) + "_rels/" +
         std::string(source.substr(slash + 1)) + ".rels";
}

}  // namespace

std::string Relationships::add(std::string_view type, std::string target) {
  // Entries are only ever appended, so the count plus one is an unused id.
  std::string id = "rId" + std::to_string(entries_.size() + 1);
  entries_.push_back({id, std::string(type), std::move(target)});
  return id;
}

std::string Relationships::xml() const {
  std::string out(ooxml::kXmlDeclaration);
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const Entry& e : entries_) {
    // Only the target is escaped. The id is generated by add, and the type goes in as given, so it
    // must hold no markup characters.
    out += "<Relationship Id=\"" + e.id + "\" Type=\"" + e.type + "\" Target=\"";
    appendEscaped(out, e.target);
    out += "\"/>";
  }
  out += "</Relationships>";
  return out;
}

PackageWriter::PackageWriter(std::filesystem::path destination)
    : destination_(std::move(destination)) {}

PackageWriter::~PackageWriter() {
  // The error_code overload keeps a file that cannot be removed from throwing out of the
  // destructor.
  std::error_code ignored;
  for (const Part& p : parts_) {
    if (p.stream->spooled()) std::filesystem::remove(p.stream->spoolFile(), ignored);
  }
}

void PackageWriter::addPart(std::string name, std::string_view content_type, PartStream part) {
  // finish flushes the body, closes the spool descriptor and settles the sizes and CRC that
  // partCallback later reports, so it has to come before the part is stored.
  part.finish();
  parts_.push_back(
      {std::move(name), std::string(content_type), std::make_unique<PartStream>(std::move(part))});
}

void PackageWriter::addPart(std::string name, std::string_view content_type, std::string xml) {
  PartStream part;
  // The text goes in unescaped, so it must already be well-formed XML.
  part.raw(xml);
  addPart(std::move(name), content_type, std::move(part));
}

void PackageWriter::addRelationships(std::string_view source_part, const Relationships& rels) {
  addPart(source_part.empty() ? "_rels/.rels" : relationshipsPartName(source_part), "", rels.xml());
}

std::string PackageWriter::contentTypes() const {
  std::string out(ooxml::kXmlDeclaration);
  out +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  for (const Part& p : parts_) {
    if (p.content_type.empty()) continue;
    out += "<Override PartName=\"/" + p.name + "\" ContentType=\"" + p.content_type + "\"/>";
  }
  out += "</Types>";
  return out;
}

void PackageWriter::commit() {
  // A name in the destination's folder lets the final rename stay within one directory: "out.xlsx"
  // is first written as "out.xlsx.part".
  const std::filesystem::path temporary = destination_.string() + ".part";
  int code = 0;
  zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    // Saved at once, before the calls below can change errno.
    const int system_error = errno;
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const std::string text = zipReason(&e, system_error);
    zip_error_fini(&e);
    throw Error(ErrorKind::kIo, "No se puede crear " + shown(destination_) + ": " + text);
  }
  // zip_source_buffer does not copy these bytes and libzip reads them during zip_close, so the
  // string is declared outside the try block to live that long.
  const std::string types = contentTypes();
  auto add = [&](const std::string& name, zip_source_t* source, bool large) {
    if (!source) failZip(archive, name);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds. Freeing it here also sends
      // ZIP_SOURCE_FREE, which deletes the reader of a part.
      zip_source_free(source);
      failZip(archive, name);
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             large ? kLargePartLevel : kSmallPartLevel);
  };
  try {
    // [Content_Types].xml first, as readers that stream the archive expect.
    add("[Content_Types].xml", zip_source_buffer(archive, types.data(), types.size(), 0), false);
    for (const Part& p : parts_) {
      auto* reader = new PartReader{p.stream.get(), -1, 0, 0, {}};
      zip_error_init(&reader->error);
      zip_source_t* source = zip_source_function(archive, partCallback, reader);
      // Without a source no ZIP_SOURCE_FREE will come, so the reader is freed by hand; add then
      // sees the null source and throws.
      if (!source) {
        zip_error_fini(&reader->error);
        delete reader;
      }
      add(p.name, source, p.stream->size() > PartStream::kSpillAt);
    }
  } catch (...) {
    // Closes the archive without writing it and frees the sources added so far, their readers
    // included.
    zip_discard(archive);
    std::filesystem::remove(temporary);
    throw;
  }
  // The parts are read and compressed here, so a spool file that cannot be opened or read fails at
  // this point and not in the loop above. On failure the archive stays open: its error can still
  // be read, and it must then be discarded.
  if (zip_close(archive) != 0) {
    const std::string text = zipReason(zip_get_error(archive));
    zip_discard(archive);
    std::filesystem::remove(temporary);
    throw Error(ErrorKind::kIo, "No se puede escribir " + shown(destination_) + ": " + text);
  }
  std::error_code ec;
  // The destination keeps its old contents until this step, which replaces an existing file.
  std::filesystem::rename(temporary, destination_, ec);
  if (ec) {
    std::filesystem::remove(temporary);
    throw Error(ErrorKind::kIo, "No se puede escribir " + shown(destination_) + ": " +
                                    platform::msg::systemError(ec.value()));
  }
}

}  // namespace kex::report
