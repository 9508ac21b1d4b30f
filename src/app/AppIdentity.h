#pragma once

class QApplication;

namespace brelwick::AppIdentity {

/// The eye as every window's icon and the launcher entry as the windows' owner, so that
/// title bars and task bars show the program's icon and group it with its launcher.
void applyWindowIdentity();

/// Qt's own texts (standard buttons, its dialogs) in the user's language, from the
/// translations installed with Qt. Returns whether one was found.
bool loadQtTranslations(QApplication& app);

} // namespace brelwick::AppIdentity
