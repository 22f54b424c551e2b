// The readers of the clock at instants that a fake clock sets, in named
// time zones: the day turns at local midnight, whatever the UTC date.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "mail/mail_message.h"
#include "platform/process.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "table/dbf_file.h"
#include "texts/date_functions.h"

namespace kex::platform {
namespace {

using test::FakeClock;
using test::TimeZone;
using test::utcInstant;

// The ISO text carries the zone's standard offset (Madrid's +01:00 in
// summer too); the mail's Date header the offset in force.
TEST(Clock, EveryReaderSeesTheLocalDateAndTime) {
  const struct {
    const char* tz;
    std::chrono::system_clock::time_point at;
    Date today;
    const char* iso;
    const char* mail;
  } cases[] = {
      {"America/Montevideo", utcInstant(2024, 3, 1, 2, 59, 59), Date::fromCivil(2024, 2, 29),
       "2024-02-29T23:59:59-03:00", "Thu, 29 Feb 2024 23:59:59 -0300"},
      {"America/Montevideo", utcInstant(2024, 3, 1, 3, 0, 0), Date::fromCivil(2024, 3, 1),
       "2024-03-01T00:00:00-03:00", "Fri, 01 Mar 2024 00:00:00 -0300"},
      {"Europe/Madrid", utcInstant(2025, 6, 30, 22, 0, 0), Date::fromCivil(2025, 7, 1),
       "2025-07-01T00:00:00+01:00", "Tue, 01 Jul 2025 00:00:00 +0200"},
      {"UTC", utcInstant(1999, 12, 31, 23, 59, 59), Date::fromCivil(1999, 12, 31),
       "1999-12-31T23:59:59+00:00", "Fri, 31 Dec 1999 23:59:59 +0000"},
  };
  for (const auto& c : cases) {
    const TimeZone zone(c.tz);
    const FakeClock clock(c.at);
    EXPECT_EQ(today(), c.today) << c.iso;
    EXPECT_EQ(localNow().iso(), std::string(c.iso).substr(0, 19));
    EXPECT_EQ(isoDateString(), c.iso);
    EXPECT_EQ(util::mailDate(), c.mail);
  }
}

// A table's header keeps the local date of its last write (dBASE III: bytes
// 1 to 3, the year since 1900, month and day): created a second before
// midnight, written again at midnight.
TEST(Clock, ATableKeepsTheLocalDateOfItsLastWrite) {
  const TimeZone zone("America/Montevideo");
  FakeClock clock(utcInstant(2024, 3, 1, 2, 59, 59));
  test::TempDir dir;
  const auto path = dir / "fechas.dbf";
  const auto stamped = [&] {
    const std::string f = test::readFile(path);
    return Date::fromCivil(static_cast<unsigned char>(f[1]) + 1900, f[2], f[3]);
  };
  table::DbfFile t = table::DbfFile::create(path, {{"codigo", 'N', 5, 0}});
  EXPECT_EQ(stamped(), Date::fromCivil(2024, 2, 29));
  clock.advance(std::chrono::seconds(1));
  t.append({Value(1)});
  EXPECT_EQ(stamped(), Date::fromCivil(2024, 3, 1));
}

// A set clock holds the date, not the timeouts: a program that outlives its
// timeout is ended at it, also while the set clock stands still.
TEST(Clock, ATimeoutFallsUnderASetClock) {
  const FakeClock clock(utcInstant(2024, 3, 1));
  ProgramStart start({"sleep", "30"});
  start.streams = Streams::kNull;
  start.timeout = std::chrono::milliseconds(10);
  EXPECT_EQ(runProgram(start).outcome, ProgramResult::Outcome::kTimedOut);
}

}  // namespace
}  // namespace kex::platform
