// The attachment menu of an item: its files with the icons of their local copies, and what
// choosing one does — open, ask about a newer server file, download, and say so when the
// download fails; names that are not plain names never reach the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/attachments.h"
#include "support/fake_prompts.h"
#include "support/temp_files.h"
#include "text/files.h"
#include "text/messages.h"

namespace mirvo::catalog {
namespace {

namespace fs = std::filesystem;
using testing::FakePrompts;
using tables::FieldDef;
using tables::FieldType;
using tables::Value;

class AttachmentsTest : public ::testing::Test {
 protected:
  // Builds the attachment table with five fields and appends six rows. Five of the rows are for
  // item 100 and one is for item 200.
  void SetUp() override {
    auto& t = tables_.prilohy_data;
    // Turns a name, a type and a size into a FieldDef, so the field list below stays one call.
    const auto field = [](const char* name, FieldType type, int32_t size) {
      FieldDef def;
      def.name = name;
      def.type = type;
      def.size = size;
      return def;
    };
    // The field order here must match the order of the values in Add: EAN, TYP, ObrName, nazev,
    // FILEAGE.
    ASSERT_TRUE(t.AddFields({field("EAN", FieldType::String, 30), field("TYP", FieldType::String, 5),
                             field("ObrName", FieldType::String, 60),
                             field("nazev", FieldType::String, 60),
                             field("FILEAGE", FieldType::Integer, 0)})
                    .ok());
    // Of item 100's five rows, only list.pdf, stary.pdf and novy.pdf should reach the menu, and
    // they keep this row order.
    Add("100", "2", "list.pdf", "Technický list");
    Add("100", "0", "100_2.jpg", "Obrázek 2");     // a picture: not in the menu
    Add("100", "2", "../navod.pdf", "Návod");      // not a plain name: left out
    Add("100", "2", "stary.pdf", "Starý návod");
    Add("100", "2", "novy.pdf", "Nový ceník");
    // A row for another item, so the per-item index is shown to keep items apart; item 300 has no
    // rows at all.
    Add("200", "2", "cizi.pdf", "Jiné zboží");
  }
  // Appends one row whose FILEAGE is always kServerTime. It records that row's index under its EAN
  // in state_.attachment_rows, which keeps the table and the state in step.
  void Add(const char* ean, const char* typ, const char* name, const char* caption) {
    std::vector<Value> values = {std::string(ean), std::string(typ), std::string(name),
                                 std::string(caption), Value{int64_t{kServerTime}}};
    ASSERT_TRUE(tables_.prilohy_data.AppendRecord(values).ok());
    // After the append, the new row is the last one: the first Add gives index 0, the second gives
    // 1, and so on.
    state_.attachment_rows[ean].push_back(tables_.prilohy_data.TotalRowCount() - 1);
  }
  // A local copy whose time is `dos` (a DOS date-time).
  void Local(const char* name, uint32_t dos) {
    const fs::path file = folder_ / name;
    std::ofstream(file) << "obsah";
    fs::file_time_type time;
    ASSERT_TRUE(text::FromDosDateTime(dos, time));
    fs::last_write_time(file, time);
  }

  // 14.12.2026 10:00:00.
  static constexpr uint32_t kServerTime = ((2026u - 1980u) << 25 | 12u << 21 | 14u << 16) |
                                          10u << 11;
  // temp_ is declared before folder_ because members are initialised in declaration order, and
  // folder_ reads temp_'s path.
  mirvo::testing::TempDir temp_{"mirvo-prilohy"};
  fs::path folder_ = temp_.path();
  PriceTables tables_;
  PriceListState state_;
  text::MessageCatalogue messages_;
  FakePrompts prompts_;
};

// The icons cover three cases. list.pdf has no local copy and gets 2. stary.pdf's copy is a day
// older than the server time and gets 1. novy.pdf's copy has the same time and gets 0. `local` is
// the folder joined with the file name even when that file does not exist.
TEST_F(AttachmentsTest, ListsTheItemsFilesWithTheStateOfTheirCopies) {
  Local("stary.pdf", kServerTime - (1u << 16));  // a day older
  Local("novy.pdf", kServerTime);
  const std::vector<AttachedFile> files = AttachedFilesOf(tables_, state_, "100", folder_);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].caption, "Technický list");
  EXPECT_EQ(files[0].icon, 2);
  EXPECT_EQ(files[0].local, folder_ / "list.pdf");
  EXPECT_EQ(files[1].file, "stary.pdf");
  EXPECT_EQ(files[1].icon, 1);
  EXPECT_EQ(files[2].file, "novy.pdf");
  EXPECT_EQ(files[2].icon, 0);
  EXPECT_TRUE(AttachedFilesOf(tables_, state_, "300", folder_).empty());
}

