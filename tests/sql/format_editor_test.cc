// xEditFmt and selitem: placeholders, and the editor fed from the direct
// SQL connection or from a local table file.
#include "sql/format_editor.h"

#include <gtest/gtest.h>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "database/db_fixture.h"
#include "sql/direct_sql.h"
#include "support/procedure_call.h"
#include "worktable/work_session.h"

namespace kex::sql {
namespace {

using kex::test::callProcedure;
using namespace kex::literals;

// The width counts the brackets, so the code gets width - 2 characters: ABC at 10 is padded to 8,
// and ABCDEF at 5 is cut to ABC. S or s gives square brackets, the other answers here give round
// ones.
TEST(PlaceholderTest, PadsTheCodeToTheFieldWidth) {
  const struct {
    Value code;
    double width;
    int answer;
    std::string placeholder;
  } cases[] = {
      {Value("ABC"), 10, 'B', "(ABC     )"}, {Value(7.0), 3, 'S', "[7]"},
      {Value("7  "), 3, 's', "[7]"},         {Value("AB"), 4, 'S', "[AB]"},
      {Value("ABCDEF"), 5, 'x', "(ABC)"},    {Value(12.0), 6, 'S', "[12  ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.placeholder);
    EXPECT_EQ(placeholder(c.code, c.width, c.answer), c.placeholder);
  }
}

class FormatEditorTest : public kex::test::DataStoreTest {
 protected:
  void SetUp() override {
    DataStoreTest::SetUp();
    if (skipped()) return;
    DirectSql::global().reset();
    worktable::WorkSession::global().use();
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
    setupSql(
        "CREATE TABLE items (codigo VARCHAR(8), nombre VARCHAR(20), fila INTEGER, ancho "
        "INTEGER)");
    // The rows are inserted out of code order: sorted by codigo they are FEC, NOM, T, and the
    // picks in the F4 test count in that order.
    setupSql(
        "INSERT INTO items VALUES ('NOM', 'Nombre', 1, 12), ('FEC', 'Fecha', 2, 10), "
        "('T', 'Tipo', 3, 3)");
    // Only the source is configured here; each test opens the connection itself with xconnect.
    Config::global().set("SqlDataSource", connectionString());
  }
  void TearDown() override {
    DirectSql::global().reset();
    worktable::WorkSession::global().use();
    if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_);
    DataStoreTest::TearDown();
  }
  kex::test::TempDir files_;
  std::filesystem::path saved_cwd_;
};

TEST_F(FormatEditorTest, F4TypesThePlaceholderOfTheItemPicked) {
  ASSERT_GT(xconnect(), 0);
  // The answers are queued before the call in the order they will be used, a row and then a key
  // for each F4. The third F4 needs no key, because Esc on the list ends it before the question;
  // hence two key prompts.
  ui().pressF4InEditor(3);
  ui().pickRowAnswer(0);  // FEC, the first by codigo
  ui().pressKey('B');
  ui().pickRowAnswer(2);  // T, width 3
  ui().pressKey('S');
  ui().pickRowAnswer(std::nullopt);  // Esc: nothing typed
  EXPECT_EQ(callProcedure("xEditFmt", {Value(" factura "), Value("items")}), Value(true));
  ASSERT_EQ(ui().edits().size(), 1u);
  EXPECT_EQ(ui().edits()[0].path, "factura.fmt");  // trimmed, in the working folder
  EXPECT_EQ(ui().typedInEditor(), (std::vector<std::string>{"(FEC     )", "[T]"}));
  ASSERT_EQ(ui().keyPrompts().size(), 2u);
  EXPECT_EQ(ui().keyPrompts()[0], std::string("Siempre o sólo papel Blanco (S|B) -> "_l1));
  ASSERT_FALSE(ui().browses().empty());
  EXPECT_EQ(ui().browses()[0].table.row_count, 3u);
  EXPECT_EQ(ui().browses()[0].table.headings[0], "codigo");
}

TEST_F(FormatEditorTest, AFailedFetchSaysSoAndOpensNoEditor) {
  ASSERT_GT(xconnect(), 0);
  // A well-formed name with no table behind it gives a message and false; a text that is no
  // identifier throws instead, as the last check shows.
  EXPECT_EQ(callProcedure("xEditFmt", {Value("factura"), Value("no_such_items")}), Value(false));
  EXPECT_TRUE(ui().edits().empty());
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, std::string("No se pudo traer la información"_l1));
  EXPECT_EQ(ui().messages()[0].box.title, "xEditFmt");
  EXPECT_EQ(ui().messages()[0].box.icon, ui::Icon::kStop);
  EXPECT_THROW(xEditFmt("factura", "items; drop table items"), kex::Error);
}

TEST_F(FormatEditorTest, WithLocalTablesTheItemsComeFromTheTableFile) {
  ASSERT_GT(xconnect(), 0);
  // The one-row result becomes the work table, and xexport writes it as campos.dbf. The query
  // needs the connection, so reset comes afterwards; from then on xEditFmt reads the file.
  ASSERT_EQ(execSQL("select codigo, nombre, fila, ancho from items where codigo = 'NOM'"), 1);
  callProcedure("xexport", {Value("campos.dbf"), Value("DBF")});
  DirectSql::global().reset();
  ASSERT_TRUE(isdbf());
  ui().pressF4InEditor(1);
  ui().pickRowAnswer(0);
  ui().pressKey('s');
  EXPECT_TRUE(xEditFmt("recibo", "campos"));
  // ancho is 12, so NOM is padded to 10 characters between the brackets; a small s counts as S.
  EXPECT_EQ(ui().typedInEditor(), (std::vector<std::string>{"[NOM       ]"}));
}

}  // namespace
}  // namespace kex::sql
