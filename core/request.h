// Copies of requests as the driver keeps them, and the two helpers that own queue entries.
#ifndef CPMLINK_CORE_REQUEST_H
#define CPMLINK_CORE_REQUEST_H

#include <cpmlink/records.h>

#include <QList>
#include <QtAlgorithms>

// A request as the driver keeps it in a queue or a frame: every request field, texts and data
// shared by value; the three result-record words cleared.
inline VarInfo requestCopy(const VarInfo &v) {
    VarInfo c = v;
    c.requestSource = 0;
    c.writeBurst = 0;
    c.onceBurst = 0;
    return c;
}

// A queue owns its entries: appending copies the request, retiring deletes the copy.
inline void appendCopy(QList<VarInfo *> &queue, const VarInfo &v) {
    queue.append(new VarInfo(requestCopy(v)));
}
inline void retireAt(QList<VarInfo *> &queue, int i) {
    delete queue.takeAt(i);
}
inline void retireAll(QList<VarInfo *> &queue) {
    qDeleteAll(queue);
    queue.clear();
}

// The same for the frames of the send list.
inline void retireAll(QList<SendFrame *> &frames) {
    qDeleteAll(frames);
    frames.clear();
}

#endif
