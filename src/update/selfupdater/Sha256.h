#pragma once
// SHA-256 over data given in pieces (OpenSSL EVP).

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

namespace tonwick::QorvelSelfUpdater {

class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void add(QByteArrayView bytes);
    // The digest as 64 lower-case hexadecimal digits; the hasher is spent afterwards.
    QByteArray finishHex();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

} // namespace tonwick::QorvelSelfUpdater
