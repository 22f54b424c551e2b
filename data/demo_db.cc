/*
 * Creates the three demo tables and fills them with rows written as SQL text. generateRows draws
 * every random value from a single Rng and passes each row to an InsertBatch, which joins rows
 * into INSERT statements and hands them to the caller's emit. Since all draws move the same state,
 * the rows depend on the order of the draws as much as on the seed: one draw added or moved
 * changes what follows it. Documents must be emitted before the lines that refer to them.
 * createDemoDatabase runs the schema and the rows through an OdbcSession in one transaction.
 */
#include "demo_db.h"

#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string_view>

#include "odbc_session.h"

namespace kex::demo {
namespace {

// splitmix64: a tiny generator whose sequence is the same on every platform
// and standard library (the <random> distributions are not).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  // The additions and multiplications are meant to wrap modulo 2^64, which unsigned arithmetic
  // guarantees. The state moves by a fixed step, and only the returned copy is mixed.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // 0 .. 99
  int percent() { return below(100); }

 private:
  std::uint64_t state_;
};

// Days since 1970-01-01 to civil date and back (proleptic Gregorian).
long daysFromCivil(int y, int m, int d) {
  // January and February count as the last months of the year before, so a leap day falls at the
  // end of the counted year and shifts no other month.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Day of the year counted from 1 March. For 1 July it is (153 * 4 + 2) / 5 + 1 - 1 = 122, the
  // days of March to June.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
  // 2025-07-01 gives era 5 and doe 9253, hence day 20270.
  return static_cast<long>(era) * 146097 + doe - 719468;
}

std::string isoFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365. Day 20270 gives doe 9253, then
  // (9253 - 6) / 365 = 25, so the year is 25 + 5 * 400 = 2025.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long y = yoe + era * 400;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld", y, m, d);
  return buf;
}

