#pragma once

#include "platform/WebLinks.h"

#include <QDesktopServices>

namespace brelwick {

/// The desktop's browser, through xdg-open behind Qt.
class DesktopWebLinks final : public WebLinks {
public:
    void openURL(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

} // namespace brelwick
