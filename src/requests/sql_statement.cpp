/*
 * Builds one-statement SQL requests and uploads them without waiting for an answer, and sends
 * usage-log inserts the same way. SendSqlStatement writes the request lines sealed into `Tmp`,
 * uploads them under a random name with ".sql" and then deletes the local file. LogUsage sends
 * only when the supplier's KlientFlag for the action's switch holds; it fills the insert and
 * passes it to SendSqlStatement.
 */
#include "requests/sql_statement.h"

#include <system_error>
#include <vector>

#include "config/values.h"
#include "requests/request_name.h"
#include "text/sql_text.h"

namespace mirvo::requests {

bool SendSqlStatement(const RequestParts& parts, std::string_view statement) {
  // The lines are saved as list text, so a line break would split the "SQL1=" line into lines of
  // its own.
  if (statement.find_first_of("\r\n") != std::string_view::npos) return false;
  auto tmp = parts.folder.Resolve("Tmp");
  if (!tmp) return false;
  std::error_code ec;
  fs::create_directories(*tmp, ec);
  if (ec) return false;
  // Nothing has been written yet, so an empty name can return at once.
  const std::string name = RandomRequestName();
  if (name.empty()) return false;
  const std::vector<std::string> lines = {std::string(kRequestMark),
                                          std::string(kStoreAsTables),
                                          "HlavniSoubor=" + name + ".des",
                                          "PocetSQL=1",
                                          "Soubor1=" + std::string(kDeveloperQueryFile),
                                          "SQL1=" + std::string(statement)};
  const fs::path local = *tmp / kLocalRequestFile;
  bool sent = false;
  if (parts.files.SaveListToSecureFile(lines, local)) {
    sent = parts.channel.UploadFile(
        local, "/" + parts.supplier.Value("FTP", "KeyRDir") + "/" + name + ".sql");
  }
  // Runs whether saving or uploading failed; a removal error is ignored, so the result reflects
  // only the upload.
  fs::remove(local, ec);
  return sent;
}

std::string_view UsageLogSwitch(UsageAction action) {
  switch (action) {
    case UsageAction::PriceList:
      return "LogCeniku";
    case UsageAction::Statistics:
      return "LogStatistik";
    case UsageAction::Pictures:
      return "LogObrazku";
    case UsageAction::Upgrade:
      return "LogUpgradu";
    case UsageAction::Points:
      return "LogBodu";
  }
  // A value outside the enum returns an empty view.
  return {};
}

Result<std::string> UsageLogStatement(std::string_view customer_id, UsageAction action,
                                      double version) {
  // `Akce` is the enum's underlying number, e.g. Upgrade goes in as 5.
  return text::FillSql("insert into log (ID_Zakaznika, Akce, Verze) values ('%s', %d, '%s')",
                       {customer_id, static_cast<int>(action), config::FormatVersion(version)});
}

bool LogUsage(const RequestParts& parts, std::string_view customer_id, double version,
              UsageAction action) {
  if (!parts.supplier.KlientFlag(UsageLogSwitch(action))) return false;
  auto statement = UsageLogStatement(customer_id, action, version);
  // A failed FillSql returns false without sending anything.
  return statement && SendSqlStatement(parts, *statement);
}

}  // namespace mirvo::requests
