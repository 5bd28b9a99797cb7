// Orders coming in through the file area: a customer's client uploads its sealed order file into
// the orders folder as "name.$$$" and renames it to "name.obj" once it is there whole; a batch
// arrives the same way as a pack "name.des" of several order files. When such a file becomes
// visible in the orders folder, the intake opens it with the client's own reader and stores the
// order in OBJEDNAVKA and OBJEDNAVKA_POLOZKY, once per order document (UUID_DOKLAD): the same order
// arriving again, in the same file or in another, changes nothing. The header and the lines are
// written in one transaction, so an order is either there whole or not at all.
//
// What the intake finds never changes the answer of the command that brought the file: a file
// that does not open or parse is left where it is and not stored, and the log line says why.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "securefile/securefile.h"
#include "supplier/database.h"
#include "supplier/file_area.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

// One order as the intake stores it (UTF-8 texts, numbers as SQL text with a decimal point).
struct IntakeOrder {
  std::string id;                  // UUID_DOKLAD, or the file name without its extension
  bool id_from_file_name = false;  // the file named no order document
  std::string customer;            // ID_ODBERATELE
  std::string dealer;              // DEALER: the sales representative who sent it, if any
  std::string address;             // ID_ADRESY
  std::string date;                // "yyyy-mm-dd", or empty
  std::string time;                // "h:mm:ss", or empty
  std::string total;               // CELKEM
  std::string name, firm, city;    // JMENO, NAZEV, MESTO
  std::string note;                // POZNAMKA
  struct Line {
    std::string item;      // ID_ZBOZI
    std::string quantity;  // KS
    std::string price;     // CENA
  };
  std::vector<Line> lines;
};

// Reads one sealed order file into what the intake stores; an error (in English, for the log)
// when it does not open, does not parse, is an offer or names an order it cannot store.
Result<IntakeOrder> ReadIntakeOrder(const securefile::SecureFiles& files, const fs::path& file,
                                    std::string_view file_name);

class OrderIntake {
 public:
  // `folder`: the orders folder of the area; `staging`: where batch packs are unpacked (made
  // when needed, emptied after each pack).
  OrderIntake(FileArea& area, Database* database, std::string_view folder, std::string passphrase,
              fs::path staging);

  // Whether a remote name is a file directly in the orders folder.
  bool InFolder(std::string_view remote_name) const;
  // Whether a file that became visible under this name is one the intake takes: "*.obj" or
  // "*.des" directly in the orders folder.
  bool Takes(std::string_view remote_name) const;

  // Takes the file now visible under the remote name; the text for the log line. An account
  // bound to one customer (`bound_customer` not empty) brings orders of that customer only.
  std::string Take(std::string_view remote_name, const std::string& bound_customer = {});

 private:
  std::string TakeOrderFile(const fs::path& file, std::string_view file_name,
                            const std::string& bound_customer);
  std::string TakePack(const fs::path& file, std::string_view file_name,
                       const std::string& bound_customer);
  // Stores the order unless its document is there already; the text for the log line.
  std::string Store(const IntakeOrder& order, std::string_view file_name);
  Result<bool> Exists(const std::string& id);

  FileArea& area_;
  Database* database_;
  std::vector<std::string> folder_;  // lower-case components
  securefile::SecureFiles files_;
  fs::path staging_;
};

}  // namespace mirvo::supplier
