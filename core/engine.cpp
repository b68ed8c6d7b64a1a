// The host's callback and the one rule for ending one-shot host requests.
#include "core/engine.h"

#include <QHash>
#include <QPair>

namespace core {

void notifyHost(const Omron_C_CPM_Series &d, const Notices &notices) {
    const NotifyCallback fn = d.notifyCallback.load();
    const ComInfo *info = d.settings();
    if (!fn || !info)
        return;
    for (const Notice &n : notices)
        fn(info->notifyArg, n.requestId, n.requestSub, static_cast<int>(n.outcome));
}

void dropOnceReads(Omron_C_CPM_Series &d, const ComInfo &info,
                   const std::function<bool(int, const VarInfo &)> &drop, ReadOutcome outcome,
                   Notices &notices) {
    // One pass however long the queue: the entries left per host request are counted first.
    QHash<QPair<int32_t, int32_t>, int> queued;
    for (const VarInfo *e : d.onceReadList)
        ++queued[qMakePair(e->requestId, e->requestSub)];
    QList<VarInfo *> kept;
    for (int i = 0; i < d.onceReadList.size(); ++i) {
        VarInfo *e = d.onceReadList[i];
        if (!drop(i, *e)) {
            kept.append(e);
            continue;
        }
        if (--queued[qMakePair(e->requestId, e->requestSub)] == 0 && e->configTag == info.configTag)
            notices.push_back({e->requestId, e->requestSub, outcome});
        delete e;
    }
    d.onceReadList.swap(kept);
}

} // namespace core
