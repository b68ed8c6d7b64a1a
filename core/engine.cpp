// The host's callback and the one rule for ending one-shot host requests.
#include "core/engine.h"

#include <QHash>
#include <QPair>

#include <vector>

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
    // Two passes however long the queue. Only the host requests that lose an entry are counted
    // (usually one, the head's), so retiring one read costs no allocation per queued entry.
    const int n = d.onceReadList.size();
    std::vector<char> dropped(static_cast<size_t>(n));
    QHash<QPair<int32_t, int32_t>, int> queued;
    for (int i = 0; i < n; ++i) {
        const VarInfo &e = *d.onceReadList[i];
        dropped[static_cast<size_t>(i)] = drop(i, e);
        if (dropped[static_cast<size_t>(i)])
            queued.insert(qMakePair(e.requestId, e.requestSub), 0);
    }
    if (queued.isEmpty())
        return;
    for (const VarInfo *e : d.onceReadList) {
        const auto it = queued.find(qMakePair(e->requestId, e->requestSub));
        if (it != queued.end())
            ++it.value();
    }
    QList<VarInfo *> kept;
    kept.reserve(n);
    for (int i = 0; i < n; ++i) {
        VarInfo *e = d.onceReadList[i];
        if (!dropped[static_cast<size_t>(i)]) {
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
