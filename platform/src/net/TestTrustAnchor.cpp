// The extra trust anchor of test runs: certificates of the PEM file that
// TARNWICK_TEST_TRUST_ANCHOR names join the system's anchors of each HTTPS transfer, so that a
// loopback server with a certificate made by the test can be reached with every check still on.
// The file counts only when it is a regular file of the user that no one else can write;
// otherwise the variable is ignored. Called on the transfer's worker thread.
#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "net/InternetHandles.h"

namespace tw::net {
namespace {

// The file's text, or empty when the file may not serve as an anchor.
std::string ReadTrustedPem(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
      (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && status.st_size < 1024 * 1024) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

CURLcode AddTestTrustAnchor(CURL*, void* sslContext, void*) {
  const char* path = std::getenv("TARNWICK_TEST_TRUST_ANCHOR");
  if (!path || !*path) return CURLE_OK;
  const std::string pem = ReadTrustedPem(path);
  if (pem.empty()) return CURLE_OK;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!store || !bio) {
    BIO_free(bio);
    return CURLE_OK;
  }
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
  BIO_free(bio);
  return CURLE_OK;
}

}  // namespace tw::net