// A quoted SQL literal, blank-padded to width when width > 0 (as a CHAR
// column holds it).
std::string quoted(std::string_view text, std::size_t width = 0) {
  // Cutting and padding come before the quotes are doubled, so width counts the characters stored
  // and not those of the literal. An empty text with width 7 becomes seven blanks, not NULL.
  std::string s(text.substr(0, width ? width : text.size()));
  if (width && s.size() < width) s.append(width - s.size(), ' ');
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// The weights in kTypes are percentages and must add up to 100, because pickType compares them
// with a draw from 0 to 99.
struct DocType {
  const char* code;
  int weight;
};

// Qualifying prefixes FC, NC, ND, REMI; near misses REM, lower-case fc;
// purchase orders ORDC...; quotes PRE.
constexpr std::array<DocType, 15> kTypes{{{"FC", 22},
                                          {"FCA", 8},
                                          {"FCB", 4},
                                          {"NC", 7},
                                          {"NCA", 3},
                                          {"ND", 4},
                                          {"NDB", 2},
                                          {"REMITO", 10},
                                          {"REMI", 3},
                                          {"REM", 6},
                                          {"ORDC", 14},
                                          {"ORDCOM", 2},
                                          {"fc", 3},
                                          {"fca", 2},
                                          {"PRE", 10}}};

// Latin-1 texts, as the suite stores them.
constexpr std::array<const char*, 20> kNouns{"Tornillo",
                                             "Tuerca",
                                             "Arandela",
                                             "Cable",
                                             "Ca\xF1o",
                                             "Llave",
                                             "Pintura",
                                             "Lija",
                                             "Cinta",
                                             "Bisagra",
                                             "Taladro",
                                             "Mecha",
                                             "Guante",
                                             "Casco",
                                             "Codo",
                                             "V\xE1lvula",
                                             "Manguera",
                                             "Tablero el\xE9"
                                             "ctrico",
                                             "Interruptor",
                                             "L\xE1mpara"};
constexpr std::array<const char*, 10> kQualifiers{"galvanizado",
                                                  "de acero inoxidable",
                                                  "para exterior",
                                                  "multiuso",
                                                  "reforzado",
                                                  "de cobre",
                                                  "de PVC",
                                                  "con aislaci\xF3n t\xE9rmica",
                                                  "de alta presi\xF3n",
                                                  "marca 'El Gaucho'"};
constexpr std::array<const char*, 8> kMeasures{"3 mm",     "10 mm x 50 mm", "1/2 pulgada", "25 m",
                                               "4 litros", "talle L",       "caja x 100",  "220 V"};

// Codes are distinct for distinct i, as the primary key of PRODUC needs: i = 0 gives 7790000000000
// and i = 4 gives 300000000000404.
long long productCode(int i) {
  // EAN-like 13-digit codes for most, full 15-digit codes for every fifth.
  return i % 5 == 4 ? 300000000000000LL + i * 101LL : 7790000000000LL + i * 13LL;
}

std::string productDescription(Rng& rng) {
  std::string d = kNouns[static_cast<std::size_t>(rng.below(kNouns.size()))];
  d += ' ';
  d += kQualifiers[static_cast<std::size_t>(rng.below(kQualifiers.size()))];
  if (rng.percent() < 70) {
    d += ' ';
    d += kMeasures[static_cast<std::size_t>(rng.below(kMeasures.size()))];
  }
  // Des_prod is CHAR(40), and in Latin-1 one byte is one character, so the cut can't split an
  // accented letter. The longest noun and qualifier take 39 bytes, so a measure after them can be
  // lost.
  return d.substr(0, 40);
}

const char* pickType(Rng& rng) {
  int r = rng.percent();
  for (const auto& t : kTypes) {
    // Takes each weight off the draw until it falls inside one: 25 passes FC (22), leaves 3 and
    // picks FCA (8).
    if (r < t.weight) return t.code;
    r -= t.weight;
  }
  return kTypes.back().code;
}

// Batches rows into multi-row INSERT statements.
class InsertBatch {
 public:
  InsertBatch(std::string head, int rows_per_insert,
              const std::function<void(const std::string&)>& emit)
      : head_(std::move(head)), limit_(rows_per_insert), emit_(emit) {}
  void add(const std::string& row) {
    sql_ += count_ == 0 ? head_ + " VALUES " : ",";
    sql_ += "(" + row + ")";
    if (++count_ >= limit_) flush();
  }
  // Does nothing without rows, so callers can flush at any point. The destructor doesn't flush:
  // rows added after the last flush would be lost.
  void flush() {
    if (count_ == 0) return;
    emit_(sql_);
    sql_.clear();
    count_ = 0;
  }

 private:
  std::string head_;
  int limit_;
  // Held by reference, so the function given to the constructor must outlive the batch.
  const std::function<void(const std::string&)>& emit_;
  std::string sql_;
  int count_ = 0;
};

const long kEpoch20250701 = daysFromCivil(2025, 7, 1);

long emissionDay(Rng& rng) {
  const int r = rng.percent();
  if (r < 30) return kEpoch20250701 - 1 - rng.below(180);  // 2025-01-02 .. 2025-06-30
  if (r < 36) return kEpoch20250701;                       // on the start date itself
  return kEpoch20250701 + 1 + rng.below(272);              // 2025-07-02 .. 2026-03-31
}

// The dialect changes only the text returned, never the number of draws, so one seed gives both
// systems the same values everywhere else. A real log date lies 0 to 20 days after the document's
// date.
std::string logDate(Rng& rng, Dialect dialect, long doc_day) {
  // One line in five has lost its log date, in one of the forms an empty
  // date takes.
  const int r = rng.percent();
  if (r < 10) return "NULL";
  // A blank date is only storable where the column takes any text.
  if (r < 14) return dialect == Dialect::kSqlite ? "''" : "NULL";
  if (r < 19) return "'0001-01-01'";
  if (r < 20) return "'0099-12-31'";
  return "'" + isoFromDays(doc_day + rng.below(21)) + "'";
}

int status(Rng& rng) {
  const int r = rng.percent();
  if (r < 8) return -1;
  if (r < 48) return 0;
  if (r < 83) return 1;
  return 2;
}

}  // namespace

