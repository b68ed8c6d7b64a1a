#ifndef CPMLINK_SIM_SERVE_H
#define CPMLINK_SIM_SERVE_H

#include "options.h"

namespace sim {

// Opens the port, answers the host until the run ends, prints the dump and the summary.
// Returns the process exit code.
[[nodiscard]] int serve(const SimOptions &options);

} // namespace sim

#endif
