// Which reply answers a command: the unit characters and header code after its "@". A whole reply
// that carries others is a late answer to an earlier command and is not taken for this one.
#ifndef CPMLINK_HOST_REPLY_HEAD_H
#define CPMLINK_HOST_REPLY_HEAD_H

#include <QByteArray>

namespace host {

// The four characters a reply to `command` carries after its "@": for a Host Link command its
// own unit and header; for a binary request frame the station byte as two hexadecimal digits and
// the header of the Host Link command its area code and direction stand for (its reply comes in
// that command's form). Empty when the command is neither.
QByteArray expectedReplyHead(const QByteArray &command);

} // namespace host

#endif
