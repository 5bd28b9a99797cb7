// What the request channel asks of the layers above it: the connection-error dialog
// `TErrConnectMessF`, the proxy-account dialog `TProxyF`, and the writers of its two logs. The
// Qt layer and the application implement these; tests give scripted fakes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvo::channel {

// `TErrConnectMessF` ("Chyba při komunikaci"), shown when a download got no answer.
class ConnectionErrorPrompt {
 public:
  virtual ~ConnectionErrorPrompt() = default;
  // Shows the dialog with the normalised server address; true when the user chose "&Opakovat".
  virtual bool AskRetry(const std::string& server_url) = 0;
};

// `TProxyF`: the proxy account asked for when the proxy refused the stored one.
struct ProxyAccount {
  std::string user;
  std::string password;
  bool remember = false;  // "Zapamatovat heslo"
};

class ProxyPrompt {
 public:
  virtual ~ProxyPrompt() = default;
  // `UserE` and `PassE` start with the current values; nullopt when cancelled.
  virtual std::optional<ProxyAccount> AskProxyAccount(std::string_view user,
                                                      std::string_view password) = 0;
};

// The channel's logs. The channel calls these only in development mode or with `VypisHttpsLog`,
// and every line it hands over has its secrets masked already.
class ChannelLog {
 public:
  virtual ~ChannelLog() = default;
  // The request log of one request, each line "dd.mm. hh:nn:ss text", to the program log.
  virtual void WriteRequestLog(std::vector<std::string>& lines) = 0;
  // The command log ("Mirvo_https.log"): a one-line text (the address) as a note, a list as a
  // block.
  virtual void LogCommandText(std::string_view text) = 0;
  virtual void LogCommandList(std::vector<std::string>& lines) = 0;
  // A development-mode note in the program log.
  virtual void LogDiagnosticNote(std::string_view text) = 0;
};

}  // namespace mirvo::channel
