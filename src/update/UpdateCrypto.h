#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

namespace reelcast {

// Ed25519 public keys are 32 raw bytes and signatures 64; private keys travel as PKCS#8 PEM.
inline constexpr int kEd25519PublicKeySize = 32;
inline constexpr int kEd25519SignatureSize = 64;

// True only when signature is a valid Ed25519 signature of message under publicKey.
[[nodiscard]] bool VerifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                                 const QByteArray& signature);

struct TSigningKeyPair {
    QByteArray PrivateKeyPem;
    QByteArray PublicKey;  // raw
};

// A fresh key pair; nullopt only when the crypto library fails.
std::optional<TSigningKeyPair> GenerateSigningKeyPair();
// nullopt when privateKeyPem is not an Ed25519 private key.
std::optional<QByteArray> SignEd25519(const QByteArray& privateKeyPem, const QByteArray& message);
std::optional<QByteArray> PublicKeyOf(const QByteArray& privateKeyPem);

// SHA-256 computed piece by piece.
class TSha256 {
  public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Add(const char* data, qint64 size);
    // The digest as 64 lower-case hex digits; empty when the crypto library failed.
    QByteArray FinishHex();

  private:
    struct State;
    std::unique_ptr<State> state_;  // opaque so that callers need no crypto headers
};

}  // namespace reelcast
