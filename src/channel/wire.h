// The request protocol's pure parts: the "x-mirvo" header lines of a request (sealed over plain
// http), reading the answer values back from the response headers, the rules that decide whether
// an answer counts, the select answer's body, the masking of secrets in logged lines and the DOS
// date-time of the `date` values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "securefile/securefile.h"
#include "text/result.h"

namespace mirvo::channel {

namespace fs = std::filesystem;

// An ordered list of "name=value" lines: the parameters of a request, the values of an answer.
using Lines = std::vector<std::string>;

inline constexpr std::string_view kHeaderName = "x-mirvo";

// A parameter value travels on one header line, so a CR, LF or NUL inside it could start a new
// header (or cut the line short) and smuggle parameters past the caller. Such a list is refused
// whole rather than repaired: a silently changed value (an SQL text, a file name) is worse than a
// clear error. Callers that need a line break in a value encode it first (HTTPSUpdate does).
Status CheckParameterLines(const Lines& params);

// The values of the "x-mirvo" request headers, in list order, as bytes on the wire: over https
// each line in Windows-1250; over plain http one line, `SealText` of all lines each ended by CR LF.
// Fails as CheckParameterLines does.
Result<Lines> BuildHeaderValues(const Lines& params, bool plain,
                                const securefile::SecureFiles& files);

// The answer values of one response: for every header line whose name is "x-mirvo" (any case),
// the text after the first ":" with surrounding blanks removed, converted to UTF-8. Lines without
// such a name (and the status line) are skipped; line ends may be present or not.
Lines ParseAnswerLines(const std::vector<std::string>& raw_header_lines);

// The value of the first line whose name (before the first "=") equals `name` without regard to
// case; empty when there is none.
std::string ValueOf(const Lines& lines, std::string_view name);
bool HasName(const Lines& lines, std::string_view name);
// Sets the value of the first line named `name`, or appends "name=value".
void SetValueOf(Lines& lines, std::string_view name, std::string_view value);

// The answer value `size` as a byte count; 0 when missing, negative or not a number.
uint64_t AnswerSize(const Lines& answers);

// Whether a request counts as answered: HTTP status 200 and at least one answer value. For a
// `dbselect` over the system transport (`Connection` 0) the answer must also announce a body
// (`size` > 0); over the program's own client (`Connection` 1 and 2) an empty body is an answer.
bool RequestAnswered(long http_status, const Lines& answers, bool dbselect, bool system_transport);

// A command's own success: the answer value `status` is "0".
bool StatusOk(const Lines& answers);

// The body of a `dbselect` answer: one zlib stream whose inflated bytes are a 4-byte
// little-endian length and that many bytes of a table stream. The length is checked against what
// the stream really inflates to before anything of that size is allocated; a damaged or lying
// body is an error.
Result<std::string> DecodeSelectBody(std::string_view body);

// The statement of `HTTPSUpdate` on one header line: every LF removed and every CR replaced by
// the character that is byte 0xB0 in Windows-1250 ("°"), which the server turns back into CR.
std::string FlattenUpdateSql(std::string_view sql);

// --- Secrets in logs ---------------------------------------------------------------------------

inline constexpr std::string_view kMasked = "****";

// A name whose value is a secret: any name containing "pwd", "heslo" or "pass" (any case), which
// covers `pwd`, `FBPwd`, `Heslo`, `ProxyPass` and `HttpsSATestDefPwd`.
bool IsSecretName(std::string_view name);
// The line as it may be logged: the value of a secret "name=value" or "name: value" replaced by
// "****", and the password of an address "scheme://user:password@host" as well.
std::string MaskLine(std::string_view line);

// --- Dates -------------------------------------------------------------------------------------

// The DOS packed date-time (date in the high 16 bits, time in the low 16 bits, two-second
// steps) of a file time, taken from the time as stored (UTC) without conversion to local time,
// as the server and the supplier's other tools read the `date` values. nullopt outside the
// years 1980 to 2107.
std::optional<uint32_t> DosDateTimeOf(fs::file_time_type time);
// The file time of a DOS date-time read as UTC; nullopt when a field is out of range.
std::optional<fs::file_time_type> FileTimeOfDos(uint32_t dos);

}  // namespace mirvo::channel
