/*
 * Turns a moment into date and time texts through ICU. The constructor makes all the choices: the
 * locale, then a pattern for each text, then a formatter for each pattern. date() and time() only
 * run those formatters and use a Qt format where one could not be built.
 */
#include "lock/ClockFormatter.h"

#include <QLocale>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace brelwick {
namespace {

QString toQString(const icu::UnicodeString& text) {
    // The length is passed along because ICU's buffer need not end in a null character.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.getBuffer()), text.length());
}

icu::UnicodeString toUnicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

struct ClockFormatter::Formats {
    icu::Locale locale;
    QString datePattern;
    QString timePattern;
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::SimpleDateFormat> time;
};

ClockFormatter::ClockFormatter(const QString& localeName) : formats_(std::make_unique<Formats>()) {
    QString name = localeName.isEmpty() ? QLocale::system().name() : localeName;
    if (name == u"C")
        name = QStringLiteral("en_US");
    formats_->locale = icu::Locale(name.toUtf8().constData());

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(formats_->locale, status));
    if (U_SUCCESS(status) && generator) {
        formats_->datePattern = toQString(generator->getBestPattern(u"MMMMdEEEE", status));
        // ICU functions do nothing when handed a status that already holds a failure. Without this
        // reset, a failed date pattern would cost the time pattern as well.
        status = U_ZERO_ERROR;
        const QString hour = toQString(generator->getBestPattern(u"j", status));
        // The skeleton "j" asks for the locale's preferred hour, and only a capital H in the
        // answer selects the 24-hour form: "HH" leads to "H:mm", "h a" to "h:mm".
        formats_->timePattern =
            hour.contains(u'H') ? QStringLiteral("H:mm") : QStringLiteral("h:mm");
    }
    if (formats_->datePattern.isEmpty())
        formats_->datePattern = QStringLiteral("EEEE, MMMM d");
    if (formats_->timePattern.isEmpty())
        formats_->timePattern = QStringLiteral("H:mm");

    status = U_ZERO_ERROR;
    formats_->date = std::make_unique<icu::SimpleDateFormat>(toUnicode(formats_->datePattern),
                                                             formats_->locale, status);
    // A formatter whose construction failed must not be used; the null pointer left here is what
    // date() tests for.
    if (U_FAILURE(status))
        formats_->date.reset();
    status = U_ZERO_ERROR;
    formats_->time = std::make_unique<icu::SimpleDateFormat>(toUnicode(formats_->timePattern),
                                                             formats_->locale, status);
    if (U_FAILURE(status))
        formats_->time.reset();
}

// These members are defined here because unique_ptr needs the complete Formats to delete it, and
// the header only declares that type.
ClockFormatter::~ClockFormatter() = default;
// The source is left with a null formats_, which date(), time() and the pattern getters
// dereference; afterwards it may only be destroyed or assigned to.
ClockFormatter::ClockFormatter(ClockFormatter&&) noexcept = default;
ClockFormatter& ClockFormatter::operator=(ClockFormatter&&) noexcept = default;

QString ClockFormatter::date(const QDateTime& at) const {
    if (!formats_->date)
        return at.toString(Qt::ISODate);
    icu::UnicodeString out;
    // UDate counts milliseconds since 1970 in UTC, as Qt does here. The text comes out in ICU's
    // default time zone, not in one that the QDateTime carries.
    formats_->date->format(UDate(at.toMSecsSinceEpoch()), out);
    return toQString(out);
}

QString ClockFormatter::time(const QDateTime& at) const {
    if (!formats_->time)
        return at.toString(QStringLiteral("H:mm"));
    icu::UnicodeString out;
    formats_->time->format(UDate(at.toMSecsSinceEpoch()), out);
    return toQString(out);
}

QString ClockFormatter::datePattern() const {
    return formats_->datePattern;
}
QString ClockFormatter::timePattern() const {
    return formats_->timePattern;
}

} // namespace brelwick
