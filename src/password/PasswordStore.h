#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <optional>

namespace brelwick {

/// The unlock password as a salted PBKDF2-HMAC-SHA-256 record in password.json.
/// Nothing is cached: every call reads or writes the file.
class PasswordStore {
public:
    static constexpr int kSaltLength = 16;
    static constexpr int kKeyLength = 32;
    static constexpr quint32 kRounds = 200000;
    /// Records outside 1..kMaxRounds are damaged: a larger count would hold a check for
    /// minutes, and this program never writes one.
    static constexpr quint32 kMaxRounds = 10'000'000;
    /// A real record is about 110 bytes; anything past this is not one.
    static constexpr qint64 kMaxRecordBytes = 1 << 20;

    /// Fills the buffer with cryptographically strong bytes; false when it cannot.
    using RandomSource = bool (*)(unsigned char* buffer, int length);

    struct Record {
        QByteArray salt;
        QByteArray hash;
        quint32 rounds = 0;
    };
    enum class RecordState { Missing, Valid, Damaged };

    /// dir defaults to Paths::dataDir(); random defaults to OpenSSL's RAND_bytes.
    explicit PasswordStore(QString dir = {}, RandomSource random = nullptr);

    QString dir() const { return dir_; }
    QString fileURL() const;

    /// A file exists at fileURL(); its content is not examined.
    bool hasPassword() const;
    /// Whether fileURL() holds a record that verify() can use. Special files, files over
    /// kMaxRecordBytes and records that do not parse are Damaged.
    RecordState recordState() const;
    /// Renames a damaged record to password.json.damaged-<UTC time>, never deleting it.
    /// Returns the new path, or nothing when it could not be moved.
    std::optional<QString> moveDamagedAside() const;
    /// moveDamagedAside(), and one log line that says where the record went.
    void setAsideDamaged() const;
    /// Removes temporary files of a save that was killed halfway; skipped while another
    /// process is saving.
    void removeStaleTemporaries() const;

    /// Replaces the record with a fresh salt. On failure returns false, sets *error
    /// to a readable description, and leaves any earlier record intact.
    bool save(const QString& password, QString* error = nullptr) const;
    /// True only when text matches the stored record; every problem reads as false.
    /// Text is compared in its composed form (NFC), and as typed for older records.
    bool verify(const QString& text) const;
    /// verify() on a thread of its own; the future is ready once the check ends.
    QFuture<bool> verifyAsync(const QString& text) const;

    /// PBKDF2-HMAC-SHA-256 of the UTF-8 bytes of password, kKeyLength bytes.
    static QByteArray derive(const QString& password, const QByteArray& salt, quint32 rounds);
    /// The record in json, or nothing unless salt and hash are Base64, the hash
    /// kKeyLength bytes and rounds within 1..kMaxRounds.
    static std::optional<Record> parseRecord(const QByteArray& json);

private:
    static bool verifyAt(const QString& path, const QString& text);

    QString dir_;
    RandomSource random_;
};

} // namespace brelwick
