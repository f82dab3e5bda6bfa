#pragma once
// SHA-1 and SHA-256 on OpenSSL: one-shot digests of bytes, SHA-256 of data given in pieces, and SHA-256 of
// an open file read in chunks. Digests are raw bytes; toHex() gives the lower-case hexadecimal text.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

struct evp_md_ctx_st;

namespace tonwick {

enum class DigestAlgorithm { sha1, sha256 };

// The digest's raw bytes (20 for SHA-1, 32 for SHA-256); std::runtime_error if the library fails.
QByteArray digestOf(QByteArrayView bytes, DigestAlgorithm algorithm);

class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void add(QByteArrayView bytes);
    // The 32 digest bytes; the hasher is spent afterwards.
    QByteArray finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

// Bytes per read of sha256OfOpenFile.
inline constexpr qsizetype digestChunkBytes = 1048576;

// SHA-256 of the open file from its current offset to its end, read digestChunkBytes at a time.
// `beforeChunk` (may be empty) runs before each non-empty chunk is added and may stop the work by throwing.
// Read errors are std::filesystem::filesystem_error naming `name`.
QByteArray sha256OfOpenFile(int descriptor, const QByteArray& name,
                            const std::function<void()>& beforeChunk = {});

} // namespace tonwick
