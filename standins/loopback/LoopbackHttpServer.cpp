/*
 * Runs a small HTTP server for tests, plain or over TLS with a self-signed certificate made on the
 * spot. Start binds a port and launches AcceptLoop, which gives each accepted socket a thread
 * running Serve. Serve reads one request, asks the handler and then FixedRoute for a whole
 * response text, sends it and closes the socket. These threads share the pages, the counts and the
 * list of open sockets under lock_, while stopping_ tells them to end. UseTls and SetHandler come
 * before Start, because the connection threads read tls_ and handler_ without the lock.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace tw::standins {

// One accepted socket, plain or with TLS over it.
class LoopbackConnection {
 public:
  // The socket is borrowed: Serve closes it after this object is gone. With a TLS context the
  // handshake runs here and blocks. A failed one only sets failed_, so Serve's read loop is
  // skipped and no answer is sent.
  LoopbackConnection(int socket, SSL_CTX* tls) : socket_(socket) {
    if (!tls) return;
    // OpenSSL writes without MSG_NOSIGNAL: a client that hung up must not end the process with
    // SIGPIPE. The connection has this thread to itself, so the signal is held here and dropped.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    ssl_ = SSL_new(tls);
    if (ssl_) SSL_set_fd(ssl_, socket);
    if (!ssl_ || SSL_accept(ssl_) != 1) failed_ = true;
  }
  ~LoopbackConnection() {
    if (!ssl_) return;
    // After a failed handshake or read the session can no longer carry a closing alert, so
    // SSL_shutdown is left out.
    if (!failed_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    const timespec now{0, 0};
    // A SIGPIPE raised by a TLS write is still pending on this thread, because the constructor
    // blocked it. The zero timeout makes each call return at once, so the loop takes what is
    // pending and ends without waiting.
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
  }
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool failed() const { return failed_; }
  long Receive(char* buffer, std::size_t size) {
    if (!ssl_) return ::recv(socket_, buffer, size, 0);
    const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
    if (n <= 0) failed_ = true;
    return n;
  }
  bool SendAll(const std::string& bytes) {
    std::size_t sent = 0;
    // One write may take only part of the bytes, so the loop goes on from what was sent. Empty
    // text never reaches SSL_write, whose result for zero bytes is undefined.
    while (sent < bytes.size()) {
      const long n = ssl_ ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                          : ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int socket_;
  SSL* ssl_ = nullptr;
  bool failed_ = false;
};

namespace {

std::string PemOf(int (*write)(BIO*, void*), void* object) {
  BIO* bio = BIO_new(BIO_s_mem());
  std::string pem;
  if (bio && write(bio, object) == 1) {
    char* data = nullptr;
    // The data still belongs to the BIO, so it is copied into the string before BIO_free. Empty
    // text tells the caller that writing failed.
    const long length = BIO_get_mem_data(bio, &data);
    pem.assign(data, static_cast<std::size_t>(length));
  }
  BIO_free(bio);
  return pem;
}

bool SignLoopbackCertificate(X509* certificate, EVP_PKEY* key) {
  // Version 3, which the extensions below need: a version 1 certificate with extensions is
  // malformed, and chromium refuses it whatever it trusts.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(std::time(nullptr)));
  // Valid from an hour ago until a day from now, so a client whose clock runs a little behind
  // still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are the same certificate, since it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  static const char* const kExtensions[][2] = {{"subjectAltName", "IP:127.0.0.1,DNS:localhost"},
                                               {"basicConstraints", "critical,CA:TRUE"}};
  for (const auto& extension : kExtensions) {
    X509_EXTENSION* made = X509V3_EXT_nconf(nullptr, &context, extension[0], extension[1]);
    if (!made) return false;
    // X509_add_ext stores a copy, so the extension made here must still be freed.
    X509_add_ext(certificate, made, -1);
    X509_EXTENSION_free(made);
  }
  return X509_sign(certificate, key, EVP_sha256()) > 0;
}

std::string Reason(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

std::optional<LoopbackCertificate> MakeLoopbackCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  std::optional<LoopbackCertificate> made;
  if (key && certificate && SignLoopbackCertificate(certificate, key)) {
    LoopbackCertificate pair;
    pair.certificatePem = PemOf([](BIO* bio, void* x) { return PEM_write_bio_X509(bio, static_cast<X509*>(x)); }, certificate);
    pair.keyPem = PemOf([](BIO* bio, void* k) {
      return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
    }, key);
    // Only a pair with both texts is returned. The two frees below run on success and failure
    // alike and accept null.
    if (!pair.certificatePem.empty() && !pair.keyPem.empty()) made = std::move(pair);
  }
  X509_free(certificate);
  EVP_PKEY_free(key);
  return made;
}

namespace {

std::string Response(int code, const std::string& body, const std::string& extraHeaders = "",
                     const std::string& type = "text/plain") {
  std::string head = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\n";
  head += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  // The extra headers are put in as they are, so each must end with its own CRLF, as in "Location:
  // /echo\r\n". Without it, the next header would run into the last one.
  head += extraHeaders + "Connection: close\r\n\r\n";
  return head + body;
}

// The value after `prefix` in the path, or empty.
std::string After(const std::string& path, const std::string& prefix) {
  // "/status/404" with the prefix "/status/" gives "404". A bare "/status/" gives the empty text,
  // just like another path, so it ends at the 404 of FixedRoute.
  return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : std::string();
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer() {
  // Stop joins the connection threads, which use the TLS context, before it is freed.
  Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LoopbackHttpServer::MakeResponse(int code, const std::string& body, const std::string& extraHeaders,
                                             const std::string& type) {
  return Response(code, body, extraHeaders, type);
}

bool LoopbackHttpServer::UseTls(const LoopbackCertificate& certificate) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return false;
  bool loaded = false;
  BIO* certificateBio = BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(certificate.keyPem.data(), static_cast<int>(certificate.keyPem.size()));
  X509* x509 = certificateBio ? PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  // The certificate goes in first, so that OpenSSL can refuse a key that does not belong to it.
  // The context takes its own references, which is why both objects are freed below.
  if (x509 && key) loaded = SSL_CTX_use_certificate(context, x509) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
  X509_free(x509);
  EVP_PKEY_free(key);
  BIO_free(certificateBio);
  BIO_free(keyBio);
  if (!loaded) {
    SSL_CTX_free(context);
    return false;
  }
  // The earlier context is replaced only once the new one has loaded; after a failure the server
  // keeps what it had.
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
  tls_ = context;
  return true;
}

bool LoopbackHttpServer::Start() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below writes the chosen one back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread(&LoopbackHttpServer::AcceptLoop, this);
  return true;
}

void LoopbackHttpServer::Stop() {
  // The first call does the work and a later one returns at once. Nothing sets stopping_ back, so
  // a stopped server cannot be started again.
  if (stopping_.exchange(true)) return;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  {
    // Shutting the sockets down wakes threads blocked in a read. Taking the lock between setting
    // stopping_ and notifying also means that a thread in Pause either sees the flag or is already
    // waiting for the notification.
    std::lock_guard<std::mutex> guard(lock_);
    for (int socket : openSockets_) ::shutdown(socket, SHUT_RDWR);
  }
  stopped_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    // The acceptor has ended, so no thread is added any more. The threads are moved out and joined
    // without the lock, because Serve needs it to finish.
    std::lock_guard<std::mutex> guard(lock_);
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection.join();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::AddPage(const std::string& path, const std::string& body, const std::string& type) {
  std::lock_guard<std::mutex> guard(lock_);
  pages_[path] = {type, body};
}

int LoopbackHttpServer::Served(const std::string& path) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = served_.find(path);
  return found == served_.end() ? 0 : found->second;
}

bool LoopbackHttpServer::Pause(int millis) {
  std::unique_lock<std::mutex> guard(lock_);
  // wait_for returns the predicate's value, true once stopping_ is set, so the negation means that
  // the full time has passed.
  return !stopped_.wait_for(guard, std::chrono::milliseconds(millis), [this] { return stopping_.load(); });
}

void LoopbackHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard<std::mutex> guard(lock_);
    // Stop sets the flag before it walks openSockets_ under this lock. A new connection is
    // therefore either listed in time to be shut down by Stop, or is seen here and closed.
    if (stopping_) {
      ::close(connection);
      break;
    }
    openSockets_.push_back(connection);
    connections_.emplace_back(&LoopbackHttpServer::Serve, this, connection);
  }
}

void LoopbackHttpServer::Serve(int socket) {
  {
    // The inner block ends this object, and with it the TLS session, before the socket is closed
    // below.
    LoopbackConnection connection(socket, static_cast<SSL_CTX*>(tls_));
    std::string request;
    char buffer[16384];
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    while (!stopping_ && !connection.failed()) {
      // Done when the head, its four bytes of blank line and the body are there: with headerEnd
      // 100 and a content length of 5, at 109 bytes.
      if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength) break;
      const long n = connection.Receive(buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
      if (headerEnd == std::string::npos && (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
        std::string head = request.substr(0, headerEnd);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t at = head.find("\r\ncontent-length:");
        // 17 is the length of "\r\ncontent-length:". The head was lowercased first because header
        // names may come in any case; strtoul skips the blank after the colon.
        if (at != std::string::npos) contentLength = std::strtoul(head.c_str() + at + 17, nullptr, 10);
      }
    }
    if (headerEnd != std::string::npos) {
      ++requests_;
      LoopbackRequest parsed;
      parsed.head = request.substr(0, headerEnd + 4);
      parsed.body = request.substr(headerEnd + 4);
      const std::string line = request.substr(0, request.find("\r\n"));
      const std::size_t space = line.find(' ');
      parsed.method = line.substr(0, space);
      // The target lies between the first and the last blank: "GET /a?b=1 HTTP/1.1" gives
      // "/a?b=1", which is split below into "/a" and "b=1".
      parsed.target = line.substr(space + 1, line.rfind(' ') - space - 1);
      if (const std::size_t mark = parsed.target.find('?'); mark != std::string::npos) {
        parsed.query = parsed.target.substr(mark + 1);
        parsed.target.resize(mark);
      }
      std::optional<std::string> handled;
      if (handler_) handled = handler_(parsed);
      const std::string reply = handled ? *handled : FixedRoute(parsed, connection);
      // An empty reply sends nothing and the connection just closes. Only a page sent whole by the
      // fixed routes counts as served; a handler's answer for the same path does not.
      if (!reply.empty() && connection.SendAll(reply) && !handled) {
        std::lock_guard<std::mutex> guard(lock_);
        if (pages_.count(parsed.target)) ++served_[parsed.target];
      }
    }
  }
  // The socket leaves the list and is closed under one lock, so that Stop cannot shut down a
  // descriptor number the system has already given to something else.
  std::lock_guard<std::mutex> guard(lock_);
  openSockets_.erase(std::remove(openSockets_.begin(), openSockets_.end(), socket), openSockets_.end());
  ::shutdown(socket, SHUT_WR);
  ::close(socket);
}

std::string LoopbackHttpServer::FixedRoute(const LoopbackRequest& request, LoopbackConnection& connection) {
  const std::string& target = request.target;
  std::string reply;
  std::optional<std::pair<std::string, std::string>> added;
  {
    // The page is copied and the lock released before anything else, since Pause takes the same
    // lock. An added page wins over a fixed route of the same path.
    std::lock_guard<std::mutex> guard(lock_);
    if (auto page = pages_.find(target); page != pages_.end()) added = page->second;
  }
  if (added) {
    reply = Response(200, added->second, "", added->first);
  } else if (std::string code = After(target, "/status/"); !code.empty()) {
    reply = Response(std::atoi(code.c_str()), "status " + code);
  } else if (std::string bytes = After(target, "/body/"); !bytes.empty()) {
    // "/body/28" gives the letters a to z and then "ab".
    std::string body(std::strtoul(bytes.c_str(), nullptr, 10), '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = PatternByte(i);
    reply = Response(200, body);
  } else if (std::string millis = After(target, "/delay/"); !millis.empty()) {
    // When the server stops during the wait, the reply stays empty and the client sees the
    // connection close without an answer.
    if (Pause(std::atoi(millis.c_str()))) reply = Response(200, "late");
  } else if (std::string millis = After(target, "/slow-body/"); !millis.empty()) {
    // The length 11 covers "first" and "second" (5 + 6). The rest is sent by Serve as the reply,
    // without a head of its own.
    connection.SendAll("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nfirst");
    if (Pause(std::atoi(millis.c_str()))) reply = "second";
  } else if (target == "/echo") {
    reply = Response(200, request.head + request.body);
  } else if (std::string code = After(target, "/redirect/"); !code.empty()) {
    // The query must begin with "to=", and all that follows is the location, undecoded:
    // "/redirect/302?to=/echo" sends "Location: /echo".
    const std::string to = After(request.query, "to=");
    reply = Response(std::atoi(code.c_str()), "moved", "Location: " + to + "\r\n");
  } else if (target == "/update/components.xml") {
    reply = Response(200, kUpdateComponents);
  } else if (std::string title = After(target, "/page/"); !title.empty()) {
    // Only letters, digits and dashes: the title goes into the page unescaped.
    if (std::all_of(title.begin(), title.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
      reply = Response(200, "<!DOCTYPE html><html><head><title>" + title + "</title></head><body style=\"background:#2e8b57\"><h1>" +
                                title + "</h1></body></html>", "", "text/html; charset=utf-8");
    else
      reply = Response(404, "not found");
  } else if (target == "/headers") {
    reply = Response(200, "headers", std::string("X-Stand-In: yes\r\nLast-Modified: ") + kLastModified + "\r\n");
  } else {
    reply = Response(404, "not found");
  }
  return reply;
}

}  // namespace tw::standins
