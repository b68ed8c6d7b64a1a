/*
 * Turns what the operator typed into one request: a write with its values already encoded, a
 * one-shot read, a blank or an error. A typed line is first screened for blanks, then goes to the
 * write parser if it holds an equals sign and to the address parser if not. Callers have to look
 * at `error` and `blank` before they use the address or the bytes.
 */
#include "operator_line.h"

namespace host {

OperatorItem parseWriteItem(const QString &operand, WordOrder order) {
    OperatorItem item;
    item.write = true;
    // The first '=' splits the operand, so a text may hold more of them: DM0/str=A=B writes "A=B".
    const int eq = operand.indexOf(QLatin1Char('='));
    if (eq < 0) {
        item.error = QStringLiteral("write takes ADDR=VALUE, not '%1'").arg(operand);
        return item;
    }
    const AddressResult r = parseOperatorAddress(operand.left(eq));
    if (!r.ok()) {
        item.error = r.error;
        return item;
    }
    item.address = r.address;
    // A text is written as typed, commas included.
    const QString value = operand.mid(eq + 1);
    const QStringList typed =
        isText(r.address.format) ? QStringList{value} : value.split(QLatin1Char(','));
    const EncodedValues e = encodeValues(r.address.format, typed, r.address.count, order);
    if (!e.error.isEmpty()) {
        item.error = QStringLiteral("%1: %2").arg(r.address.label, e.error);
        return item;
    }
    item.bytes = e.bytes;
    return item;
}

OperatorItem parseOperatorLine(const QString &line, WordOrder order) {
    const QString text = line.trimmed();
    if (text.isEmpty()) {
        OperatorItem item;
        item.blank = true;
        return item;
    }
    // A blank would mean two requests on one line, except inside a text being written.
    const int eq = text.indexOf(QLatin1Char('='));
    const bool blanks = text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\t'));
    // Needs `eq` of 0 or more, which the `eq < 0 ||` test below ensures. DM0/str=AB CD passes,
    // DM1=5 DM2=6 does not.
    const auto textWrite = [&] {
        const AddressResult r = parseOperatorAddress(text.left(eq));
        return r.ok() && isText(r.address.format) && !text.left(eq).contains(QLatin1Char(' '));
    };
    if (blanks && (eq < 0 || !textWrite())) {
        OperatorItem item;
        item.error = QStringLiteral("one request a line: ADDR=VALUE to write, ADDR to read");
        return item;
    }
    if (text.contains(QLatin1Char('='))) {
        return parseWriteItem(text, order);
    }
    OperatorItem item;
    const AddressResult r = parseOperatorAddress(text);
    item.address = r.address;
    item.error = r.error;
    return item;
}

} // namespace host
