#pragma once
// Sends HTTP requests under one profile through a QNetworkAccessManager of its own, awaited as coroutines
// on the thread that made the client (the GUI thread). Copies share that manager; it is deleted later,
// once the last copy and the last exchange let go of it, so never inside the signal of one of its replies.

#include "platform/http/HttpProfile.h"
#include "platform/http/HttpRequest.h"

#include <QCoroTask>
#include <QDeadlineTimer>

#include <memory>
#include <optional>
#include <stop_token>

namespace tonwick {

class HttpClient {
public:
    explicit HttpClient(HttpProfile profile);

    const HttpProfile& profile() const;

    // Sends the request and awaits its response: any answer with a status, whatever the status, after the
    // redirects the profile follows. A request of a method other than GET and HEAD goes out once: when its
    // connection closes before the answer, it fails with URLError networkConnectionLost and is not sent
    // again. Throws CancellationError once the token is stopped (the reply is aborted), URLError when no
    // HTTP answer came, HttpBodyTooLargeError, and std::runtime_error when the body sink cannot be written.
    QCoro::Task<HttpResponse> send(HttpRequest request, std::stop_token token = {}) const;

private:
    struct State;
    struct Hop;

    static QCoro::Task<HttpResponse> exchange(std::shared_ptr<const State> state, HttpRequest request,
                                              std::stop_token token);
    static QCoro::Task<HttpResponse> awaitHop(std::shared_ptr<const State> state, HttpRequest request,
                                              Hop hop, std::optional<QDeadlineTimer> deadline,
                                              std::stop_token token);

    std::shared_ptr<const State> state_;
};

} // namespace tonwick
