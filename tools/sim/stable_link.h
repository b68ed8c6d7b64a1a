// A stable path for the simulator's pseudo-terminal: a symlink that a host can open by name,
// as it opens a udev name under /dev/serial/by-id, while the pty behind it changes with every
// start of the simulator.
#ifndef CPMLINK_SIM_STABLE_LINK_H
#define CPMLINK_SIM_STABLE_LINK_H

#include <QString>

namespace sim {

// Points `link` at `target`, replacing an earlier symlink in one step (a new symlink under a
// temporary name, renamed over the old one), so that a host never finds the path missing or
// half made. Anything at `link` that is not a symlink is left alone and refused.
[[nodiscard]] bool placeLink(const QString &link, const QString &target, QString *error);

// Removes `link` when it still points at `target`: a pty that is gone may be handed to another
// program, and a host must not open that one by the old name. A link that another simulator
// has taken over since is left to it.
void removeLink(const QString &link, const QString &target);

} // namespace sim

#endif
