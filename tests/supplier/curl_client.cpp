// The libcurl client of the server's end-to-end tests.
#include "supplier/curl_client.h"

#include "supplier/raw_client.h"

#include "text/ascii.h"
#include "text/cp1250.h"

namespace mirvo::supplier::testing {
namespace {

// libcurl write callback: appends each chunk of the answer body to the std::string given as
// WRITEDATA; returning size * n tells libcurl every byte was taken, and anything less would abort
// the transfer.
size_t CollectBody(char* p, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(p, size * n);
  return size * n;
}

// Called once per header line, including the status line and the closing blank line; those have no
// colon and are skipped.
size_t CollectHeader(char* p, size_t size, size_t n, void* user) {
  std::string line(p, size * n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    // The name is what comes before the first colon, compared ignoring case, so colons inside the
    // value stay in it.
    if (text::EqualsIgnoringAsciiCase(std::string_view(line).substr(0, colon), "x-mirvo")) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      // Values arrive as Windows-1250 bytes and are kept as UTF-8, in the order the server sent
      // them.
      static_cast<Reply*>(user)->values.push_back(text::Cp1250ToUtf8(value));
    }
  }
  return size * n;
}

}  // namespace

std::optional<std::string> Reply::Value(std::string_view name) const {
  return mirvo::testing::AnswerValue(values, name);
}

int Reply::Status() const {
  auto s = Value("status");
  // std::stoi throws on a status value that does not start with a number.
  return s ? std::stoi(*s) : -1;
}

Reply Post(const mirvo::testing::SupplierServer& server,
           const std::vector<std::string>& header_lines, const std::string& body) {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const std::string& h : header_lines)
    headers = curl_slist_append(headers, text::Utf8ToCp1250(h).c_str());
  headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
  // An empty "Expect:" keeps libcurl from sending "Expect: 100-continue", so the body follows the
  // headers at once.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, server.base_url().c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file().c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps only the pointer: `body` must live until curl_easy_perform returns. The explicit
  // size lets an empty or binary body pass.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  reply.curl = curl_easy_perform(curl);
  // http stays 0 when no answer arrived; reply.curl then tells why.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.http);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

std::vector<std::string> AsHeaders(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // For example "par1=/a.txt" becomes "x-mirvo: par1=/a.txt".
  for (const std::string& l : lines) out.push_back("x-mirvo: " + l);
  return out;
}

}  // namespace mirvo::supplier::testing
