/*
 * Checks how a value becomes text for the user and where that text goes: the status line, an open
 * message window or a final message box. Failures take the same road to the status line, and their
 * reason is also kept for xLastError. The scripted adapter records what would be shown, and the
 * tests read those records in order. The last failure outlives a test, so the one that expects it
 * empty clears it first.
 */
#include "runtime/status_line.h"

#include "base/latin1.h"
#include "runtime/failure_report.h"
#include "runtime/final_message.h"
#include "scripted_fixture.h"
#include "support/procedure_call.h"

namespace kex {
namespace {

using test::ScriptedUiTest;

// Numbers are set to the right in 10 columns with two decimals: 5 gets six blanks in front,
// 1234567.891 fits exactly, and a longer number widens the text. Minus zero loses its sign. Text
// loses its trailing blanks but keeps the leading ones.
TEST(StatusText, TurnsEachKindIntoItsText) {
  struct Case {
    Value value;
    std::string text;
  } cases[] = {
      {Value(5), "      5.00"},
      {Value(-1234.567), "  -1234.57"},
      {Value(0.005), "      0.01"},
      {Value(-0.0), "      0.00"},
      {Value(1234567.891), "1234567.89"},
      {Value(123456789012.5), "123456789012.50"},  // wider than 10: no digit is lost
      {Value("Malos: 3   "), "Malos: 3"},
      {Value("  leading kept"), "  leading kept"},
      {Value("   "), ""},
      {Value(Date::fromCivil(2025, 7, 1)), "01/07/25"},
      {Value(Date::fromCivil(1999, 12, 31)), "31/12/99"},
      {Value(Date()), "  /  /"},
      {Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 5, 9)), "01/07/25 14:05:09"},
      {Value(true), ".T."},
      {Value(false), ".F."},
      {Value::null(), ".NULL."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statusText(c.value), c.text) << "kind " << c.value.kind();
  }
}

// This test has no fixture to restore the shared environment, so it does so itself at the end;
// EXPECT carries on after a mismatch, so the reset is still reached.
TEST(StatusText, FollowsTheEnvironmentsDecimalPointAndClock) {
  environment().decimal_point = ',';
  environment().hours24 = false;
  EXPECT_EQ(statusText(Value(5)), "      5,00");
  EXPECT_EQ(statusText(Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 5, 9))),
            "01/07/25 02:05:09 PM");
  environment() = Environment{};
}

class StatusLine : public ScriptedUiTest {};

TEST_F(StatusLine, ShowsOnTheStatusLineOrInTheOpenMessageWindow) {
  showStatus(Value(5));
  EXPECT_EQ(msgnw(Value("Documento 17  ")), Value(0));
  ASSERT_EQ(ui().statuses().size(), 2u);
  EXPECT_EQ(ui().statuses()[0], "      5.00");
  EXPECT_EQ(ui().statuses()[1], "Documento 17");

  // While a message window is open, showStatus writes there with a blank in front, and the status
  // line keeps its two earlier texts.
  ui().openMessageWindow("Archivo en uso");
  showStatus(Value("Esperando"));
  ASSERT_EQ(ui().messageWindowTexts().size(), 2u);
  EXPECT_EQ(ui().messageWindowTexts()[1], " Esperando");
  EXPECT_EQ(ui().statuses().size(), 2u);
}

// Unlike statusText, a final message keeps the blank after "Malos: "; numbers and dates look the
// same in both.
TEST_F(StatusLine, FinalMessageKeepsTrailingBlanksAndUsesTheActiveCaption) {
  ui().setCaption("Korvane");
  finalMessage(Value("Malos: "));
  finalMessage(Value(3));
  finalMessage(Value(Date::fromCivil(2025, 7, 1)));
  ASSERT_EQ(ui().messages().size(), 3u);
  const ui::MessageBox& box = ui().messages()[0].box;
  EXPECT_EQ(box.text, "Malos: ");
  EXPECT_EQ(box.title, "Korvane");
  EXPECT_EQ(box.icon, ui::Icon::kExclamation);
  EXPECT_EQ(box.buttons, ui::Buttons::kOk);
  EXPECT_EQ(ui().messages()[1].box.text, "      3.00");
  EXPECT_EQ(ui().messages()[2].box.text, "01/07/25");
}

TEST_F(StatusLine, AFailureGoesOnTheStatusLineAndStaysTheLastErrorUntilTheNext) {
  forgetLastFailure();
  EXPECT_EQ(test::callProcedure("xLastError"), Value(""));
  reportFailure(Status());  // a success reports nothing
  EXPECT_TRUE(ui().statuses().empty());

  reportFailure(Status(FailureKind::kTimeout, "Sin respuesta de smtp.example.uy en 5 segundos"));
  // An ordinary status text replaces what the user sees but not the last error.
  showStatus(Value("Documento 18"));
  ASSERT_EQ(ui().statuses().size(), 2u);
  EXPECT_EQ(ui().statuses()[0], "Sin respuesta de smtp.example.uy en 5 segundos");
  for (int read = 0; read < 2; ++read) {  // reading changes nothing
    EXPECT_EQ(test::callProcedure("xLastError"),
              Value("Sin respuesta de smtp.example.uy en 5 segundos"));
  }
  // A failure without a reason gets a stock text, so xLastError cannot go on showing the timeout.
  reportFailure(Status(FailureKind::kIo, ""));  // no words: still not the earlier one
  EXPECT_EQ(lastFailure(), "fallo sin motivo indicado");
  keepLastError("Impresora 'caja' detenida");
  // Three texts: the timeout, "Documento 18" and the failure without words. keepLastError changes
  // the last error without showing anything.
  EXPECT_EQ(ui().statuses().size(), 3u);
  EXPECT_EQ(lastFailure(), "Impresora 'caja' detenida");
}

TEST(Status, CarriesItsKindAndReasonWithItsContext) {
  const Status fine;
  EXPECT_TRUE(fine.ok());
  // Context is put in front of a failure's reason only; a success stays without one. The kind
  // passes through unchanged.
  EXPECT_EQ(fine.within("Envio").reason(), "");
  const Status refused =
      Status(FailureKind::kRefused, "535 credenciales invalidas").within("Correo");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.kind(), FailureKind::kRefused);
  EXPECT_EQ(refused.reason(), "Correo: 535 credenciales invalidas");

  const Result<int> count = 3;
  const Result<int> none(FailureKind::kNotFound, "No existe el archivo 'a.txt'");
  EXPECT_TRUE(count.ok());
  EXPECT_EQ(*count, 3);
  EXPECT_TRUE(count.status().ok());
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.status().kind(), FailureKind::kNotFound);
  EXPECT_EQ(none.reason(), "No existe el archivo 'a.txt'");
  // A Result built from a success has no value to give, so it turns into a failure with the stock
  // reason; otherwise ok() would invite reading a value that is not there.
  const Result<int> misused{Status()};  // a success where a failure belongs
  EXPECT_FALSE(misused.ok());
  EXPECT_EQ(misused.reason(), "fallo sin motivo indicado");
}

}  // namespace
}  // namespace kex
