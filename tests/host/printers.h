// Readable gtest output for Qt values.
#ifndef CPMLINK_TESTS_HOST_PRINTERS_H
#define CPMLINK_TESTS_HOST_PRINTERS_H

#include <QByteArray>
#include <QString>

#include <ostream>

// gtest finds PrintTo by argument-dependent lookup, so these overloads must stand in the namespace
// that holds the Qt types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os) {
    *os << "hex " << b.toHex(' ').toStdString();
}
QT_END_NAMESPACE

#endif
