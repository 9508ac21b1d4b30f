/*
 * Keeps settings as one JSON object in defaults.json, held in memory and written out whole after
 * each change. The constructor loads the file. The typed getters go through objectForKey(), which
 * turns JSON into a few QVariant types, and the setters go through store() to write(). A file that
 * cannot be parsed leaves the store empty and sets damaged_, which makes the next write move that
 * file aside before a new one takes its place.
 */
#include "prefs/DefaultsStore.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace brelwick {
namespace {

const QString dataMember = QStringLiteral("$data");

// The defaults are no secret, but nobody else needs to read them either.
constexpr unsigned fileMode = 0600;

// Converting a double outside the range of qint64 is undefined behaviour in C++, so the limits are
// handled before the cast.
qint64 saturated(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

qsizetype skipBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// Leading decimal integer of text, saturating; 0 when there is none.
qint64 integerValue(const QString& text) {
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        // Tests for overflow before it can happen. With value 922337203685477580 the digit 7
        // passes and gives exactly the maximum; for 8 the bound drops to 922337203685477579 and
        // the result saturates. For a negative number that result is the minimum, which is just
        // what those digits mean.
        if (value > (max - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : max;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// "YES", "true", "2" read as true; "NO", "false", "0", "" as false.
bool boolValue(const QString& text) {
    qsizetype i = skipBlanks(text);
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    // Leading zeros are skipped so that the first other character decides: "007" is true, while
    // "-0" runs out of text and "0.5" stops at the point, both false.
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'y' || c == u'Y' || c == u't' || c == u'T' || (c >= u'1' && c <= u'9');
}

} // namespace

// path_ is built from the member folder_, as the parameter has been moved from by then. This needs
// folder_ to be declared before path_.
DefaultsStore::DefaultsStore(QString folder)
    : folder_(std::move(folder)), path_(folder_ + QStringLiteral("/defaults.json")) {
    load();
}

void DefaultsStore::load() {
    const RegularFile file = RegularFile::read(path_, kMaxFileBytes);
    if (file.status == RegularFile::Status::Missing)
        return;
    // The flag matters later: reading goes on with no values, but write() must not replace the
    // file before it has been set aside.
    if (file.status == RegularFile::Status::Damaged) {
        qWarning("brelwick: %s is damaged (%s); using the defaults", qPrintable(path_),
                 qPrintable(file.reason));
        damaged_ = true;
        return;
    }
    // A zero-length file holds nothing worth keeping.
    if (file.bytes.isEmpty())
        return;
    const auto values = parse(file.bytes);
    if (!values) {
        qWarning("brelwick: %s is damaged; using the defaults", qPrintable(path_));
        damaged_ = true;
        return;
    }
    values_ = *values;
}

std::optional<QJsonObject> DefaultsStore::parse(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON whose top level is an array is refused too, since the keys need an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QVariant DefaultsStore::objectForKey(const QString& key) const {
    const QJsonValue value = values_.value(key);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const QCborValue number = QCborValue::fromJsonValue(value);
        // Whole numbers come out as qint64 however they are held, so 3.0 reads as 3 and the
        // getters find one integer type.
        if (number.isInteger())
            return number.toInteger();
        const double d = number.toDouble();
        // The upper bound is strict because 2^63 itself does not fit in a qint64, while -2^63
        // does.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return d;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        const QJsonValue encoded = object.value(dataMember);
        // Binary data is an object with the marker as its one member. Any other object, like an
        // array or null, gives an invalid QVariant, the same as an absent key.
        if (object.size() != 1 || !encoded.isString())
            return {};
        // Decoding stops at the first bad character, so a damaged text gives no value instead of
        // shortened data.
        const auto decoded = QByteArray::fromBase64Encoding(
            encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return {};
        return *decoded;
    }
    default:
        return {};
    }
}

// Converts whatever type is stored: 2.9 gives 2, true gives 1 and the text "12abc" gives 12.
// Absent keys and binary data give 0.
qint64 DefaultsStore::integerForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return saturated(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return integerValue(value.toString());
    default:
        return 0;
    }
}

bool DefaultsStore::boolForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    // Tested as a double, so 0.5 is true here although integerForKey() cuts it to 0.
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return boolValue(value.toString());
    default:
        return false;
    }
}

std::optional<QByteArray> DefaultsStore::dataForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    // A plain string is not decoded, even if it happens to be valid Base64.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void DefaultsStore::setInteger(qint64 value, const QString& key) {
    store(key, value);
}

void DefaultsStore::setBool(bool value, const QString& key) {
    store(key, value);
}

// Narrows the value to the types objectForKey() can give back. For an unsupported type, NaN or an
// infinity, nothing is stored or written and the earlier value stays; an invalid QVariant does not
// remove the key.
void DefaultsStore::setObject(const QVariant& value, const QString& key) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return store(key, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return store(key, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no room for NaN or infinities.
        if (std::isfinite(value.toDouble()))
            store(key, value.toDouble());
        return;
    case QMetaType::QString:
        return store(key, value.toString());
    case QMetaType::QByteArray:
        // The wrapper object lets reading tell bytes from an ordinary string.
        return store(
            key, QJsonObject{{dataMember, QString::fromLatin1(value.toByteArray().toBase64())}});
    default:
        return;
    }
}

void DefaultsStore::removeObjectForKey(const QString& key) {
    values_.remove(key);
    write();
}

// Memory changes first, so the new value can be read back even when the write fails.
void DefaultsStore::store(const QString& key, const QJsonValue& value) {
    values_.insert(key, value);
    write();
}

void DefaultsStore::write() {
    // If the damaged file cannot be moved, the change stays in memory and the next change tries
    // again.
    if (damaged_ && !moveDamagedAside())
        return;
    if (!QDir().mkpath(folder_))
        return;
    // A defaults.json linked from a dotfiles folder stays a link: the file it points to is
    // the one replaced.
    const QFileInfo info(path_);
    // A link whose target does not exist has no canonical path, so path_ itself is used then.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path_;
    QString error;
    if (!writeFileAtomically(target, QJsonDocument(values_).toJson(), fileMode, &error))
        qWarning("brelwick: %s", qPrintable(error));
}

// The user's damaged file is kept beside the new one; if it cannot be moved, nothing is
// written over it.
bool DefaultsStore::moveDamagedAside() {
    // The damaged file has gone in the meantime, so there is nothing to keep. A dangling link
    // still counts as present.
    if (!QFileInfo::exists(path_) && !QFileInfo(path_).isSymLink()) {
        damaged_ = false;
        return true;
    }
    const QString stem =
        path_ + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // Looks for a free name: the plain stem first, then with -1, -2 and so on, which matters when
    // two files are set aside in the same second.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QDir().rename(path_, target))
        return false;
    qWarning("brelwick: kept the damaged %s as %s", qPrintable(path_), qPrintable(target));
    // Cleared just after the move has worked, so later writes replace the new file directly.
    damaged_ = false;
    return true;
}

} // namespace brelwick