std::vector<std::string> schemaStatements(Dialect dialect) {
  // SQLite compares texts byte for byte; RTRIM makes a CHAR column compare
  // as CHAR does elsewhere (trailing blanks do not count).
  const std::string ch = dialect == Dialect::kSqlite ? " COLLATE RTRIM" : "";
  // CDOCUM must exist before CDOCUL, whose foreign key points at it. Cod_prod has no foreign key,
  // since some lines carry a code that PRODUC doesn't hold.
  return {
      "CREATE TABLE PRODUC (Cod_prod DECIMAL(15,0) NOT NULL, Des_prod CHAR(40)" + ch +
          ", PRIMARY KEY (Cod_prod))",
      "CREATE TABLE CDOCUM (CDocuTip CHAR(7)" + ch +
          " NOT NULL, CDocuNro DECIMAL(7,0) NOT NULL, Nro_acreed DECIMAL(6,0) NOT NULL, "
          "CDocuFchEm DATE NOT NULL, CDocuStatu SMALLINT NOT NULL, CDocuAfcTi CHAR(7)" +
          ch +
          ", CDocuAfcNr DECIMAL(7,0), "
          "PRIMARY KEY (CDocuTip, CDocuNro, Nro_acreed))",
      "CREATE INDEX CDOCUM_FCHEM ON CDOCUM (CDocuFchEm)",
      "CREATE TABLE CDOCUL (CDocuTip CHAR(7)" + ch +
          " NOT NULL, CDocuNro DECIMAL(7,0) NOT NULL, Nro_acreed DECIMAL(6,0) NOT NULL, "
          "CDocuNroLi DECIMAL(3,0) NOT NULL, CLogFecha DATE, Cod_prod DECIMAL(15,0), "
          "CDocuCanti DECIMAL(12,3), "
          "PRIMARY KEY (CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi), "
          "FOREIGN KEY (CDocuTip, CDocuNro, Nro_acreed) "
          "REFERENCES CDOCUM (CDocuTip, CDocuNro, Nro_acreed))",
  };
}

std::vector<std::string> dropStatements() {
  return {"DROP TABLE IF EXISTS CDOCUL", "DROP TABLE IF EXISTS CDOCUM",
          "DROP TABLE IF EXISTS PRODUC"};
}

