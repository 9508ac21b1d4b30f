#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

namespace brelwick {

/// The lock screen's date and time texts for one locale, in the locale's own order:
/// the date from the skeleton "MMMMdEEEE", the time as "H:mm" or "h:mm" after the
/// locale's preferred hour symbol, never with a day-period marker.
class ClockFormatter {
public:
    /// localeName as QLocale::name() gives it; empty means the system locale.
    explicit ClockFormatter(const QString& localeName = {});
    ~ClockFormatter();
    ClockFormatter(ClockFormatter&&) noexcept;
    ClockFormatter& operator=(ClockFormatter&&) noexcept;

    QString date(const QDateTime& at) const;
    QString time(const QDateTime& at) const;
    /// The pattern the locale gives for "MMMMdEEEE", e.g. "MMMM d일 EEEE" in Korean.
    QString datePattern() const;
    /// "H:mm" or "h:mm".
    QString timePattern() const;

private:
    struct Formats;
    std::unique_ptr<Formats> formats_;
};

} // namespace brelwick
