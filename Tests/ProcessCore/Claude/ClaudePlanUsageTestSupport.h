/*
 * Holds gtest printers for the client's Result, so failed expectations show failures and windows
 * readably. It also holds PlanUsageTestServer, which records request heads and answers with a
 * settable Reply, and the PlanUsageTest fixture the plan-usage tests derive from. SetUp creates
 * the folders first and the server after them, because the server writes its certificate into the
 * folder. TearDown destroys the server, which stops its thread, before the environment is restored
 * and the folder deleted. Tests set a reply and credentials, call fetch through client(), then
 * read requests() and connections(), which the server thread updates under its mutex or
 * atomically.
 */
#pragma once

// What the plan-usage tests share: a small HTTPS server on a loopback port with a certificate of
// its own, and a fixture that points HOME, XDG_CONFIG_HOME and PATH at a temporary folder.

#include "Base/UniqueFd.h"
#include "ProcessCore/Claude/ClaudePlanUsageClient.h"
#include "Support/Files.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ruvo {

// gtest finds these PrintTo overloads through argument-dependent lookup in namespace ruvo, so
// EXPECT_EQ on Results prints names instead of bytes.
inline void PrintTo(ClaudePlanUsageClient::Failure failure, std::ostream* out) {
    switch (failure) {
    case ClaudePlanUsageClient::Failure::noCredentials: *out << "noCredentials"; break;
    case ClaudePlanUsageClient::Failure::expired: *out << "expired"; break;
    case ClaudePlanUsageClient::Failure::unavailable: *out << "unavailable"; break;
    }
}

// std::to_string prints six decimals, so fractional reset times such as .613284 stay visible in
// failures.
inline void PrintTo(const std::optional<ClaudePlanUsage::Window>& window, std::ostream* out) {
    if (!window) {
        *out << "none";
        return;
    }
    *out << window->percent << "% resets ";
    if (window->resetsAt)
        *out << std::to_string(window->resetsAt->secondsSince1970);
    else
        *out << "never";
}

inline void PrintTo(const ClaudePlanUsageClient::Result& result, std::ostream* out) {
    if (!result) {
        *out << "failure ";
        PrintTo(result.error(), out);
        return;
    }
    *out << "usage {fiveHour ";
    PrintTo(result->fiveHour, out);
    *out << ", week ";
    PrintTo(result->week, out);
    *out << "}";
}

// Serves one connection at a time on 127.0.0.1 with a self-signed certificate; every request head
// it receives is kept for the test to inspect.
class PlanUsageTestServer {
public:
    // What the server sends to every following connection until the next setReply; the defaults
    // give a 200 with an empty JSON object.
    struct Reply {
        int status = 200;
        std::string body = "{}";
        std::string extraHeaders; // whole lines, each ending in "\r\n"
        bool silent = false;      // read the request, then never answer
    };

