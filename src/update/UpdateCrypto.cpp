/*
 * Wraps OpenSSL's EVP interface for Ed25519 signatures and SHA-256 so that callers handle only
 * byte arrays. OpenSSL objects sit in unique_ptr types with the matching free function, so every
 * early return releases them. Signing and deriving a public key both load the key through
 * ReadPrivateKey, while verifying starts from the raw public key. Failures come back as false,
 * nullopt or an empty array, without the library's reason.
 */
#include "update/UpdateCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <memory>

namespace reelcast {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

const unsigned char* Bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}

Pkey ReadPrivateKey(const QByteArray& pem) {
    // The BIO reads pem in place without copying it, so pem must outlive it.
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return nullptr;
    Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // PEM can hold other key types, such as RSA; refusing them here spares SignEd25519 and
    // PublicKeyOf a test of their own.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

std::optional<QByteArray> RawPublicKey(EVP_PKEY* key) {
    QByteArray raw(kEd25519PublicKeySize, '\0');
    size_t size = static_cast<size_t>(raw.size());
    // size goes in as the room in raw and comes back as the bytes written; both must be 32.
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &size) !=
            1 ||
        size != static_cast<size_t>(kEd25519PublicKeySize))
        return std::nullopt;
    return raw;
}

}  // namespace

bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                   const QByteArray& signature) {
    if (publicKey.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize)
        return false;
    const Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey),
                                               static_cast<size_t>(publicKey.size())));
    const MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 hashes the message itself; for the same
    // reason the message goes in whole, in one call.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result can be 0 or negative on failure, so it is compared with 1; taken as a bool, -1
    // would pass as valid.
    return EVP_DigestVerify(ctx.get(), Bytes(signature), static_cast<size_t>(signature.size()),
                            Bytes(message), static_cast<size_t>(message.size())) == 1;
}

std::optional<TSigningKeyPair> GenerateSigningKeyPair() {
    const Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return std::nullopt;
    const Bio bio(BIO_new(BIO_s_mem()));
    // With a null cipher the private key is written unencrypted.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into the result before bio is
    // freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || !data)
        return std::nullopt;
    const auto publicKey = RawPublicKey(key.get());
    if (!publicKey)
        return std::nullopt;
    return TSigningKeyPair{QByteArray(data, static_cast<qsizetype>(size)), *publicKey};
}

std::optional<QByteArray> SignEd25519(const QByteArray& privateKeyPem, const QByteArray& message) {
    const Pkey key = ReadPrivateKey(privateKeyPem);
    const MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    QByteArray signature(kEd25519SignatureSize, '\0');
    size_t size = static_cast<size_t>(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       Bytes(message), static_cast<size_t>(message.size())) != 1 ||
        size != static_cast<size_t>(kEd25519SignatureSize))
        return std::nullopt;
    return signature;
}

std::optional<QByteArray> PublicKeyOf(const QByteArray& privateKeyPem) {
    const Pkey key = ReadPrivateKey(privateKeyPem);
    if (!key)
        return std::nullopt;
    return RawPublicKey(key.get());
}

struct TSha256::State {
    MdCtx ctx{EVP_MD_CTX_new()};
    // Turns false at the first failure and stays so; later pieces are then ignored and FinishHex
    // returns an empty array.
    bool ok = false;
};

TSha256::TSha256() : state_(std::make_unique<State>()) {
    state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) == 1;
}

// Defined here because unique_ptr needs the complete State to delete it.
TSha256::~TSha256() = default;

void TSha256::Add(const char* data, qint64 size) {
    if (state_->ok && size > 0)
        state_->ok = EVP_DigestUpdate(state_->ctx.get(), data, static_cast<size_t>(size)) == 1;
}

QByteArray TSha256::FinishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->ctx.get(), digest, &size) != 1)
        return {};
    // A finished context takes no more data, so the object serves one digest: a second FinishHex
    // returns an empty array.
    state_->ok = false;
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

}  // namespace reelcast
