#pragma once

#include <QString>
#include <functional>

namespace brelwick {

/// A new message for the user to review and send in their own mail program.
struct MailDraft {
    QString to;
    QString subject;
    QString body;
    /// A file to attach, or empty.
    QString attachment;
};

/// The desktop's mail composer, which can take attachments.
class MailCompose {
public:
    virtual ~MailCompose() = default;
    /// Opens a compose window for draft. False when no composer can take it; when one was
    /// started but gives up later, failed runs on a later turn instead.
    virtual bool compose(const MailDraft& draft, std::function<void()> failed) = 0;
};

} // namespace brelwick
