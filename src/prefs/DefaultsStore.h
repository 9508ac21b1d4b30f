#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace brelwick {

/// The user-defaults store: typed values under string keys in <folder>/defaults.json.
/// Values keep their kind: integers (qint64), other numbers (double), booleans, text and
/// byte data (kept in the file as {"$data": base64}). The file is read once, at
/// construction; every set rewrites it at once and atomically. Writes report nothing.
class DefaultsStore final {
public:
    /// Far above any real store; a larger file (or a special one) is damaged.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    explicit DefaultsStore(QString folder);

    /// The members of a defaults.json, or nothing when bytes are not one JSON object.
    static std::optional<QJsonObject> parse(const QByteArray& bytes);

    /// The value under key with its kind, or an invalid QVariant when absent or unreadable.
    QVariant objectForKey(const QString& key) const;
    /// Integers as they are, other numbers truncated (saturating), booleans as 0/1, text
    /// by its leading decimal integer; anything else, or absent, is 0.
    qint64 integerForKey(const QString& key) const;
    /// Booleans as they are, numbers when not zero, text starting (after blanks, a sign
    /// and zeros) with y, t or a digit 1-9 in any case; anything else, or absent, is false.
    bool boolForKey(const QString& key) const;
    /// The byte data under key, or nothing when the key holds no byte data.
    std::optional<QByteArray> dataForKey(const QString& key) const;

    void setInteger(qint64 value, const QString& key);
    void setBool(bool value, const QString& key);
    /// Stores qint64/int, double, bool, QString or QByteArray; other kinds are ignored.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    QString filePath() const { return path_; }

private:
    void load();
    void store(const QString& key, const QJsonValue& value);
    void write();
    bool moveDamagedAside();

    QString folder_;
    QString path_;
    // Members the store cannot read stay as they were, so a rewrite keeps them.
    QJsonObject values_;
    bool damaged_ = false;
};

} // namespace brelwick