DemoSummary generateRows(const DemoOptions& options, Dialect dialect,
                         const std::function<void(const std::string&)>& emit) {
  Rng rng(options.seed);
  DemoSummary summary;
  const int per = options.rows_per_insert > 0 ? options.rows_per_insert : 200;
  // The default 400 documents give 100 products; 400 / 40 suppliers would be 10, so the minimum of
  // 12 applies.
  const int products = std::max(60, std::min(5000, options.documents / 4));
  const int suppliers = std::max(12, options.documents / 40);

  InsertBatch prod("INSERT INTO PRODUC (Cod_prod, Des_prod)", per, emit);
  for (int i = 0; i < products; ++i) {
    prod.add(std::to_string(productCode(i)) + "," + quoted(productDescription(rng), 40));
  }
  prod.flush();
  summary.products = products;

  std::map<std::string, long> next_number;
  std::map<int, std::vector<long>> orders_by_supplier;
  InsertBatch docs(
      "INSERT INTO CDOCUM (CDocuTip, CDocuNro, Nro_acreed, CDocuFchEm, CDocuStatu, CDocuAfcTi, "
      "CDocuAfcNr)",
      per, emit);
  InsertBatch lines(
      "INSERT INTO CDOCUL (CDocuTip, CDocuNro, Nro_acreed, CDocuNroLi, CLogFecha, Cod_prod, "
      "CDocuCanti)",
      1 << 30, emit);  // flushed with the documents it references
  // Counts documents in step with docs, which flushes itself on its last row before that
  // document's lines are added. The lines then follow in one INSERT, up to 9 rows per document,
  // whatever per says.
  int docs_in_batch = 0;
  for (int n = 0; n < options.documents; ++n) {
    const std::string type = pickType(rng);
    // Each type has its own count starting at 100001, which keeps type and number unique together.
    // FC and fc count separately.
    const long number = 100000 + ++next_number[type];
    const int supplier = 1000 + 17 * rng.below(suppliers);
    const long day = emissionDay(rng);
    std::string afc_type;
    long afc_number = 0;
    // Matches ORDC and ORDCOM alike. Orders carry no reference themselves, and neither do the
    // documents that draw 45 or more: they get a blank type and number 0.
    if (type.rfind("ORDC", 0) == 0) {
      orders_by_supplier[supplier].push_back(number);
    } else if (const int r = rng.percent(); r < 35) {
      afc_type = "ORDC";
      const auto& known = orders_by_supplier[supplier];
      // The same draw chooses the kind of reference and its target. Below 28 it takes a number
      // already recorded for this supplier, if there is one; from 28 to 34, or with none recorded
      // yet, it makes one up from 9000000 on.
      afc_number = !known.empty() && r < 28
                       ? known[static_cast<std::size_t>(rng.below(static_cast<int>(known.size())))]
                       : 9000000 + rng.below(999999);  // an order that does not exist
    } else if (r < 45) {
      afc_type = "REMITO";
      afc_number = 100000 + rng.below(5000);
    }
    docs.add(quoted(type, 7) + "," + std::to_string(number) + "," + std::to_string(supplier) +
             ",'" + isoFromDays(day) + "'," + std::to_string(status(rng)) + "," +
             quoted(afc_type, 7) + "," + std::to_string(afc_number));
    ++summary.documents;

    const int line_count = 1 + rng.below(9);
    const int step = rng.percent() < 10 ? 10 : 1;
    for (int l = 1; l <= line_count; ++l) {
      // Codes from 999999000000000 on lie above all that productCode returns here, so about one
      // line in ten has no product row.
      const long long code = rng.percent() < 10 ? 999999000000000LL + rng.below(100000)
                                                : productCode(rng.below(products));
      const int whole = 1 + rng.below(500);
      const int thousandths = rng.percent() < 50 ? 0 : rng.below(1000);
      char qty[32];
      // Built from two integers, so no floating-point rounding gets into the text: 7 and 45 give
      // 7.045.
      std::snprintf(qty, sizeof qty, "%d.%03d", whole, thousandths);
      lines.add(quoted(type, 7) + "," + std::to_string(number) + "," + std::to_string(supplier) +
                "," + std::to_string(l * step) + "," + logDate(rng, dialect, day) + "," +
                std::to_string(code) + "," + qty);
      ++summary.lines;
    }
    // Lines go out after the documents they reference.
    if (++docs_in_batch == per) {
      docs.flush();
      lines.flush();
      docs_in_batch = 0;
    }
  }
  // Sends the last, incomplete batch, again documents first.
  docs.flush();
  lines.flush();
  return summary;
}

DemoSummary createDemoDatabase(const std::string& connection, const DemoOptions& options,
                               bool replace) {
  OdbcSession db(connection);
  if (!db.isSqlite() && !db.isPostgres()) {
    throw std::runtime_error("unsupported database system: " + db.dbmsName());
  }
  const Dialect dialect = db.isSqlite() ? Dialect::kSqlite : Dialect::kPostgres;
  // SQLite can't switch to WAL inside a transaction, so this comes before begin().
  if (dialect == Dialect::kSqlite) db.exec("PRAGMA journal_mode=WAL");
  if (!replace) {
    bool exists = true;
    try {
      // Returns no rows: only whether it fails matters, and any OdbcError is taken to mean that
      // CDOCUM is absent. It runs before begin() because in PostgreSQL a failed statement would
      // abort the open transaction.
      db.query("SELECT 1 FROM CDOCUM WHERE 1 = 0");
    } catch (const OdbcError&) {
      exists = false;
    }
    if (exists) throw DemoTablesExist();
  }
  // Both systems can roll back table changes. If a later statement throws, the destructor of db
  // rolls back, and tables dropped for a replacement are there again.
  db.begin();
  if (replace) {
    for (const auto& s : dropStatements()) db.exec(s);
  }
  for (const auto& s : schemaStatements(dialect)) db.exec(s);
  const DemoSummary summary =
      generateRows(options, dialect, [&](const std::string& s) { db.exec(s); });
  db.commit();
  return summary;
}

}  // namespace kex::demo
