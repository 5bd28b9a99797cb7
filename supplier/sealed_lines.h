// Over plain http the client seals all its parameter lines into one x-mirvo header (TLS carries
// them as they are). Opening that header is the first thing the server does with a request's
// parameters, before any command sees them.
#pragma once

#include <string>
#include <vector>

#include "securefile/securefile.h"

namespace mirvo::supplier {

// The parameter lines (UTF-8) of the request's x-mirvo header values: exactly one value that
// unseals, split into lines. Anything else opens to nothing, and the command then fails for want
// of parameters.
std::vector<std::string> UnsealParameterLines(const securefile::SecureFiles& secure,
                                              const std::vector<std::string>& header_values);

}  // namespace mirvo::supplier
