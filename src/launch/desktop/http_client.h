// The few HTTP requests --submit makes of a score server, over libcurl
// (opened only then) on Linux and over WinHTTP (part of Windows) on
// Windows: bounded in time and in what they take in, no redirects, http
// and https only. Behind an interface, so that the submission's rules can be tried
// against answers made up by a test.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vexlo {

// What both clients hold a request to. The server's answers are small JSON
// objects; anything much larger is no answer of its.
constexpr std::size_t MaxAnswerBytes = 1024 * 1024;
constexpr long ConnectLimitMs = 5000;
constexpr long RequestLimitMs = 20000;

inline std::string answerTooLarge() {
    return "the answer is larger than " + std::to_string(MaxAnswerBytes) + " bytes";
}

struct HttpReply {
    long status = 0; // 0: no answer
    std::string body;
    long retryAfter = -1; // seconds, from Retry-After; -1 without
    std::string error;    // why there was no answer
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpReply get(const std::string& url) = 0;
    virtual HttpReply postJson(const std::string& url, const std::string& body) = 0;
};

std::unique_ptr<HttpClient> makeCurlClient(const std::string& userAgent);
// The system's own: libcurl's on Linux, WinHTTP's on Windows.
std::unique_ptr<HttpClient> makeHttpClient(const std::string& userAgent);

} // namespace vexlo
