#pragma once

#include <QUrl>

namespace brelwick {

/// Hands links to the desktop's browser.
class WebLinks {
public:
    virtual ~WebLinks() = default;
    /// Opens url in the user's browser; a failure is not reported.
    virtual void openURL(const QUrl& url) = 0;
};

} // namespace brelwick