// Each case fixes the icon, the answer to the question (if one is asked) and whether the download
// succeeds. The case then checks the outcome, the order of the actions, the prompts and the error
// text.
TEST_F(AttachmentsTest, ChoosingAFileOpensOrFetchesIt) {
  struct Case {
    int icon;
    std::optional<text::Answer> answer;  // the question about a newer server file
    bool download_works;
    AttachmentOutcome outcome;
    std::vector<std::string> done;  // what the actions were asked to do
    bool error;
  };
  // Icon 0 opens the copy without asking. Icon 2 downloads and then opens; if the download fails,
  // nothing is opened and one error is shown. Icon 1 asks first: Yes downloads and opens, No opens
  // the old copy, Cancel does nothing.
  const Case cases[] = {
      {0, std::nullopt, true, AttachmentOutcome::Opened, {"open"}, false},
      {2, std::nullopt, true, AttachmentOutcome::Downloaded, {"get Prilohy/a.pdf", "open"}, false},
      {2, std::nullopt, false, AttachmentOutcome::Failed, {"get Prilohy/a.pdf"}, true},
      {1, text::Answer::Yes, true, AttachmentOutcome::Downloaded,
       {"get Prilohy/a.pdf", "open"}, false},
      {1, text::Answer::No, true, AttachmentOutcome::Opened, {"open"}, false},
      {1, text::Answer::Cancel, true, AttachmentOutcome::Cancelled, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    // Each case gets its own FakePrompts, so the call counts below do not carry over from the case
    // before.
    FakePrompts prompts;
    if (c.answer) prompts.QueueThreeWayAnswer(*c.answer);
    std::vector<std::string> done;
    AttachmentActions actions;
    // The remote path is "Prilohy/" followed by the file name. The return value chosen by the case
    // decides whether OpenAttachment goes on to open the file.
    actions.download = [&](const std::string& remote, const fs::path& local) {
      EXPECT_EQ(local, folder_ / "a.pdf");
      done.push_back("get " + remote);
      return c.download_works;
    };
    actions.open = [&](const fs::path& local) {
      EXPECT_EQ(local, folder_ / "a.pdf");
      done.push_back("open");
      return true;
    };
    // Built directly rather than read from the table, so only the icon changes from case to case.
    AttachedFile file{"A", "a.pdf", kServerTime, folder_ / "a.pdf", c.icon};
    EXPECT_EQ(OpenAttachment(file, messages_, prompts, actions), c.outcome);
    EXPECT_EQ(done, c.done);
    // The three-way question is asked exactly once when the case gives an answer, and never
    // otherwise.
    EXPECT_EQ(prompts.CallsOf(FakePrompts::Kind::ThreeWayQuestion).size(),
              c.answer ? 1u : 0u);
    const auto errors = prompts.CallsOf(FakePrompts::Kind::Typed);
    ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
    if (c.error) {
      EXPECT_EQ(errors[0].text, "Nastala chyba při stahování souboru \"a.pdf\".");
      EXPECT_EQ(errors[0].type, text::MessageType::Error);
    }
  }
}

// The first call creates "Prilohy" under the program folder and returns its path without any
// message. The second call meets a plain file with that name, returns nothing, and shows the full
// path in its message.
TEST_F(AttachmentsTest, TheFolderIsCreatedOrTheUserIsTold) {
  const config::ProgramFolder program(folder_);
  const auto made = AttachmentFolder(program, messages_, prompts_);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(fs::is_directory(*made));
  EXPECT_EQ(made->filename(), "Prilohy");
  // A file in the folder's place.
  const config::ProgramFolder blocked(folder_ / "blocked");
  // A file named Prilohy in the folder's place makes the directory impossible to create.
  fs::create_directories(folder_ / "blocked");
  std::ofstream(folder_ / "blocked" / "Prilohy") << "x";
  EXPECT_FALSE(AttachmentFolder(blocked, messages_, prompts_).has_value());
  // The successful first call showed nothing, so the one message here comes from the blocked
  // folder.
  ASSERT_EQ(prompts_.Messages().size(), 1u);
  EXPECT_EQ(prompts_.Messages()[0], "Adresar " + (folder_ / "blocked" / "Prilohy").string() +
                                        " neexistuje a nejde vytvořit.");
}

}  // namespace
}  // namespace mirvo::catalog
