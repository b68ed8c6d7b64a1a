// Pieces shared by the scheduler and the reply handler. Communication thread only.
#ifndef CPMLINK_CORE_ENGINE_H
#define CPMLINK_CORE_ENGINE_H

#include "core/driver.h"
#include "core/result_codes.h"

#include <functional>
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

// Removes the one-shot reads for which drop(entry index) holds (listLock held), keeping the order
// of the others. A host request whose last queued entry goes, made under the current configTag,
// is noted as ended with `outcome`, in the order its last entries go.
void dropOnceReads(Omron_C_CPM_Series &d, const ComInfo &info,
                   const std::function<bool(int, const VarInfo &)> &drop, ReadOutcome outcome,
                   Notices &notices);

// The entry at the head of its queue.
inline bool isHead(int index, const VarInfo &) {
    return index == 0;
}

} // namespace core

#endif
