// Request files: a client that needs data from the back office (customer lists, statistics,
// points) or records something there (notes, usage log entries) puts a sealed list of statements
// into the request folder and polls the answers folder for the answer. When an upload or a rename
// makes a "*.drq" or "*.sql" visible directly in the request folder, the processor answers it at
// once:
//   *.drq  every statement is a reading one; the answer is a pack of table files, one per
//          statement, named by the request's HlavniSoubor;
//   *.sql  every statement is a writing one, all run in one transaction; the answer is a sealed
//          list of messages under the same kind of name. The transaction records the request's
//          answer name, so that a request arriving again (an upload repeated after its answer was
//          lost) is not run twice.
// Only the statement shapes that dbselect and dbupdate run are run here, matched and bound the
// same way and under the same account rules. A request that cannot be carried out whole is
// answered with a list of messages saying why (for a *.drq too: the client then stops waiting and
// reports that the data could not be read), and nothing of it is run or written. The request file
// is removed once it is answered; answers nobody fetched are removed when they expire.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "securefile/securefile.h"
#include "supplier/access_rules.h"
#include "supplier/database.h"
#include "supplier/file_area.h"
#include "supplier/request_file.h"
#include "supplier/statements.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

class RequestProcessor {
 public:
  struct Settings {
    std::string folder = "pozadavky";    // the request folder of the area
    std::string answers = "odpovedi";    // the answers folder of the area
    std::string passphrase;              // requests and answers are sealed with it
    int64_t answer_ttl_seconds = 86400;  // 0: answers never expire
  };
  // `statements` and `access` are the ones the database commands use; they must outlive this.
  RequestProcessor(FileArea& area, Database* database, const StatementList& statements,
                   const AccessPolicy& access, Settings settings);

  // At start: makes the record of the requests run (POZADAVKY) in a database made before the
  // server kept one.
  Status PrepareDatabase();

  // Whether a file that became visible under this remote name is a request to answer: "*.drq" or
  // "*.sql" directly in the request folder.
  bool Takes(std::string_view remote_name) const;

  // Answers the request now visible under the remote name, brought by `user`, and removes it;
  // the text for the log line.
  std::string Process(std::string_view remote_name, std::string_view user);

  // Removes the answers older than the time-to-live; how many.
  size_t RemoveExpiredAnswers();

  // At start: requests that a stopped server left unanswered (it stopped within the command that
  // brought them). Who brought them is not known any more, so they are not run: each is answered
  // with a request to send it again, so that its client stops waiting, and removed. How many.
  size_t AnswerLeftovers();

 private:
  struct Outcome {
    std::string answer;  // the answer file's bytes
    std::string log;
  };
  Outcome Answer(const fs::path& file, bool tables, std::string_view user,
                 std::string& answer_name);
  Outcome TablesAnswer(const SqlRequest& request, std::string_view user);
  Outcome MessagesAnswer(const SqlRequest& request, std::string_view user);
  Outcome Messages(const std::vector<std::string>& lines, std::string log);
  // The statement `i` (from 0) matched and allowed for `user`; on refusal `refusal` gets the
  // Czech text for the client and `log` why.
  std::optional<MatchedStatement> Allowed(const SqlRequest& request, size_t i, bool tables,
                                          std::string_view user, std::string& refusal,
                                          std::string& log) const;
  std::string WriteAnswer(const std::string& answer_name, const std::string& bytes);
  // Whether the *.sql answered under this name was run before (and committed).
  Result<bool> RunBefore(const std::string& answer_name);

  FileArea& area_;
  Database* database_;
  const StatementList& statements_;
  const AccessPolicy& access_;
  Settings settings_;
  std::vector<std::string> folder_;  // lower-case components of the request folder
  securefile::SecureFiles files_;
};

}  // namespace mirvo::supplier
