// The single file download: the local file is replaced only by a whole file, and a failure says
// which remote file it was.
#include <gtest/gtest.h>

#include "update/file_download.h"
#include "update_fixture.h"

namespace mirvo::update::testing {
namespace {

class FileDownloadTest : public UpdateFixture {};

TEST_F(FileDownloadTest, ReplacesTheLocalFileOnlyWhenWhole) {
  WriteFile(dir / "letak.pdf", "old");
  struct Case {
    const char* name;
    FakeReply reply;
    bool ok;
    std::string local;
  };
  const Case cases[] = {
      {"whole", File("new leaflet"), true, "new leaflet"},
      {"missing on the server", FakeReply::Answer({"status=1"}), false, "new leaflet"},
      {"cut short", FakeReply::ShortBody({"status=0", "size=50"}, std::string(50, 'x'), 10), false,
       "new leaflet"},
  };
  for (const Case& c : cases) {
    prompts.clear();
    server->AnswerAlways(c.reply);
    EXPECT_EQ(DownloadOneFile(*channel, messages, prompts, "/letaky/akce.pdf", dir / "letak.pdf"),
              c.ok)
        << c.name;
    EXPECT_EQ(ReadFile(dir / "letak.pdf"), c.local) << c.name;
    const std::vector<std::string> expected =
        c.ok ? std::vector<std::string>{}
             : std::vector<std::string>{"Nastala chyba při stahování souboru /letaky/akce.pdf."};
    EXPECT_EQ(prompts.Messages(), expected) << c.name;
  }
}

}  // namespace
}  // namespace mirvo::update::testing