    // Binds port 0 on loopback, so the kernel picks a free port, which getsockname reads back. The
    // serving thread starts last, once every member it uses exists, and any setup failure throws.
    explicit PlanUsageTestServer(const std::filesystem::path& folder,
                                 const std::string& subjectAltName = "IP:127.0.0.1,DNS:localhost") {
        // With SIGPIPE ignored, a write to a connection the client already closed fails with an
        // error instead of ending the test process.
        std::signal(SIGPIPE, SIG_IGN);
        certificateFile_ = (folder / "server-certificate.pem").string();
        makeCertificate(subjectAltName);
        context_ = SSL_CTX_new(TLS_server_method());
        if (!context_ || SSL_CTX_use_certificate(context_, certificate_) != 1 ||
            SSL_CTX_use_PrivateKey(context_, key_) != 1)
            throw std::runtime_error("TLS context");

        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.get(), 8) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("listening socket");
        port_ = ntohs(address.sin_port);
        // The pipe's read end is polled beside the listener, so stop() can wake the thread out of
        // an indefinite poll.
        auto pipe = makePipe(O_CLOEXEC);
        if (!pipe) throw std::runtime_error("pipe");
        stopPipe_ = std::move(*pipe);
        // Exceptions are swallowed inside the thread, because one escaping a jthread's function
        // would call std::terminate.
        thread_ = std::jthread([this] {
            try {
                run();
            } catch (...) {}
        });
    }

    // stop() joins the thread before the TLS context, certificate and key it uses are freed.
    ~PlanUsageTestServer() {
        stop();
        SSL_CTX_free(context_);
        X509_free(certificate_);
        EVP_PKEY_free(key_);
    }

    // Stops serving and closes the port; later connections are refused.
    void stop() {
        // After the join the thread is no longer joinable, so a second call, such as the
        // destructor's after a test's own stop(), does nothing.
        if (!thread_.joinable()) return;
        char byte = 1;
        (void)!::write(stopPipe_.writeEnd.get(), &byte, 1);
        thread_.join();
        // The listener is closed only after the join; from then on connections are refused rather
        // than waiting in the backlog.
        listener_.reset();
    }

    void setReply(Reply reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    const std::string& certificateFile() const { return certificateFile_; }
    // connections_ is atomic, so the test thread can read it while the server thread counts.
    int connections() const { return connections_; }

    // Returns a copy taken under the lock, because the server thread may append while the test
    // reads.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Makes a self-signed P-256 certificate whose issuer is its own subject. CA:TRUE lets the same
    // PEM file serve as the client's certificate authority, and the subjectAltName carries the
    // names a client checks against its host.
    void makeCertificate(const std::string& subjectAltName) {
        key_ = EVP_EC_gen("P-256");
        certificate_ = X509_new();
        if (!key_ || !certificate_) throw std::runtime_error("certificate");
        // Version value 2 marks an X.509 v3 certificate, which extensions require.
        X509_set_version(certificate_, 2);
        unsigned char serial[8];
        RAND_bytes(serial, sizeof serial);
        // Clearing the top bit keeps the random serial positive when it is read as an ASN.1
        // INTEGER.
        serial[0] &= 0x7F;
        BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
        BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate_));
        BN_free(number);
        // Valid from an hour ago to a day ahead, which tolerates small clock differences during a
        // test run.
        X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate_), 86400);
        X509_set_pubkey(certificate_, key_);
        X509_NAME* name = X509_get_subject_name(certificate_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ruvo test"), -1,
                                   -1, 0);
        X509_set_issuer_name(certificate_, name);
        X509V3_CTX extensions;
        X509V3_set_ctx_nodb(&extensions);
        // The certificate is passed as both issuer and subject, which the "hash" subject key
        // identifier draws on.
        X509V3_set_ctx(&extensions, certificate_, certificate_, nullptr, nullptr, 0);
        const std::pair<int, std::string> wanted[] = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                      {NID_subject_key_identifier, "hash"},
                                                      {NID_subject_alt_name, subjectAltName}};
        for (const auto& [nid, value] : wanted) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &extensions, nid, value.c_str());
            if (!extension) throw std::runtime_error("certificate extension");
            // X509_add_ext adds a copy, so the extension made here is freed right after.
            X509_add_ext(certificate_, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(certificate_, key_, EVP_sha256()) == 0) throw std::runtime_error("certificate signature");
        FILE* file = std::fopen(certificateFile_.c_str(), "w");
        if (!file) throw std::runtime_error("certificate file");
        PEM_write_X509(file, certificate_);
        std::fclose(file);
    }

    // Serves connections one after another on this thread until the stop pipe is readable. A poll
    // failure other than EINTR ends the loop, and a failed accept is skipped.
    void run() {
        for (;;) {
            pollfd entries[2] = {{listener_.get(), POLLIN, 0}, {stopPipe_.readEnd.get(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // The stop pipe is checked before accept, so a connection still pending at stop is not
            // served.
            if (entries[1].revents) return;
            UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection) continue;
            // Counted right after the TCP accept, before any TLS handshake, so tests that expect
            // zero connections show the client never even connected.
            ++connections_;
            serve(connection.get());
        }
    }

    void serve(int connection) {
        // Five second send and receive timeouts keep a stalled client from holding the single
        // serving thread for ever.
        timeval limit{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* tls = SSL_new(context_);
        SSL_set_fd(tls, connection);
        // When the handshake fails, for example because the client refuses the certificate, no
        // head is recorded.
        if (SSL_accept(tls) == 1) {
            std::string head;
            char buffer[4096];
            // Reads until the blank line ending the head, without reading a body. An error or
            // close stops early, and whatever was read, possibly nothing, is still recorded.
            while (head.find("\r\n\r\n") == std::string::npos) {
                int n = SSL_read(tls, buffer, sizeof buffer);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            // The reply is copied under the same lock as the head is stored, so a concurrent
            // setReply cannot change it halfway through.
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(head);
                reply = reply_;
            }
            if (reply.silent) {
                // Wait until the client gives up or the test ends.
                pollfd entries[2] = {{connection, POLLIN, 0}, {stopPipe_.readEnd.get(), POLLIN, 0}};
                // poll returns once the client closes or times out, which makes the connection
                // readable, or once stop() writes to the pipe.
                while (::poll(entries, 2, -1) < 0 && errno == EINTR) {}
            } else {
                // extraHeaders sit before the blank line, so a 302 case adds its Location header.
                // Content-Length and Connection: close tell the client where the body ends.
                std::string response =
                    "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n" +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
                    "\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n" + reply.body;
                size_t sent = 0;
                while (sent < response.size()) {
                    int n = SSL_write(tls, response.data() + sent, static_cast<int>(response.size() - sent));
                    if (n <= 0) break;
                    sent += static_cast<size_t>(n);
                }
                // Sends the TLS close notification, so the client sees a clean end after the body.
                SSL_shutdown(tls);
            }
        }
        SSL_free(tls);
        // Clears this thread's OpenSSL error queue, so errors from one connection do not surface
        // during the next.
        ERR_clear_error();
    }

    std::string certificateFile_;
    EVP_PKEY* key_ = nullptr;
    X509* certificate_ = nullptr;
    SSL_CTX* context_ = nullptr;
    UniqueFd listener_;
    int port_ = 0;
    Pipe stopPipe_;
    std::jthread thread_;
    std::atomic<int> connections_{0};
    // Guards reply_ and requests_; it is mutable so the const requests() can lock it.
    mutable std::mutex mutex_;
    Reply reply_;
    std::vector<std::string> requests_;
};

// HOME, XDG_CONFIG_HOME and PATH in a fresh temporary folder (PATH holds only its "bin", so no
// secret-tool of the machine answers), proxies off, and a server ready to answer.
class PlanUsageTest : public ::testing::Test {
protected:
    // HOME and XDG_CONFIG_HOME point into the folder, so anything read from a home or config
    // directory stays inside it. Unsetting the proxy variables keeps the machine's proxy settings
    // out of the connection to 127.0.0.1.
    void SetUp() override {
        folder = temporary.path();
        configDirectory = (folder / ".claude").string();
        std::filesystem::create_directories(configDirectory);
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "config");
        environment.set("HOME", folder.string());
        environment.set("XDG_CONFIG_HOME", (folder / "config").string());
        environment.set("PATH", (folder / "bin").string());
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) environment.unset(name);
        server = std::make_unique<PlanUsageTestServer>(folder);
    }

    void TearDown() override { server.reset(); }

    // A nullopt host leaves the host to the client's own defaults or preferences, and an empty
    // authorities string passes no certificate authority file. The timeout defaults to the
    // client's requestTimeout.
    static ClaudePlanUsageClient::Options options(std::optional<std::string> host, std::string authorities = {},
                                                  double timeoutSeconds = ClaudePlanUsageClient::requestTimeout) {
        ClaudePlanUsageClient::Options options;
        options.host = std::move(host);
        options.certificateAuthorityFile = std::move(authorities);
        options.timeoutSeconds = timeoutSeconds;
        return options;
    }

    // A client of the test's server that trusts its certificate.
    ClaudePlanUsageClient client() const {
        return ClaudePlanUsageClient(options(server->host(), server->certificateFile()));
    }

    static PlanUsageTestServer::Reply answer(int status, std::string body, std::string extraHeaders = {}) {
        PlanUsageTestServer::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.extraHeaders = std::move(extraHeaders);
        return reply;
    }

    void writeFile(const std::filesystem::path& path, const std::string& contents) const {
        testing::writeFile(path, contents);
    }

    void writeCredentials(const std::string& contents) const {
        writeFile(std::filesystem::path(configDirectory) / ".credentials.json", contents);
    }

    // A credentials document with the token and, when given, its expiry in milliseconds.
    static std::string credentialsDocument(const std::string& token, std::optional<double> expiresAt) {
        nlohmann::json oauth{{"accessToken", token}, {"refreshToken", "unused"}};
        // The cast writes expiresAt as a JSON integer, dropping any fraction of the milliseconds
        // from millisecondsFromNow.
        if (expiresAt) oauth["expiresAt"] = static_cast<long long>(*expiresAt);
        // refreshToken and the top-level "other" member are extra fields beside the ones the
        // client reads.
        return nlohmann::json{{"claudeAiOauth", oauth}, {"other", 1}}.dump();
    }

    // Milliseconds, like expiresAt: now plus 3600 seconds, times 1000.
    static double millisecondsFromNow(double seconds) { return (Date::now().secondsSince1970 + seconds) * 1000; }

    // Installs a secret-tool in the test's PATH that runs `body` with /bin/sh.
    void installSecretTool(const std::string& body) const {
        auto path = folder / "bin" / "secret-tool";
        // The mode 0755 set below makes the script executable, so a lookup through PATH can run
        // it.
        writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }

    // Declared first so it is destroyed last, after the environment is restored and the server is
    // gone.
    testing::TemporaryFolder temporary{"ruvo-planusage", "/tmp"};
    testing::ScopedEnvironment environment;
    std::filesystem::path folder;
    std::string configDirectory;
    std::unique_ptr<PlanUsageTestServer> server;
};

} // namespace ruvo
