#pragma once

#include <QString>

namespace brelwick::Paths {

// The XDG base folders of this program, read from the environment at each call
// so that a test that points HOME elsewhere gets its own.

/// $XDG_DATA_HOME/brelwick: the password record and agent.lock.
QString dataDir();
/// $XDG_CONFIG_HOME/brelwick: the user-defaults store.
QString configDir();
/// $XDG_STATE_HOME/brelwick: the diagnostic log.
QString stateDir();
/// $XDG_CONFIG_HOME/autostart: the login item.
QString autostartDir();

} // namespace brelwick::Paths
