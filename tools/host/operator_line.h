// What the operator types while `watch` runs: one request a line, `ADDR=VALUE` (or
// `ADDR:N=V1,V2,...`) to write, `ADDR` alone to read once. The same forms as the operands of the
// write and read commands.
#ifndef CPMLINK_HOST_OPERATOR_LINE_H
#define CPMLINK_HOST_OPERATOR_LINE_H

#include "address.h"
#include "formats.h"

#include <QByteArray>
#include <QString>

namespace host {

struct OperatorItem {
    bool write = false;
    OperatorAddress address;
    QByteArray bytes;   // a write's values as SetRegisterData takes them
    QString error;      // empty when the item is usable
    bool blank = false; // nothing was typed: no request, no error
};

// Parses one write operand ("DM100=5", "DM10:3=1,2,3", "DM0/f32=1.5").
OperatorItem parseWriteItem(const QString &operand, WordOrder order);
// Parses one typed line: a write operand, or an address to read once.
OperatorItem parseOperatorLine(const QString &line, WordOrder order);

} // namespace host

#endif
