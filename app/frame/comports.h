#pragma once

// The list of serial ports the port menu shows: the number of ports, then, call by call, each
// port's number and display name, with a result of 0 or less after the last one.

#include <QList>
#include <QString>

class IComPorts {
public:
    virtual ~IComPorts() = default;
    // The number of ports present; restarts the listing.
    virtual qint32 GetNumberOfComPorts() = 0;
    // The next port: its number and display name, result 1; 0 after the last one.
    virtual qint32 GetAvailableComPorts(qint32& portNumber, QString& portName) = 0;
    // The display name of any port number, listed or not ("COM3").
    virtual QString PortName(qint32 portNumber) { return QStringLiteral("COM%1").arg(portNumber); }
};

// The ports of this computer from the port table (number → device).
class SystemComPorts : public IComPorts {
public:
    qint32 GetNumberOfComPorts() override;
    qint32 GetAvailableComPorts(qint32& portNumber, QString& portName) override;
    // "COM3 (/dev/ttyUSB0)" with the device the port table keeps for the number.
    QString PortName(qint32 portNumber) override;

private:
    QList<int> m_ports;
    int m_next = 0;
};
