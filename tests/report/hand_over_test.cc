// What the "MSE" report leaves in the temporary folder: the workbooks the
// application opened, in the user's one report folder, and nothing of the
// builds (their folders and part files), also of a build that was killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base/config.h"
#include "report/report_fixture.h"
#include "report/spreadsheet_app.h"
#include "runtime/failure_report.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

namespace fs = std::filesystem;
using kex::test::callProcedure;

class ReportFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<ui::ScriptedUi>();
    screen_ = owned.get();
    previous_ = ui::install(std::move(owned));
    setWorkbookOpener({[] { return true; },
                       [this](const fs::path& p) {
                         opened_.push_back(p);
                         return true;
                       }});
    test::declareSales(test::threeRows());
  }
  void TearDown() override {
    setWorkbookOpener({});
    callProcedure("xuse");
    ui::install(std::move(previous_));
  }
  // Every entry under the temporary folder, folders and files.
  std::vector<fs::path> leftInTmp() const {
    std::vector<fs::path> all;
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path())) all.push_back(e.path());
    return all;
  }
  fs::path reports() const { return tmp_ / ("kex-informes-" + std::to_string(::geteuid())); }

  kex::test::TempDir tmp_;
  const kex::test::EnvSetTo tmpdir_{"TMPDIR", tmp_.path().string()};
  ui::ScriptedUi* screen_ = nullptr;
  std::unique_ptr<ui::Ui> previous_;
  std::vector<fs::path> opened_;
};

TEST_F(ReportFolders, ThreeReportsLeaveOneFolderWithTheirWorkbooksOnly) {
  for (int i = 0; i < 3; ++i) callProcedure("xexport", {"Reporte", "MSE"});
  ASSERT_EQ(opened_.size(), 3u);
  const std::vector<fs::path> want = {reports() / "Libro1.xlsx", reports() / "Libro2.xlsx",
                                      reports() / "Libro3.xlsx"};
  EXPECT_EQ(opened_, want);
  for (const fs::path& book : opened_) EXPECT_EQ(kex::test::readFile(book).substr(0, 2), "PK");
  std::vector<fs::path> left = leftInTmp();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{reports(), want[0], want[1], want[2]}));
  struct stat st {};
  ASSERT_EQ(::stat(reports().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(screen_->messages().empty());
}

TEST_F(ReportFolders, AWorkbookOlderThanADayIsRemovedByTheNextReport) {
  callProcedure("xexport", {"Reporte", "MSE"});
  callProcedure("xexport", {"Reporte", "MSE"});
  ASSERT_EQ(opened_.size(), 2u);
  std::ofstream(opened_[0]) << "visto ayer";
  fs::last_write_time(opened_[0], fs::last_write_time(opened_[0]) - std::chrono::hours(25));
  callProcedure("xexport", {"Reporte", "MSE"});
  ASSERT_EQ(opened_.size(), 3u);
  EXPECT_EQ(opened_[2], opened_[0]) << "its name is free again";
  EXPECT_EQ(kex::test::readFile(opened_[2]).substr(0, 2), "PK") << "a new workbook";
  EXPECT_EQ(kex::test::readFile(opened_[1]).substr(0, 2), "PK") << "a younger one stays";
}

// A child process, killed and reaped once: by now(), or at the latest when
// this ends.
struct KilledAtEnd {
  pid_t pid;
  bool reaped = false;
  bool now() {
    if (!reaped) reaped = ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, nullptr, 0) == pid;
    return reaped;
  }
  ~KilledAtEnd() { now(); }
};

// A build killed half-way: its folder and part files, held while the build
// lived, are removed by the next report; a build still running is left
// alone.
TEST_F(ReportFolders, TheNextReportRemovesWhatAKilledBuildLeft) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t build = ::fork();
  ASSERT_GE(build, 0);
  if (build == 0) {  // a build that writes a part file and then hangs
    Result<WorkbookDraft> draft = newWorkbookDraft();
    if (draft) std::ofstream(draft->file().parent_path() / "sheet1.1.xml") << "<row/>";
    const char done = draft ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  KilledAtEnd killed{build};  // whatever the test's outcome
  ::close(ready[1]);
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(done, 'y');
  // And files as a killed build of the former layout left them, never held.
  const fs::path old_build = tmp_ / "kex-report-Ab12Cd";
  fs::create_directory(old_build);
  std::ofstream(old_build / "sheet1.1.xml") << "<row/>";
  std::ofstream(old_build / "Libro1.xlsx.part") << "PK";
  const auto buildFolders = [&] {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp_.path())) {
      if (e.path().filename().string().rfind("kex-report-", 0) == 0) found.push_back(e.path());
    }
    return found;
  };
  ASSERT_EQ(buildFolders().size(), 2u);

  callProcedure("xexport", {"Reporte", "MSE"});
  const std::vector<fs::path> running = buildFolders();
  ASSERT_EQ(running.size(), 1u) << "the running build's folder stays";
  EXPECT_TRUE(fs::exists(running[0] / "sheet1.1.xml"));

  ASSERT_TRUE(killed.now());
  callProcedure("xexport", {"Reporte", "MSE"});
  EXPECT_TRUE(buildFolders().empty());
  EXPECT_EQ(opened_.size(), 2u);
}

// The user's folder has a fixed name in a folder all users share: one made
// by someone else, or open to others, is not used.
TEST_F(ReportFolders, AReportFolderOpenToOthersIsRefusedWithTheReason) {
  fs::create_directory(reports());
  fs::permissions(reports(), fs::perms::all);
  forgetLastFailure();
  callProcedure("xexport", {"Reporte", "MSE"});
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(screen_->messages().size(), 1u);
  EXPECT_NE(lastFailure().find(reports().string()), std::string::npos) << lastFailure();
  EXPECT_NE(lastFailure().find("otros usuarios"), std::string::npos) << lastFailure();
  EXPECT_TRUE(fs::is_empty(reports()));
  EXPECT_EQ(leftInTmp(), std::vector<fs::path>{reports()}) << "the build's folder is gone too";
}

}  // namespace
}  // namespace kex::report
