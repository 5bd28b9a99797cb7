// A local certificate authority and a server certificate for 127.0.0.1 and localhost, made on the
// server's first start when no certificate is configured, so that clients verify the server
// against the CA file instead of switching verification off.
#pragma once

#include <filesystem>

#include "text/result.h"

namespace mirvo::supplier {

namespace fs = std::filesystem;

// Writes the server certificate and key (key 0600) and the CA certificate. The CA's own key is
// used once and never written: a new server certificate comes with a new CA.
Status MakeLocalCertificates(const fs::path& certificate, const fs::path& key,
                             const fs::path& ca_file);

}  // namespace mirvo::supplier
