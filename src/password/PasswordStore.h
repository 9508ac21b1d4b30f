#pragma once

#include <QByteArray>
#include <QString>

namespace brelwick {

/// The unlock password as a salted PBKDF2-HMAC-SHA-256 record in password.json.
/// Nothing is cached: every call reads or writes the file.
class PasswordStore {
public:
    static constexpr int kSaltLength = 16;
    static constexpr int kKeyLength = 32;
    static constexpr quint32 kRounds = 200000;

    /// Fills the buffer with cryptographically strong bytes; false when it cannot.
    using RandomSource = bool (*)(unsigned char* buffer, int length);

    /// dir defaults to Paths::dataDir(); random defaults to OpenSSL's RAND_bytes.
    explicit PasswordStore(QString dir = {}, RandomSource random = nullptr);

    QString dir() const { return dir_; }
    QString fileURL() const;

    /// A file exists at fileURL(); its content is not examined.
    bool hasPassword() const;
    /// Replaces the record with a fresh salt. On failure returns false, sets *error
    /// to a readable description, and leaves any earlier record intact.
    bool save(const QString& password, QString* error = nullptr) const;
    /// True only when text matches the stored record; every problem reads as false.
    bool verify(const QString& text) const;

    /// PBKDF2-HMAC-SHA-256 of the UTF-8 bytes of password, kKeyLength bytes.
    static QByteArray derive(const QString& password, const QByteArray& salt, quint32 rounds);

private:
    QString dir_;
    RandomSource random_;
};

} // namespace brelwick
