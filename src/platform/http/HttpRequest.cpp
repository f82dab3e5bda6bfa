/*
 * Finds a response header by linear scan; one present with an empty value still gives a value, not
 * nullopt.
 */
#include "platform/http/HttpRequest.h"

namespace tonwick {

std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

} // namespace tonwick
