#pragma once

#include "platform/MailCompose.h"

#include <QObject>

namespace brelwick {

/// The user's mail program through xdg-email, which can attach a file. Offered only when
/// xdg-email is installed and the desktop names a program for mailto links.
class XdgEmail final : public QObject, public MailCompose {
    Q_OBJECT
public:
    explicit XdgEmail(QObject* parent = nullptr);

    bool compose(const MailDraft& draft, std::function<void()> failed) override;

    /// The argument list handed to xdg-email, never through a shell.
    static QStringList arguments(const MailDraft& draft);
};

} // namespace brelwick
