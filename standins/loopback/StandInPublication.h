// How a stand-in program started by an end-to-end test tells the test where it answers.
#pragma once

#include <string>

namespace tw::standins {

// On the stand-in's main thread, once its server has started: writes the certificate to
// `certFile` (when named), then the port to `portFile` (when named) through a temporary name, so
// that a port file that exists names a service that answers; then serves until the process is
// ended. Returns 1 when a file cannot be written.
int PublishAndServe(int port, const std::string& certificatePem, const std::string& certFile,
                    const std::string& portFile);

}  // namespace tw::standins
