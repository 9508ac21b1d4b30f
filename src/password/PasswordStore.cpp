#include "password/PasswordStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cmath>
#include <optional>
#include <limits>

namespace brelwick {
namespace {

std::optional<QByteArray> strictBase64(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QByteArray text = value.toString().toLatin1();
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<quint32> roundsOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double rounds = value.toDouble();
    if (rounds < 0 || rounds > double(std::numeric_limits<quint32>::max()) ||
        std::floor(rounds) != rounds)
        return std::nullopt;
    return quint32(rounds);
}

bool opensslRandom(unsigned char* buffer, int length) { return RAND_bytes(buffer, length) == 1; }

} // namespace

PasswordStore::PasswordStore(QString dir, RandomSource random)
    : dir_(dir.isEmpty() ? Paths::dataDir() : dir), random_(random ? random : opensslRandom) {}

QString PasswordStore::fileURL() const { return dir_ + QStringLiteral("/password.json"); }

bool PasswordStore::hasPassword() const { return QFile::exists(fileURL()); }

QByteArray PasswordStore::derive(const QString& password, const QByteArray& salt,
                                 quint32 rounds) {
    // OpenSSL counts iterations in an int; a larger count cannot be derived here.
    if (rounds == 0 || rounds > quint32(std::numeric_limits<int>::max()))
        return {};
    const QByteArray bytes = password.toUtf8();
    QByteArray key(kKeyLength, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), int(rounds), EVP_sha256(), kKeyLength,
                                     reinterpret_cast<unsigned char*>(key.data()));
    return ok == 1 ? key : QByteArray();
}

bool PasswordStore::save(const QString& password, QString* error) const {
    QByteArray salt(kSaltLength, '\0');
    if (!random_(reinterpret_cast<unsigned char*>(salt.data()), kSaltLength)) {
        if (error)
            *error = QStringLiteral("the system random source failed");
        return false;
    }
    const QByteArray key = derive(password, salt, kRounds);
    if (key.size() != kKeyLength) {
        if (error)
            *error = QStringLiteral("key derivation failed");
        return false;
    }
    if (!QDir().mkpath(dir_)) {
        if (error)
            *error = QStringLiteral("cannot create ") + dir_;
        return false;
    }
    // Written by hand: the record's format escapes the solidus of the Base64 alphabet.
    const auto escaped = [](const QByteArray& b) { return b.toBase64().replace("/", "\\/"); };
    const QByteArray json = "{\"salt\":\"" + escaped(salt) + "\",\"hash\":\"" + escaped(key) +
                            "\",\"rounds\":" + QByteArray::number(kRounds) + "}";
    return writeFileAtomically(fileURL(), json, 0600, error);
}

bool PasswordStore::verify(const QString& text) const {
    QFile file(fileURL());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    const QJsonObject record = doc.object();
    const auto salt = strictBase64(record.value(QStringLiteral("salt")));
    const auto hash = strictBase64(record.value(QStringLiteral("hash")));
    const auto rounds = roundsOf(record.value(QStringLiteral("rounds")));
    if (!salt || !hash || !rounds)
        return false;
    const QByteArray derived = derive(text, *salt, *rounds);
    if (derived.isEmpty() || derived.size() != hash->size())
        return false;
    return CRYPTO_memcmp(derived.constData(), hash->constData(), size_t(derived.size())) == 0;
}

} // namespace brelwick
