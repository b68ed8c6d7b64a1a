// Pieces shared by the scheduler and the reply handler. Communication thread only.
#ifndef CPMLINK_CORE_ENGINE_H
#define CPMLINK_CORE_ENGINE_H

#include "core/driver.h"
#include "core/result_codes.h"

#include <vector>

namespace core {

// A one-shot host request that has ended, to be reported once the locks are released.
struct Notice {
    int requestId;
    int requestSub;
    ReadOutcome outcome;
};
using Notices = std::vector<Notice>;

// Calls the host's callback for each notice, in order. No driver lock may be held: the
// callback is free to queue new requests.
void notifyHost(const Omron_C_CPM_Series &d, const Notices &notices);

// Removes one-shot read `index` (listLock held); when it was the last queued entry of its host
// request and was made under the current configTag, notes the request as ended with `outcome`.
void dropOnceRead(Omron_C_CPM_Series &d, const ComInfo &info, int index, ReadOutcome outcome,
                  Notices &notices);

} // namespace core

#endif
