#include "serial_line.h"

#include <QFileInfo>
#include <QSerialPort>

namespace host {

namespace {

QSerialPort::Parity qtParity(Parity p) {
    switch (p) {
    case Parity::None:
        return QSerialPort::NoParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    }
    return QSerialPort::EvenParity;
}

} // namespace

SerialLine::SerialLine(const PortSettings &settings) : settings_(settings) {}
SerialLine::~SerialLine() = default;

QString SerialLine::open() {
    const PortSettings &s = settings_;
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(s.name);
    if (!port_->open(QIODevice::ReadWrite)) {
        const QString why = port_->errorString();
        port_.reset();
        return QStringLiteral("cannot open %1: %2").arg(s.name, why);
    }
    bool ok = port_->setBaudRate(s.baud) && port_->setFlowControl(QSerialPort::NoFlowControl);
    const bool framed =
        port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
        port_->setParity(qtParity(s.parity)) &&
        port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    // A pseudo-terminal (a simulator's line) has no character framing to set.
    const bool pty = QFileInfo(s.name).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"));
    ok = ok && (framed || s.framingOptional || pty);
    if (!ok) {
        const QString why = port_->errorString();
        port_.reset();
        return QStringLiteral("cannot set up %1: %2").arg(s.name, why);
    }
    port_->clearError();
    return {};
}

void SerialLine::close() {
    port_.reset();
}

QIODevice *SerialLine::device() {
    return port_.get();
}

void SerialLine::flushInput() {
    port_->clearError();
    port_->clear(QSerialPort::Input);
    port_->readAll();
}

QString SerialLine::failure() const {
    if (!port_->isOpen()) {
        return QStringLiteral("%1 was closed").arg(settings_.name);
    }
    // Qt's text for these carries whatever errno held when it was made; say what happened.
    QString what;
    switch (port_->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    // Noise on a working line spoils a reply, not the port.
    case QSerialPort::ParityError:
    case QSerialPort::FramingError:
    case QSerialPort::BreakConditionError:
        return {};
    case QSerialPort::ResourceError:
        what = QStringLiteral("the device failed or went away");
        break;
    case QSerialPort::DeviceNotFoundError:
        what = QStringLiteral("the device is gone");
        break;
    default:
        what = port_->errorString();
        break;
    }
    return QStringLiteral("%1: %2").arg(settings_.name, what);
}

} // namespace host
